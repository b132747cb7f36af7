/*
 * Finds the folder a file goes to and schedules its creation with makeFolder. One-character
 * folders are deduplicated by path in _createdLocation, while a master's location comes from the
 * shared placement, and its folder is scheduled only when that placement reports it as new.
 */
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFolderHelper.h"

#include "catalog-library/CatalogLog.h"

namespace quor {

NewApplePhotosFolderHelper::NewApplePhotosFolderHelper(
    DestinationFolder root, std::shared_ptr<GenericEntityGenerator> entityGenerator,
    FolderLayoutType structureType)
    : ExportFolders(std::move(root), {structureType, ProjectLayoutManager::flat, CatalogType::NewApplePhotos},
                    export_folders::newEntities(std::move(entityGenerator), "location")) {}

std::optional<DestinationFolder>
NewApplePhotosFolderHelper::subfolder(const std::string& name, const std::optional<DestinationFolder>& base) {
    if (!hasLocationManager())
        makeLocationManager();
    // An empty name becomes '\0', which lies in neither range and is refused like any other wrong
    // character. Lower-case "a" to "f" are refused too.
    const char first = name.empty() ? '\0' : name.front();
    if (!((first >= '0' && first <= '9') || (first >= 'A' && first <= 'F'))) {
        QUOR_CATALOG_LOG(LogLevel::error, "subfolder(for:under:)", "No folder for a name beginning with {}",
                         name.substr(0, 1));
        return std::nullopt;
    }
    const std::string folderName(1, first);
    // Below the base it was asked under: the library's derivatives and renders lie beside the media
    // root, not inside it.
    const DestinationFolder folder = destination().folder((base ? *base : root()).path() / folderName);
    // The full path is the key: "3F" and "3B" under one base share folder "3" and schedule it
    // once, while another base gets its own task.
    if (_createdLocation.insert(folder.path().string()).second)
        makeFolder(folder);
    return folder;
}

std::shared_ptr<ExportLocation> NewApplePhotosFolderHelper::masterLocation(const MasterCatalogObject& master,
                                                                           bool isNew) {
    const auto answer = place(master, nullptr, isNew);
    // A location that was already open is returned as it is, with no further folder task.
    if (!answer.location || !answer.isNew || !answer.location->entity)
        return answer.location;
    if (const auto folder = folderOf(*answer.location))
        makeFolder(folder->folder);
    return answer.location;
}

} // namespace quor
