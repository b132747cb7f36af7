#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneFolderHelper.h"

#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"

namespace quor {

CaptureOneFolderHelper::CaptureOneFolderHelper(GenericEntity rootFolderEntity, std::filesystem::path rootURL,
                                               std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                               FolderLayoutType structureType)
    : _entityGenerator(std::move(entityGenerator)), _rootURL(std::move(rootURL)),
      _rootFolderEntity(std::move(rootFolderEntity)), _structureType(structureType) {}

BuiltFolder CaptureOneFolderHelper::makeLocationEntity(const std::string& relativePath) {
    const auto entity = _entityGenerator->createEntity(relativePath, "location");
    return {std::make_shared<GenericEntity>(*entity), true};
}

void CaptureOneFolderHelper::buildLocationManager() {
    _mgr = makeExportLocationManager(
        _structureType, true, CatalogType::CaptureOne,
        [this](const std::string& relativePath) { return makeLocationEntity(relativePath); });
}

std::shared_ptr<ExportLocation> CaptureOneFolderHelper::location(const MasterCatalogObject& master) {
    if (!master.fileName())
        return nullptr;
    if (!_mgr)
        buildLocationManager();
    const auto answer = _mgr->location(master, nullptr, false);
    if (answer.location && answer.isNew &&
        std::dynamic_pointer_cast<GenericEntity>(answer.location->entity)) {
        const auto folder =
            answer.location->relativePath.empty() ? _rootURL : _rootURL / answer.location->relativePath;
        // Confined to the root: a folder name taken from the catalog never leads outside it.
        _tasks.push_back(std::make_shared<FileManagerCreateFolderTask>(folder.string(), _rootURL));
    }
    return answer.location;
}

} // namespace quor
