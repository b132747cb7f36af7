/*
 * Supplies the names the Lightroom writer shares with the other database writers, the list of its
 * own localization keys, and the reader's queue. The shared names are forwarded to
 * writer_collection_names, so a change made there reaches this writer too. The key list draws on
 * the constants declared in the header instead.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/QuorCatalogKit.h"

namespace quor {

std::string LightroomCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER() {
    return writer_collection_names::brontavelImport();
}
std::string LightroomCatalogCreatorConstants::BRONTAVEL_IMPORT_COLLECTION() {
    return writer_collection_names::brontavelImport();
}
std::string LightroomCatalogCreatorConstants::EXACT_CONVERSION_COLLECTION() {
    return writer_collection_names::exactConversion();
}
std::string LightroomCatalogCreatorConstants::APPROX_CONVERSION_COLLECTION() {
    return writer_collection_names::approximateConversion();
}
std::string LightroomCatalogCreatorConstants::LOSSY_CONVERSION_COLLECTION() {
    return writer_collection_names::lossyConversion();
}
std::string LightroomCatalogCreatorConstants::MIGRATED_PREVIEWS_COLLECTION() {
    return writer_collection_names::migratedPreviews();
}

// Covers the LocalizedConstant members of the struct, not the names that come from
// writer_collection_names. The list is kept by hand, so a new constant has to be added here as
// well. It is built on the first call, and the returned reference stays good afterwards because
// the vector is a function-local static.
const std::vector<std::string_view>& LightroomCatalogCreatorConstants::localizedKeys() {
    static const std::vector<std::string_view> keys{BRONTAVEL_COLLECTION_SET.key,
                                                    ALBUM_COLLECTION_SET.key,
                                                    PROJECTS_COLLECTION_SET.key,
                                                    ALL_ALBUMS_COLLECTION_SET.key,
                                                    ALL_PROJECTS_COLLECTION_SET.key,

                                                    COMPLEX_STACKS_COLLECTION.key,
                                                    VIDEOS_COLLECTION.key,

                                                    START_MESSAGE.key,
                                                    END_MESSAGE.key,
                                                    PREPARE_MASTERS_AND_VERSIONS_MESSAGE.key,
                                                    CONVERT_MASTERS_AND_VERSIONS_MESSAGE.key,
                                                    PROCESSING_STACKS_MESSAGE.key,
                                                    PREPARING_VIDEOS_MESSAGE.key,
                                                    CONVERTING_VIDEOS_MESSAGE.key,
                                                    CONVERTING_COLLECTIONS_MESSAGE.key,
                                                    CONVERTING_PROJECTS_MESSAGE.key};
    return keys;
}

// The label is a string_view in the header, so it is copied into the std::string passed on here.
DispatchQueue LightroomCatalogHelperConstants::makeIncSyncQueue() {
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

} // namespace quor
