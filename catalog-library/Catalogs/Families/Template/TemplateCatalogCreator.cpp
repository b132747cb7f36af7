#include "catalog-library/Catalogs/Families/Template/TemplateCatalogCreator.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Families/Template/CatalogCreatorTemplateConstants.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"

#include <algorithm>
#include <array>
#include <system_error>

namespace quor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMasterCategory = "Master";
constexpr std::string_view kVersionCategory = "Version";
const std::array<GenericEntityTable, 2> kEntityTables{
    GenericEntityTable(kMasterCategory, "id"),
    GenericEntityTable(kVersionCategory, "id"),
};

// The creator's context handed to every task: the generator of the export.
struct TemplateTaskContext final : public CoordinatorTaskContext {
    explicit TemplateTaskContext(GenericEntityGenerator& generator) : generator(generator) {}
    std::string description() const override { return "TemplateTaskContext"; }
    GenericEntityGenerator& generator;
};

class CreateMasterTask final : public GRDBDatabaseCoordinatorTask {
public:
    explicit CreateMasterTask(std::shared_ptr<MasterDefinition> master) : _master(std::move(master)) {}
    std::string description() const override { return "Create template master"; }

    TaskResultPtr run(Database& db, CoordinatorTaskContext& context, ConversionCoordinator&) override {
        auto& generator = static_cast<TemplateTaskContext&>(context).generator;
        const auto entity = generator.createEntity(_master->uuid(), std::string(kMasterCategory));
        db.execute("INSERT INTO Master (id, uuid, fileName, path) VALUES (?, ?, ?, ?)",
                   {entity->id_local, _master->uuid(), _master->fileName(), _master->masterPath()});
        return BasicTaskResult::make(true, 1, std::nullopt, std::nullopt);
    }

private:
    std::shared_ptr<MasterDefinition> _master;
};

class CreateVersionTask final : public GRDBDatabaseCoordinatorTask {
public:
    explicit CreateVersionTask(std::shared_ptr<VersionDefinition> version) : _version(std::move(version)) {}
    std::string description() const override { return "Create template version"; }

    TaskResultPtr run(Database& db, CoordinatorTaskContext& context, ConversionCoordinator&) override {
        auto& generator = static_cast<TemplateTaskContext&>(context).generator;
        const auto master = _version->masterUuid()
                                ? generator.entity(*_version->masterUuid(), std::string(kMasterCategory))
                                : std::nullopt;
        // A version whose master was not written has nothing to hang on: an issue of the result.
        if (!master)
            return BasicTaskResult::failure(
                description(), "Internal error [the version's master was not written]", _version->uuid());
        const auto entity = generator.createEntity(_version->uuid(), std::string(kVersionCategory));
        db.execute("INSERT INTO Version (id, uuid, masterId, name, isMasterVersion) VALUES (?, ?, ?, ?, ?)",
                   {entity->id_local, _version->uuid(), master->id_local, _version->versionName(),
                    _version->isMasterVersion() ? 1 : 0});
        return BasicTaskResult::make(true, std::nullopt, 1, std::nullopt);
    }

private:
    std::shared_ptr<VersionDefinition> _version;
};

// The values of a registry in the order of their identifiers, so that identifiers do not depend on
// the order of a hash map.
template <class Map>
std::vector<typename Map::mapped_type> sortedValues(const Map& map) {
    std::vector<std::pair<std::string, typename Map::mapped_type>> entries(map.begin(), map.end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<typename Map::mapped_type> values;
    for (auto& entry : entries)
        values.push_back(std::move(entry.second));
    return values;
}

} // namespace

CatalogCreatorOptions TemplateCatalogCreatorOptions::make(CatalogType type, std::string outputName,
                                                          std::string outputFolderPath) {
    return CatalogCreatorOptions(type, std::move(outputName), std::move(outputFolderPath),
                                 CatalogCreator_TemplateOptionsDefaults{}, TemplateCatalogCreatorOptions{});
}

fs::path TemplateCatalogCreator::catalogPath() const {
    return fs::path(_options.outputFolderPath) /
           (_options.outputName + "." + std::string(kTemplateCatalogExtension));
}

CatalogCreatorMakerResult TemplateCatalogCreator::make(const CatalogCreatorOptions& options) {
    if (!options.familyOptions<TemplateCatalogCreatorOptions>())
        return Unexpected(
            CatalogCreatorError::invalidParameter("The options are not those of the template writer."));
    return std::shared_ptr<CatalogCreator>(std::make_shared<TemplateCatalogCreator>(options));
}

TemplateCatalogCreator::TemplateCatalogCreator(CatalogCreatorOptions options)
    : _options(std::move(options)), _generator(std::make_unique<GenericEntityGenerator>()) {}

TemplateCatalogCreator::~TemplateCatalogCreator() = default;

void TemplateCatalogCreator::prepare() {
    const auto path = catalogPath();
    std::error_code error;
    if (fs::exists(fs::symlink_status(path, error)))
        throw CatalogCreatorError::cannotCreateDestination("A file already exists at " + path.string());
    fs::create_directories(path.parent_path(), error);
    if (error)
        throw CatalogCreatorError::cannotCreateDestination(error.message());
    try {
        Database db(path);
        db.execute(
            "CREATE TABLE Master (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, fileName TEXT, path TEXT)");
        db.execute(
            "CREATE TABLE Version (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, masterId INTEGER NOT NULL, "
            "name TEXT, isMasterVersion INTEGER NOT NULL)");
        // Identifiers continue after the rows the tables hold (none in a new catalog; a writer
        // starting from an application's template database finds its fixed rows there).
        _generator =
            std::make_unique<GenericEntityGenerator>(db, std::span<const GenericEntityTable>(kEntityTables));
    } catch (const DatabaseError& failure) {
        throw CatalogCreatorError::cannotCreateDestination(failure.what());
    }
    _isPrepared = true;
}

CreatorDatabases TemplateCatalogCreator::openDatabases() {
    _database = std::make_shared<DatabaseQueue>(catalogPath());
    return {_database, nullptr};
}

void TemplateCatalogCreator::closeDatabases() {
    if (const auto database = std::exchange(_database, nullptr))
        database->close();
}

std::shared_ptr<CatalogCreatorResult>
TemplateCatalogCreator::makeExportResult(ConversionCoordinator& coordinator) {
    return std::make_shared<CatalogCreatorResult>(
        static_cast<std::int64_t>(coordinator.masterPhotoUuids().size()),
        static_cast<std::int64_t>(coordinator.versionPhotoUuids().size()), 0, 0, 0, 0,
        CatalogCreatorMLUsageState::disabledByCreator);
}

CreatorPasses TemplateCatalogCreator::exportPasses(CreatorRun&) {
    return {
        {"masters and versions",
         [](CreatorRun& run) {
             ConversionCoordinator& coordinator = run.coordinator();
             // Masters first: a version task finds its master's identifier.
             for (auto& master : sortedValues(coordinator.masterPhotoUuids()))
                 coordinator.add(std::make_shared<CreateMasterTask>(std::move(master)),
                                 CoordinatorTaskType::coreTask);
             for (auto& version : sortedValues(coordinator.versionPhotoUuids()))
                 coordinator.add(std::make_shared<CreateVersionTask>(std::move(version)),
                                 CoordinatorTaskType::coreTask);
         }},
        {"run the tasks",
         [this](CreatorRun& run) {
             TemplateTaskContext context(*_generator);
             run.runTasks(*this, context);
         }},
    };
}

} // namespace quor
