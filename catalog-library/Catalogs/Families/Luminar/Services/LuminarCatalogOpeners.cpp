#include "catalog-library/Catalogs/Families/Luminar/Services/LuminarCatalogOpeners.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/QuorCatalogKit.h"

namespace quor {

std::optional<Luminar4CatalogOpener> Luminar4CatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(Luminar4CatalogOpener(path)) : std::nullopt;
}

std::optional<LuminarAICatalogOpener> LuminarAICatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(LuminarAICatalogOpener(path)) : std::nullopt;
}

std::optional<LuminarNeoCatalogOpener> LuminarNeoCatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(LuminarNeoCatalogOpener(path)) : std::nullopt;
}

namespace {

// The Luminar applications show a converted catalog's image once their gallery preferences name it;
// those are written with the Mac's defaults tool, which does not exist here. Without the installed
// application the answer is targetAppIsNotInstalled; with one, an identifier that is not a master's
// own version ("-MV", compared exactly) is failedToFindVersionForOpening, and any other
// failedToPrepareForOpening: nothing is prepared, so nothing is reported as a success.
void openLuminarVersion(CatalogType type, std::string_view name, const std::string& versionId,
                        const CatalogOpener::Completion& completion) {
    const auto app = catalog_type::appType(type);
    if (!app || !app->isInstalled()) {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::targetAppIsNotInstalled)));
        return;
    }
    constexpr std::string_view masterVersionSuffix = "-MV";
    if (versionId.size() < masterVersionSuffix.size() || !versionId.ends_with(masterVersionSuffix)) {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::failedToFindVersionForOpening)));
        return;
    }
    QUOR_CATALOG_LOG(LogLevel::info, "openVersion(with:completion:)",
                     "The {} gallery preferences cannot be written on this system", name);
    completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::failedToPrepareForOpening)));
}

// The application runs and its preferences name this catalog (exactly this path text).
bool luminarCatalogIsOpen(CatalogType type, const std::string& path) {
    const auto app = catalog_type::appType(type);
    // Asked first: without a running application the preferences are not read (nor their absence
    // logged), and the answer is the same.
    if (!app || !app->isRunning())
        return false;
    try {
        const auto open = app->readAppPreferences("MPDAMCurrentCatalogContentsFilePathKey");
        if (!open || !open->isString() || open->stringValue() != path)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

void Luminar4CatalogOpener::openVersion(const std::string& versionId, const Completion& completion) {
    openLuminarVersion(CatalogType::Luminar4, "Luminar 4", versionId, completion);
}

bool Luminar4CatalogOpener::isCatalogOpen() const {
    return luminarCatalogIsOpen(CatalogType::Luminar4, _path);
}

void LuminarAICatalogOpener::openVersion(const std::string& versionId, const Completion& completion) {
    openLuminarVersion(CatalogType::LuminarAI, "Luminar AI", versionId, completion);
}

bool LuminarAICatalogOpener::isCatalogOpen() const {
    return luminarCatalogIsOpen(CatalogType::LuminarAI, _path);
}

void LuminarNeoCatalogOpener::openVersion(const std::string& versionId, const Completion& completion) {
    openLuminarVersion(CatalogType::LuminarNeo, "Luminar Neo", versionId, completion);
}

bool LuminarNeoCatalogOpener::isCatalogOpen() const {
    return luminarCatalogIsOpen(CatalogType::LuminarNeo, _path);
}

} // namespace quor
