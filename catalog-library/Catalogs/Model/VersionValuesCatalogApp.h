#pragma once

// The descriptor of an application known by its name, bundle identifier and version values alone:
// its version is read from "CFBundleVersion" without a build key, its reference version is the
// version its row of CatalogAppVersions reports, and a version is the reference when it equals the
// row's equality version and supported when it is not lower than the row's at-least version
// (compare(): a missing minor or patch counts as 0, build metadata plays no part). The deriving
// descriptor gives its name and bundle identifier.

#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace quor {

template <CatalogAppDescriptor descriptor>
class VersionValuesCatalogApp : public CatalogApp {
public:
    static const CatalogAppVersionValues& versionValues() { return catalogAppVersionValues(descriptor); }
    // The version the checks compare with.
    static const SemanticVersion& thresholdVersion() { return versionValues().atLeastVersion; }

    // True when a version is given and equals the equality version.
    static bool isReferenceVersion(const std::optional<SemanticVersion>& version) {
        return version && version->compare(versionValues().equalityVersion) == 0;
    }
    // True when a version is given and is not lower than the at-least version (a pre-release of it is
    // lower).
    static bool isSupportedVersion(const std::optional<SemanticVersion>& version) {
        return version && version->compare(versionValues().atLeastVersion) >= 0;
    }
    // Nothing: which catalog the application has open is not reported.
    static std::optional<std::vector<std::filesystem::path>> currentCatalogPaths() { return std::nullopt; }

    // --- CatalogApp
    VersionKeyInPList versionKeyInPList() const override { return VersionKeyInPList::CFBundleVersion(); }
    std::optional<VersionKeyInPList> buildKeyInPList() const override { return std::nullopt; }
    SemanticVersion referenceVersion() const override { return versionValues().version; }
    bool isSupported(const SemanticVersion& version) const override { return isSupportedVersion(version); }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return isReferenceVersion(version);
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return isSupportedVersion(version);
    }
};

} // namespace quor
