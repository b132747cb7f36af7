#pragma once

// The Luminar writer's database tasks that write one version: the master creation task (the volume,
// folder and image rows of a master that stays where it is) and its follow-up on the migration
// database (the version's migrated_images row).

#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRowOperations.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class GenericEntityGenerator;
class ImportSessionDefinition;
class MasterDefinition;
class VersionDefinition;
class VolumeProvider;

// The Luminar writer's database tasks: each runs in the shared task frame with the writer's context.
using LuminarDatabaseTask = TypedDatabaseTask<LuminarTaskContext>;

// Writes one version of a referenced master: the volume row (once per volume), the folder row (once
// per folder on its volume) and the image rows. A missing master path or generator is a failed
// result; a row that cannot be written throws CatalogCreatorError::failedToRunTask (the frame takes
// back the entities it filed and rolls its rows back). A master path whose file name is not one path
// component, or a source file name that is not, fails the task before anything is written.
class LuminarMasterCreationTask final : public LuminarDatabaseTask {
public:
    LuminarMasterCreationTask(std::shared_ptr<const MasterDefinition> master,
                              std::shared_ptr<const VersionDefinition> version,
                              std::shared_ptr<const ImportSessionDefinition> importSession,
                              std::shared_ptr<GenericEntityGenerator> entityGenerator, bool isMaster);

    // "Create Luminar master": the task's name in results, errors and intervals.
    std::string description() const override { return "Create Luminar master"; }
    // "LuminarMasterCreationTask for entity <uuid>, <caption as an optional>".
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::photo(version.get(), master.get());
    }
    TaskResultPtr runTask(Database& db, LuminarTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
    // The version's migration task, with the source's keywords and face names of the version, and
    // the identity of the image the task's run just wrote or found.
    std::optional<CoordinatorTaskList> secondaryDatabaseTasks(ConversionCoordinator& coordinator) override;
    // Its rows (volume, folder, image and the image's attribute and folder rows) are plain inserts
    // filed as written, on tables no trigger follows: its filings take them back.
    bool takesBackItsRows() const override { return true; }

    // The volumes are described from; this machine's unless a test says otherwise.
    void setVolumeProvider(const VolumeProvider& provider) { _volumes = &provider; }
    // The master's file was missing when the conversion looked: the image is written as a reference
    // to its recorded path with the sizes the source records, marked lost (lost_bool).
    void setMasterIsLost(bool lost) { _masterIsLost = lost; }
    // Measures the master's file for the image row, so that the database thread does not: safe on a
    // worker while other tasks run; without it (or a size set below) the task measures the file itself.
    void prepareAhead(LuminarTaskContext& context);
    // The size of the master's file, measured by the export when it looked whether the file is there:
    // the task then measures nothing. Before the task runs.
    void setMeasuredFileSize(std::int64_t size);
    static constexpr std::string_view aheadDescription = "Prepare luminar master";

    const std::shared_ptr<const MasterDefinition> master;
    const std::shared_ptr<const VersionDefinition> version;
    const std::shared_ptr<const ImportSessionDefinition> importSession;
    const std::shared_ptr<GenericEntityGenerator> entityGenerator;
    const bool isMaster;

private:
    const VolumeProvider* _volumes;
    bool _masterIsLost = false;
    // The uuid of the image row the last run wrote or found, for its follow-up.
    std::optional<std::string> _writtenImage;
    // Apart, so that a task stays movable.
    struct Measured {
        std::mutex lock;
        std::optional<std::int64_t> fileSize;
    };
    std::unique_ptr<Measured> _measured = std::make_unique<Measured>();
};

// Does one task's work ahead (`Task::prepareAhead`) on the coordinator's workers, just before the
// chunk of the database phase that holds the task; the task does what was not done itself.
template <class Task>
class LuminarAheadTask final : public TypedRunnableTask<LuminarTaskContext, ConcurrentCoordinatorTask> {
public:
    explicit LuminarAheadTask(std::shared_ptr<Task> task) : _task(std::move(task)) {}

    std::string description() const override { return std::string(Task::aheadDescription); }
    TaskResultPtr runTask(LuminarTaskContext& context, ConversionCoordinator& /*coordinator*/) override {
        _task->prepareAhead(context);
        return TaskResult::defaultSuccess();
    }
    bool feedsLaterTasksOnly() const override { return true; }

private:
    std::shared_ptr<Task> _task;
};

using LuminarMasterPreparationTask = LuminarAheadTask<LuminarMasterCreationTask>;

// Writes the migrated_images row of a version into the migration database, once per version (the
// coordinator's data store keeps "Migration||<version uuid>" with the row's id). When it fails, the
// asking task fails with it: the frame takes back what both filed and rolls both back. The image's
// identity is the one the asking task hands over, else looked up in the generator.
class LuminarPopulateMigrationDBTask final : public LuminarDatabaseTask {
public:
    LuminarPopulateMigrationDBTask(std::shared_ptr<const MasterDefinition> master,
                                   std::shared_ptr<const VersionDefinition> version,
                                   std::optional<std::vector<CatalogKeyword>> keywords,
                                   std::optional<std::vector<std::string>> faces,
                                   std::optional<std::string> imageUuid = std::nullopt);

    // "Write in migration DB for version named <name or ???> with uuid in source='<uuid>'".
    std::string description() const override;
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::photo(version.get(), master.get());
    }
    TaskResultPtr runTask(Database& db, LuminarTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
    // Its one write is the row's insert, its last statement: neither its frame nor its follow-up opens
    // a savepoint around it (SQLite undoes the insert when it fails, which fails the asking task).
    bool writesOneStatement() const override { return true; }

    const std::shared_ptr<const MasterDefinition> master;
    const std::shared_ptr<const VersionDefinition> version;
    const std::optional<std::vector<CatalogKeyword>> keywords;
    const std::optional<std::vector<std::string>> faces;
    const std::optional<std::string> imageUuid;
};

// The migration follow-up of a task that wrote a version's image: its migrated_images row, with the
// source's keywords and face names of the version.
CoordinatorTaskList migrationFollowUp(ConversionCoordinator& coordinator,
                                      std::shared_ptr<const MasterDefinition> master,
                                      std::shared_ptr<const VersionDefinition> version,
                                      std::optional<std::string> imageUuid = std::nullopt);

} // namespace quor
