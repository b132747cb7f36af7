/*
 * Serialises loading and unloading behind one non-recursive mutex, so Load and unLoad must not
 * call these methods on the same reader.
 */
#include "catalog-library/Catalogs/Model/CatalogHelper.h"

namespace quor {

bool CatalogHelper::loadOnce(CatalogLoadingHint hint) {
    std::lock_guard lock(_loadMutex);
    if (!_isLoaded)
        _isLoaded = Load(hint);
    return _isLoaded;
}

bool CatalogHelper::reload(CatalogLoadingHint hint) {
    std::lock_guard lock(_loadMutex);
    // Cleared first so that a throwing Load leaves the reader marked unloaded.
    _isLoaded = false;
    _isLoaded = Load(hint);
    return _isLoaded;
}

void CatalogHelper::unLoadAndForget() {
    std::lock_guard lock(_loadMutex);
    _isLoaded = false;
    unLoad();
}

} // namespace quor
