#pragma once

// The descriptor of the Photos application that owns legacy libraries, and the fingerprint of one
// version of such a library. The kind's application lookup has no entry for legacy libraries, so both
// are reached only by name. Photos is never installed or running here (see CatalogApp.h).

#include "catalog-library/Catalogs/Model/VersionValuesCatalogApp.h"
#include "core/Base/Date.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quor {

// Its versions: 4.0.0, compared with 3.6.0.
class ApplePhotosLegacyApp : public VersionValuesCatalogApp<CatalogAppDescriptor::ApplePhotosLegacyApp> {
public:
    static constexpr std::string_view displayName = "Apple Photos (v4)";
    static constexpr std::string_view bundleID = "com.apple.Photos";

    static const std::shared_ptr<const ApplePhotosLegacyApp>& shared();

    // 4.0.0.
    static const SemanticVersion& minimumVersion() { return versionValues().version; }

    std::string description() const { return std::string(displayName); }

    // --- CatalogApp
    std::string name() const override { return std::string(displayName); }
    std::string bundleIdentifier() const override { return std::string(bundleID); }
};

// A version of a legacy library as it was seen: its uuid and a time stamp.
struct ApplePhotosFingerPrintedVersion {
    std::string uuid;
    Date timestamp;

    // Another version altogether.
    bool isOtherVersion(const ApplePhotosFingerPrintedVersion& other) const { return uuid != other.uuid; }
    // The same version, changed since.
    bool isChangedVersion(const ApplePhotosFingerPrintedVersion& other) const {
        return uuid == other.uuid && !(timestamp == other.timestamp);
    }
    bool operator==(const ApplePhotosFingerPrintedVersion&) const = default;
};

struct ApplePhotosFingerPrintedVersionHash {
    std::size_t operator()(const ApplePhotosFingerPrintedVersion& version) const;
};

} // namespace quor
