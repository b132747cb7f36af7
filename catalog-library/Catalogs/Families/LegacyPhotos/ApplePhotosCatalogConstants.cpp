/*
 * Builds a new serial queue on each call, so a reader that wants ordered progress has to keep its
 * own.
 */
#include "catalog-library/Catalogs/Families/LegacyPhotos/ApplePhotosCatalogConstants.h"

#include "catalog-library/QuorCatalogKit.h"

namespace quor {

DispatchQueue ApplePhotosCatalogHelperConstants::makeProgressQueue() {
    return makeSerialQueue(std::string(progressQueueLabel), QualityOfService::background);
}

} // namespace quor
