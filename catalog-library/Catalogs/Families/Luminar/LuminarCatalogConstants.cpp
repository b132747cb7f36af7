#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "catalog-library/QuorCatalogKit.h"

namespace quor {
namespace {
constexpr LocalizedText kMasterFolderName{"LuminarCatalogCreatorOptions.FolderName.Masters",
                                          "The name of folder for masters in a Luminar export"};
constexpr LocalizedText kVideoFolderName{"LuminarCatalogCreatorOptions.FolderName.Videos",
                                         "The name of folder for videos in a Luminar export"};
constexpr LocalizedText kPreviewFolderName{"LuminarCatalogCreatorOptions.FolderName.Previews",
                                           "The name of folder for previews in a Luminar export"};
} // namespace

std::string LuminarCatalogCreatorOptionsDefaults::MASTER_FOLDER_NAME() {
    return kMasterFolderName.resolved();
}
std::string LuminarCatalogCreatorOptionsDefaults::VIDEO_FOLDER_NAME() {
    return kVideoFolderName.resolved();
}
std::string LuminarCatalogCreatorOptionsDefaults::PREVIEW_FOLDER_NAME() {
    return kPreviewFolderName.resolved();
}

const std::vector<std::string_view>& LuminarCatalogCreatorOptionsDefaults::localizedKeys() {
    static const std::vector<std::string_view> keys{kMasterFolderName.key, kVideoFolderName.key,
                                                    kPreviewFolderName.key};
    return keys;
}

namespace {
constexpr LocalizedText kVersionsCollection{
    "Luminar.Collection.Versions",
    "The name of the Luminar collection where all versions will be stored in case of "
    "copyReferencedMasterFiles == false, and fileIsReferenced == true, version numero > 1"};
} // namespace

// The names every database writer gives its collections are the base's; only the Versions collection
// is Luminar's own.
std::string LuminarCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER() {
    return writer_collection_names::brontavelImport();
}
std::string LuminarCatalogCreatorConstants::EXACT_CONVERSION_COLLECTION() {
    return writer_collection_names::exactConversion();
}
std::string LuminarCatalogCreatorConstants::APPROX_CONVERSION_COLLECTION() {
    return writer_collection_names::approximateConversion();
}
std::string LuminarCatalogCreatorConstants::LOSSY_CONVERSION_COLLECTION() {
    return writer_collection_names::lossyConversion();
}
std::string LuminarCatalogCreatorConstants::VERSIONS_COLLECTION() {
    return kVersionsCollection.resolved();
}
std::string LuminarCatalogCreatorConstants::MIGRATED_PREVIEWS_COLLECTION() {
    return writer_collection_names::migratedPreviews();
}

const std::vector<std::string_view>& LuminarCatalogCreatorConstants::localizedKeys() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> all = writer_collection_names::localizedKeys();
        all.push_back(kVersionsCollection.key);
        return all;
    }();
    return keys;
}

DispatchQueue LuminarCatalogHelperConstants::makeProgressQueue() {
    return makeSerialQueue(std::string(progressQueueLabel), QualityOfService::background);
}

DispatchQueue LuminarCatalogHelperConstants::makeIncSyncQueue() {
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

DispatchQueue LuminarCatalogCachedPreviewsHelperConstants::makeLockQueue() {
    return makeSerialQueue(std::string(lockQueueLabel), QualityOfService::unspecified);
}

// ----- The Luminar writer

#define QUOR_LUMINAR_WRITER_TEXT(name, key, comment)                                                         \
    const std::string& LuminarCatalogWriterConstants::name() {                                               \
        static const std::string text = LocalizedText{key, comment}.resolved();                              \
        return text;                                                                                         \
    }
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
