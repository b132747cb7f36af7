/*
 * Turns one photo, version or video into catalog rows and later corrects the image row once its
 * copy has run or failed. A photo or video first gets its folder's location and collection, then
 * the image row, the membership and finally the variant, each step using what the ones before it
 * returned. The row helpers share the context's entity generator and the run's filings;
 * followCopiedImage later finds the image through that generator by uuid, so it has to run after
 * the creation tasks. A failed creation step ends in a rolled back result, while following a copy
 * throws when its statements fail.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionRows.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImageRows.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneVariantRows.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"
#include "platform/Volumes/VolumeProvider.h"

#include <filesystem>

namespace quor {

namespace {

// The folder's rows, the image and the membership; the image entity, or none when a step failed.
// `membershipWritten` says whether the membership is in (a master goes on without it, a video not).
std::optional<GenericEntity> writeImage(Database& db, CaptureOneTaskContext& context,
                                        ConversionCoordinator& coordinator, TaskFilings& filings,
                                        const CatalogObject& object, const std::string& folderPath,
                                        const std::optional<std::string>& fileName,
                                        const ImportSessionDefinition* session, const VolumeProvider& volumes,
                                        bool& membershipWritten) {
    auto& generator = *context.entityGenerator;
    // The two results serve different rows: the location goes into the image row, the collection
    // into the membership. Either one missing ends the write before an image exists.
    const auto [location, collection] = capture_one_rows::getAndInsertPathLocation(
        db, folderPath, generator, filings, volumes, context.catalogRootPath);
    if (!location || !collection)
        return std::nullopt;
    // A fileName that is set names the file in this folder. The location is dereferenced here,
    // which the check above allows.
    const auto image = capture_one_rows::getAndInsertImage(db, object, coordinator, context, *location,
                                                           generator, session, filings, fileName);
    if (!image)
        return std::nullopt;
    // Assigned only once the image is in, so the callers start it at false. After a failure the
    // image is still returned, which leaves it to each caller to decide whether a missing
    // membership matters.
    membershipWritten =
        capture_one_rows::appendMasterToCatalogObject(collection->uuid, image, object.uuid(), collection,
                                                      generator, context.targetLibraryVersion, db, filings);
    if (!membershipWritten)
        QUOR_CATALOG_LOG(LogLevel::error, capture_one_task::kRunOperation,
                         "Failed to add the master {} to the folder collection {}", object.uuid(),
                         collection->data);
    return image;
}

// Only builds the text. An absent caption or file name is left to optionalText, so callers pass
// the optional on unopened.
std::string describedEntity(std::string_view task, const std::string& uuid,
                            const std::optional<std::string>& text) {
    return std::string(task) + " for entity " + uuid + ", " + capture_one_text::optionalText(text);
}

// The caption comes from a container built for this call. No container and a container without a
// description give the same empty result.
std::optional<std::string> captionOf(const CatalogObject& object) {
    const auto container = makeMetaContainer(object, false);
    return container ? container->description : std::nullopt;
}

} // namespace

CaptureOneVariantTask::CaptureOneVariantTask(std::shared_ptr<const MasterDefinition> master,
                                             std::shared_ptr<const VersionDefinition> version,
                                             AdjustmentConversionQuality conversionQuality,
                                             bool useIPTCStatusForVersionName, bool isPreview)
    : master(std::move(master)), version(std::move(version)), conversionQuality(conversionQuality),
      useIPTCStatusForVersionName(useIPTCStatusForVersionName), isPreview(isPreview) {}

std::string CaptureOneVariantTask::debugDescription() const {
    return describedEntity("CaptureOneMasterCreationTask", master->uuid(), captionOf(*master));
}

std::optional<TaskSubject> CaptureOneVariantTask::subject(const SourceCatalog&) const {
    // Passes plain pointers to both, the version first; the task keeps ownership through its
    // shared pointers.
    return task_subjects::photo(version.get(), master.get());
}

// Needs the master's image to be registered already: a master task writes it just before, a
// version task relies on an earlier task. Both master and version are dereferenced, so neither may
// be null. `favourite` is filled in by the row helper and handed on to written().
bool CaptureOneVariantTask::writeVariant(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                                         ConversionCoordinator& coordinator, bool& favourite) const {
    return capture_one_rows::getAndInsertVariant(db, context, coordinator, *version, *master,
                                                 conversionQuality, *context.entityGenerator, filings,
                                                 useIPTCStatusForVersionName, isPreview, &favourite)
        .has_value();
}

TaskResultPtr CaptureOneVariantTask::written(std::int64_t masters, std::int64_t versions,
                                             std::int64_t previews, bool favourite) const {
    // The basic result carries no note, so a favourite needs the full TaskResult, filled in field
    // by field. Both ways must count alike: written(1, 1, 0, true) reports one master, one version
    // and no preview, just as with false, and merely adds the note.
    if (!favourite)
        return BasicTaskResult::make(true, masters, versions, previews);
    auto result = std::make_shared<TaskResult>();
    result->_success = true;
    result->_masterIncrement = masters;
    result->_versionIncrement = versions;
    result->_previewIncrement = previews;
    result->_videoVersionIncrement = 0;
    // The note points at the master even when a version task reports it, so the row in the report
    // leads to the photo.
    result->_note = std::make_shared<const TaskResult::Note>(TaskResult::Note{
        localized("CaptureOneCreator.Message.FavoriteNotCarried",
                  "The report's row of a photo that is a favourite in the source: a Capture One catalog has "
                  "no mark for it.",
                  "Not carried over: its favourite mark, which a Capture One catalog has no place for"),
        CatalogObjectProxy::of(*master)});
    return result;
}

// `volumes` is a plain pointer that the task does not own; whoever points it at another provider
// has to keep that provider alive until the task has run.
CaptureOneMasterCreationTask::CaptureOneMasterCreationTask(
    std::shared_ptr<const MasterDefinition> master, std::shared_ptr<const VersionDefinition> version,
    AdjustmentConversionQuality conversionQuality,
    std::shared_ptr<const ImportSessionDefinition> importSession, std::string fullFolderPath,
    bool useIPTCStatusForVersionName, bool isPreview, std::optional<std::string> fileName)
    : CaptureOneVariantTask(std::move(master), std::move(version), conversionQuality,
                            useIPTCStatusForVersionName, isPreview),
      importSession(std::move(importSession)), fullFolderPath(std::move(fullFolderPath)),
      fileName(std::move(fileName)), volumes(&VolumeProvider::system()) {}

TaskResultPtr CaptureOneMasterCreationTask::runTask(Database& db, CaptureOneTaskContext& context,
                                                    TaskFilings& filings,
                                                    ConversionCoordinator& coordinator) {
    bool membership = false;
    bool favourite = false;
    // The order matters: || stops at a failed image, so the variant is attempted only when there
    // is an image to hang it on. `membership` is passed because writeImage requires it and is
    // deliberately not tested here, unlike in the video task.
    if (!writeImage(db, context, coordinator, filings, *master, fullFolderPath, fileName, importSession.get(),
                    *volumes, membership) ||
        !writeVariant(db, context, filings, coordinator, favourite))
        return capture_one_task::rolledBack(description());
    // A preview made into a master counts as one preview and as neither master nor version, and
    // its favourite mark is not reported. followCopiedImage takes back the same single preview
    // when the copy fails, so the two must stay in step.
    return isPreview ? written(0, 0, 1, false) : written(1, 1, 0, favourite);
}

TaskResultPtr CaptureOneVersionCreationTask::runTask(Database& db, CaptureOneTaskContext& context,
                                                     TaskFilings& filings,
                                                     ConversionCoordinator& coordinator) {
    bool favourite = false;
    // No folder, image or membership is touched here, which is why success counts one version and
    // no master.
    if (!writeVariant(db, context, filings, coordinator, favourite))
        return capture_one_task::rolledBack(description());
    return written(0, 1, 0, favourite);
}

CaptureOneVideoCreationTask::CaptureOneVideoCreationTask(
    std::shared_ptr<const VideoMasterDefinition> video,
    std::shared_ptr<const VideoVersionDefinition> masterVideoVersion,
    std::shared_ptr<const ImportSessionDefinition> importSession, std::string fullFolderPath,
    bool useIPTCStatusForVersionName, std::optional<std::string> fileName)
    : video(std::move(video)), masterVideoVersion(std::move(masterVideoVersion)),
      importSession(std::move(importSession)), fullFolderPath(std::move(fullFolderPath)),
      useIPTCStatusForVersionName(useIPTCStatusForVersionName), fileName(std::move(fileName)),
      volumes(&VolumeProvider::system()) {}

std::string CaptureOneVideoCreationTask::debugDescription() const {
    return describedEntity("CaptureOneVideoCreationTask", video->uuid(), video->fileName());
}

std::optional<TaskSubject> CaptureOneVideoCreationTask::subject(const SourceCatalog&) const {
    return task_subjects::video(*video);
}

TaskResultPtr CaptureOneVideoCreationTask::runTask(Database& db, CaptureOneTaskContext& context,
                                                   TaskFilings& filings, ConversionCoordinator& coordinator) {
    bool membership = false;
    if (!writeImage(db, context, coordinator, filings, *video, fullFolderPath, fileName, importSession.get(),
                    *volumes, membership))
        return capture_one_task::rolledBack(description());
    // The variant is written even after a failed membership, and then rolled back with it.
    const auto variant = capture_one_rows::getAndInsertVariantFor(
        *video, masterVideoVersion.get(), db, context, coordinator, *context.entityGenerator, filings);
    // Tests both outcomes together, so a video without its folder membership is undone as a whole,
    // where a photo would have been kept.
    if (!variant || !membership)
        return capture_one_task::rolledBack(description());
    return BasicTaskResult::videos(true, 1, 1);
}

namespace {

// Names the operation both for a tolerated statement and in the error followCopiedImage throws, so
// the two can be matched.
constexpr std::string_view kCopiedFileOperation = "Follow the copies";

// The statement `sql` with `values`, as a tolerated step of the task.
bool step(Database& db, const std::string& sql, const StatementArguments& arguments) {
    // A failing statement comes back as false instead of leaving as an exception. The callers
    // chain on that value, so the statements after a failed one are not run.
    return database_task_frame::tolerated(db, kCopiedFileOperation,
                                          "Failed to make the image row name what its copy made because of "
                                          "error ",
                                          [&] { db.execute(sql, arguments); });
}

// The image row names `name` in its folder (and its sidecar path ends in it) where it named the
// planned name.
bool renameImage(Database& db, std::int64_t image, const std::string& planned, const std::string& name) {
    // The sidecar path loses as many characters as the planned name has and gets the new name
    // appended. With "a/IMG_1.jpg" (11 characters), planned "IMG_1.jpg" (9) and name
    // "IMG_1-2.jpg", the first 2 stay and the result is "a/IMG_1-2.jpg". The SQL does not check
    // the ending, so `planned` must be exactly the name the row was written with. The planned name
    // is bound only for its length, and a NULL path stays NULL.
    return step(
        db,
        "UPDATE ZIMAGE SET ZIMAGEFILENAME = ?, ZSIDECARPATH = CASE WHEN ZSIDECARPATH IS NULL THEN NULL "
        "ELSE substr(ZSIDECARPATH, 1, length(ZSIDECARPATH) - length(?)) || ? END WHERE Z_PK = ?",
        {name, planned, name, image});
}

// The image whose copy was never made points at its file where the source records it: the folder's
// rows, its membership moved from the copies' folder to that one, and the row's file and place.
bool keepAsReference(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                     const VolumeProvider& volumes, std::int64_t image, const std::string& planned,
                     const std::string& path, const std::string& fileName) {
    auto& generator = *context.entityGenerator;
    // The folder is the parent of the recorded path: "/photos/trip/a.jpg" gives "/photos/trip".
    // Its rows must exist before anything can point at them, and the image is still unchanged if
    // this fails.
    const auto [location, collection] =
        capture_one_rows::getAndInsertPathLocation(db, std::filesystem::path(path).parent_path().string(),
                                                   generator, filings, volumes, context.catalogRootPath);
    if (!location || !collection)
        return false;
    // Finds the copies' folder through the image's present ZIMAGELOCATION, so it has to be
    // evaluated before the last statement changes that column; afterwards it would find the new
    // folder instead. It contains one placeholder for the image, which the statements using it
    // must bind; the entity number is written into the text and needs none.
    const std::string copiesFolder =
        "(SELECT c.Z_PK FROM ZCOLLECTION c JOIN ZIMAGE i ON c.ZFOLDERLOCATION = i.ZIMAGELOCATION WHERE "
        "i.Z_PK = ? AND c.Z_ENT = " +
        std::to_string(capture_one_entity::rawValue(CaptureOneEntity::CatalogFolderCollection)) + ")";
    const DatabaseValue key = image, folder = collection->id_local;
    // In v20 the membership hangs on a stack linked to the image; otherwise two tables name image
    // and collection directly, and both must move. The placeholders come in a different order in
    // each branch, but the list fits both because the last two values are the image. `moved` means
    // that no statement failed, not that a row changed: a photo whose membership was not written
    // earlier still becomes a reference.
    const bool moved =
        context.targetLibraryVersion == CaptureOneLibraryVersion::v20
            ? step(db,
                   "UPDATE ZSTACK SET ZCOLLECTION = ? WHERE ZCOLLECTION = " + copiesFolder +
                       " AND Z_PK IN (SELECT ZSTACK FROM ZSTACKIMAGELINK WHERE ZIMAGE = ?)",
                   {folder, key, key})
            : step(db,
                   "UPDATE ZIMAGEINCOLLECTION SET ZCOLLECTION = ? WHERE ZIMAGE = ? AND ZCOLLECTION = " +
                       copiesFolder,
                   {folder, key, key}) &&
                  step(db,
                       "UPDATE ZIMAGEINCOLLECTIONPROPERTIES SET ZCOLLECTION = ? WHERE ZIMAGE = ? AND "
                       "ZCOLLECTION = " +
                           copiesFolder,
                       {folder, key, key});
    // Runs last because the moves above depend on the old location. Location, inside-catalog flag,
    // file name and sidecar ending change in one statement, so the row does not mix the old place
    // with the new name. The sidecar ending is swapped as in renameImage.
    return moved &&
           step(db,
                "UPDATE ZIMAGE SET ZIMAGELOCATION = ?, ZISINSIDECATALOG = 0, ZIMAGEFILENAME = ?, "
                "ZSIDECARPATH = CASE WHEN ZSIDECARPATH IS NULL THEN NULL ELSE substr(ZSIDECARPATH, 1, "
                "length(ZSIDECARPATH) - length(?)) || ? END WHERE Z_PK = ?",
                {location->id_local, fileName, planned, fileName, key});
}

// Every row of the image: its variants with their layers and metadata, its memberships, the image
// itself. The number of variants it had, or nothing when a statement failed.
std::optional<std::int64_t> removeImage(Database& db, CaptureOneLibraryVersion generation,
                                        std::int64_t image) {
    const DatabaseValue key = image;
    // Counted before the deletes, as afterwards the answer would be 0. The caller needs the number
    // to take back the versions these rows had counted.
    const std::int64_t variants =
        db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANT WHERE ZIMAGE = ?", {key}).value_or(0);
    const bool v20 = generation == CaptureOneLibraryVersion::v20;
    // The order runs from the dependent rows to the image, because each subquery reads rows that a
    // later statement deletes: metadata is found through layers and variants, layers through
    // variants, stacks through their links. Deleting variants first would make the first two match
    // nothing, without an error, and leave their rows behind. Each statement must keep exactly one
    // placeholder, the image's key.
    const std::vector<std::string> statements = {
        "DELETE FROM ZVARIANTMETADATA WHERE Z_PK IN (SELECT l.ZMETADATA FROM ZVARIANTLAYER l JOIN ZVARIANT v "
        "ON "
        "l.ZVARIANT = v.Z_PK WHERE v.ZIMAGE = ?)",
        "DELETE FROM ZVARIANTLAYER WHERE ZVARIANT IN (SELECT Z_PK FROM ZVARIANT WHERE ZIMAGE = ?)",
        "DELETE FROM ZVARIANT WHERE ZIMAGE = ?",
        v20 ? "DELETE FROM ZSTACK WHERE Z_PK IN (SELECT ZSTACK FROM ZSTACKIMAGELINK WHERE ZIMAGE = ?)"
            : "DELETE FROM ZIMAGEINCOLLECTIONPROPERTIES WHERE ZIMAGE = ?",
        v20 ? "DELETE FROM ZSTACKIMAGELINK WHERE ZIMAGE = ?"
            : "DELETE FROM ZIMAGEINCOLLECTION WHERE ZIMAGE = ?",
        "DELETE FROM ZIMAGE WHERE Z_PK = ?",
    };
    // Stops at the first failure. Deletes already made are not undone here; the empty result makes
    // the caller throw.
    for (const auto& sql : statements)
        if (!step(db, sql, {key}))
            return std::nullopt;
    return variants;
}

} // namespace

CopyFollowed followCopiedImage(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                               const VolumeProvider& volumes, const WrittenPhoto& photo,
                               const PhotoCopy& copy, CopyRows& rows) {
    const bool isPreview = photo.isPreview();
    // The image is looked up under the uuid and table name it was registered with when its row was
    // written.
    const auto image = context.entityGenerator->entity(photo.uuid(), std::string("ZIMAGE"));
    // No row names the copy: nothing to follow.
    if (!image)
        return CopyFollowed::unchanged;
    // Leaves by throwing, so code after a call to it can rely on the step having succeeded.
    const auto stepFailed = [] {
        throw CatalogCreatorError::failedToRunTask(
            std::string(kCopiedFileOperation), "Database error [the image row could not follow its copy]");
    };
    // A place means the copy exists, for previews as well as photos and videos. The name is not
    // compared with the planned one: if they are equal, the update writes the same values again
    // and the answer is still `renamed`.
    if (copy.place) {
        if (!renameImage(db, image->id_local, copy.plannedName, copy.place->name))
            stepFailed();
        return CopyFollowed::renamed;
    }
    // No copy: the row must not name a file of the destination, where another's may lie.
    if (!isPreview) {
        const auto path = photo.storedPath();
        // Anything that is not a preview must have a master or a video, as the video is
        // dereferenced when there is no master.
        const auto fileName = photo.master() ? photo.master()->fileName() : photo.video()->fileName();
        // A missing path or name and a failed keepAsReference all lead on to the removal below; a
        // failure here does not throw, since removing the image is still possible.
        if (path && fileName &&
            keepAsReference(db, context, filings, volumes, image->id_local, copy.plannedName, *path,
                            *fileName))
            return CopyFollowed::keptAsReference;
    }
    // Works even after keepAsReference stopped halfway: the deletes select by image and not by
    // collection, so a membership already moved to the other folder is found too.
    const auto variants = removeImage(db, context.targetLibraryVersion, image->id_local);
    if (!variants)
        stepFailed();
    // What the rows counted goes with them.
    if (isPreview) {
        // One preview whatever the number of variants, matching what the master task counted for
        // it.
        rows.withdraw(CatalogObjectType::preview);
    } else if (photo.isVideo()) {
        rows.withdraw(CatalogObjectType::videoMaster);
        rows.withdraw(CatalogObjectType::videoVersion, *variants);
    } else {
        // The versions go by the number of variants found, not by one per task, because further
        // version tasks may have added to the same image: a photo with three variants takes back
        // its master and three versions.
        rows.withdraw(CatalogObjectType::master);
        rows.withdraw(CatalogObjectType::version, *variants);
    }
    return CopyFollowed::withdrawn;
}

} // namespace quor
