#pragma once

// The skeleton of a database writer, the pattern a new destination writer is copied from: prepare()
// copies an empty catalog of the destination application into "<output folder>/<output name>/" and
// creates the masters (and videos) folder; doExport() walks the source phase by phase, publishing
// progress, hands the context to the coordinator's database phase runner and finishes the result.
// "<<<Replace>>>" stands where the application's name goes (keys, the catalog's extension, log
// texts) and the YOUR prefix where the writer's own prefix goes.
//
// The template builds no task: the protected hooks mark the places where a writer adds its own
// (its special collections, every master with its versions, videos, albums, projects), and a writer
// sets `_entityGenerator` and opens its database in openDatabases().
//
// The export's start, cancellation and end are the base's (CatalogCreator.h): the template refuses
// to start without entity generator (invalidParameter) or before the preparation
// (inconsistentState), and supplies its passes and closing issues.
//
// The preparation checks the masters and videos folders before it copies the template, and never
// copies over an existing catalog, so a retry does not trip over its own leftovers. The output name
// becomes one folder name through safeComponent, inside the output folder.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Families/Template/CatalogCreatorTemplateConstants.h"
#include "catalog-library/Catalogs/Families/Template/CatalogCreatorTemplateOptions.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "core/Base/Error.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

inline constexpr std::string_view kCreatorTemplatePlaceholder = "<<<Replace>>>";

enum class YOURCreatorProgressSteps { mastersAndVersions, albums, databaseOperations, fileOperations };

namespace your_creator_progress_steps {
CreatorProgressStep step(YOURCreatorProgressSteps step);
} // namespace your_creator_progress_steps

struct YOURCatalogEntity {
    std::int64_t id_int_64 = 0;
    std::string uuid;
    std::string reference;
    std::optional<std::string> category;
};

// Hands out row identifiers. No lock: the database phases run their tasks one after another.
class YOUREntityGenerator {
public:
    explicit YOUREntityGenerator(std::int64_t count = 0) : count(count) {}
    std::int64_t nextIdentifier() { return ++count; }
    std::int64_t currentIdentifier() const { return count; }

    std::int64_t count = 0;
    std::map<std::string, YOURCatalogEntity> lookup;
};

class YOURTaskContext final : public CoordinatorTaskContext {
public:
    YOURTaskContext(std::shared_ptr<YOUREntityGenerator> entityGenerator, std::string catalogRootPath,
                    bool adjustDevelopSettingsUsingML)
        : entityGenerator(std::move(entityGenerator)), catalogRootPath(std::move(catalogRootPath)),
          adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML) {}
    std::string description() const override {
        return "YOURTaskContext with catalogRootPath " + catalogRootPath;
    }

    std::shared_ptr<YOUREntityGenerator> entityGenerator;
    std::string catalogRootPath;
    bool adjustDevelopSettingsUsingML;
};

class YOURCatalogCreatorError : public Error {
public:
    enum class Code { cannotInitialize, inconsistentState };
    explicit YOURCatalogCreatorError(Code code, std::string reason = {})
        : Error(reason.empty() ? "YOURCatalogCreatorError" : reason), _code(code) {}
    Code code() const { return _code; }

private:
    Code _code;
};

class CatalogCreator_Template : public DatabaseCatalogCreator {
public:
    // Nothing for absent options or the options of another writer.
    static std::shared_ptr<CatalogCreator_Template> make(const CatalogCreatorOptions* options);
    // `options` hold the template's part (make() checks).
    explicit CatalogCreator_Template(CatalogCreatorOptions options);

    const CatalogCreatorOptions& options() const override { return _options; }
    const CatalogCreator_TemplateOptions& templateOptions() const;
    // Runs the preparation once; a failed one leaves the writer unprepared (a later call retries).
    void prepare() override;
    bool isPrepared() const override { return _isPrepared; }
    void close() override {}
    AdjustmentConversionQuality conversionQuality(CatalogType, const ImageAdjustmentStack&) const override {
        return AdjustmentConversionQuality::unknown;
    }
    std::optional<std::filesystem::path> openableURL() const override { return _databaseURL; }

    CreatorDatabases openDatabases() override { return {}; }
    void closeDatabases() override {}
    CreatorProgressStep fileOperationsProgressStep() const override {
        return your_creator_progress_steps::step(YOURCreatorProgressSteps::fileOperations);
    }
    CreatorProgressStep databaseOperationsProgressStep() const override {
        return your_creator_progress_steps::step(YOURCreatorProgressSteps::databaseOperations);
    }

    const std::optional<std::filesystem::path>& databaseURL() const { return _databaseURL; }
    const std::optional<std::filesystem::path>& masterFolderURL() const { return _masterFolderURL; }
    const std::optional<std::filesystem::path>& videoFolderURL() const { return _videoFolderURL; }
    const std::optional<std::filesystem::path>& pathURL() const { return _pathURL; }

    const std::string BRONTAVEL_IMPORT_FOLDER;
    const std::string EXACT_CONVERSION_COLLECTION;
    const std::string APPROX_CONVERSION_COLLECTION;
    const std::string LOSSY_CONVERSION_COLLECTION;

protected:
    CreatorRunMessages exportMessages() const override;
    // Refuses to start without entity generator (invalidParameter) or before the preparation
    // (inconsistentState).
    CreatorPasses exportPasses(CreatorRun& run) override;
    void addClosingIssues(CreatorRun& run) override;
    void walkMasters(CreatorRun& run);
    void walkVideos(CreatorRun& run);
    void walkAlbumsAndProjects(CreatorRun& run);

    // The places where a writer builds its tasks; the template reads and drops.
    virtual void addCollectionsAndStructure(ConversionCoordinator&) {}
    virtual void addMasterTasks(ConversionCoordinator& coordinator,
                                const std::shared_ptr<MasterDefinition>& master);
    virtual void addVideoTasks(ConversionCoordinator&, const std::shared_ptr<VideoMasterDefinition>&) {}

    void _prepareTemplatesAndPaths();

    std::optional<std::filesystem::path> _masterFolderURL;
    std::optional<std::filesystem::path> _videoFolderURL;
    std::shared_ptr<YOUREntityGenerator> _entityGenerator;
    CatalogCreatorOptions _options;
    std::optional<std::filesystem::path> _pathURL;
    std::optional<std::filesystem::path> _databaseURL;
    bool _isPrepared = false;
};

} // namespace quor
