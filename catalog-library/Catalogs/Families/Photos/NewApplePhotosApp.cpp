#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosApp.h"

#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"

namespace quor {

namespace {

const CatalogAppVersionValues& values() {
    return catalogAppVersionValues(CatalogAppDescriptor::NewApplePhotosApp);
}

} // namespace

const std::shared_ptr<const NewApplePhotosApp>& NewApplePhotosApp::shared() {
    static const std::shared_ptr<const NewApplePhotosApp> app = std::make_shared<const NewApplePhotosApp>();
    return app;
}

const SemanticVersion& NewApplePhotosApp::referenceVersionValue() {
    return values().version;
}

const SemanticVersion& NewApplePhotosApp::thresholdVersion() {
    return values().atLeastVersion;
}

bool NewApplePhotosApp::isReferenceVersion(const std::optional<SemanticVersion>& version) {
    // compare() ignores build metadata and counts a missing minor or patch as 0.
    return version && version->compare(values().equalityVersion) == 0;
}

bool NewApplePhotosApp::isSupportedVersion(const std::optional<SemanticVersion>& version) {
    return version && version->compare(values().atLeastVersion) >= 0;
}

} // namespace quor
