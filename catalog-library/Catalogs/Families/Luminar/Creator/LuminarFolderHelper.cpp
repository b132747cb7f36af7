/*
 * Sets up the Luminar writer's export folders by handing the shared ExportFolders base its
 * settings; no placement logic lives here.
 */
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarFolderHelper.h"

namespace quor {

// Callers vary the layout type, while the flat project layout stays fixed. The pointers and path
// are moved into the base, so code added to the body must not read these parameters.
LuminarFolderHelper::LuminarFolderHelper(std::filesystem::path rootURL,
                                         std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                         FolderLayoutType structureType,
                                         std::shared_ptr<ConfinedDestination> destination)
    : ExportFolders(std::move(rootURL), {structureType, ProjectLayoutManager::flat, CatalogType::Luminar4},
                    export_folders::newEntities(std::move(entityGenerator), "location"),
                    std::move(destination)) {}

} // namespace quor
