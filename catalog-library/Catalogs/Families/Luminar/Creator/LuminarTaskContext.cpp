#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"

#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "core/Utils/Extensions/PathText.h"

namespace quor {

LuminarTaskContext::LuminarTaskContext(CatalogType sourceCatalogType, LuminarAppVersion appVersion,
                                       std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                       std::string catalogRootPath, bool adjustDevelopSettingsUsingML)
    : sourceCatalogType(sourceCatalogType), appVersion(appVersion),
      entityGenerator(std::move(entityGenerator)), catalogRootPath(std::move(catalogRootPath)),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML) {}

std::string LuminarTaskContext::description() const {
    return "LuminarTaskContext with catalogRootPath='" + catalogRootPath + "', history path='" +
           appendingPathComponent(catalogRootPath, LuminarCatalogWriterConstants::HISTORY_FOLDER_NAME) + "'";
}

} // namespace quor
