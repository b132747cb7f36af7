#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

// Folder and collection stacks: not read yet; the catalog answers none.

namespace quor {

HasStacks::Stacks LightroomCatalogHelper::stacks() {
    return {};
}

} // namespace quor
