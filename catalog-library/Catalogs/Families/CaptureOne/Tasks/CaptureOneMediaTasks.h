#pragma once

// The tasks that write a master with one of its versions, each further version, and a video, each in
// the shared frame (CaptureOneDatabaseTask.h). A master task writes the folder's path location
// and collection, the image row, the folder membership (a failed membership is logged and does not
// fail the master) and the variant; a version task only the variant of a master written before (it
// fails, under the master task's name, when that master's image is missing); a video task the same
// rows as a master, but a failed membership fails it. A version that is a favourite of the source is
// named in the report: the catalog has no mark for it. A task run again for an object already written
// finds every row registered, writes nothing and counts as before.
//
// The rows are written before the files are copied, at the name each copy is planned to take; a copy
// takes its name on the disk when it is made. Once every copy ran, a copied-file task per copy makes
// the image row name what the copy made: the name it took (a name taken meanwhile gave it the next
// free one), or, when it could not be made, no file of the destination at all — a photo or video is
// then kept as a reference to its file where the source records it, as a file this machine cannot
// read is, and the report says so; a preview, which has no such file, goes with its rows.

#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"

#include <memory>
#include <optional>
#include <string>

namespace quor {

class ConfinedDestination;
class ImportSessionDefinition;
class MasterDefinition;
class VersionDefinition;
class VideoMasterDefinition;
class VideoVersionDefinition;
class VolumeProvider;
class CopyRows;
class WrittenPhoto;
struct PhotoCopy;
enum class CopyFollowed : std::uint8_t;

// What a master task and a version task share: the pair whose variant they write and how it is
// written. Both report under the master task's name, so that a version's failure is reported as
// its master's.
class CaptureOneVariantTask : public TypedDatabaseTask<CaptureOneTaskContext> {
public:
    CaptureOneVariantTask(std::shared_ptr<const MasterDefinition> master,
                          std::shared_ptr<const VersionDefinition> version,
                          AdjustmentConversionQuality conversionQuality, bool useIPTCStatusForVersionName,
                          bool isPreview);
    std::string description() const override { return "CaptureOneMasterCreationTask"; }
    // "CaptureOneMasterCreationTask for entity <uuid>, Optional(\"<caption>\")" (or nil).
    std::string debugDescription() const override;
    // The photo, by its version's or its file's name.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;
    // Every row a photo's task writes is a one-row insert it files (the catalog has no triggers), so
    // a failed task deletes its rows itself: a savepoint per photo would first copy every page the
    // task touches, a third of the task's time.
    bool takesBackItsRows() const override { return true; }

    const std::shared_ptr<const MasterDefinition> master;
    const std::shared_ptr<const VersionDefinition> version;
    const AdjustmentConversionQuality conversionQuality;
    const bool useIPTCStatusForVersionName;
    const bool isPreview;

protected:
    // The variant of the version on the master's image; false when it could not be written.
    bool writeVariant(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                      ConversionCoordinator& coordinator, bool& favourite) const;
    // The task's success counting `masters`, `versions` and `previews`, with the row naming the photo
    // whose favourite mark the catalog cannot hold.
    TaskResultPtr written(std::int64_t masters, std::int64_t versions, std::int64_t previews,
                          bool favourite) const;
};

class CaptureOneMasterCreationTask final : public CaptureOneVariantTask {
public:
    CaptureOneMasterCreationTask(std::shared_ptr<const MasterDefinition> master,
                                 std::shared_ptr<const VersionDefinition> version,
                                 AdjustmentConversionQuality conversionQuality,
                                 std::shared_ptr<const ImportSessionDefinition> importSession,
                                 std::string fullFolderPath, bool useIPTCStatusForVersionName, bool isPreview,
                                 std::optional<std::string> fileName = std::nullopt);
    TaskResultPtr runTask(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    const std::shared_ptr<const ImportSessionDefinition> importSession;
    const std::string fullFolderPath;
    // The file's name in that folder (its copy's, or a referenced file's own); the master's file
    // name when absent.
    const std::optional<std::string> fileName;
    // Where folders lie; the system's mounts unless a test says otherwise.
    const VolumeProvider* volumes;
};

class CaptureOneVersionCreationTask final : public CaptureOneVariantTask {
public:
    using CaptureOneVariantTask::CaptureOneVariantTask;
    TaskResultPtr runTask(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

class CaptureOneVideoCreationTask final : public TypedDatabaseTask<CaptureOneTaskContext> {
public:
    CaptureOneVideoCreationTask(std::shared_ptr<const VideoMasterDefinition> video,
                                std::shared_ptr<const VideoVersionDefinition> masterVideoVersion,
                                std::shared_ptr<const ImportSessionDefinition> importSession,
                                std::string fullFolderPath, bool useIPTCStatusForVersionName,
                                std::optional<std::string> fileName = std::nullopt);
    std::string description() const override { return "CaptureOneVideoCreationTask"; }
    // "CaptureOneVideoCreationTask for entity <uuid>, Optional(\"<file name>\")" (or nil).
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;
    // As a photo's task: its rows are one-row inserts it files.
    bool takesBackItsRows() const override { return true; }
    TaskResultPtr runTask(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    const std::shared_ptr<const VideoMasterDefinition> video;
    const std::shared_ptr<const VideoVersionDefinition> masterVideoVersion;
    const std::shared_ptr<const ImportSessionDefinition> importSession;
    const std::string fullFolderPath;
    const bool useIPTCStatusForVersionName;
    // As a master task's.
    const std::optional<std::string> fileName;
    const VolumeProvider* volumes;
};

// The body of the writer's hook after the copies (CatalogCreator::followCopy): the image row of a copy
// not made as planned names what it made. A copy under another name is named so (its sidecar path
// too); a photo whose copy could not be made points at its file where the source records it, in that
// folder's collection (CatalogFolderCollection) instead of the copies' one; an image that cannot be a
// reference (a preview made into a master, a photo without a folder) goes with every row of it, and
// what its rows counted with them.
CopyFollowed followCopiedImage(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                               const VolumeProvider& volumes, const WrittenPhoto& photo,
                               const PhotoCopy& copy, CopyRows& rows);

} // namespace quor
