#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

// Volumes of the root folders: not read yet; the catalog answers none.

namespace quor {

void LightroomCatalogHelper::loadFileVolumes() {}

std::vector<std::shared_ptr<FileVolume>> LightroomCatalogHelper::volumes() {
    return {};
}

std::int64_t LightroomCatalogHelper::masterCount(const FileVolume& /*volume*/) {
    return 0;
}

} // namespace quor
