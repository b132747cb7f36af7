#pragma once

// The copy of a file that one image of a Luminar catalog names: a copied master's, a version's copy
// of its own, or a preview's. The image's rows name the name planned for the copy
// (LuminarVersionInRefFolderCreationTask), and so does its edit history (LuminarImageHistoryTask).
// The copy itself is the base's copy task (FileKitCopyItemTask, in the file phase): made whole and only
// then given its name, the planned one or, when a file appeared there during the run, the next free
// "<stem><n>.<ext>" (the second file of a RAW+JPEG pair under the stem its first's copy took), so that
// a run killed in the middle of a copy leaves no cut photo under a name that looks finished, wherever
// the disk can name a file so. After every copy (the writer's hook, followCopiedImage) an image whose
// copy took another name names that one, its history written again for it; one whose copy could not be
// made is kept as a reference to the file the source records, as an unreadable master is.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class ConversionCoordinator;
class MasterDefinition;
class GenericEntityGenerator;
class TaskFilings;
class VersionDefinition;
class VolumeProvider;
class WrittenPhoto;
struct PhotoCopy;
enum class CopyFollowed : std::uint8_t;

struct LuminarImageCopy {
    // The image: its master (the preview made into one for a preview) and version.
    std::shared_ptr<const MasterDefinition> master;
    std::shared_ptr<const VersionDefinition> version;
    // Where this machine reads the file, and the folder of the run's destination and name planned for
    // its copy (the name as the disk takes it, kept apart from the run's other copies' names there).
    std::filesystem::path from;
    DestinationFolder folder;
    PlannedName planned;
    // The photo whose file this is (its written facts; a preview's own): what the copy made, or that it
    // failed, is written down on it, as its own copy or as `ofVersion`'s copy of its own, and the
    // second file of a pair takes the stem its first's copy took.
    const WrittenPhoto* photo = nullptr;
    const VersionDefinition* ofVersion = nullptr;

    // The image's rows were written (taken back with them): only then is the file copied.
    bool rowsWritten = false;
    // The name the copy took in `folder`, once made.
    std::optional<std::string> madeName;
    // The copy was tried and could not be made: nothing of it is at any name.
    bool failed = false;

    // The path of the copy: the one it took once made, else the planned one.
    std::filesystem::path path() const;
    const std::string& plannedName() const { return planned.name(); }
};

// The file phase's copy of one image's file: the base's copy task, the copy made whole and named at
// the free name it takes (the photo's written facts note what it made); nothing for an image whose
// rows were not written. A copy that fails throws (the runner ends the run on a full or read-only
// disk, and lists any other failure by the photo's name).
class LuminarImageCopyTask final : public FileBasedCoordinatorTask {
public:
    explicit LuminarImageCopyTask(std::shared_ptr<LuminarImageCopy> copy);

    std::string description() const override { return "LuminarImageCopyTask"; }
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

    bool preparesAhead() const override { return _copy.preparesAhead(); }
    void prepareAhead(ConversionCoordinator& coordinator) noexcept override;
    void dropPrepared() noexcept override { _copy.dropPrepared(); }

    const std::shared_ptr<LuminarImageCopy> copy;

private:
    FileKitCopyItemTask _copy;
};

// The body of the writer's hook after the copies (CatalogCreator::followCopy) for the image of `copy`,
// whose copy did not go as planned (`made`): one whose copy took another free name names that name,
// and one whose copy could not be made is kept as a reference to the file the source records, as an
// unreadable master is: its image row names that file in its folder (the folder's rows made as a master
// in place gets them), marked lost while no regular file is there. Either way its edit history is
// written again for the file it now names (in the catalog's `history` folder). A preview whose copy
// could not be made is withdrawn instead: its image, its folder and album links, attributes and history
// go (it counted nothing).
CopyFollowed followCopiedImage(Database& db, LuminarTaskContext& context, TaskFilings& filings,
                               ConversionCoordinator& coordinator, const LuminarImageCopy& copy,
                               const PhotoCopy& made, GenericEntityGenerator& generator,
                               const DestinationFolder& history, const VolumeProvider& volumes);

} // namespace quor
