#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosCatalogConstants.h"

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

namespace {
constexpr LocalizedText kBrontavelImportFolder{
    "ApplePhotos.Collection.BrontavelImport",
    "The name of enclosing folder created by Brontavel when exporting to NewApplePhotos"};
constexpr LocalizedText kExactConversionCollection{
    "ApplePhotos.Collection.ExactConversion", "The name of the NewApplePhotos collection where all versions "
                                              "that were converted without losses will be put."};
constexpr LocalizedText kApproxConversionCollection{
    "ApplePhotos.Collection.ApproxConversion", "The name of the NewApplePhotos collection where all versions "
                                               "that were converted with some losses will be put."};
constexpr LocalizedText kLossyConversionCollection{
    "ApplePhotos.Collection.LossyConversion", "The name of the NewApplePhotos collection where all versions "
                                              "that were converted with more losses will be put."};
} // namespace

std::string NewApplePhotosCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER() {
    return kBrontavelImportFolder.resolved();
}
std::string NewApplePhotosCatalogCreatorConstants::EXACT_CONVERSION_COLLECTION() {
    return kExactConversionCollection.resolved();
}
std::string NewApplePhotosCatalogCreatorConstants::APPROX_CONVERSION_COLLECTION() {
    return kApproxConversionCollection.resolved();
}
std::string NewApplePhotosCatalogCreatorConstants::LOSSY_CONVERSION_COLLECTION() {
    return kLossyConversionCollection.resolved();
}

const std::vector<std::string_view>& NewApplePhotosCatalogCreatorConstants::localizedKeys() {
    static const std::vector<std::string_view> keys{
        kBrontavelImportFolder.key, kExactConversionCollection.key, kApproxConversionCollection.key,
        kLossyConversionCollection.key};
    return keys;
}

DispatchQueue NewApplePhotosCatalogHelperConstants::makeProgressQueue() {
    return makeSerialQueue(std::string(progressQueueLabel), QualityOfService::background);
}

DispatchQueue NewApplePhotosCatalogHelperConstants::makeIncSyncQueue() {
    return makeConcurrentQueue(std::string(incSyncQueueLabel));
}

} // namespace quor
