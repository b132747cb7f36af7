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
// master's file when they are not known yet; nothing when the data gives neither.
struct CameraWhiteBalance {
    // Each set when the EXIF data holds its tag, to what that value means (nothing for a value outside
    // the enumeration).
    std::optional<std::optional<EXIFWhiteBalance>> cameraWB;
    std::optional<std::optional<EXIFLightSource>> lightSource;
    bool given() const { return cameraWB || lightSource; }
};

CameraWhiteBalance cameraWhiteBalance(AperturePhotoVersionDefinition& version, bool mayReadFile) {
    if (mayReadFile && !version.masterIOProperties && version._masterPath && version._hasRawMaster) {
        if (const auto file = aperture_paths::regularFile(*version._masterPath))
            if (const auto source = ImageSource::make(*file))
                version.masterIOProperties = source->properties(0);
    }
    CameraWhiteBalance found;
    if (!version.masterIOProperties)
        return found;
    const auto exif = version.masterIOProperties->exif();
    if (!exif)
        return found;
    if (const auto balance = exif->whiteBalance())
        found.cameraWB = exifFromRawValue<EXIFWhiteBalance>(*balance);
    if (const auto light = exif->lightSource())
        found.lightSource = exifFromRawValue<EXIFLightSource>(*light);
    return found;
}

void apply(const CameraWhiteBalance& balance, ApertureImageAdjustmentStack& stack) {
    if (!balance.given() || !stack._developAdjustment)
        return;
    auto& camera = stack._developAdjustment->cameraWB;
    if (balance.cameraWB)
        camera.cameraWB = *balance.cameraWB;
    if (balance.lightSource)
        camera.lightSource = *balance.lightSource;
}

} // namespace

std::shared_ptr<const ImageAdjustmentStack>
AperturePhotoVersionDefinition::makeAdjustmentsFromVersionFile(bool skipMasterProperties,
                                                               ApertureUneditedStacks* unedited) {
    if (!apversionUrl)
        return nullptr;
    return makeAdjustments(_getRawImageAdjustmentsFromPList(), skipMasterProperties, unedited);
}

std::shared_ptr<const ImageAdjustmentStack>
AperturePhotoVersionDefinition::makeAdjustments(const std::vector<ApertureImageAdjustmentData>& raw,
                                                bool skipMasterProperties, ApertureUneditedStacks* unedited) {
    const CameraWhiteBalance balance = cameraWhiteBalance(*this, !skipMasterProperties);
    if (unedited && raw.empty() && !balance.given()) {
        _adjustments = unedited->stack(_hasRawMaster, _masterRotation.value_or(0), _rotation.value_or(0),
                                       _masterFileWidth.value_or(0), _masterFileHeight.value_or(0));
        return _adjustments;
    }
    auto stack = makeImageAdjustmentStack(*this);
    for (const ApertureImageAdjustmentData& adjustment : raw)
        adjustment.update(*stack);
    apply(balance, *stack);
    _adjustments = stack;
    return stack;
}

} // namespace quor
