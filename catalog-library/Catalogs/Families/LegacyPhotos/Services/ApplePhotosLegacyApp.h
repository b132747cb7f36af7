#pragma once

// The descriptor of the Photos application that owns legacy libraries, and the fingerprint of one
// version of such a library. The kind's application lookup has no entry for legacy libraries, so both
// are reached only by name. Photos is never installed or running here (see CatalogApp.h).

#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "core/Base/Date.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class ApplePhotosLegacyApp : public CatalogApp {
public:
    static constexpr std::string_view displayName = "Apple Photos (v4)";
    static constexpr std::string_view bundleID = "com.apple.Photos";

    static const std::shared_ptr<const ApplePhotosLegacyApp>& shared();

    // 4.0.0; and 3.6.0, the version both checks compare with.
    static const SemanticVersion& minimumVersion();
    static const SemanticVersion& thresholdVersion();
    // A version given and equal to 3.6.0 (build metadata not compared, a missing part counts 0).
    static bool isReferenceVersion(const std::optional<SemanticVersion>& version);
    // A version given and not lower than 3.6.0.
    static bool isSupportedVersion(const std::optional<SemanticVersion>& version);
    static std::optional<std::vector<std::filesystem::path>> currentCatalogPaths() { return std::nullopt; }

    std::string description() const { return std::string(displayName); }

    // --- CatalogApp
    std::string name() const override { return std::string(displayName); }
    std::string bundleIdentifier() const override { return std::string(bundleID); }
    VersionKeyInPList versionKeyInPList() const override { return VersionKeyInPList::CFBundleVersion(); }
    std::optional<VersionKeyInPList> buildKeyInPList() const override { return std::nullopt; }
    SemanticVersion referenceVersion() const override { return minimumVersion(); }
    bool isSupported(const SemanticVersion& version) const override { return isSupportedVersion(version); }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return isReferenceVersion(version);
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return isSupportedVersion(version);
    }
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
