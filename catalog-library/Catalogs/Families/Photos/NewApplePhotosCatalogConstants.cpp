/*
 * Makes the reader's two queues from the header's labels; nothing is cached here, so callers
 * wanting one shared serial order keep the returned queue.
 */
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosCatalogConstants.h"

#include "catalog-library/QuorCatalogKit.h"

namespace quor {

DispatchQueue NewApplePhotosCatalogHelperConstants::makeProgressQueue() {
    return makeSerialQueue(std::string(progressQueueLabel), QualityOfService::background);
}

DispatchQueue NewApplePhotosCatalogHelperConstants::makeIncSyncQueue() {
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

} // namespace quor
