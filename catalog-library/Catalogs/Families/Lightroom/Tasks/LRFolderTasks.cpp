#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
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

std::optional<std::int64_t> folderOfRow(Database& db, std::int64_t fileId) {
    return db.fetchValue<std::int64_t>("SELECT folder FROM AgLibraryFile WHERE id_local = ?", {fileId});
}

// The row `fileId` named `name` in the folder row `folder`, with its sidecar list.
void nameRow(Database& db, std::int64_t fileId, std::int64_t folder, const std::string& name,
             const std::string& sidecarExtensions) {
    // Out of its name first: its new one is checked against the folder's other rows only.
    db.execute(kParkRowSQL, {"\x01" + std::to_string(fileId), fileId});
    const std::string extension = pathExtension(name);
    const std::string baseName =
        extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
    // The catalog keeps one row of a lower-cased name per folder: a file whose name another row of
    // the folder holds in another case (a case twin kept as a reference where the source keeps it)
    // has that name marked as its own, as the rows written before the copies do.
    std::string lowered = unicodeLowercased(name);
    if (db.fetchValue<std::int64_t>("SELECT COUNT(*) FROM AgLibraryFile WHERE folder = ? AND "
                                    "lc_idx_filename = ? AND id_local != ?",
                                    {folder, lowered, fileId})
            .value_or(0) > 0)
        lowered += "\x01" + std::to_string(fileId);
    db.execute(kNameRowSQL, {folder, baseName, extension, name, lowered, unicodeLowercased(extension),
                             sidecarExtensions, fileId});
}

// Every row of the image `image`: each table's rows that name it, then its own; its file row when no
// other image names that file.
void removeImage(Database& db, std::int64_t image, std::int64_t fileId) {
    std::vector<std::string> tables;
    db.forEachRow("SELECT m.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c WHERE m.type = "
                  "'table' AND c.name = 'image'",
                  {}, [&](const Row& row) { tables.push_back(row.get<std::string>(0)); });
    // The names are the catalog's own tables.
    for (const auto& table : tables)
        db.execute("DELETE FROM \"" + table + "\" WHERE image = ?", {image});
    db.execute("DELETE FROM Adobe_images WHERE id_local = ?", {image});
    if (fileId != 0 &&
        db.fetchValue<std::int64_t>("SELECT COUNT(*) FROM Adobe_images WHERE rootFile = ?", {fileId})
                .value_or(0) == 0)
        db.execute("DELETE FROM AgLibraryFile WHERE id_local = ?", {fileId});
}

} // namespace

CopyFollowed followCopiedFileRow(Database& db, LRTaskContext& context, TaskFilings& filings,
                                 ConversionCoordinator& coordinator, const LRPlannedCopy& planned,
                                 const WrittenPhoto& photo, const PhotoCopy& copy, CopyRows& rows) {
    if (copy.place) {
        const auto folder = folderOfRow(db, planned.fileId);
        if (!folder)
            return CopyFollowed::unchanged;
        nameRow(db, planned.fileId, *folder, copy.place->name, planned.sidecarExtensions);
        return CopyFollowed::renamed;
    }
    if (planned.previewImage) {
        removeImage(db, *planned.previewImage, planned.fileId);
        coordinator.forgetRowId(planned.previewVersionUuid);
        coordinator.forgetRowId(photo.uuid());
        rows.withdraw(CatalogObjectType::preview);
        return CopyFollowed::withdrawn;
    }
    // No copy: the photo stays a reference to where its source keeps its file.
    const auto path = photo.storedPath();
    if (!path)
        return CopyFollowed::unchanged;
    const auto folder =
        lightroom_folders::referenceFolderNow(db, context, filings, coordinator, *path, planned.isVideo);
    if (!folder)
        return CopyFollowed::unchanged;
    std::string sidecars = planned.sidecarExtensions;
    if (photo.pairRole() == PairRole::keptAsOne)
        sidecars = pathExtension(photo.pairedPath());
    nameRow(db, planned.fileId, *folder, lastPathComponent(*path), sidecars);
    return CopyFollowed::keptAsReference;
}

} // namespace quor
