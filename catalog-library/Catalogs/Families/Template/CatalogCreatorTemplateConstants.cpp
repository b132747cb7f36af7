#include "catalog-library/Catalogs/Families/Template/CatalogCreatorTemplateConstants.h"

#include "catalog-library/Catalogs/Model/LocalizedText.h"

namespace quor {
namespace {
constexpr LocalizedText kMasterFolderName{"CatalogCreator_TemplateOptions.FolderName.Masters",
                                          "The name of folder for masters in a <<<Replace>>> export"};
constexpr LocalizedText kVideoFolderName{"CatalogCreator_TemplateOptions.FolderName.Videos",
                                         "The name of folder for videos in a <<<Replace>>> export"};
constexpr LocalizedText kPreviewFolderName{"CatalogCreator_TemplateOptions.FolderName.Previews",
                                           "The name of folder for previews in a <<<Replace>>> export"};
} // namespace

std::string CatalogCreator_TemplateOptionsDefaults::MASTER_FOLDER_NAME() {
    return kMasterFolderName.resolved();
}
std::string CatalogCreator_TemplateOptionsDefaults::VIDEO_FOLDER_NAME() {
    return kVideoFolderName.resolved();
}
std::string CatalogCreator_TemplateOptionsDefaults::PREVIEW_FOLDER_NAME() {
    return kPreviewFolderName.resolved();
}

const std::vector<std::string_view>& CatalogCreator_TemplateOptionsDefaults::localizedKeys() {
    static const std::vector<std::string_view> keys{kMasterFolderName.key, kVideoFolderName.key,
                                                    kPreviewFolderName.key};
    return keys;
}

namespace {
constexpr LocalizedText kBrontavelImportFolder{
    "<<<Replace>>>.Collection.BrontavelImport",
    "The name of enclosing folder created by Brontavel when exporting to <<<Replace>>>"};
constexpr LocalizedText kExactConversionCollection{
    "<<<Replace>>>.Collection.ExactConversion", "The name of the <<<Replace>>> collection where all versions "
                                                "that were converted without losses will be put."};
constexpr LocalizedText kApproxConversionCollection{
    "<<<Replace>>>.Collection.ApproxConversion",
    "The name of the <<<Replace>>> collection where all versions that were converted with some losses will "
    "be put."};
constexpr LocalizedText kLossyConversionCollection{
    "<<<Replace>>>.Collection.LossyConversion", "The name of the <<<Replace>>> collection where all versions "
                                                "that were converted with more losses will be put."};
} // namespace

std::string CatalogCreator_TemplateConstants::BRONTAVEL_IMPORT_FOLDER() {
    return kBrontavelImportFolder.resolved();
}
std::string CatalogCreator_TemplateConstants::EXACT_CONVERSION_COLLECTION() {
    return kExactConversionCollection.resolved();
}
std::string CatalogCreator_TemplateConstants::APPROX_CONVERSION_COLLECTION() {
    return kApproxConversionCollection.resolved();
}
std::string CatalogCreator_TemplateConstants::LOSSY_CONVERSION_COLLECTION() {
    return kLossyConversionCollection.resolved();
}

const std::vector<std::string_view>& CatalogCreator_TemplateConstants::localizedKeys() {
    static const std::vector<std::string_view> keys{
        kBrontavelImportFolder.key, kExactConversionCollection.key, kApproxConversionCollection.key,
        kLossyConversionCollection.key};
    return keys;
}

} // namespace quor
