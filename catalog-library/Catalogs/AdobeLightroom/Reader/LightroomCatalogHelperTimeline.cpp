#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

// The change digests of the signature: not computed yet (each answers nothing).

namespace quor {

std::optional<std::string> LightroomCatalogHelper::computeAlbumMetaHash() {
    return std::nullopt;
}

std::optional<std::string> LightroomCatalogHelper::computeAlbumContentHash() {
    return std::nullopt;
}

std::optional<std::string> LightroomCatalogHelper::computeAdjustmentHash() {
    return std::nullopt;
}

std::optional<std::string> LightroomCatalogHelper::computeMasterHash() {
    return std::nullopt;
}

std::optional<std::string> LightroomCatalogHelper::computeVersionHash() {
    return std::nullopt;
}

} // namespace quor
