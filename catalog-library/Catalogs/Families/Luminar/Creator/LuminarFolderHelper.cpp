#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarFolderHelper.h"

#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"

namespace quor {

LuminarFolderHelper::LuminarFolderHelper(GenericEntity rootFolderEntity, std::filesystem::path rootURL,
                                         std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                         FolderLayoutType structureType,
                                         std::shared_ptr<ConfinedDestination> destination)
    : _entityGenerator(std::move(entityGenerator)), _rootURL(std::move(rootURL)),
      _rootFolderEntity(std::move(rootFolderEntity)), _structureType(structureType),
      _destination(std::move(destination)) {}

BuiltFolder LuminarFolderHelper::buildLocationEntity(const std::string& relativePath) {
    const auto entity = _entityGenerator ? _entityGenerator->createEntity(relativePath, "location")
                                         : std::optional<GenericEntity>();
    if (!entity)
        return {nullptr, true};
    return {std::make_shared<GenericEntity>(*entity), true};
}

void LuminarFolderHelper::makeLocationManager() {
    _mgr = makeExportLocationManager(
        _structureType, false, CatalogType::Luminar4,
        [this](const std::string& relativePath) { return buildLocationEntity(relativePath); });
}

std::shared_ptr<ExportLocation> LuminarFolderHelper::location(const MasterCatalogObject& master) {
    if (!master.fileName())
        return nullptr;
    if (!_mgr)
        makeLocationManager();
    const auto answer = _mgr->location(master, nullptr, false);
    if (answer.location && answer.isNew &&
        std::dynamic_pointer_cast<GenericEntity>(answer.location->entity)) {
        const auto folder =
            answer.location->relativePath.empty() ? _rootURL : _rootURL / answer.location->relativePath;
        // Confined to the root: a folder name taken from the catalog never leads outside it.
        auto task = std::make_shared<FileManagerCreateFolderTask>(folder.string(), _rootURL);
        task->destination = _destination;
        _tasks.push_back(std::move(task));
    }
    return answer.location;
}

} // namespace quor
