#include "catalog-library/Catalogs/Template/CatalogCreatorTemplateConstants.h"

#include "core/Localization/Localized.h"

namespace quor {
namespace {

struct LocalizedText {
    std::string_view key;
    std::string_view note;
};

std::string resolve(const LocalizedText& text) {
    return localized(text.key, text.note);
}

} // namespace

namespace {
constexpr LocalizedText kMasterFolderName{"CatalogCreator_TemplateOptions.FolderName.Masters",
                                          "The name of folder for masters in a <<<Replace>>> export"};
constexpr LocalizedText kVideoFolderName{"CatalogCreator_TemplateOptions.FolderName.Videos",
                                         "The name of folder for videos in a <<<Replace>>> export"};
constexpr LocalizedText kPreviewFolderName{"CatalogCreator_TemplateOptions.FolderName.Previews",
                                           "The name of folder for previews in a <<<Replace>>> export"};
} // namespace

std::string CatalogCreator_TemplateOptionsDefaults::MASTER_FOLDER_NAME() {
    return resolve(kMasterFolderName);
}
std::string CatalogCreator_TemplateOptionsDefaults::VIDEO_FOLDER_NAME() {
    return resolve(kVideoFolderName);
}
std::string CatalogCreator_TemplateOptionsDefaults::PREVIEW_FOLDER_NAME() {
    return resolve(kPreviewFolderName);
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
    return resolve(kBrontavelImportFolder);
}
std::string CatalogCreator_TemplateConstants::EXACT_CONVERSION_COLLECTION() {
    return resolve(kExactConversionCollection);
}
std::string CatalogCreator_TemplateConstants::APPROX_CONVERSION_COLLECTION() {
    return resolve(kApproxConversionCollection);
}
std::string CatalogCreator_TemplateConstants::LOSSY_CONVERSION_COLLECTION() {
    return resolve(kLossyConversionCollection);
}

const std::vector<std::string_view>& CatalogCreator_TemplateConstants::localizedKeys() {
    static const std::vector<std::string_view> keys{
        kBrontavelImportFolder.key, kExactConversionCollection.key, kApproxConversionCollection.key,
        kLossyConversionCollection.key};
    return keys;
}

} // namespace quor
