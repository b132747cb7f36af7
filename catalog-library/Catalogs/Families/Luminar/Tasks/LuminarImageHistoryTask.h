#pragma once

// The edit history of one version in a Luminar 4 or Luminar AI catalog: per state built by the
// version's state factory, one img_history_states row, one image_history_state_proxy row tying it to
// the version's image, and its state file in the catalog's History folder. Luminar Neo gets none.
//
// The state files are created through the destination's confined descriptor of History, each name
// one component, exclusively and without following links. Each file, like each state's identities,
// is filed with the task, and so is each row it inserts: when the task fails the frame removes the
// files it wrote, deletes its rows and takes back the identities, newest first, with no savepoint
// around the task (takesBackItsRows()). A successful run marks the resources its states name in the
// coordinator's data store, for the resource copy tasks of the file phase.
//
// Its preparation task (below) builds the states on one of the coordinator's workers just before the
// task's chunk and queues their files to the run's state-file writer, so that the files are written
// while the database thread writes the rows before them. The task then waits for its own files and
// files them as if it had written them; a file that could not be written fails the task at the
// state and with the error it would have met itself. Without a preparation (or with the regression
// models on, which are made on their first read on the database thread) the task builds and writes
// everything itself. Either way the rows, the files and their bytes are the same.

#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarWritableState.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quor {

struct LuminarImageCopy;

class LuminarImageHistoryTask final : public LuminarDatabaseTask {
public:
    LuminarImageHistoryTask(std::string imagePath, std::shared_ptr<const MasterDefinition> master,
                            std::shared_ptr<const VersionDefinition> version, DestinationFolder history);

    std::string description() const override { return "Create luminar image history"; }
    std::string debugDescription() const override { return "LuminarImageHistoryTask"; }
    // The edits of the photo.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return TaskSubject{TaskSubject::Kind::edits, task_subjects::photo(version.get(), master.get()).name};
    }
    // Throws CatalogCreatorError::failedToRunTask for a failure of its own (a row SQLite refuses, a
    // state file that cannot be written); an error that ends the run is thrown on as it is.
    TaskResultPtr runTask(Database& db, LuminarTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
    // Its rows (a state's and its link to the image) are plain inserts filed as written, on tables no
    // trigger follows: its filings take them back.
    bool takesBackItsRows() const override { return true; }

    // The path of the image file as the new catalog knows it (the master in place, or its copy as
    // planned).
    const std::string imagePath;
    // The copy the image names: an image whose rows were not written gets no history. The states name
    // the copy's planned name; a copy that takes another has them written again after every copy
    // (the writer's hook after the copies, followCopiedImage). None for a master in place.
    std::shared_ptr<const LuminarImageCopy> copy;
    const std::shared_ptr<const MasterDefinition> master;
    const std::shared_ptr<const VersionDefinition> version;
    // The catalog's History folder, which the run's destination hands out.
    const DestinationFolder history;

    // What the last successful run's states name, in state order, duplicates included; nothing when
    // none names a resource.
    const std::optional<std::vector<LuminarResourceToCopy>>& resourcesToCopy() const { return _resources; }

    // Builds the states and queues their files to `context`'s state-file writer; nothing when the
    // task is to do it itself (no writer, no destination, models in use, the History folder not
    // opened). Safe on a worker while other tasks run; called at most once, before the task runs.
    void prepareAhead(LuminarTaskContext& context);
    static constexpr std::string_view aheadDescription = "Prepare luminar image history";

    struct Prepared;

private:
    std::optional<std::vector<LuminarResourceToCopy>> _resources;
    std::mutex _preparedLock;
    std::shared_ptr<Prepared> _prepared;
};

using LuminarHistoryPreparationTask = LuminarAheadTask<LuminarImageHistoryTask>;

} // namespace quor
