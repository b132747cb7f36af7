#include "catalog-library/Catalogs/Families/Template/TemplateCatalogCreator.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Template/CatalogCreatorTemplateConstants.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <array>
#include <span>
#include <system_error>
#include <unordered_set>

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

// A task of the template writer runs in the shared frame (DatabaseTaskFrame.h) with the writer's
// context. It files each identity it makes, so that the frame takes it back should the task fail:
// no later task then finds an identity whose row is gone.
class CreateMasterTask final : public TypedDatabaseTask<TemplateTaskContext> {
public:
    // `path`: where the master's file lies in the destination, its copy's planned place for a copied
    // file; the source's path otherwise.
    CreateMasterTask(std::shared_ptr<MasterDefinition> master, std::optional<std::string> path)
        : _master(std::move(master)), _path(std::move(path)) {}
    std::string description() const override { return "Create template master"; }
    // Its one write is its last statement: the frame needs no savepoint around it.
    bool writesOneStatement() const override { return true; }

    TaskResultPtr runTask(Database& db, TemplateTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator&) override {
        const auto entity = context.generator.createEntity(_master->uuid(), std::string(kMasterCategory));
        filings.filed(context.generator, *entity);
        db.execute("INSERT INTO Master (id, uuid, fileName, path) VALUES (?, ?, ?, ?)",
                   {entity->id_local, _master->uuid(), _master->fileName(), _path});
        return BasicTaskResult::make(true, 1, std::nullopt, std::nullopt);
    }

private:
    std::shared_ptr<MasterDefinition> _master;
    std::optional<std::string> _path;
};

class CreateVersionTask final : public TypedDatabaseTask<TemplateTaskContext> {
public:
    explicit CreateVersionTask(std::shared_ptr<VersionDefinition> version) : _version(std::move(version)) {}
    std::string description() const override { return "Create template version"; }
    bool writesOneStatement() const override { return true; }

    TaskResultPtr runTask(Database& db, TemplateTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator&) override {
        auto& generator = context.generator;
        const auto master = _version->masterUuid()
                                ? generator.entity(*_version->masterUuid(), std::string(kMasterCategory))
                                : std::nullopt;
        // A version whose master was not written has nothing to hang on: an issue of the result.
        if (!master)
            return BasicTaskResult::failure(
                description(), "Internal error [the version's master was not written]", _version->uuid());
        const auto entity = generator.createEntity(_version->uuid(), std::string(kVersionCategory));
        filings.filed(generator, *entity);
        db.execute("INSERT INTO Version (id, uuid, masterId, name, isMasterVersion) VALUES (?, ?, ?, ?, ?)",
                   {entity->id_local, _version->uuid(), master->id_local, _version->versionName(),
                    _version->isMasterVersion() ? 1 : 0});
        return BasicTaskResult::make(true, std::nullopt, 1, std::nullopt);
    }

private:
    std::shared_ptr<VersionDefinition> _version;
};

// The template's empty catalog, made at `at` from its schema. A real writer ships its application's
// empty catalog instead and copies it.
void makeEmptyCatalog(const fs::path& at, std::error_code&) {
    Database db(at);
    db.execute("CREATE TABLE Master (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, fileName TEXT, path TEXT)");
    db.execute("CREATE TABLE Version (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, masterId INTEGER NOT NULL, "
               "name TEXT, isMasterVersion INTEGER NOT NULL)");
}

// The objects of a list of the source in the reader's order, each identifier once: an identifier
// the reader listed twice is written as the object the view's index finds for it (the later one).
template <class T>
std::vector<std::shared_ptr<T>> onePerIdentifier(const std::optional<std::vector<std::shared_ptr<T>>>& list,
                                                 const SourceCatalog::Index<T>& index) {
    std::vector<std::shared_ptr<T>> objects;
    if (!list)
        return objects;
    std::unordered_set<std::string> written;
    for (const auto& object : *list) {
        if (!object)
            continue;
        const auto found = index.find(object->uuid());
        if (found != index.end() && found->second == object && written.insert(object->uuid()).second)
            objects.push_back(object);
    }
    return objects;
}

} // namespace

CatalogCreatorOptions TemplateCatalogCreatorOptions::make(CatalogType type, std::string outputName,
                                                          std::string outputFolderPath) {
    return CatalogCreatorOptions(type, std::move(outputName), std::move(outputFolderPath),
                                 CatalogCreator_TemplateOptionsDefaults{}, TemplateCatalogCreatorOptions{});
}

CatalogCreatorMakerResult TemplateCatalogCreator::make(const CatalogCreatorOptions& options) {
    return creator_maker::make<TemplateCatalogCreator, TemplateCatalogCreatorOptions>(options, "template");
}

TemplateCatalogCreator::TemplateCatalogCreator(CatalogCreatorOptions options)
    : DatabaseDestinationCreator(std::move(options)), _generator(std::make_unique<GenericEntityGenerator>()) {
}

TemplateCatalogCreator::~TemplateCatalogCreator() = default;

DestinationLayout TemplateCatalogCreator::destinationLayout() {
    const fs::path folder(_options.outputFolderPath);
    const fs::path catalog =
        folder / (componentName(_options.outputName) + "." + std::string(kTemplateCatalogExtension));
    DestinationLayout layout;
    layout.catalogFolder = folder;
    TemplateCopy copy;
    copy.to = catalog;
    copy.make = makeEmptyCatalog;
    layout.copies.push_back(std::move(copy));
    // The folders the writer copies files into, made new by the preparation (its videos' and
    // previews' too, for a writer that copies them).
    layout.folders.push_back({OutputFolderKind::masters,
                              folder / (componentName(_options.outputName) + " " +
                                        CatalogCreator_TemplateOptionsDefaults::MASTER_FOLDER_NAME()),
                              true, std::nullopt});
    WriteDatabase database;
    database.path = catalog;
    database.what = "catalog";
    layout.databases.push_back(std::move(database));
    layout.openable = catalog;
    return layout;
}

void TemplateCatalogCreator::prepareCopies(const DestinationLayout& layout) {
    // Identifiers continue after the rows the tables hold (none in a new catalog; a writer starting
    // from an application's empty catalog finds its fixed rows there).
    Database db(layout.databases.front().path);
    _generator =
        std::make_unique<GenericEntityGenerator>(db, std::span<const GenericEntityTable>(kEntityTables));
}

void TemplateCatalogCreator::forgetPreparation() {
    _generator = std::make_unique<GenericEntityGenerator>();
}

// ---------------------------------------------------------------- the export

std::shared_ptr<CatalogCreatorResult>
TemplateCatalogCreator::makeExportResult(ConversionCoordinator& coordinator) {
    // A writer that trusts its source's information keeps the base's result (the reader's counts);
    // the template counts what the preparation could read, each identifier once.
    const SourceCatalog& source = coordinator.source();
    return std::make_shared<CatalogCreatorResult>(static_cast<std::int64_t>(source.masterIndex().size()),
                                                  static_cast<std::int64_t>(source.versionIndex().size()), 0,
                                                  0, 0, 0, CatalogCreatorMLUsageState::disabledByCreator);
}

CreatorRunMessages TemplateCatalogCreator::exportMessages() const {
    return {localized("<<<Replace>>>.StartingExport", "Progress message when the export starts"),
            localized("<<<Replace>>>.ExportCompleted", "Progress message when the export is finished")};
}

CreatorPasses TemplateCatalogCreator::exportPasses(CreatorRun&) {
    // A writer refuses here what keeps it from running (no entity generator, not prepared).
    if (!isPrepared())
        throw CatalogCreatorError::inconsistentState();
    // A writer adds its passes where the rows they write are needed: its own collections and sets
    // first, keywords before the versions that carry them, then stacks, videos, faces, and albums and
    // projects after the versions they hold (the Lightroom writer's passes are listed in
    // Lightroom/Creator/LightroomExportRun.h). A pass may stop the run: run.checkCancelled() inside
    // its loops, a CatalogCreatorError for a failure.
    return {
        {"masters and versions", [this](CreatorRun& run) { fileMastersAndVersions(run); }},
        {"run the tasks",
         [this](CreatorRun& run) {
             // The tasks, then the write connections closed: a closing that failed ends the run.
             TemplateTaskContext context(*_generator);
             runTasksAndClose(run, context);
         }},
    };
}

CopyFollowed TemplateCatalogCreator::followCopy(const WrittenPhoto& photo, const PhotoCopy& copy,
                                                CopyRows& rows) {
    if (!rows.database || copy.version)
        return CopyFollowed::unchanged;
    // The master's row names what the copy made, or, when it could not be made, the file where the
    // source keeps it: never a file of the destination the run did not make.
    const auto path = copy.made() ? std::optional(copy.place->path().string()) : photo.storedPath();
    if (!path)
        return CopyFollowed::unchanged;
    rows.database->execute("UPDATE Master SET path = ? WHERE uuid = ?", {*path, photo.uuid()});
    return copy.made() ? CopyFollowed::renamed : CopyFollowed::keptAsReference;
}

void TemplateCatalogCreator::fileMastersAndVersions(CreatorRun& run) {
    ConversionCoordinator& coordinator = run.coordinator();
    run.publish(messageState(
        localized("<<<Replace>>>.ConvertingMastersAndVersions", "Masters and versions are being converted")));
    const auto step = database_writer_phase::step(DatabaseWriterPhase::mastersAndVersions);
    const SourceCatalog& source = coordinator.source();
    // Masters first: a version task finds its master's identifier. Both in the reader's order, so
    // the rows' identifiers follow it.
    const auto masters = onePerIdentifier(source.masters(), source.masterIndex());
    // Every copy goes into a folder the run's destination hands out (never through a link), under the
    // name its facts give it as the disk takes it (or the next free one on the disk when it is made).
    const DestinationFolder masterFolder = destination()->folder(*masterFolderURL());
    for (std::size_t i = 0; i < masters.size(); ++i) {
        run.checkCancelled();
        // A writer files every task of a master here (its file copy, its sidecar, its row). What
        // becomes of the file is the run's decision (its written facts): the row names the copy's
        // planned place, which the base's step has follow what the copy made (followCopy()).
        const WrittenPhoto& photo = coordinator.written().of(*masters[i]);
        std::optional<std::string> path = masters[i]->masterPath();
        if (photo.isCopied() && photo.copySource()) {
            FileKitCopyItemTask copy(*photo.copySource(), masterFolder, false, std::nullopt,
                                     photo.copyName());
            copy.photo = &photo;
            path = (masterFolder.path() / copy.planned().name()).string();
            coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
        }
        coordinator.add(std::make_shared<CreateMasterTask>(masters[i], std::move(path)),
                        CoordinatorTaskType::coreTask);
        CatalogCreationState state;
        state.mainProgress = state.masterProgress =
            step.progress(static_cast<double>(i) / static_cast<double>(masters.size()));
        run.publish(state);
    }
    for (auto& version : onePerIdentifier(source.versions(), source.versionIndex()))
        coordinator.add(std::make_shared<CreateVersionTask>(std::move(version)),
                        CoordinatorTaskType::coreTask);
    run.publish(
        completionState(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions));
}

} // namespace quor
