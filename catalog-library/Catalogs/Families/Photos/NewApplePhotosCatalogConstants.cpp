#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosCatalogConstants.h"

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "catalog-library/QuorCatalogKit.h"

namespace quor {
namespace {
constexpr LocalizedText kMasterFolderName{"ApplePhotosCreatorOptions.FolderName.Masters",
                                          "The name of folder for masters in a NewApplePhotos export"};
constexpr LocalizedText kVideoFolderName{"ApplePhotosCreatorOptions.FolderName.Videos",
                                         "The name of folder for videos in a NewApplePhotos export"};
constexpr LocalizedText kPreviewFolderName{"ApplePhotosCreatorOptions.FolderName.Previews",
                                           "The name of folder for previews in a NewApplePhotos export"};
} // namespace

std::string NewApplePhotosCatalogCreatorOptionsDefaults::MASTER_FOLDER_NAME() {
    return kMasterFolderName.resolved();
}
std::string NewApplePhotosCatalogCreatorOptionsDefaults::VIDEO_FOLDER_NAME() {
    return kVideoFolderName.resolved();
}
std::string NewApplePhotosCatalogCreatorOptionsDefaults::PREVIEW_FOLDER_NAME() {
    return kPreviewFolderName.resolved();
}

const std::vector<std::string_view>& NewApplePhotosCatalogCreatorOptionsDefaults::localizedKeys() {
    static const std::vector<std::string_view> keys{kMasterFolderName.key, kVideoFolderName.key,
                                                    kPreviewFolderName.key};
    return keys;
}

std::string NewApplePhotosCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER() {
    return writer_collection_names::brontavelImport();
}
std::string NewApplePhotosCatalogCreatorConstants::EXACT_CONVERSION_COLLECTION() {
    return writer_collection_names::exactConversion();
}
std::string NewApplePhotosCatalogCreatorConstants::APPROX_CONVERSION_COLLECTION() {
    return writer_collection_names::approximateConversion();
}
std::string NewApplePhotosCatalogCreatorConstants::LOSSY_CONVERSION_COLLECTION() {
    return writer_collection_names::lossyConversion();
}

const std::vector<std::string_view>& NewApplePhotosCatalogCreatorConstants::localizedKeys() {
    return writer_collection_names::localizedKeys();
}

DispatchQueue NewApplePhotosCatalogHelperConstants::makeProgressQueue() {
    return makeSerialQueue(std::string(progressQueueLabel), QualityOfService::background);
}

DispatchQueue NewApplePhotosCatalogHelperConstants::makeIncSyncQueue() {
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

} // namespace quor
