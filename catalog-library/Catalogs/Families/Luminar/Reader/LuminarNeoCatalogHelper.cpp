/*
 * Gathers the running instance count, a deferred lookup of the open catalog and this catalog's
 * path for the shared copy decision.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarNeoCatalogHelper.h"

namespace quor {

bool LuminarNeoCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) {
    return luminar_decisions::aiOrNeoShouldCopy(
        hint, runningInstanceCount(), [this] { return openCatalogPreference(); }, catalogUrl.string());
}

} // namespace quor
