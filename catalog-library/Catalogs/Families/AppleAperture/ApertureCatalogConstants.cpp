#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"

#include "catalog-library/QuorCatalogKit.h"

namespace quor {

DispatchQueue ApertureCatalogHelperConstants::makeIncSyncQueue() {
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

DispatchQueue ApertureCatalogHelperConstants::makeProgressQueue() {
    return makeSerialQueue(std::string(progressQueueLabel), QualityOfService::background);
}

} // namespace quor
