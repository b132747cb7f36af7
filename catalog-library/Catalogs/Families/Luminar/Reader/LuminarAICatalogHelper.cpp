/*
 * Applies the copy rule shared with Neo, passing the open-catalog preference as a callable.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarAICatalogHelper.h"

namespace quor {

bool LuminarAICatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) {
    return luminar_decisions::aiOrNeoShouldCopy(
        hint, runningInstanceCount(), [this] { return openCatalogPreference(); }, catalogUrl.string());
}

} // namespace quor
