/*
 * Builds the reader's two dispatch queues from the labels in the header, one concurrent and one
 * serial at background priority, and lists the keys of its user texts.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"

#include "catalog-library/QuorCatalogKit.h"

namespace quor {

DispatchQueue ApertureCatalogHelperConstants::makeIncSyncQueue() {
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

DispatchQueue ApertureCatalogHelperConstants::makeProgressQueue() {
    return makeSerialQueue(std::string(progressQueueLabel), QualityOfService::background);
}

const std::vector<std::string_view>& ApertureCatalogHelperTexts::localizedKeys() {
    // Built once, on the first call; the returned reference stays valid afterwards.
    static const std::vector<std::string_view> keys{
        MissingMainDatabase.key,          NotAnApertureDatabase.key, MissingPropertiesDatabase.key,
        UnreadablePropertiesDatabase.key, ProjectEmptyName.key,      ProjectNamedByDate.key};
    return keys;
}

} // namespace quor
