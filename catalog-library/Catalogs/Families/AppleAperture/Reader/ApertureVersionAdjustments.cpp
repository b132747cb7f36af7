// The adjustment stack of an Aperture photo version: the version's adjustment records, from its
// version file (".apversion", a property list whose "RKImageAdjustments" holds one archived operation
// per entry) or from RKImageAdjustment rows, applied in order to a stack made from the version's
// geometry, then the camera's white balance from a raw master's EXIF data.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentData.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureEntities.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "core/Base/Error.h"
#include "core/Imaging/ImageSource.h"
#include "platform/PropertyList/PropertyList.h"

namespace quor {

namespace {

// Version files are a few kilobytes; a larger one is no version file.
PropertyListLimits versionFileLimits() {
    PropertyListLimits limits;
    limits.maxSize = 16 * 1024 * 1024;
    return limits;
}

std::shared_ptr<ApertureImageAdjustmentStack>
makeImageAdjustmentStack(const AperturePhotoVersionDefinition& version) {
    return std::make_shared<ApertureImageAdjustmentStack>(
        version._hasRawMaster, version._masterRotation.value_or(0), version._rotation.value_or(0),
        version._masterFileWidth.value_or(0), version._masterFileHeight.value_or(0));
}

} // namespace

std::vector<ApertureImageAdjustmentData>
AperturePhotoVersionDefinition::_getRawImageAdjustmentsFromPList() const {
    std::vector<ApertureImageAdjustmentData> list;
    if (!apversionUrl)
        return list;
    PropertyValue file;
    try {
        file = PropertyList::readFile(*apversionUrl, versionFileLimits());
    } catch (const std::exception&) {
        return list;
    }
    const PropertyValue& entries = file["RKImageAdjustments"];
    if (!entries.isArray())
        return list;
    for (const PropertyValue& entry : entries.arrayValue()) {
        if (!entry.isDictionary())
            continue;
        const PropertyValue& data = entry["data"];
        if (!data.isData())
            continue;
        const PropertyValue& name = entry["name"];
        const PropertyValue& uuid = entry["uuid"];
        const PropertyValue& modelId = entry["modelId"];
        const PropertyValue& adjIndex = entry["adjIndex"];
        if (!name.isString() || !uuid.isString() || !modelId.isInt() || !adjIndex.isInt()) {
            QUOR_CATALOG_LOG(
                LogLevel::severe, "_getRawImageAdjustmentsFromPList()",
                "[APERTURE_DB_ERROR] Failed to process an Aperture adjustment because some data is "
                "corrupt in PLIST : {}",
                apversionUrl->string());
            continue;
        }
        try {
            ApertureImageAdjustmentData adjustment(name.stringValue(), uuid.stringValue(), modelId.intValue(),
                                                   adjIndex.intValue(),
                                                   decodeApertureAdjustmentArchive(data.dataValue()),
                                                   entry.dictionaryValue().contains("maskUuid"));
            const PropertyValue& enabled = entry["isEnabled"];
            adjustment.isEnabled = enabled.isBool() && enabled.boolValue();
            list.push_back(std::move(adjustment));
        } catch (const std::exception&) {
            QUOR_CATALOG_LOG(
                LogLevel::severe, "_getRawImageAdjustmentsFromPList()",
                "[APERTURE_DB_ERROR] Failed to process an Aperture adjustment because of this error : {}",
                describe(std::current_exception()));
        }
    }
    return list;
}

namespace {

// The camera's white-balance mode and light source from the master's EXIF data, read from a raw
// master's file when they are not known yet.
void completeCameraWhiteBalance(AperturePhotoVersionDefinition& version, ApertureImageAdjustmentStack& stack,
                                bool mayReadFile) {
    if (mayReadFile && !version.masterIOProperties && version._masterPath && version._hasRawMaster) {
        if (const auto file = aperture_paths::regularFile(*version._masterPath))
            if (const auto source = ImageSource::make(*file))
                version.masterIOProperties = source->properties(0);
    }
    if (!version.masterIOProperties || !stack._developAdjustment)
        return;
    const auto exif = version.masterIOProperties->exif();
    if (!exif)
        return;
    auto& camera = stack._developAdjustment->cameraWB;
    if (const auto balance = exif->whiteBalance())
        camera.cameraWB = exifFromRawValue<EXIFWhiteBalance>(*balance);
    if (const auto light = exif->lightSource())
        camera.lightSource = exifFromRawValue<EXIFLightSource>(*light);
}

} // namespace

std::shared_ptr<const ImageAdjustmentStack>
AperturePhotoVersionDefinition::makeAdjustmentsFromVersionFile(bool skipMasterProperties) {
    if (!apversionUrl)
        return nullptr;
    auto stack = makeImageAdjustmentStack(*this);
    for (const ApertureImageAdjustmentData& adjustment : _getRawImageAdjustmentsFromPList())
        adjustment.update(*stack);
    completeCameraWhiteBalance(*this, *stack, !skipMasterProperties);
    _adjustments = stack;
    return stack;
}

std::shared_ptr<const ImageAdjustmentStack>
AperturePhotoVersionDefinition::makeAdjustments(const std::vector<ApertureImageAdjustmentData>& raw,
                                                bool skipMasterProperties) {
    auto stack = makeImageAdjustmentStack(*this);
    for (const ApertureImageAdjustmentData& adjustment : raw)
        adjustment.update(*stack);
    completeCameraWhiteBalance(*this, *stack, !skipMasterProperties);
    _adjustments = stack;
    return stack;
}

} // namespace quor
