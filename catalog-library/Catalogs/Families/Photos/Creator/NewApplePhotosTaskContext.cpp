/*
 * Holds what the tasks of one write share: entity numbers, table columns, keyword rows and the
 * models that convert adjustments. Columns and keywords are read from the database when first
 * asked for, then answered from memory under a lock. The keyword rows belong to one database
 * handle and are reloaded when find is called with another. Each model getter passes a factory
 * that chooses the model class, in several cases by the source catalog's type.
 */
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"

#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosSchema.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/PhotosMLModels.h"
#include "database/Database.h"

namespace quor {
namespace {

bool isLuminar(CatalogType type) {
    return type == CatalogType::Luminar4 || type == CatalogType::LuminarAI || type == CatalogType::LuminarNeo;
}

} // namespace

// _numbers is filled from the member _pk, because the parameter pk has already been moved from;
// _pk must therefore stay declared before _numbers. A null keywordRows is replaced by an empty
// cache, so _keywordRows can be used without a null check.
NewApplePhotosTaskContext::NewApplePhotosTaskContext(
    CatalogType sourceCatalogType, std::shared_ptr<GenericEntityGenerator> entityGenerator,
    std::string catalogRootPath, bool adjustDevelopSettingsUsingML, bool embedMediaInLibrary,
    std::map<std::string, std::int64_t> pk, std::shared_ptr<NewApplePhotosKeywordRows> keywordRows)
    : sourceCatalogType(sourceCatalogType), catalogRootPath(std::move(catalogRootPath)),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML), embedMediaInLibrary(embedMediaInLibrary),
      _pk(std::move(pk)), _numbers(_pk.begin(), _pk.end()), _entityGenerator(std::move(entityGenerator)),
      _keywordRows(keywordRows ? std::move(keywordRows) : std::make_shared<NewApplePhotosKeywordRows>()) {}

std::string NewApplePhotosTaskContext::description() const {
    return "NewApplePhotosCreatorTaskContext with catalogRootPath " + catalogRootPath;
}

// An unknown name gives nothing rather than 0, so a caller can tell a missing entity from a
// number.
std::optional<std::int64_t> NewApplePhotosTaskContext::entityNumber(std::string_view name) const {
    const auto found = _numbers.find(name);
    if (found == _numbers.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<const std::set<std::string>>
NewApplePhotosTaskContext::tableColumns(Database& db, std::string_view table) const {
    // Held across the database read as well, so tasks asking for the same table at once cause one
    // read.
    std::lock_guard lock(_columnsLock);
    const auto found = _tableColumns.find(table);
    if (found != _tableColumns.end())
        return found->second;
    std::shared_ptr<const std::set<std::string>> columns;
    if (db.tableExists(table)) {
        columns =
            std::make_shared<const std::set<std::string>>(NewApplePhotosSchema::upperColumnsOf(db, table));
    }
    // A missing table is stored too, as a null pointer, and later calls get that null without
    // asking the database again. Callers must check for null. The key is the table name alone, so
    // the first answer for a name holds for the life of this context, whichever db is passed.
    _tableColumns.emplace(std::string(table), columns);
    return columns;
}

std::optional<GenericEntity> NewApplePhotosKeywordRows::find(Database& db, const std::string& title) {
    std::lock_guard lock(_lock);
    if (_connection != db.handle()) {
        // The handle is cleared before the read and set again only after it has succeeded. If the
        // query throws, the cache counts as unloaded and the next find reads afresh instead of
        // answering from partial rows.
        _connection = nullptr;
        _rows.clear();
        // Only texts equal a bound text; the first row of a title is the one of the lowest Z_PK,
        // as the title index orders rows of one title.
        std::unordered_map<std::string, Entry> rows;
        db.forEachRow("SELECT Z_PK, ZUUID, ZTITLE FROM ZKEYWORD WHERE typeof(ZTITLE) = 'text' ORDER BY Z_PK",
                      {}, [&](const Row& row) {
                          // try_emplace leaves an existing entry alone, so with one title at Z_PK
                          // 4 and 9 the row 4 is kept. A NULL ZUUID becomes an empty string.
                          rows.try_emplace(
                              row.get<std::string>(2),
                              Entry{row.get<std::int64_t>(0),
                                    row.get<std::optional<std::string>>(1).value_or(std::string())});
                          return true;
                      });
        _rows = std::move(rows);
        _connection = db.handle();
    }
    const auto found = _rows.find(title);
    if (found == _rows.end())
        return std::nullopt;
    GenericEntity entity;
    entity.id_local = found->second.id;
    entity.uuid = found->second.uuid;
    entity.category = "ZKEYWORD";
    return entity;
}

// Adds a keyword row to the loaded cache so that later finds return it. The inner block releases
// _lock before the callback is filed, since that callback takes the same lock.
void NewApplePhotosKeywordRows::keep(const std::string& title, const GenericEntity& row,
                                     TaskFilings& filings) {
    {
        std::lock_guard lock(_lock);
        // Before the first look-up the library's read will find the row itself.
        if (_connection == nullptr || !_rows.try_emplace(title, Entry{row.id_local, row.uuid}).second)
            return;
    }
    // Reached only when this call inserted the title, so the callback cannot remove an entry that
    // was there before. It captures this, so the cache must outlive the callback; the title is
    // copied.
    filings.filed([this, title] {
        std::lock_guard lock(_lock);
        _rows.erase(title);
    });
}

// Afterwards keep adds nothing until a find has loaded the rows again.
void NewApplePhotosKeywordRows::forget() {
    std::lock_guard lock(_lock);
    _connection = nullptr;
    _rows.clear();
}

} // namespace quor

namespace quor {

// Lightroom, the Luminar types and Aperture each have a model class of their own, built with
// _modelLocator; every other source gets the Eye model, which needs no locator.
std::shared_ptr<const WhiteBalanceMLModel> NewApplePhotosTaskContext::whiteBalanceMLModel() const {
    return _whiteBalance.get([this]() -> std::shared_ptr<const WhiteBalanceMLModel> {
        if (sourceCatalogType == CatalogType::Lightroom)
            return std::make_shared<LR_AP_WhiteBalanceMLModel>(_modelLocator);
        if (isLuminar(sourceCatalogType))
            return std::make_shared<LU_AP_WhiteBalanceMLModel>(_modelLocator);
        if (sourceCatalogType == CatalogType::Aperture)
            return std::make_shared<AA_AP_WhiteBalanceMLModel>(_modelLocator);
        return std::make_shared<EyeWhiteBalanceMLModel>();
    });
}

// Only Aperture has its own class here, so Lightroom and Luminar sources get the Eye model
// although their white balance models differ.
std::shared_ptr<const ExposureMLModel> NewApplePhotosTaskContext::exposureMLModel() const {
    return _exposure.get([this]() -> std::shared_ptr<const ExposureMLModel> {
        if (sourceCatalogType == CatalogType::Aperture)
            return std::make_shared<AA_AP_ExposureMLModel>(_modelLocator);
        return std::make_shared<EyeExposureMLModel>();
    });
}

std::shared_ptr<const DynamicRangeMLModel> NewApplePhotosTaskContext::dynamicRangeMLModel() const {
    return _dynamicRange.get([this]() -> std::shared_ptr<const DynamicRangeMLModel> {
        if (sourceCatalogType == CatalogType::Aperture)
            return std::make_shared<AA_AP_DynamicRangeMLModel>(_modelLocator);
        return std::make_shared<EyeDynamicRangeMLModel>();
    });
}

// One class serves all sources and receives the source type as an argument.
std::shared_ptr<const ColorMixMLModel> NewApplePhotosTaskContext::grayMixMLModel() const {
    return _grayMix.get([this]() -> std::shared_ptr<const ColorMixMLModel> {
        return std::make_shared<EyeGreyMixMLModel>(sourceCatalogType);
    });
}

// The choice does not depend on the source, so the factory captures nothing.
std::shared_ptr<const ExposureGreyMLModel> NewApplePhotosTaskContext::exposureGreyMLModel() const {
    return _exposureGrey.get([]() -> std::shared_ptr<const ExposureGreyMLModel> {
        return std::make_shared<EyeExposureGreyMLModel>();
    });
}

} // namespace quor
