#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

// Video masters: not read yet; the catalog answers no videos.

namespace quor {

HasVideos::Videos LightroomCatalogHelper::videos(const CancellationRef& /*cancellation*/) {
    return {};
}

std::optional<std::vector<std::string>> LightroomCatalogHelper::videoRootFolderPaths() {
    return std::nullopt;
}

} // namespace quor
