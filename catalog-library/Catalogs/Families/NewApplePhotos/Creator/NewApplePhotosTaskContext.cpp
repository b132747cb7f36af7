#include "catalog-library/Catalogs/Families/NewApplePhotos/Creator/NewApplePhotosTaskContext.h"

namespace quor {

NewApplePhotosTaskContext::NewApplePhotosTaskContext(CatalogType sourceCatalogType,
                                                     std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                                     std::string catalogRootPath,
                                                     bool adjustDevelopSettingsUsingML,
                                                     bool embedMediaInLibrary,
                                                     std::map<std::string, std::int64_t> pk)
    : sourceCatalogType(sourceCatalogType), catalogRootPath(std::move(catalogRootPath)),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML), embedMediaInLibrary(embedMediaInLibrary),
      _pk(std::move(pk)), _entityGenerator(std::move(entityGenerator)) {}

std::string NewApplePhotosTaskContext::description() const {
    return "NewApplePhotosCreatorTaskContext with catalogRootPath " + catalogRootPath;
}

std::optional<std::int64_t> NewApplePhotosTaskContext::entityNumber(std::string_view name) const {
    const auto found = _pk.find(std::string(name));
    if (found == _pk.end())
        return std::nullopt;
    return found->second;
}

} // namespace quor
