/*
 * Supplies the Luminar constants that have to be built at run time: the list of localized keys,
 * the dispatch queues and the writer's progress texts. The key list and the texts are made on
 * first use and then shared, while the queue functions keep nothing between calls.
 */
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"

#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "catalog-library/QuorCatalogKit.h"

namespace quor {

const std::vector<std::string_view>& LuminarCatalogCreatorConstants::localizedKeys() {
    // The views point at constexpr literals, so they stay valid for the whole run.
    static const std::vector<std::string_view> keys{VERSIONS_COLLECTION.key};
    return keys;
}

DispatchQueue LuminarCatalogHelperConstants::makeProgressQueue() {
    // Tasks run one at a time in the order they are submitted, so progress steps sent to the same
    // queue cannot overtake each other.
    return makeSerialQueue(std::string(progressQueueLabel), QualityOfService::background);
}

DispatchQueue LuminarCatalogHelperConstants::makeIncSyncQueue() {
    // Tasks on this queue may overlap, so it gives no mutual exclusion by itself.
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

DispatchQueue LuminarCatalogCachedPreviewsHelperConstants::makeLockQueue() {
    // The result has to be kept and shared by whatever it guards, since exclusion holds only
    // between tasks on the same queue.
    return makeSerialQueue(std::string(lockQueueLabel), QualityOfService::unspecified);
}

// ----- The Luminar writer

#define QUOR_LUMINAR_WRITER_TEXT(name, key, comment)                                                         \
    const std::string& LuminarCatalogWriterConstants::name() {                                               \
        static const std::string text = LocalizedText{key, comment}.resolved();                              \
        return text;                                                                                         \
    }
// Each use defines one accessor declared in the header. Its local static is resolved at the first
// call, safely even from several threads, and later calls return the same string, so a language
// change after that is not picked up.
QUOR_LUMINAR_WRITER_TEXT(untitledProjectName, "Project.Untitled", "The name of an untitled project")
QUOR_LUMINAR_WRITER_TEXT(startingExportMessage, "Luminar.StartingExport",
                         "Progress message when Luminar export starts.")
QUOR_LUMINAR_WRITER_TEXT(exportCompletedMessage, "Luminar.ExportCompleted",
                         "Progress message when Luminar export is finished.")
QUOR_LUMINAR_WRITER_TEXT(
    preparingMastersAndVersionsMessage, "Luminar.PreparingMastersAndVersions",
    "Progress message in Luminar conversion indicating that masters and versions are being "
    "prepared.")
QUOR_LUMINAR_WRITER_TEXT(
    convertingMastersAndVersionsMessage, "Luminar.ConvertingMastersAndVersions",
    "Progress message in Luminar conversion indicating that masters and versions are being "
    "converted.")
QUOR_LUMINAR_WRITER_TEXT(preparingVideosMessage, "Luminar.PreparingVideos",
                         "Progress message in Luminar conversion indicating that videos are being prepared.")
QUOR_LUMINAR_WRITER_TEXT(convertingVideosMessage, "Luminar.ConvertingVideos",
                         "Progress message in Luminar conversion indicating that videos are being converted.")
QUOR_LUMINAR_WRITER_TEXT(convertingAllCollectionsMessage, "Luminar.ConvertingAllCollections",
                         "Progress message in Luminar conversion indicating that collections are being "
                         "converted.")
#undef QUOR_LUMINAR_WRITER_TEXT

} // namespace quor
