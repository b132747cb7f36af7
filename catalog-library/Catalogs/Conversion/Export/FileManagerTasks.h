#pragma once

// The file-system tasks writers hand to the coordinator instead of touching the destination while they
// walk the source: making a folder of the destination and copying one file into one, the same two tasks
// for every writer. Each holds a folder the run's destination handed out (DestinationFolder), never a
// path: the folder is reached from the claimed folder without following a link (a link put in place of
// a folder of the run's is refused wherever it leads), made through the run's claim, and a copy is
// written into it through its descriptor.
//
// Every copy goes through FileCopying: the target is created exclusively (nothing is ever overwritten),
// the source must be a regular file (a FIFO, device or socket is refused, a link is followed only
// within its own folder), and the copy keeps the source's modification time. Its name is planned when
// the task is made (RunDestination::plan: the name as the disk takes it, the photographer's own name
// held against every other copy's) and taken, free, when it runs; what it made is written down on the
// photo (WrittenPhotos::noteCopy), which every later step reads.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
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

class FileKitCreateFolderTask final : public FileBasedCoordinatorTask {
public:
    explicit FileKitCreateFolderTask(DestinationFolder folder) : folder(std::move(folder)) {}

    DestinationFolder folder;

    std::string description() const override { return "FileKitCreateFolderTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::file(TaskSubject::Kind::destinationFolder, folder.path().string());
    }
    std::string debugDescription() const override {
        return "FileKitCreateFolderTask for path: " + folder.path().string();
    }
    // Makes the folder with its missing parents through the run's claim (a folder already there is
    // fine). A failure is a failed result ("FileSystem error [Failed to create the folder path] for
    // '<path>': <why>", object: the last component); a folder another run holds or left unfinished, or
    // a disk every later write fails on too, ends the run.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

class FileKitCopyItemTask final : public FileBasedCoordinatorTask {
public:
    // Copies `fromPath` into `toFolder` under `newName` (made one path component), else the source's
    // file name; `allowCollisions` false gives a taken name the next free "<stem><n>.<ext>", true fails
    // the copy on it. The name is planned at once (see the top of this file).
    FileKitCopyItemTask(std::filesystem::path fromPath, DestinationFolder toFolder, bool allowCollisions,
                        std::optional<CatalogObjectType> createdObjectType = std::nullopt,
                        std::optional<std::string> newName = std::nullopt);
    // The same under a name the writer planned with the run's destination (RunDestination::plan) and
    // gave another name as the disk takes it (a writer that keeps its copies' names apart itself).
    FileKitCopyItemTask(std::filesystem::path fromPath, DestinationFolder toFolder, bool allowCollisions,
                        std::optional<CatalogObjectType> createdObjectType, PlannedName planned);

    std::filesystem::path fromPath;
    DestinationFolder toFolder;
    bool allowCollisions = false;
    // What the copy stands for in the destination; master, version, preview, videoMaster,
    // videoVersion, album and face are counted.
    std::optional<CatalogObjectType> createdObjectType;
    // What the destination's rows already counted as converted that exists only with this copy (a
    // master and its versions): a failed copy withdraws them from the converted counts.
    std::vector<std::pair<CatalogObjectType, std::int64_t>> carriedObjects;
    // The name the report gives the file when its copy fails: the one the photographer knows it by,
    // where the source stores it under another; the planned name when absent.
    std::optional<std::string> knownAs;
    // The photo or video whose file this is (its written facts, ConversionCoordinator::written(); a
    // preview made into a master has its own): what the copy made, or that it failed, is written down
    // on it (WrittenPhotos::noteCopy), and the second file of a pair written as two photos takes the
    // stem its first's copy took (with its own extension). Null for a file that is no photo's.
    const WrittenPhoto* photo = nullptr;
    // The version whose copy of its own this is (PhotoCopy::version); null for the photo's own copy.
    const VersionDefinition* ofVersion = nullptr;
    // The burnt file the copy is made of, when a burn task before it gave the file its GPS position
    // (ExifBurnGPSTask): its bytes, the source's name, rights and times. Removed once copied.
    std::shared_ptr<BurntSource> burnt;

    // The files that go with the copy under the stem it takes, every name free on the disk at the
    // moment of the copy (CopyCompanion: a kept pair's second file, the place of a sidecar); planned
    // with the copy's name.
    void setCompanions(std::vector<CopyCompanion> companions);
    const std::vector<CopyCompanion>& companions() const { return _companions; }
    // The name the copy is planned under.
    const PlannedName& planned() const { return _planned; }

    std::string description() const override { return "FileKitCopyItemTask"; }
    // The file by the name the photographer knows it by, else by the name its copy was to take.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::fileCopy(knownAs ? *knownAs : _planned.own, photo);
    }
    std::string debugDescription() const override;
    // Makes the copy (copyIntoFreeNameWith(), or a whole copy made ahead and named now) and writes down
    // on the photo what it made. A failure is logged at debug level and answered as a failed result
    // ("FileSystem error [Failed to copy a file] for '<fromPath>': <message>"), except one that ends the
    // run (a full or read-only destination, a folder another run holds), which is thrown; either way it
    // is written down as the photo's.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

    // A copy without companions of a source of at most 64 MB, into a folder the run has already opened,
    // can be made ahead into a file without a name; run() then gives it its name in its turn.
    bool preparesAhead() const override { return _companions.empty() && !burnt; }
    void prepareAhead(ConversionCoordinator& coordinator) noexcept override;
    void dropPrepared() noexcept override { _prepared.reset(); }

private:
    std::vector<CopyCompanion> _companions;
    PlannedName _planned;
    std::optional<UnnamedCopy> _prepared;
};

} // namespace quor
