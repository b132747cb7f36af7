/*
 * Answers questions about a Lightroom version from the fields its reader filled in, such as its
 * preview path, digest, rotation and adjustment stack. The stack is the costly part: adjustments()
 * builds it on first ask from the develop source, buildAdjustmentsFromData builds it from a record
 * in hand, and both go through makeAdjustments, which decodes the settings text and can add the
 * white balance held in the raw file. The free functions after the class map rotations, flips and
 * image types to Lightroom's own values and share no state with it.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVersionDefinition.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopError.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "core/Imaging/ImageProperties.h"
#include "core/Imaging/ImageUtilities.h"

#include <atomic>
#include <filesystem>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

// Needs the folder, the identifier and the digest, and answers nothing when one is absent. It
// tests the stored _digest rather than calling digest(), so the uuid-based fallback never ends up
// in a file name. Identifier "ABCD12" with digest "ef" gives A/ABCD/ABCD12-ef.lrprev below the
// previews folder; an identifier under four characters just gives a shorter folder name.
std::optional<std::string> LightroomVersionDefinition::pyramidPreviewPath() const {
    if (!_previewsFolder || !pyramidLevelUuid || !_digest)
        return std::nullopt;
    const std::string& fileUuid = *pyramidLevelUuid;
    return (std::filesystem::path(*_previewsFolder) / fileUuid.substr(0, 1) / fileUuid.substr(0, 4) /
            (fileUuid + "-" + *_digest + ".lrprev"))
        .string();
}

std::string LightroomVersionDefinition::digest() const {
    if (_digest)
        return *_digest;
    // This fallback depends on the uuid alone, so it does not change when the develop settings do.
    return lightroom_reader::md5Hex("LightroomVersionDigest" + _uuid);
}

std::optional<std::int64_t> LightroomVersionDefinition::rotation() const {
    if (!orientation)
        return std::nullopt;
    return lr_image_orientation::degrees(orientation);
}

std::optional<std::int64_t> LightroomVersionDefinition::masterRotation() const {
    if (!masterOrientation)
        return std::nullopt;
    return lr_image_orientation::degrees(masterOrientation);
}

std::optional<std::string> LightroomVersionDefinition::caption() const {
    return metadata ? metadata->caption() : std::nullopt;
}

std::optional<std::string> LightroomVersionDefinition::copyright() const {
    return metadata ? metadata->rights() : std::nullopt;
}

std::optional<std::int64_t> LightroomVersionDefinition::rating() const {
    return metadata ? metadata->rating() : std::nullopt;
}

// Each call wraps the metadata in a new record, so two answers for one version are different
// pointers.
std::shared_ptr<const PhotoMetadataRecord> LightroomVersionDefinition::photoMetadata() const {
    if (!metadata)
        return nullptr;
    return std::make_shared<LightroomPhotoMetadataRecord>(metadata);
}

std::string LightroomVersionDefinition::description() const {
    return "Lightroom Version-" + std::to_string(versionNumber) + " " + _versionName.value_or("");
}

namespace {
// Atomic because builds of different versions need not share a lock.
std::atomic<std::size_t> builtStacks{0};
} // namespace

std::size_t LightroomVersionDefinition::builtStackCount() {
    return builtStacks.load();
}

std::shared_ptr<const ImageAdjustmentStack> LightroomVersionDefinition::adjustments() const {
    // Without a develop source there is nothing to build later, so the stack set on the version is
    // returned without locking.
    if (!_developSource)
        return _adjustments;
    // Guards _developRead and _adjustments, which this const method changes. A second thread
    // asking for the same version waits here, then finds the flag set and takes the finished
    // stack.
    std::lock_guard lock(_developSource->lockFor(modelId));
    if (!_developRead) {
        // Set before the read, so that a version without a record is not looked up again on every
        // call; it goes on answering what _adjustments already held.
        _developRead = true;
        if (const auto settings = _developSource->settings(modelId))
            _adjustments =
                makeAdjustments(*settings, _hasRawMaster, _developSource->skipReadMetadataFromDisk());
    }
    return _adjustments;
}

// Replaces the stored stack without taking the lock used by adjustments(), so call it before the
// version is shared between threads. isRaw only reaches applySettings; the geometry and the white
// balance step go by _hasRawMaster.
std::shared_ptr<const ImageAdjustmentStack> LightroomVersionDefinition::buildAdjustmentsFromData(
    const std::optional<Adobe_imageDevelopSettings>& settings, bool isRaw, bool skipReadMetadataFromDisk) {
    if (!settings)
        return nullptr;
    _adjustments = makeAdjustments(*settings, isRaw, skipReadMetadataFromDisk);
    return _adjustments;
}

// Never answers null: when decoding or applying fails, the error is logged and the stack is
// returned in the state it had reached, marked originalPartial.
std::shared_ptr<const ImageAdjustmentStack>
LightroomVersionDefinition::makeAdjustments(const Adobe_imageDevelopSettings& settings, bool isRaw,
                                            bool skipReadMetadataFromDisk) const {
    // Counted before decoding, so stacks whose settings turn out unreadable are included.
    builtStacks.fetch_add(1);
    LightroomImageAdjustmentStack::Version geometry;
    geometry.masterFileWidth = _masterFileWidth;
    geometry.masterFileHeight = _masterFileHeight;
    geometry.pixelWidth = _pixelWidth;
    geometry.pixelHeight = _pixelHeight;
    geometry.hasRawMaster = _hasRawMaster;
    geometry.masterOrientation = masterOrientation;
    geometry.orientation = orientation;
    auto stack = std::make_shared<LightroomImageAdjustmentStack>(geometry);

    // Keeps an absent text apart from an empty one: asSettings gets nullopt for the first and an
    // empty view for the second.
    const std::optional<std::string_view> text =
        settings.text ? std::optional<std::string_view>(*settings.text) : std::nullopt;
    // The parenthesis opened here is closed by the "{})" at the start of each log format below, so
    // the two must change together.
    const std::string prefix =
        "Cannot build the adjustements for LR virtual copy 'uuid=" + _uuid +
        "' (master = " + (_masterPath ? fs::path(*_masterPath).filename().string() : std::string("-"));
    try {
        const auto decoded = lightroom_develop::asSettings(text, _versionName);
        stack->applySettings(geometry, decoded, text, isRaw);
    } catch (const LightroomError& error) {
        switch (error.code()) {
        case LightroomError::Code::noAdjustmentsInDB:
            QUOR_CATALOG_LOG(LogLevel::error, "buildAdjustmentsFromData(_:isRaw:skipReadMetadataFromDisk:)",
                             "{}) because of no data was found in the DB.", prefix);
            break;
        case LightroomError::Code::malformedAdjustmentsInDB:
            QUOR_CATALOG_LOG(LogLevel::error, "buildAdjustmentsFromData(_:isRaw:skipReadMetadataFromDisk:)",
                             "{}) because of malformed data found in the DB. The error was : {}", prefix,
                             error.detail().value_or(""));
            break;
        case LightroomError::Code::unableToConvertAdjustmentToJSON:
            QUOR_CATALOG_LOG(LogLevel::error, "buildAdjustmentsFromData(_:isRaw:skipReadMetadataFromDisk:)",
                             "{}) because of a JSON conversion error. The error was : {}", prefix,
                             error.detail().value_or(""));
            break;
        default:
            QUOR_CATALOG_LOG(LogLevel::error, "buildAdjustmentsFromData(_:isRaw:skipReadMetadataFromDisk:)",
                             "{}) because of an unexpected error. The error was : {}", prefix, error.what());
            break;
        }
        // Placed after the switch so that every error code, the default case included, marks the
        // stack as partial.
        stack->_origin = DataOrigin::originalPartial;
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "buildAdjustmentsFromData(_:isRaw:skipReadMetadataFromDisk:)",
                         "{}) because of an unexpected error. The error was : {}", prefix, error.what());
        stack->_origin = DataOrigin::originalPartial;
    }

    // The white balance the camera recorded, from a raw master's own file.
    if (!skipReadMetadataFromDisk && _masterPath && _hasRawMaster && stack->_developAdjustment) {
        // The file is touched only once the cheaper tests have passed and there is a develop
        // adjustment to hold the values. A master that is not a local regular file, or has no EXIF
        // data, leaves the stack as it is.
        if (const auto file = lightroom_reader::localRegularFile(*_masterPath)) {
            if (auto exif = ImageUtilities::exifDictionary(*file)) {
                const ImageProperties::EXIFProperties properties{std::move(*exif)};
                auto& camera = stack->_developAdjustment->cameraWB;
                // The two values are independent: one missing from the file leaves its field
                // untouched and does not stop the other.
                if (const auto balance = properties.whiteBalance())
                    camera.cameraWB = exifFromRawValue<EXIFWhiteBalance>(*balance);
                if (const auto light = properties.lightSource())
                    camera.lightSource = exifFromRawValue<EXIFLightSource>(*light);
            }
        }
    }
    return stack;
}

namespace lr_image_orientation {

std::optional<LRImageOrientation> fromRotation(const std::optional<std::int64_t>& degrees) {
    if (!degrees)
        return std::nullopt;
    // Compares exact values without reducing them to one turn, so 450 or -90 gives AB just as 0
    // does.
    switch (*degrees) {
    case 90:
        return LRImageOrientation::BC;
    case 180:
        return LRImageOrientation::CD;
    case 270:
        return LRImageOrientation::DA;
    default:
        return LRImageOrientation::AB;
    }
}

// Looks the result up by flip and current orientation. Each table undoes itself: BC flipped
// horizontally is AD, and AD flipped horizontally is BC again. The third equals the first two in
// turn: AB goes to BA, then vertically to CD, which is its entry for AB.
LRImageOrientation applying(LRImageOrientation orientation, const std::optional<FlipType>& flip) {
    using O = LRImageOrientation;
    if (!flip || *flip == FlipType::noFlip)
        return orientation;
    // Columns AB, BC, CD, DA, BA, AD, DC, CB.
    static constexpr O horizontal[] = {O::BA, O::AD, O::DC, O::CB, O::AB, O::BC, O::CD, O::DA};
    static constexpr O vertical[] = {O::DC, O::CB, O::BA, O::AD, O::CD, O::DA, O::AB, O::BC};
    static constexpr O both[] = {O::CD, O::DA, O::AB, O::BC, O::DC, O::CB, O::BA, O::AD};
    // The enumerator's number is the column, so the order of LRImageOrientation must match the
    // tables, and a new enumerator needs a new column in all three.
    const auto index = static_cast<std::size_t>(orientation);
    switch (*flip) {
    case FlipType::FlipHorizontal:
        return horizontal[index];
    case FlipType::FlipVertical:
        return vertical[index];
    case FlipType::FlipBoth:
        return both[index];
    case FlipType::noFlip:
        break;
    }
    return orientation;
}

} // namespace lr_image_orientation

namespace image_type {

std::string_view lightroomFileFormat(ImageType type) {
    // The neutral names (rawValue) but for JPEG's; Lightroom keeps no PDF or PSD format.
    switch (type) {
    case ImageType::JPG:
        return "JPG";
    case ImageType::PDF:
    case ImageType::PSD:
    case ImageType::Unknown:
        return "unset";
    default:
        // A type added to ImageType lands here and shows its neutral name, so one without a
        // Lightroom format needs a case above.
        return rawValue(type);
    }
}

std::int64_t lightroomFormatCode(ImageType type) {
    switch (type) {
    case ImageType::TIFF:
        return 2;
    case ImageType::PNG:
        return 3;
    // Also covers JPG and Unknown, so a code of 1 cannot be turned back into a type.
    default:
        return 1;
    }
}

} // namespace image_type

} // namespace quor
