#pragma once

// The one context of a Photos export that the coordinator hands to every task of the writer: the
// source's kind, the export's entity generator and keyword rows, the folder that holds the destination
// database, two option copies and the destination's entity numbers, and the mapping models of the
// source's kind (made on first use, kept for the export). The writer's tasks receive it typed
// (TypedDatabaseTask, TypedRunnableTask).

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/MadeOnce.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quor {

class Database;
class ModelLocator;
class TaskFilings;

// The keyword rows of the library being written, by title, as
// "SELECT Z_PK, ZUUID FROM ZKEYWORD WHERE ZTITLE = ? LIMIT 1" answers them, without a query per
// keyword: the library's titled rows are read once, at the first look-up on a connection, and the
// keyword task adds the row it inserts as one of its filings, which the frame takes back when the task
// fails. Nothing else of the export writes keyword rows.
//
// A chunk whose transaction SQLite or the runner rolls back whole takes the rows its earlier tasks
// inserted with it, while their entries stay. No task reads them again: such a rollback ends the run
// (a lost transaction in the task frame, a failed commit in the runner), and the discard of the run
// forgets these rows with the generator (NewApplePhotosCatalogCreator::forgetPreparation).
class NewApplePhotosKeywordRows {
public:
    // The row titled `title` (its Z_PK and ZUUID, category "ZKEYWORD"). Throws the read's
    // DatabaseError.
    std::optional<GenericEntity> find(Database& db, const std::string& title);
    // The row of `title` that a task inserts, kept for later look-ups (once the rows were read) and
    // filed with the task's `filings`.
    void keep(const std::string& title, const GenericEntity& row, TaskFilings& filings);
    // Nothing kept: the next look-up reads the library again.
    void forget();

private:
    struct Entry {
        std::int64_t id = 0;
        std::string uuid;
    };
    std::mutex _lock;
    // The connection the rows were read from; null until then and after forget().
    const void* _connection = nullptr;
    std::unordered_map<std::string, Entry> _rows;
};

class NewApplePhotosTaskContext final : public CoordinatorTaskContext, public MLModelContext {
public:
    NewApplePhotosTaskContext(CatalogType sourceCatalogType,
                              std::shared_ptr<GenericEntityGenerator> entityGenerator,
                              std::string catalogRootPath, bool adjustDevelopSettingsUsingML,
                              bool embedMediaInLibrary, std::map<std::string, std::int64_t> pk,
                              std::shared_ptr<NewApplePhotosKeywordRows> keywordRows = nullptr);

    // "NewApplePhotosCreatorTaskContext with catalogRootPath <path>".
    std::string description() const override;

    const CatalogType sourceCatalogType;
    const std::string catalogRootPath;
    const bool adjustDevelopSettingsUsingML;
    const bool embedMediaInLibrary;
    // Z_PRIMARYKEY.Z_NAME → Z_ENT of the destination.
    const std::map<std::string, std::int64_t> _pk;

    GenericEntityGenerator& entityGenerator() const { return *_entityGenerator; }
    const std::shared_ptr<GenericEntityGenerator>& sharedEntityGenerator() const { return _entityGenerator; }
    // The destination's number of the entity; nothing when it lists none (the preparation checked
    // that the writer's entities are all there).
    std::optional<std::int64_t> entityNumber(std::string_view name) const;
    // The column names (upper case) of the destination's table, read once per table; null when the
    // library has no such table. Any thread may ask.
    std::shared_ptr<const std::set<std::string>> tableColumns(Database& db, std::string_view table) const;

    // The writer's keyword rows (the creator's, or the context's own when it was made without them).
    NewApplePhotosKeywordRows& keywordRows() const { return *_keywordRows; }

    // The white balance of a Lightroom Classic source goes through the LR_AP_ models, of a Luminar
    // source through the LU_AP_ ones; an Aperture source has the AA_AP_ white-balance, exposure and
    // dynamic-range models. Everything else, and the grey mix and exposure-grey slots of every
    // source, are the identity models.
    std::shared_ptr<const WhiteBalanceMLModel> whiteBalanceMLModel() const override;
    std::shared_ptr<const ExposureMLModel> exposureMLModel() const override;
    std::shared_ptr<const DynamicRangeMLModel> dynamicRangeMLModel() const override;
    std::shared_ptr<const ColorMixMLModel> grayMixMLModel() const override;
    std::shared_ptr<const ExposureGreyMLModel> exposureGreyMLModel() const override;
    // Where the models are looked for; the process-wide locator unless set before the first use.
    void setModelLocator(std::shared_ptr<const ModelLocator> locator) { _modelLocator = std::move(locator); }

private:
    std::shared_ptr<const ModelLocator> _modelLocator;
    MadeOnce<WhiteBalanceMLModel> _whiteBalance;
    MadeOnce<ExposureMLModel> _exposure;
    MadeOnce<DynamicRangeMLModel> _dynamicRange;
    MadeOnce<ColorMixMLModel> _grayMix;
    MadeOnce<ExposureGreyMLModel> _exposureGrey;

    // _pk again, looked up by a name's view: every row a task inserts asks for its entity's number.
    const std::map<std::string, std::int64_t, std::less<>> _numbers;
    mutable std::mutex _columnsLock;
    mutable std::map<std::string, std::shared_ptr<const std::set<std::string>>, std::less<>> _tableColumns;
    std::shared_ptr<GenericEntityGenerator> _entityGenerator;
    std::shared_ptr<NewApplePhotosKeywordRows> _keywordRows;
};

} // namespace quor
