#include "app/src/UI/Conversion/ConversionOptions.h"

#include "catalog-library/Catalogs/Folders/FoldersCatalogCreator.h"

#include <fmt/format.h>

namespace quor {

namespace {
std::string_view yesNo(ControlState state) {
    return isOn(state) ? "yes" : "no";
}
} // namespace

ConversionOptions::ConversionOptions(std::optional<CatalogType> destination)
    : conversionDestination(destination) {}

std::optional<CatalogCreatorOptions> ConversionOptions::makeCatalogCreatorOptions() const {
    return std::nullopt;
}

std::string ConversionOptions::optionsDescription() const {
    const std::string destination =
        conversionDestination ? catalog_type::description(*conversionDestination) : "";
    return fmt::format(
        "Conversion options:\n"
        "  destination: {}\n"
        "  export sideCar XMP: {}\n"
        "  ignore videos: {}\n"
        "  copy references: {}\n"
        "  target folder structure: {}\n"
        "  target library structure: {}\n"
        "  target library version: {}\n"
        "  preview import rule: {}\n"
        "  preview import quality: {}\n"
        "  preview name suffix: {}\n"
        "------\n"
        "  burn GPS in Exif: {}\n"
        "------\n"
        "  create a Library with embedded media: {}",
        destination, yesNo(exportSideCarXMP.value()), yesNo(ignoreVideos.value()),
        yesNo(copyReferencedMasterFiles.value()), folder_layout_type::label(targetFolderStructure.value()),
        library_structure_export_type::label(targetLibraryStructure.value()), targetLibraryVersion.value(),
        preview_import_type::logLabel(previewImportType.value()),
        preview_import_quality::logLabel(previewImportQuality.value()), previewFileNameSuffix.value(),
        exif_burn_option::logLabel(exifGPSBurnOption.value()), yesNo(embedMediaInLibrary.value()));
}

FileSystemConversionOptions::FileSystemConversionOptions(std::optional<CatalogType> destination)
    : ConversionOptions(destination) {}

std::optional<CatalogCreatorOptions> FileSystemConversionOptions::makeCatalogCreatorOptions() const {
    if (conversionDestination != CatalogType::FileSystem)
        return std::nullopt;
    auto options = FoldersCatalogCreatorOptions::make(fileConvertedName, catalogFolderPath,
                                                      targetFolderStructure.value());
    options.previewImportType = previewImportType.value();
    options.previewImportQuality = previewImportQuality.value();
    options.previewFileNameSuffix = previewFileNameSuffix.value();
    options.applyPreviewSuffixToVersionName = false;
    options.copyReferencedMasterFiles = isOn(copyReferencedMasterFiles.value());
    options.exportSidecarXMP = isOn(exportSideCarXMP.value());
    options.ignoreVideos = isOn(ignoreVideos.value());
    options.familyOptions<FoldersCatalogCreatorOptions>()->separateImageAndVideoMasterHierarchies =
        isOn(separateImageAndVideoMasterHierarchies.value());
    return options;
}

} // namespace quor
