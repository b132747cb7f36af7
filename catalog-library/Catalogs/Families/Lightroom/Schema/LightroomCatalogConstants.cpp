#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "catalog-library/QuorCatalogKit.h"

namespace quor {
namespace {
constexpr LocalizedText kMasterFolderName{"LightroomCatalogCreatorOptions.FolderName.Masters",
                                          "The name of folder for masters in a LR export"};
constexpr LocalizedText kPreviewFolderName{"LightroomCatalogCreatorOptions.FolderName.Previews",
                                           "The name of folder for previews in a LR export"};
constexpr LocalizedText kVideoFolderName{"LightroomCatalogCreatorOptions.FolderName.Videos",
                                         "The name of folder for videos in a LR export"};
} // namespace

std::string LightroomCatalogCreatorOptionsDefaults::MASTER_FOLDER_NAME() {
    return kMasterFolderName.resolved();
}
std::string LightroomCatalogCreatorOptionsDefaults::PREVIEW_FOLDER_NAME() {
    return kPreviewFolderName.resolved();
}
std::string LightroomCatalogCreatorOptionsDefaults::VIDEO_FOLDER_NAME() {
    return kVideoFolderName.resolved();
}

const std::vector<std::string_view>& LightroomCatalogCreatorOptionsDefaults::localizedKeys() {
    static const std::vector<std::string_view> keys{kMasterFolderName.key, kPreviewFolderName.key,
                                                    kVideoFolderName.key};
    return keys;
}

namespace {
constexpr LocalizedText kBrontavelCollectionSet{
    "LR.CollectionSet.Brontavel",
    "The name of the LR collection set where all brontavel generated collections will be put."};
constexpr LocalizedText kAlbumCollectionSet{
    "LR.CollectionSet.Albums", "The name of the LR collection set where all the albums will be put."};
constexpr LocalizedText kProjectsCollectionSet{
    "LR.CollectionSet.Projects", "The name of the LR collection set where all projects will be put."};
constexpr LocalizedText kAllAlbumsCollectionSet{
    "LR.CollectionSet.AllAlbums",
    "The name of the LR collection set all the top level albums are put in Lightroom."};
constexpr LocalizedText kAllProjectsCollectionSet{
    "LR.CollectionSet.AllProjects",
    "The name of the LR collection set where all top level projects will be put."};
constexpr LocalizedText kComplexStacksCollection{
    "LR.Collection.ComplexStacks", "The name of the LR collection where all complex stacks will be put."};
constexpr LocalizedText kVideosCollection{"LR.Collection.Videos",
                                          "The name of the LR collection where all videos will be put."};
constexpr LocalizedText kStartMessage{"LR.StartingExport", "Progress message when LR export starts."};
constexpr LocalizedText kEndMessage{"LR.ExportCompleted", "Progress message when LR export is finished."};
constexpr LocalizedText kPrepareMastersAndVersionsMessage{
    "LR.PreparingMastersAndVersions",
    "Progress message in LR conversion indicating that masters and versions are being prepared."};
constexpr LocalizedText kConvertMastersAndVersionsMessage{
    "LR.ConvertingMastersAndVersions",
    "Progress message in LR conversion indicating that masters and versions are being converted."};
constexpr LocalizedText kProcessingStacksMessage{
    "LR.ProcessingStacks", "Progress message in LR conversion indicating that stacks are being processed."};
constexpr LocalizedText kPreparingVideosMessage{
    "LR.PreparingVideos", "Progress message in LR conversion indicating that videos are being prepared."};
constexpr LocalizedText kConvertingVideosMessage{"LR.ConvertingVideos", ""};
constexpr LocalizedText kConvertingCollectionsMessage{
    "LR.ConvertingAllCollections",
    "Progress message in LR conversion indicating that collections are being converted."};
constexpr LocalizedText kConvertingProjectsMessage{
    "LR.ConvertingAllProjects",
    "Progress message in LR conversion indicating that projects are being converted."};
} // namespace

std::string LightroomCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER() {
    return writer_collection_names::brontavelImport();
}
std::string LightroomCatalogCreatorConstants::BRONTAVEL_COLLECTION_SET() {
    return kBrontavelCollectionSet.resolved();
}
std::string LightroomCatalogCreatorConstants::ALBUM_COLLECTION_SET() {
    return kAlbumCollectionSet.resolved();
}
std::string LightroomCatalogCreatorConstants::PROJECTS_COLLECTION_SET() {
    return kProjectsCollectionSet.resolved();
}
std::string LightroomCatalogCreatorConstants::ALL_ALBUMS_COLLECTION_SET() {
    return kAllAlbumsCollectionSet.resolved();
}
std::string LightroomCatalogCreatorConstants::ALL_PROJECTS_COLLECTION_SET() {
    return kAllProjectsCollectionSet.resolved();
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
std::string LightroomCatalogCreatorConstants::COMPLEX_STACKS_COLLECTION() {
    return kComplexStacksCollection.resolved();
}
std::string LightroomCatalogCreatorConstants::VIDEOS_COLLECTION() {
    return kVideosCollection.resolved();
}
std::string LightroomCatalogCreatorConstants::MIGRATED_PREVIEWS_COLLECTION() {
    return writer_collection_names::migratedPreviews();
}
std::string LightroomCatalogCreatorConstants::START_MESSAGE() {
    return kStartMessage.resolved();
}
std::string LightroomCatalogCreatorConstants::END_MESSAGE() {
    return kEndMessage.resolved();
}
std::string LightroomCatalogCreatorConstants::PREPARE_MASTERS_AND_VERSIONS_MESSAGE() {
    return kPrepareMastersAndVersionsMessage.resolved();
}
std::string LightroomCatalogCreatorConstants::CONVERT_MASTERS_AND_VERSIONS_MESSAGE() {
    return kConvertMastersAndVersionsMessage.resolved();
}
std::string LightroomCatalogCreatorConstants::PROCESSING_STACKS_MESSAGE() {
    return kProcessingStacksMessage.resolved();
}
std::string LightroomCatalogCreatorConstants::PREPARING_VIDEOS_MESSAGE() {
    return kPreparingVideosMessage.resolved();
}
std::string LightroomCatalogCreatorConstants::CONVERTING_VIDEOS_MESSAGE() {
    return kConvertingVideosMessage.resolved();
}
std::string LightroomCatalogCreatorConstants::CONVERTING_COLLECTIONS_MESSAGE() {
    return kConvertingCollectionsMessage.resolved();
}
std::string LightroomCatalogCreatorConstants::CONVERTING_PROJECTS_MESSAGE() {
    return kConvertingProjectsMessage.resolved();
}

const std::vector<std::string_view>& LightroomCatalogCreatorConstants::localizedKeys() {
    static const std::vector<std::string_view> keys{kBrontavelCollectionSet.key,
                                                    kAlbumCollectionSet.key,
                                                    kProjectsCollectionSet.key,
                                                    kAllAlbumsCollectionSet.key,
                                                    kAllProjectsCollectionSet.key,

                                                    kComplexStacksCollection.key,
                                                    kVideosCollection.key,

                                                    kStartMessage.key,
                                                    kEndMessage.key,
                                                    kPrepareMastersAndVersionsMessage.key,
                                                    kConvertMastersAndVersionsMessage.key,
                                                    kProcessingStacksMessage.key,
                                                    kPreparingVideosMessage.key,
                                                    kConvertingVideosMessage.key,
                                                    kConvertingCollectionsMessage.key,
                                                    kConvertingProjectsMessage.key};
    return keys;
}

DispatchQueue LightroomCatalogHelperConstants::makeIncSyncQueue() {
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

} // namespace quor
