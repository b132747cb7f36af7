#pragma once

// The file-system tasks writers hand to the coordinator instead of touching the destination while
// they walk the source: creating a folder path and copying one file, each in two forms. The
// FileManager forms hold plain path texts; the FileKit forms hold path values, and their copy picks a
// free file name when the target is taken, records such a rename in the coordinator's collision map
// and counts the object it created.
//
// Every copy goes through FileCopying: the target is created exclusively (nothing is ever
// overwritten), the source must be a regular file (a FIFO, device or socket is refused, a link is
// followed only within its own folder), and the copy keeps the source's modification time. A task
// given `confinedTo` (or the run's shared `destination`) also refuses a folder that, once links are
// resolved, lies outside that folder; every folder on the way is checked, not only the last one.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor {

class ConversionCoordinator;
class FileDescriptor;
class VersionDefinition;
class WrittenPhoto;
struct BurntSource;

// The name a copy of `photo` planned as `plannedName` takes: the second file of a pair written as two
// photos takes the stem its first's copy took (its first's WrittenPhoto::copy()) with its own
// extension; any other keeps it.
std::string copyNameFollowingItsPair(const ConversionCoordinator& coordinator, const WrittenPhoto* photo,
                                     const std::string& plannedName);

// Throws FileTaskError with `reason` when `folder` (links resolved as far as it exists) does not lie
// inside `root`.
void checkConfinedFolder(const std::filesystem::path& folder, const std::filesystem::path& root,
                         std::string_view reason);

class FileManagerCreateFolderTask final : public FileBasedCoordinatorTask {
public:
    explicit FileManagerCreateFolderTask(std::string path,
                                         std::optional<std::filesystem::path> confinedTo = std::nullopt)
        : path(std::move(path)), confinedTo(std::move(confinedTo)) {}

    std::string path;
    std::optional<std::filesystem::path> confinedTo;
    // The run's destination, shared by its tasks (it stands for `confinedTo` when set).
    std::shared_ptr<ConfinedDestination> destination;

    std::string description() const override { return "FileManagerCreateFolderTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::file(TaskSubject::Kind::destinationFolder, path);
    }
    std::string debugDescription() const override { return "FileManagerCreateFolderTask for path: " + path; }
    // Creates the folder with its missing parents (an existing folder is fine), through the run's
    // claim (coordinator.destinationClaim()) when there is one. A failure is a failed result ("FileSystem
    // error [Failed to create the folder path] for '<path>': <why>", object: the last component).
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

class FileManagerCopyItemTask final : public FileBasedCoordinatorTask {
public:
    FileManagerCopyItemTask(std::string fromPath, std::string toPath)
        : fromPath(std::move(fromPath)), toPath(std::move(toPath)) {}

    std::string fromPath;
    std::string toPath; // the full target path, file name included: the name planned for the copy
    // What the destination's rows already counted as converted that exists only with this copy (a
    // master and its versions): a failed copy withdraws them from the converted counts.
    std::vector<std::pair<CatalogObjectType, std::int64_t>> carriedObjects;
    // The name the report gives the file when its copy fails: the one the photographer knows it by,
    // where the source stores it under another; the source's file name when absent.
    std::optional<std::string> knownAs;
    // The photo or video whose file this is (its written facts, ConversionCoordinator::written(); a
    // preview made into a master has its own): what the copy made, or that it failed, is written down
    // on it (WrittenPhotos::noteCopy, the name planned being the one of `toPath`), and the second file
    // of a pair written as two photos takes the stem its first's copy took (with its own extension)
    // when the copy takes a free name. Null for a file that is no photo's.
    const WrittenPhoto* photo = nullptr;
    // The version whose copy of its own this is (PhotoCopy::version); null for the photo's own copy.
    const VersionDefinition* ofVersion = nullptr;
    // A taken name gives the copy the first free "<stem><n>.<ext>" at the moment it is made (the
    // writer's rows then follow it, CopiedFiles.h); false: a taken name fails the copy.
    bool takesFreeName = false;
    // The files that go with the copy under the stem it takes, every name free on the disk at the
    // moment of the copy (CopyCompanion: a kept pair's second file, the place of a sidecar).
    std::vector<CopyCompanion> companions;
    // The run's memory of free names; a task without one starts from 1.
    std::shared_ptr<FreeNameRegistry> freeNames;
    // The burnt file the copy is made of, when a burn task before it gave the file its GPS position
    // (ExifBurnGPSTask): its bytes, the source's name, rights and times. Removed once copied.
    std::shared_ptr<BurntSource> burnt;

    std::string description() const override { return "FileManagerCopyItemTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::fileCopy(knownAs ? *knownAs : fromPath, photo);
    }
    std::string debugDescription() const override {
        return "FileManagerCopyItemTask from path: " + fromPath + " to path: " + toPath;
    }
    // Copies to `toPath` (or the free name it takes, with its companions: copyIntoFreeNameWith()). A
    // failure is logged at debug level and answered as a failed result ("FileSystem error [Failed to
    // copy a file] for '<fromPath>': <message>"), except one that ends the run (a full or read-only
    // destination), which is thrown; either way it is written down as the photo's.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

class FileKitCreateFolderTask final : public FileBasedCoordinatorTask {
public:
    explicit FileKitCreateFolderTask(std::filesystem::path path,
                                     std::optional<std::filesystem::path> confinedTo = std::nullopt)
        : path(std::move(path)), confinedTo(std::move(confinedTo)) {}

    std::filesystem::path path;
    std::optional<std::filesystem::path> confinedTo;
    std::shared_ptr<ConfinedDestination> destination;

    std::string description() const override { return "FileKitCreateFolderTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::file(TaskSubject::Kind::destinationFolder, path.string());
    }
    std::string debugDescription() const override {
        return "FileKitCreateFolderTask for path: " + path.string();
    }
    // As FileManagerCreateFolderTask (an empty path stands for ".").
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

class FileKitCopyItemTask final : public FileBasedCoordinatorTask {
public:
    FileKitCopyItemTask(std::filesystem::path fromPath, std::filesystem::path toFolder, bool allowCollisions,
                        std::optional<CatalogObjectType> createdObjectType = std::nullopt,
                        std::optional<std::string> newName = std::nullopt)
        : fromPath(std::move(fromPath)), toFolder(std::move(toFolder)), allowCollisions(allowCollisions),
          createdObjectType(createdObjectType), newName(std::move(newName)) {}

    std::filesystem::path fromPath;
    std::filesystem::path toFolder;
    // True: the planned name must be free (the copy fails otherwise); false: a taken name becomes the
    // next free "<stem><n>.<ext>".
    bool allowCollisions = false;
    // What the copy stands for in the destination; master, version, preview, videoMaster,
    // videoVersion, album and face are counted.
    std::optional<CatalogObjectType> createdObjectType;
    // The file name to give the copy (made a safe path component); the source's name when absent.
    std::optional<std::string> newName;
    // The photo or video whose file this is, as FileManagerCopyItemTask::photo: the copy's outcome
    // is written down on it (planned as `newName`, or the source's name), and the second file of a
    // pair written as two photos takes the stem its first's copy took, with its own extension (the
    // planned name stands when that copy was not made).
    const WrittenPhoto* photo = nullptr;
    // As FileManagerCopyItemTask::ofVersion.
    const VersionDefinition* ofVersion = nullptr;
    // The run's memory of free names; a task without one starts from 1.
    std::shared_ptr<FreeNameRegistry> freeNames;
    std::optional<std::filesystem::path> confinedTo;
    // The run's destination: its root is resolved and each folder opened once for all the run's
    // copies, and it records the copies made. Stands for `confinedTo` when set.
    std::shared_ptr<ConfinedDestination> destination;
    // With a confined destination every copy is written whole first and given its name only then
    // (copyWholeIntoFreeName(): into a file without a name, or where the file system makes no such files
    // under a hidden temporary name of the run, ".<name>.<tag>-<n>.partial"), so that a run killed in the
    // middle of a copy never leaves a cut file under a name that looks finished. The tag names those
    // temporary files (the run's claim's tag when absent); given, the copy may also be made ahead.
    std::optional<std::string> temporaryTag;
    // The burnt file the copy is made of (FileManagerCopyItemTask::burnt).
    std::shared_ptr<BurntSource> burnt;
    // The path the copy took, once run() made it; nothing before and after a failure.
    std::optional<std::filesystem::path> made;

    std::string description() const override { return "FileKitCopyItemTask"; }
    // The file by the name its copy was to take (the name the photographer knows it by), else by the
    // source's.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::fileCopy(newName ? *newName : fromPath.string(), photo);
    }
    std::string debugDescription() const override;
    // The planned name, made free when taken (unless collisions are allowed); when the copy's final
    // name differs from the source's file name, the final path is recorded in the coordinator's
    // collision map under the source's standardized path (once the copy has its name; without the run's
    // destination, before the copy). Throws FileTaskError when the copy fails.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

    // A whole copy (a destination and a temporary tag) of a source of at most 64 MB, into a folder the
    // run has already opened, can be made ahead into a file without a name; run() then gives it its
    // name in its turn.
    bool preparesAhead() const override { return destination && temporaryTag && !burnt; }
    void prepareAhead(ConversionCoordinator& coordinator) noexcept override;
    void dropPrepared() noexcept override { _prepared.reset(); }

private:
    // The copy made under `plannedName` (or the free name it takes): its path.
    // `folderHandle` is the folder's descriptor the run holds, where it went through the destination.
    std::filesystem::path copyTo(ConversionCoordinator& coordinator,
                                 const std::shared_ptr<ConfinedDestination>& confined,
                                 const std::string& plannedName, const std::string& sourceName,
                                 std::shared_ptr<const FileDescriptor>& folderHandle);

    std::optional<UnnamedCopy> _prepared;
};

} // namespace quor
