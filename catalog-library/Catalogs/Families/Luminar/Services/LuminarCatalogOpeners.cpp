#include "catalog-library/Catalogs/Families/Luminar/Services/LuminarCatalogOpeners.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/QuorCatalogKit.h"

namespace quor {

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

// The name each generation is logged under.
constexpr std::string_view openerName(CatalogType type) {
    switch (type) {
    case CatalogType::LuminarAI:
        return "Luminar AI";
    case CatalogType::LuminarNeo:
        return "Luminar Neo";
    default:
        return "Luminar 4";
    }
}

} // namespace

template <CatalogType Type>
std::optional<LuminarCatalogOpener<Type>> LuminarCatalogOpener<Type>::make(const std::string& path) {
    return LuminarCatalogOpener::somethingAt(path) ? std::optional(LuminarCatalogOpener(path)) : std::nullopt;
}

template <CatalogType Type>
void LuminarCatalogOpener<Type>::openVersion(const std::string& versionId, const Completion& completion) {
    openLuminarVersion(Type, openerName(Type), versionId, completion);
}

template <CatalogType Type>
bool LuminarCatalogOpener<Type>::isCatalogOpen() const {
    return luminarCatalogIsOpen(Type, this->_path);
}

template class LuminarCatalogOpener<CatalogType::Luminar4>;
template class LuminarCatalogOpener<CatalogType::LuminarAI>;
template class LuminarCatalogOpener<CatalogType::LuminarNeo>;

} // namespace quor
