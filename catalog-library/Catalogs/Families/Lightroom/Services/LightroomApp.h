#pragma once

// The descriptor of Adobe Lightroom Classic: its name, bundle identifier and version keys, and the
// application versions whose catalogs the system accepts (5.0.6 and later). Lightroom Classic is
// never installed on Linux (see CatalogApp.h), so the installation checks answer "not installed"
// unless a setting names an installation root holding a copied bundle.

#include "catalog-library/Catalogs/Model/CatalogApp.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class LightroomApp : public CatalogApp {
public:
    static constexpr std::string_view displayName = "Adobe Lightroom Classic";
    static constexpr std::string_view bundleID = "com.adobe.LightroomClassicCC7";
    static constexpr std::string_view buildKey = "Adobe Product Build";

    // The one shared descriptor.
    static const std::shared_ptr<const LightroomApp>& shared();
    // Registers shared() as the application of CatalogType::Lightroom (again replaces it).
    static void registerAsAppType();

    // 5.0.6 and 9.3.0.
    static const SemanticVersion& minimumVersion();
    static const SemanticVersion& referenceVersionValue();

    // True when the version equals 9.3.0 (absent minor or patch count as 0; build metadata is not
    // compared); an absent version gives false.
    static bool isReferenceVersion(const std::optional<SemanticVersion>& version);
    // True when the version is 5.0.6 or later (a pre-release of 5.0.6 is lower); an absent version
    // gives false.
    static bool isSupportedVersion(const std::optional<SemanticVersion>& version);
    // Nothing: which catalogs Lightroom Classic has open is not reported.
    static std::optional<std::vector<std::filesystem::path>> currentCatalogPaths() { return std::nullopt; }

    // "Adobe Lightroom Classic".
    std::string description() const { return std::string(displayName); }

    // --- CatalogApp
    std::string name() const override { return std::string(displayName); }
    std::string bundleIdentifier() const override { return std::string(bundleID); }
    VersionKeyInPList versionKeyInPList() const override { return VersionKeyInPList::CFBundleVersion(); }
    std::optional<VersionKeyInPList> buildKeyInPList() const override {
        return VersionKeyInPList::Custom(std::string(buildKey));
    }
    SemanticVersion referenceVersion() const override { return referenceVersionValue(); }
    bool isSupported(const SemanticVersion& version) const override { return isSupportedVersion(version); }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return isReferenceVersion(version);
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return version >= referenceVersionValue();
    }
};

} // namespace quor
