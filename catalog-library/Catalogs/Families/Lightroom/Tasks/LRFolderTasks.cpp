#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRFolderTasks.h"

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
    db.execute(insertSQL, {id_local, id_global, baseName, extension, folder, name,
                           lc_idx_filename ? *lc_idx_filename : unicodeLowercased(name),
                           unicodeLowercased(extension), name, sideCarExtension.value_or(std::string())});
    return TaskResult::make(true);
}

} // namespace quor
