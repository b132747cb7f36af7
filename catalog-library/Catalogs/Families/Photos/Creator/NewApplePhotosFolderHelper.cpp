#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFolderHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"

namespace quor {

NewApplePhotosFolderHelper::NewApplePhotosFolderHelper(
    GenericEntity rootFolderEntity, std::filesystem::path rootURL,
    std::shared_ptr<GenericEntityGenerator> entityGenerator, FolderLayoutType structureType)
    : _entityGenerator(std::move(entityGenerator)), _rootURL(std::move(rootURL)),
      _rootFolderEntity(std::move(rootFolderEntity)), _structureType(structureType) {}

std::optional<std::string>
NewApplePhotosFolderHelper::subfolder(const std::string& name,
                                      const std::optional<std::filesystem::path>& base) {
    if (!_mgr)
        makeLocationManager();
    const char first = name.empty() ? '\0' : name.front();
    if (!((first >= '0' && first <= '9') || (first >= 'A' && first <= 'F'))) {
        QUOR_CATALOG_LOG(LogLevel::error, "subfolder(for:under:)", "No folder for a name beginning with {}",
                         name.substr(0, 1));
        return std::nullopt;
    }
    const std::string folderName(1, first);
    const auto path = (base.value_or(_rootURL) / folderName).string();
    if (_createdLocation.insert(path).second)
        // Confined to the base it was asked under: the library's derivatives and renders lie beside
        // the media root, not inside it.
        _tasks.push_back(std::make_shared<FileManagerCreateFolderTask>(path, base.value_or(_rootURL)));
    return folderName;
}

std::shared_ptr<ExportLocation> NewApplePhotosFolderHelper::masterLocation(const MasterCatalogObject& master,
                                                                           bool isNew) {
    if (!master.fileName())
        return nullptr;
    if (!_mgr)
        makeLocationManager();
    const auto answer = _mgr->location(master, nullptr, isNew);
    if (!answer.location || !answer.isNew ||
        !std::dynamic_pointer_cast<GenericEntity>(answer.location->entity))
        return answer.location;
    std::filesystem::path folder = _rootURL;
    for (const auto& part : pathComponents(answer.location->relativePath)) {
        if (part != "/" && !part.empty())
            folder /= safeComponent(part);
    }
    if (!isPathInside(folder, _rootURL)) {
        QUOR_CATALOG_LOG(LogLevel::error, "masterLocation(for:isNew:)",
                         "The folder {} would lie outside {}: not used", answer.location->relativePath,
                         _rootURL.string());
        return answer.location;
    }
    _tasks.push_back(std::make_shared<FileManagerCreateFolderTask>(folder.string(), _rootURL));
    return answer.location;
}

void NewApplePhotosFolderHelper::makeLocationManager() {
    _mgr = makeExportLocationManager(_structureType, false, CatalogType::NewApplePhotos,
                                     [this](const std::string& path) {
                                         return BuiltFolder{makeLocationEntity(path), true};
                                     });
}

std::shared_ptr<CatalogEntity> NewApplePhotosFolderHelper::makeLocationEntity(const std::string& path) {
    const auto entity = _entityGenerator->createEntity(path, "location");
    if (!entity)
        return nullptr;
    return std::make_shared<GenericEntity>(*entity);
}

} // namespace quor
