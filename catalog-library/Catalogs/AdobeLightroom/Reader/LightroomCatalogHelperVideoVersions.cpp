#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

// Video versions: not read yet; the catalog answers none.

namespace quor {

HasVideoVersions::VideoVersions
LightroomCatalogHelper::videoVersions(const CancellationRef& /*cancellation*/) {
    return {};
}

std::optional<HasVideoVersions::VideoVersions>
LightroomCatalogHelper::videoVersions(const VideoMasterDefinition& /*video*/) {
    return std::nullopt;
}

} // namespace quor
