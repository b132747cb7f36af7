/*
 * One mutex guards the sorted uuid set, so a caller gets a complete copy while other threads add
 * members.
 */
#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogSet.h"

namespace quor {

std::vector<std::string> IVCatalogSet::versionUuids() const {
    std::lock_guard lock(_mutex);
    return {_uuids.begin(), _uuids.end()};
}

void IVCatalogSet::addVersion(const std::string& versionUuid) {
    std::lock_guard lock(_mutex);
    _uuids.insert(versionUuid);
}

} // namespace quor
