#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

// Collections (albums) and collection sets (organisation folders): not read yet; the catalog answers
// none.

namespace quor {

void LightroomCatalogHelper::loadOrganizationFolders() {}

std::set<std::string> LightroomCatalogHelper::albumIds() {
    return {};
}

HasAlbums::Albums LightroomCatalogHelper::albums() {
    return {};
}

std::optional<bool> LightroomCatalogHelper::isRootAlbum(const std::string& /*albumId*/) {
    return std::nullopt;
}

std::shared_ptr<AlbumDefinition> LightroomCatalogHelper::album(const std::string& /*albumId*/) {
    return nullptr;
}

std::vector<std::string> LightroomCatalogHelper::folderIds() {
    return {};
}

std::shared_ptr<OrganizationFolder> LightroomCatalogHelper::folder(const std::string& /*folderId*/) {
    return nullptr;
}

} // namespace quor
