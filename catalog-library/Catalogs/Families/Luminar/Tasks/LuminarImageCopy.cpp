#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageCopy.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageHistoryTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRowOperations.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Error.h"
#include "database/Database.h"
#include "platform/PathMapping/FileLookup.h"
#include "platform/Volumes/VolumeProvider.h"

#include <fcntl.h>

#include <cerrno>

namespace quor {

namespace {

constexpr std::string_view kRun = "run(db:with:coordinator:)";

// The base's copy of the image's file: into its planned folder, at the free name it takes when made.
FileKitCopyItemTask copyTaskOf(const LuminarImageCopy& copy) {
    FileKitCopyItemTask task(copy.from, copy.folder, false, std::nullopt, copy.planned);
    task.photo = copy.photo;
    task.ofVersion = copy.ofVersion;
    return task;
}

} // namespace

std::filesystem::path LuminarImageCopy::path() const {
    return folder.path() / (madeName ? *madeName : planned.name());
}

LuminarImageCopyTask::LuminarImageCopyTask(std::shared_ptr<LuminarImageCopy> copy)
    : copy(std::move(copy)), _copy(copyTaskOf(*this->copy)) {}

std::string LuminarImageCopyTask::debugDescription() const {
    return "LuminarImageCopyTask from path: " + copy->from.string() + " to path: " + copy->path().string();
}

std::optional<TaskSubject> LuminarImageCopyTask::subject(const SourceCatalog&) const {
    const auto name = copy->master ? copy->master->preferredFileName() : std::nullopt;
    return task_subjects::fileCopy(name ? *name : copy->from.string(), copy->photo);
}

void LuminarImageCopyTask::prepareAhead(ConversionCoordinator& coordinator) noexcept {
    if (copy->rowsWritten)
        _copy.prepareAhead(coordinator);
}

TaskResultPtr LuminarImageCopyTask::run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) {
    // The image's rows were not written: there is nothing to copy for.
    if (!copy->rowsWritten) {
        _copy.dropPrepared();
        return TaskResult::defaultSuccess();
    }
    copy->madeName.reset();
    copy->failed = false;
    TaskResultPtr result;
    try {
        // Its folder made through the run's claim when no folder task made it (a version's folder).
        copy->folder.destination().open(copy->folder, true, "FileSystem error [Failed to copy a file]");
        result = _copy.run(context, coordinator);
    } catch (...) {
        // Nothing of the copy is at any name: the copy made whole or nothing.
        copy->failed = true;
        throw;
    }
    // What the copy made is written down on its photo.
    const PhotoCopy* made = copy->photo ? copy->photo->copy(copy->ofVersion) : nullptr;
    if (made && made->place)
        copy->madeName = made->place->name;
    copy->failed = !result || !result->success();
    return result ? result : TaskResult::defaultSuccess();
}

namespace {

// The image's edit states (their rows' ids and file names), in the order they were written.
std::vector<std::pair<std::int64_t, std::string>> statesOf(Database& db, std::int64_t image) {
    std::vector<std::pair<std::int64_t, std::string>> states;
    db.forEachRow("SELECT s._id_int_64, s.guid_wide_ch FROM img_history_states AS s JOIN "
                  "image_history_state_proxy AS p ON p._state_id_int_64 = s._id_int_64 WHERE "
                  "p._image_id_int_64 = ? ORDER BY s._id_int_64",
                  {image}, [&](const Row& row) {
                      states.emplace_back(row.get<std::int64_t>(0), row.get<std::string>(1));
                  });
    return states;
}

} // namespace

CopyFollowed followCopiedImage(Database& db, LuminarTaskContext& context, TaskFilings& filings,
                               ConversionCoordinator& coordinator, const LuminarImageCopy& copy,
                               const PhotoCopy& made, GenericEntityGenerator& generator,
                               const DestinationFolder& history, const VolumeProvider& volumes) {
    const std::string name = "Follow the copies of Luminar images";
    if (!copy.rowsWritten || !copy.master || !copy.version)
        return CopyFollowed::unchanged;
    const bool renamed = made.place.has_value();
    const auto image = generator.entity(luminar_rows::imageKey(*copy.master, *copy.version),
                                        std::string(luminar_columns::images.name));
    if (!image)
        return CopyFollowed::unchanged;
    // The states' files go with their rows; where the folder cannot be opened they stay, as files of
    // the run's that no row names.
    const auto dropStates = [&](const std::vector<std::pair<std::int64_t, std::string>>& states) {
        std::shared_ptr<const FileDescriptor> folder;
        try {
            if (!states.empty())
                folder = history.destination().open(history, false,
                                                    "FileSystem error [Failed to open the history folder]");
        } catch (const FileTaskError& error) {
            QUOR_CATALOG_LOG(LogLevel::error, kRun, "The old history of {} stays on the disk: {}",
                             copy.master->defaultDescription(), error.what());
        }
        for (const auto& [state, guid] : states) {
            db.execute("DELETE FROM image_history_state_proxy WHERE _state_id_int_64 = ?", {state});
            db.execute("DELETE FROM img_history_states WHERE _id_int_64 = ?", {state});
            if (folder)
                destination_files::takeBackFileAt(folder->get(), guid + ".state",
                                                  &history.destination().claim(), std::nullopt);
        }
    };
    // A preview is no photo of the source's: one whose copy could not be made goes with all its rows
    // (it counted nothing), rather than name the file a reader made it from.
    if (!renamed && copy.photo && copy.photo->isPreview()) {
        dropStates(statesOf(db, image->id_local));
        const std::int64_t id = image->id_local;
        db.execute("DELETE FROM filters_images WHERE _val_id_int_64 = ?", {id});
        db.execute("DELETE FROM paths_images WHERE _val_id_int_64 = ?", {id});
        db.execute("DELETE FROM image_user_attributes WHERE _out_id_int_64 = ?", {id});
        db.execute("DELETE FROM image_exiv_attributes WHERE _out_id_int_64 = ?", {id});
        db.execute("DELETE FROM images WHERE _id_int_64 = ?", {id});
        return CopyFollowed::withdrawn;
    }
    // The file the image names from here on: the name the copy took, beside the planned one.
    std::string named = made.place ? (copy.folder.path() / made.place->name).string() : std::string();
    if (renamed) {
        db.execute("UPDATE images SET path_wide_ch = ? WHERE _id_int_64 = ?",
                   {made.place->name, image->id_local});
    } else {
        const auto stored = copy.master->masterPath();
        if (!stored)
            return CopyFollowed::unchanged;
        // The image refers to the file where the source records it, as a master kept in place does.
        const auto split = luminar_rows::folderAndName(*stored);
        if (!luminar_rows::isOneComponent(split.name))
            return CopyFollowed::unchanged;
        const auto rows = luminar_rows::getAndInsertFolder(
            db, name, split.folder.empty() ? "/" : split.folder, split.folder, generator, filings, volumes);
        const bool lost = !FileLookup::current().isRegularFile(copy.from);
        db.execute(lost ? "UPDATE images SET path_wide_ch = ?, file_size_int_64 = 0 WHERE _id_int_64 = ?"
                        : "UPDATE images SET path_wide_ch = ? WHERE _id_int_64 = ?",
                   {split.name, image->id_local});
        db.execute("UPDATE paths_images SET _key_id_int_64 = ? WHERE _val_id_int_64 = ?",
                   {rows.folder.id_local, image->id_local});
        db.execute("UPDATE image_user_attributes SET lost_bool = ? WHERE _out_id_int_64 = ?",
                   {std::int64_t(lost ? 1 : 0), image->id_local});
        named = *stored;
    }
    const CopyFollowed followed = renamed ? CopyFollowed::renamed : CopyFollowed::keptAsReference;
    // Its history named the copy: written again for the file it now names, then the old one goes.
    const auto states = statesOf(db, image->id_local);
    if (states.empty())
        return followed;
    TaskFilings rewritten;
    try {
        LuminarImageHistoryTask again(named, copy.master, copy.version, history);
        again.runTask(db, context, rewritten, coordinator);
    } catch (...) {
        rewritten.takeBack(name);
        if (run_ending::failureOf(std::current_exception()))
            throw;
        QUOR_CATALOG_LOG(LogLevel::error, kRun, "The history of {} could not be written again: {}",
                         copy.master->defaultDescription(), describe(std::current_exception()));
        return followed;
    }
    filings.append(std::move(rewritten));
    // The old states go.
    dropStates(states);
    return followed;
}

} // namespace quor
