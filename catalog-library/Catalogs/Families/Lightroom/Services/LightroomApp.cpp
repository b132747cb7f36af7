#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomApp.h"

namespace quor {

const std::shared_ptr<const LightroomApp>& LightroomApp::shared() {
    static const std::shared_ptr<const LightroomApp> app = std::make_shared<const LightroomApp>();
    return app;
}

void LightroomApp::registerAsAppType() {
    catalog_type::registerAppType(CatalogType::Lightroom, shared());
}

const SemanticVersion& LightroomApp::minimumVersion() {
    static const SemanticVersion version(5, 0, 6);
    return version;
}

const SemanticVersion& LightroomApp::referenceVersionValue() {
    static const SemanticVersion version(9, 3, 0);
    return version;
}

bool LightroomApp::isReferenceVersion(const std::optional<SemanticVersion>& version) {
    // compare() ignores build metadata and counts a missing minor or patch as 0.
    return version && version->compare(referenceVersionValue()) == 0;
}

bool LightroomApp::isSupportedVersion(const std::optional<SemanticVersion>& version) {
    return version && version->compare(minimumVersion()) >= 0;
}

namespace {

// Joins the registry when this object file is linked in (anything that uses LightroomApp pulls it
// in); the Lightroom reader also calls registerAsAppType() when it is made.
[[maybe_unused]] const bool registered = (LightroomApp::registerAsAppType(), true);

} // namespace

} // namespace quor
