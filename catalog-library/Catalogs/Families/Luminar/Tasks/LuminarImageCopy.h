#pragma once

// The copy of a file that one image of a Luminar catalog names: a copied master's, a version's copy
// of its own, or a preview's. Its name is taken on the disk when the image's rows are written
// (LuminarVersionInRefFolderCreationTask reserves it: the planned name, or when a file appeared
// there during the run the next free "<stem><n>.<ext>", the second file of a RAW+JPEG pair under the
// stem its first's copy took), as an empty file of the run's, so that the image row, the edit
// history's image path (LuminarImageHistoryTask) and the copy name one file the run made, which no
// other hand can take before the copy fills it. The copy itself is made in the file phase, into that
// file (LuminarImageCopyTask); one that cannot be made leaves no file at the name, and its image is
// kept as a reference to the file the source records, as an unreadable master is
// (LuminarUncopiedImagesTask, after every copy).

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"
#include "platform/FileSystem/FolderHandle.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class ConfinedDestination;
class ConversionCoordinator;
class FreeNameRegistry;
class MasterDefinition;
class GenericEntityGenerator;
class TaskFilings;
class VersionDefinition;
class VolumeProvider;
class WrittenPhoto;

struct LuminarImageCopy {
    // The image: its master (the preview made into one for a preview) and version.
    std::shared_ptr<const MasterDefinition> master;
    std::shared_ptr<const VersionDefinition> version;
    // Where this machine reads the file, and the folder and name planned for its copy.
    std::filesystem::path from;
    std::filesystem::path folder;
    std::string plannedName;
    // The root's confined destination and the run's free names.
    std::shared_ptr<ConfinedDestination> destination;
    std::shared_ptr<FreeNameRegistry> freeNames;
    // The photo whose own file this is (its written facts): what the copy made, or that it failed, is
    // written down under its uuid in the run's copies, and the second file of a pair takes the stem
    // its first's copy took. Null for a version's copy of its own and for a preview.
    const WrittenPhoto* photo = nullptr;

    // The name reserved in `folder` and the reserved file as the run left it; nothing before the
    // image's rows, when they failed, or once taken back.
    std::optional<std::string> madeName;
    std::optional<FileEntry> reserved;
    // The copy could not be made into the reserved file, which is gone.
    bool failed = false;

    // The path the image names: the reserved one once there is one, else the planned one.
    std::filesystem::path path() const;
};

namespace luminar_copies {

// Takes the copy's name on the disk as an empty file of the run's in its folder (made through the
// run's claim when missing) and answers it. Its take-back is filed in `filings`, so that a task that
// fails after it leaves nothing at the name. Throws FileTaskError (a run-ending one included) when the
// name cannot be taken, after writing the failure down.
std::string reserve(const std::shared_ptr<LuminarImageCopy>& copy, ConversionCoordinator& coordinator,
                    TaskFilings& filings);

// Copies the file into the reserved one, only while that is the empty file the run left there (never
// into anything another hand put at the name). Throws FileTaskError when the copy cannot be made: the
// reserved file is then gone, and the failure written down.
void fill(LuminarImageCopy& copy, ConversionCoordinator& coordinator);

} // namespace luminar_copies

// The file phase's copy of one image's file into its reserved file; nothing for an image whose rows
// were not written. A copy that fails throws (the runner ends the run on a full or read-only disk,
// and lists any other failure by the photo's name).
class LuminarImageCopyTask final : public FileBasedCoordinatorTask {
public:
    explicit LuminarImageCopyTask(std::shared_ptr<LuminarImageCopy> copy) : copy(std::move(copy)) {}

    std::string description() const override { return "LuminarImageCopyTask"; }
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

    const std::shared_ptr<LuminarImageCopy> copy;
};

// After every copy, the images whose copy could not be made are kept as references to the file the
// source records, as an unreadable master is: their image row names that file in its folder (the
// folder's rows made as a master in place gets them), marked lost while no regular file is there,
// and their edit history is written again for that file. Nothing for the others.
class LuminarUncopiedImagesTask final : public LuminarDatabaseTask {
public:
    LuminarUncopiedImagesTask(std::vector<std::shared_ptr<LuminarImageCopy>> copies,
                              std::shared_ptr<GenericEntityGenerator> entityGenerator,
                              std::shared_ptr<ConfinedDestination> catalog);

    std::string description() const override { return "Keep uncopied Luminar images as references"; }
    TaskResultPtr runTask(Database& db, LuminarTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    // The volumes are described from; this machine's unless a test says otherwise.
    void setVolumeProvider(const VolumeProvider& provider) { _volumes = &provider; }

    const std::vector<std::shared_ptr<LuminarImageCopy>> copies;
    const std::shared_ptr<GenericEntityGenerator> entityGenerator;
    // The catalog folder's destination (the History folder's).
    const std::shared_ptr<ConfinedDestination> catalog;

private:
    const VolumeProvider* _volumes;
};

} // namespace quor
