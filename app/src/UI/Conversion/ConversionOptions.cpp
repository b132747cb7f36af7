/*
 * Turns the choices held in relays into the creator options of one destination's writer, and into
 * text for the log. A set is built for a destination by paneStartingOptions, its constructor
 * adjusts the starting values, and makeCatalogCreatorOptions later reads whatever the relays hold
 * at that moment. Each subclass first checks that the destination is its own and gives nothing
 * otherwise. The converted name and folder paths are plain strings that the run has to fill in
 * before it asks for the options its writer will use.
 */
#include "app/src/UI/Conversion/ConversionOptions.h"

#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"

#include "core/Utils/Extensions/TextOperations.h"

#include <fmt/format.h>

namespace quor {

namespace {
// A mixed box reads "no" in the log, as it counts as not set in the creator options too.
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
    // With no destination the line is still printed, with nothing after its colon.
    const std::string destination =
        conversionDestination ? catalog_type::description(*conversionDestination) : "";
    // The arguments fill the twelve placeholders by position, so a line added to the text needs
    // its argument at the same place in the list. Only relays of the base class are printed; what
    // a subclass adds, such as a template catalog, is not.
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
    // An empty optional never equals a kind, so a set without a destination also stops here.
    if (conversionDestination != CatalogType::FileSystem)
        return std::nullopt;
    // The pre-flight check calls this before the run has filled in the name and folder, so they
    // may then be empty or left from an earlier run of the same set. Only a call made after they
    // are filled in describes the real output.
    auto options = FoldersCatalogCreatorOptions::make(fileConvertedName, catalogFolderPath,
                                                      targetFolderStructure.value());
    options.previewImportType = previewImportType.value();
    options.previewImportQuality = previewImportQuality.value();
    options.previewFileNameSuffix = previewFileNameSuffix.value();
    options.applyPreviewSuffixToVersionName = false;
    options.copyReferencedMasterFiles = isOn(copyReferencedMasterFiles.value());
    options.exportSidecarXMP = isOn(exportSideCarXMP.value());
    options.ignoreVideos = isOn(ignoreVideos.value());
    // Fields that belong to one family sit in a part of their own, reached by its type; the fields
    // above are common to all the families.
    options.familyOptions<FoldersCatalogCreatorOptions>()->separateImageAndVideoMasterHierarchies =
        isOn(separateImageAndVideoMasterHierarchies.value());
    return options;
}

LightroomConversionOptions::LightroomConversionOptions(std::optional<CatalogType> destination)
    : ConversionOptions(destination) {
    // Replaces the base's empty version, so that fromName below gets a name from the same table
    // even if the relay is never touched.
    targetLibraryVersion.accept(std::string(lr_library_version::name(LRLibraryVersion::v10)));
}

std::optional<CatalogCreatorOptions> LightroomConversionOptions::makeCatalogCreatorOptions() const {
    if (conversionDestination != CatalogType::Lightroom)
        return std::nullopt;
    auto options = LightroomCatalogCreatorOptions::make(
        fileConvertedName, lr_library_version::fromName(targetLibraryVersion.value()), catalogFolderPath,
        std::nullopt, mastersFolderPath);
    options.exportSidecarXMP = isOn(exportSideCarXMP.value());
    options.folderLayout = targetFolderStructure.value();
    // The part belongs to these options: what is written through the pointer goes out with them.
    auto* part = options.familyOptions<LightroomCatalogCreatorOptions>();
    part->libraryStructureExportType = targetLibraryStructure.value();
    options.copyReferencedMasterFiles = isOn(copyReferencedMasterFiles.value());
    options.ignoreVideos = isOn(ignoreVideos.value());
    part->separateImageAndVideoMasterHierarchies = isOn(separateImageAndVideoMasterHierarchies.value());
    options.previewImportType = previewImportType.value();
    options.previewImportQuality = previewImportQuality.value();
    options.previewFileNameSuffix = previewFileNameSuffix.value();
    options.applyPreviewSuffixToVersionName = isOn(applyPreviewSuffixToVersionName.value());
    return options;
}

CaptureOneConversionOptions::CaptureOneConversionOptions(std::optional<CatalogType> destination)
    : ConversionOptions(destination) {
    targetLibraryVersion.accept(
        std::string(capture_one_library_version::rawValue(capture_one_library_version::defaultVersion)));
}

std::optional<CatalogCreatorOptions> CaptureOneConversionOptions::makeCatalogCreatorOptions() const {
    if (conversionDestination != CatalogType::CaptureOne)
        return std::nullopt;
    // The UUID is drawn anew at each call, so the options made for the pre-flight check and those
    // made for the writer differ in it even when no choice changed.
    auto options = CaptureOneCatalogCreatorOptions::make(
        fileConvertedName, capture_one_library_version::fromVersionString(targetLibraryVersion.value()),
        catalogFolderPath, randomUUIDString(), mastersFolderPath);
    auto* part = options.familyOptions<CaptureOneCatalogCreatorOptions>();
    // Fixed whatever the relay holds: a set with exportSideCarXMP on still gives false here.
    options.exportSidecarXMP = false;
    options.folderLayout = targetFolderStructure.value();
    options.copyReferencedMasterFiles = isOn(copyReferencedMasterFiles.value());
    options.ignoreVideos = isOn(ignoreVideos.value());
    options.previewImportType = previewImportType.value();
    options.previewImportQuality = previewImportQuality.value();
    options.previewFileNameSuffix = previewFileNameSuffix.value();
    options.applyPreviewSuffixToVersionName = isOn(applyPreviewSuffixToVersionName.value());
    part->writeExifGPSInMaster = exifGPSBurnOption.value();
    part->useIPTCStatusForVersionName = isOn(useIPTCStatusForVersionName.value());
    // The user's own catalog package holds its database under the package's own name.
    part->databaseTemplateUrl = templateCatalog.value();
    // The stem drops the folder and the last extension: a template at "/a/Empty.b" gives "Empty".
    // With no template, the name stays as make left it.
    if (templateCatalog.value())
        part->databaseTemplateName = templateCatalog.value()->stem().string();
    return options;
}

LuminarConversionOptions::LuminarConversionOptions(std::optional<CatalogType> destination)
    : ConversionOptions(destination) {}

std::optional<CatalogCreatorOptions> LuminarConversionOptions::makeCatalogCreatorOptions() const {
    // Past this check the destination holds one of the two kinds, which makes reading it through
    // the pointer below valid.
    if (conversionDestination != CatalogType::Luminar4 && conversionDestination != CatalogType::LuminarAI)
        return std::nullopt;
    auto options = LuminarCatalogCreatorOptions::make(fileConvertedName, catalogFolderPath,
                                                      randomUUIDString(), mastersFolderPath);
    auto* part = options.familyOptions<LuminarCatalogCreatorOptions>();
    // make is not told which of the two kinds is meant, so it is set here. It has to match the
    // destination: makeCatalogCreator gives no writer for options of another kind.
    options.catalogType = *conversionDestination;
    options.exportSidecarXMP = false;
    options.folderLayout = targetFolderStructure.value();
    options.copyReferencedMasterFiles = isOn(copyReferencedMasterFiles.value());
    options.ignoreVideos = isOn(ignoreVideos.value());
    part->separateImageAndVideoMasterHierarchies = isOn(separateImageAndVideoMasterHierarchies.value());
    part->duplicateMasterToSynthesizeVersion = isOn(duplicateMasterToSynthesizeVersion.value());
    part->putAllDuplicatedMastersInAnAlbum = isOn(putAllDuplicatedMastersInAnAlbum.value());
    part->createReferencedFolders = isOn(createLuminarFoldersForReferencedFolders.value());
    part->databaseTemplateUrl = templateCatalog.value();
    options.previewImportType = previewImportType.value();
    options.previewImportQuality = previewImportQuality.value();
    options.previewFileNameSuffix = previewFileNameSuffix.value();
    options.applyPreviewSuffixToVersionName = isOn(applyPreviewSuffixToVersionName.value());
    // Only two kinds get past the check at the top, so whatever is not Luminar4 is LuminarAI. A
    // third kind let in there would need its own case here.
    part->appVersion = conversionDestination == CatalogType::Luminar4 ? LuminarAppVersion::luminar4
                                                                      : LuminarAppVersion::luminarAI;
    return options;
}

NewApplePhotosConversionOptions::NewApplePhotosConversionOptions(std::optional<CatalogType> destination)
    : ConversionOptions(destination) {
    // The log text prints this label, but makeCatalogCreatorOptions below does not read it.
    targetLibraryVersion.accept("v10");
    embedMediaInLibrary.accept(ControlState::on);
    // The base set starts with copying on and embedding off; both are turned round together,
    // because copying left on would switch embedding off again when the options are made.
    copyReferencedMasterFiles.accept(ControlState::off);
}

std::optional<CatalogCreatorOptions> NewApplePhotosConversionOptions::makeCatalogCreatorOptions() const {
    if (conversionDestination != CatalogType::NewApplePhotos)
        return std::nullopt;
    // The preview and sidecar relays are not passed on for this destination: those options keep
    // the values make gives them.
    auto options = NewApplePhotosCatalogCreatorOptions::make(fileConvertedName, catalogFolderPath,
                                                             randomUUIDString(), mastersFolderPath);
    options.folderLayout = targetFolderStructure.value();
    options.ignoreVideos = isOn(ignoreVideos.value());
    // Read once, so that both fields below follow the same value even if the pane changes the
    // relay in between.
    const bool copies = isOn(copyReferencedMasterFiles.value());
    options.copyReferencedMasterFiles = copies;
    // Copying wins over embedding: with both on, copies is true and this gives false. With both
    // off it is false as well, so the media are neither copied nor embedded.
    options.familyOptions<NewApplePhotosCatalogCreatorOptions>()->embedMediaInLibrary =
        !copies && isOn(embedMediaInLibrary.value());
    return options;
}

std::shared_ptr<ConversionOptions> paneStartingOptions(CatalogType destination) {
    switch (destination) {
    case CatalogType::Lightroom:
        return std::make_shared<LightroomConversionOptions>(destination);
    case CatalogType::CaptureOne:
        return std::make_shared<CaptureOneConversionOptions>(destination);
    case CatalogType::Luminar4:
    // Both kinds share one class; the destination handed to it is what later tells their options
    // apart.
    case CatalogType::LuminarAI:
        return std::make_shared<LuminarConversionOptions>(destination);
    case CatalogType::NewApplePhotos:
        return std::make_shared<NewApplePhotosConversionOptions>(destination);
    case CatalogType::FileSystem:
        return std::make_shared<FileSystemConversionOptions>(destination);
    default:
        // The base set can hold and print choices but makes no creator options, so a new
        // destination needs a subclass and a case above before its choices can reach a writer.
        return std::make_shared<ConversionOptions>(destination);
    }
}

} // namespace quor
