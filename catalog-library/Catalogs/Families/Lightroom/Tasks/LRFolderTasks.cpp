#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomFolderHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"

namespace quor {

std::string LRDeclareRootFolderTask::debugDescription() const {
    return "LRDeclareRootFolderTask for path " + path;
}

std::optional<std::string>
LRDeclareRootFolderTask::relativePathFromCatalog(const std::string& catalogRootPath) const {
    if (!isOnCatalogVolume)
        return std::nullopt;
    return withTrailingSlash(
        relativePath(removingTrailingSlashes(path), removingTrailingSlashes(catalogRootPath)));
}

TaskResultPtr LRDeclareRootFolderTask::runTask(Database& db, LRTaskContext& context, TaskFilings&,
                                               ConversionCoordinator&) {
    const auto relative = relativePathFromCatalog(context.catalogRootPath());
    db.execute(insertSQL, {local_id, masterUuid, withTrailingSlash(path), lastPathComponent(path), relative});
    return TaskResult::make(true);
}

std::string LRDeclareLibraryFolderTask::debugDescription() const {
    return "LRDeclareLibraryFolderTask for path " + optionalTextDescription(pathFromRoot);
}

TaskResultPtr LRDeclareLibraryFolderTask::runTask(Database& db, LRTaskContext&, TaskFilings&,
                                                  ConversionCoordinator&) {
    db.execute(insertSQL, {local_id, folderUuid, pathFromRoot, rootfolder});
    return TaskResult::make(true);
}

std::string LRLibraryFileCreationTask::debugDescription() const {
    return "LRLibraryFileCreationTask in folder: " + std::to_string(folder) +
           " with name: " + optionalTextDescription(imageName);
}

TaskResultPtr LRLibraryFileCreationTask::runTask(Database& db, LRTaskContext&, TaskFilings&,
                                                 ConversionCoordinator&) {
    if (!imageName)
        return TaskResult::failure(description(), "Internal error [a library file without a name]",
                                   std::to_string(id_local));
    const std::string& name = *imageName;
    const std::string extension = pathExtension(name);
    const std::string baseName =
        extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    db.execute(insertSQL,
               {id_local, id_global, baseName, extension, folder, name,
                lc_idx_filename ? *lc_idx_filename : unicodeLowercased(name), unicodeLowercased(extension),
                originalName.value_or(name), sideCarExtension.value_or(std::string())});
    return TaskResult::make(true);
}

namespace {

constexpr std::string_view kParkRowSQL = "UPDATE AgLibraryFile SET lc_idx_filename = ? WHERE id_local = ?";
constexpr std::string_view kNameRowSQL =
    "UPDATE AgLibraryFile SET folder = ?, baseName = ?, extension = ?, idx_filename = ?, lc_idx_filename = "
    "?, "
    "lc_idx_filenameExtension = ?, sidecarExtensions = ? WHERE id_local = ?";

// A row's new place: its folder and name, and its sidecar list.
struct RowPlace {
    std::int64_t fileId = 0;
    std::int64_t folder = 0;
    std::string name;
    std::string sidecarExtensions;
};

std::optional<std::int64_t> folderOfRow(Database& db, std::int64_t fileId) {
    return db.fetchValue<std::int64_t>("SELECT folder FROM AgLibraryFile WHERE id_local = ?", {fileId});
}

} // namespace

TaskResultPtr LRCopiedFileRowsTask::runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                                            ConversionCoordinator& coordinator) {
    if (!copies)
        return TaskResult::defaultSuccess();
    std::vector<RowPlace> moved;
    for (const auto& copy : *copies) {
        if (!copy.photo)
            continue;
        const auto outcome = coordinator.copies().outcome(copy.photo->uuid());
        if (!outcome)
            continue;
        if (outcome->made()) {
            const std::string name = lastPathComponent(*outcome->path);
            if (name == copy.plannedName)
                continue;
            const auto folder = folderOfRow(db, copy.fileId);
            if (folder)
                moved.push_back({copy.fileId, *folder, name, copy.sidecarExtensions});
            continue;
        }
        // No copy: the photo stays a reference to where its source keeps its file.
        const auto path = copy.photo->storedPath();
        if (!path)
            continue;
        const auto folder =
            lightroom_folders::referenceFolderNow(db, context, filings, coordinator, *path, copy.isVideo);
        if (!folder)
            continue;
        std::string sidecars = copy.sidecarExtensions;
        if (copy.photo->pairRole() == PairRole::keptAsOne)
            sidecars = pathExtension(copy.photo->pairedPath());
        moved.push_back({copy.fileId, *folder, lastPathComponent(*path), sidecars});
    }
    // Out of every name first: a row may take a name another row of its folder leaves.
    for (const auto& place : moved)
        db.execute(kParkRowSQL, {"\x01" + std::to_string(place.fileId), place.fileId});
    for (const auto& place : moved) {
        const std::string extension = pathExtension(place.name);
        const std::string baseName =
            extension.empty() ? place.name : place.name.substr(0, place.name.size() - extension.size() - 1);
        // The catalog keeps one row of a lower-cased name per folder: a file whose name another row of
        // the folder holds in another case (a case twin kept as a reference where the source keeps it)
        // has that name marked as its own, as the rows written before the copies do.
        std::string lowered = unicodeLowercased(place.name);
        if (db.fetchValue<std::int64_t>("SELECT COUNT(*) FROM AgLibraryFile WHERE folder = ? AND "
                                        "lc_idx_filename = ? AND id_local != ?",
                                        {place.folder, lowered, place.fileId})
                .value_or(0) > 0)
            lowered += "\x01" + std::to_string(place.fileId);
        db.execute(kNameRowSQL, {place.folder, baseName, extension, place.name, lowered,
                                 unicodeLowercased(extension), place.sidecarExtensions, place.fileId});
    }
    return TaskResult::defaultSuccess();
}

} // namespace quor
