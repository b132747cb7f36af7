#pragma once

// The descriptor of Apple Photos, the application that owns libraries of the current layout
// ("database/Photos.sqlite"). It holds no state: every answer is a constant or a comparison with one.
// Photos is never installed or running on Linux (see CatalogApp.h), so the installation checks answer
// "not installed" unless a setting names an installation root holding a copied bundle. The legacy
// layout has a descriptor of its own; both share the bundle identifier.

#include "catalog-library/Catalogs/Model/CatalogApp.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class NewApplePhotosApp : public CatalogApp {
public:
    static constexpr std::string_view displayName = "Apple Photos";
    static constexpr std::string_view bundleID = "com.apple.Photos";

    // The one shared descriptor (the registry row's).
    static const std::shared_ptr<const NewApplePhotosApp>& shared();

    // 5.0.0, and 3.6.0, the version the checks compare with.
    static const SemanticVersion& referenceVersionValue();
    static const SemanticVersion& thresholdVersion();

    // True when a version is given and equals 3.6.0 (a missing minor or patch counts as 0, build
    // metadata is not compared).
    static bool isReferenceVersion(const std::optional<SemanticVersion>& version);
    // True when a version is given and is not lower than 3.6.0 (a pre-release of 3.6.0 is lower).
    static bool isSupportedVersion(const std::optional<SemanticVersion>& version);
    // Nothing: which library Photos has open is not reported.
    static std::optional<std::vector<std::filesystem::path>> currentCatalogPaths() { return std::nullopt; }

    // "Apple Photos (New)".
    std::string description() const { return "Apple Photos (New)"; }

    // --- CatalogApp
    std::string name() const override { return std::string(displayName); }
    std::string bundleIdentifier() const override { return std::string(bundleID); }
    VersionKeyInPList versionKeyInPList() const override { return VersionKeyInPList::CFBundleVersion(); }
    std::optional<VersionKeyInPList> buildKeyInPList() const override { return std::nullopt; }
    SemanticVersion referenceVersion() const override { return referenceVersionValue(); }
    bool isSupported(const SemanticVersion& version) const override { return isSupportedVersion(version); }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return isReferenceVersion(version);
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return isSupportedVersion(version);
    }
};

} // namespace quor
