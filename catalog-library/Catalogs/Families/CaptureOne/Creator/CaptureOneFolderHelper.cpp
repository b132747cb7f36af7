/*
 * Hands the shared export folders what sets Capture One apart: the capture-date manager, the
 * Capture One catalog type and new entities named "location". The root, layout and confined
 * destination pass through unchanged from the caller.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneFolderHelper.h"

namespace quor {

CaptureOneFolderHelper::CaptureOneFolderHelper(std::filesystem::path rootURL,
                                               std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                               FolderLayoutType structureType,
                                               std::shared_ptr<ConfinedDestination> destination)
    : ExportFolders(
          std::move(rootURL), {structureType, ProjectLayoutManager::captureDate, CatalogType::CaptureOne},
          export_folders::newEntities(std::move(entityGenerator), "location"), std::move(destination)) {}

} // namespace quor
