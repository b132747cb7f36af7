/*
 * Turns the stored facts about one photo version and its render plist into an adjustment stack,
 * and derives the version's paths, rotation and digest on demand. buildAdjustmentsFromData does
 * the main work: it starts from a stack built from the version, layers the plist's rotation or
 * flip, straighten, crop and develop settings on it, then may add the raw master's white balance.
 * The result lands in _adjustments, which adjustments() answers, and the plist's turn lands in
 * rotationFromAdjustment, which rotation() prefers. The version's paths, sizes and orientations
 * therefore have to be filled in before the build. Versions without edits can end up pointing at
 * one common stack per geometry.
 */
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosVersionDefinition.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosDevelopMapping.h"
#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Imaging/ImageUtilities.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <numbers>

namespace quor {

namespace {

using Container = PHAdjustmentContainer;

std::optional<std::int64_t> truncated(std::optional<double> value) {
    // Casting a double outside the int64 range is undefined, so the limit sits just below 2^63
    // (about 9.22e18), and NaN and infinities are turned away too. The cast drops the fraction:
    // 4031.7 gives 4031.
    if (!value || !std::isfinite(*value) || std::abs(*value) > 9e18)
        return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

// The crop rectangle in master pixels; with a straighten its origin moves by half of what the
// turned master's bounding box grows, so that it lies in that box.
void applyCropSettings(const Container::CropSettings& settings, CropAdjustment& crop) {
    // With one of the four numbers missing the crop keeps what the caller put there, including a
    // newSize set beforehand.
    if (!settings.width || !settings.height || !settings.xOrigin || !settings.yOrigin)
        return;
    crop.newSize = Size{static_cast<double>(*settings.width), static_cast<double>(*settings.height)};
    const double x = static_cast<double>(*settings.xOrigin);
    const double y = static_cast<double>(*settings.yOrigin);
    if (settings.straightenAngle && *settings.straightenAngle != 0.0 && settings.masterWidth &&
        settings.masterHeight) {
        // The angle is in radians. Its sign is dropped because the bounding box grows equally for
        // a turn either way. For a 4000 x 3000 master turned by 0.1 the box is about 4279.5 x
        // 3384.3, so an origin of (100, 50) becomes about (239.8, 242.2).
        const double theta = std::abs(*settings.straightenAngle);
        const double W = static_cast<double>(*settings.masterWidth);
        const double H = static_cast<double>(*settings.masterHeight);
        crop.origin = Point{x + (W * std::cos(theta) + H * std::sin(theta) - W) / 2,
                            y + (W * std::sin(theta) + H * std::cos(theta) - H) / 2};
    } else {
        crop.origin = Point{x, y};
    }
    crop.isEnabled = true;
    crop.isSyntheticFromRotation = false;
    crop.constraint = 0;
}

std::string masterName(const std::optional<std::string>& masterPath) {
    if (!masterPath)
        return "-";
    return std::filesystem::path(*masterPath).filename().string();
}

// Maps the unmirrored EXIF orientations to degrees. Orientation 1 gives 0 rather than nullopt, so
// an upright plist still counts as a rotation that was set. Mirrored values give nullopt, and the
// caller turns 2 and 4 into flips.
std::optional<std::int64_t> rotationOfOrientation(std::int64_t orientation) {
    switch (orientation) {
    case 1:
        return 0;
    case 3:
        return 180;
    case 6:
        return 90;
    case 8:
        return 270;
    default:
        return std::nullopt;
    }
}

// Values that are neither integer nor real count as absent, so text under the key is not
// converted.
std::optional<std::int64_t> exifInteger(const PropertyValue::Dictionary& exif, std::string_view key) {
    const auto found = exif.find(key);
    if (found == exif.end() || !(found->second.isInt() || found->second.isReal()))
        return std::nullopt;
    return found->second.lenientInt();
}

} // namespace

std::shared_ptr<const NewApplePhotosImageAdjustmentStack>
NewApplePhotosPlainStacks::shared(std::shared_ptr<const NewApplePhotosImageAdjustmentStack> fresh) {
    const Size size = fresh->originalImageSize();
    // The key has to be taken before `fresh` is moved into the map below.
    const Geometry geometry{std::bit_cast<std::uint64_t>(size.width),
                            std::bit_cast<std::uint64_t>(size.height), fresh->originalImageIsRaw(),
                            fresh->originalImageRotation(), fresh->combinedRotation()};
    // When the geometry is already present, try_emplace leaves `fresh` alone; the new stack is let
    // go on return and the earlier one is answered.
    return _stacks.try_emplace(geometry, std::move(fresh)).first->second;
}

// Null until a stack has been stored in _adjustments, normally by buildAdjustmentsFromData.
std::shared_ptr<const ImageAdjustmentStack> NewApplePhotosVersionDefinition::adjustments() const {
    return _adjustments;
}

std::optional<std::string> NewApplePhotosVersionDefinition::previewPath() const {
    if (!folders || !imageEnclosingFolderPath)
        return std::nullopt;
    return folders->derivative(_masterUuid, "_1_105_c", "jpeg");
}

std::optional<std::string> NewApplePhotosVersionDefinition::thumbnailPath() const {
    if (!folders || !imageEnclosingFolderPath)
        return std::nullopt;
    return folders->miniThumbnail(_masterUuid, "_4_5005_c", "jpeg");
}

std::optional<std::string> NewApplePhotosVersionDefinition::fullSizeEditedPreviewPath() const {
    if (!folders || !imageEnclosingFolderPath)
        return std::nullopt;
    return folders->render(_masterUuid, "_1_201_a", _editedRenderIsHEIC ? "heic" : "jpeg");
}

std::optional<std::string> NewApplePhotosVersionDefinition::fullSizeUneditedOriginalPreviewPath() const {
    if (!folders || !imageEnclosingFolderPath)
        return std::nullopt;
    return folders->derivative(_masterUuid, "_1_100_o", "jpeg");
}

std::optional<std::int64_t> NewApplePhotosVersionDefinition::rotation() const {
    // Tests presence, not value: a stored 0 also overrides `orientation`.
    if (rotationFromAdjustment)
        return rotationFromAdjustment;
    return newApplePhotosRotation(orientation);
}

// The plist's turn plays no part here; it affects rotation() alone.
std::optional<std::int64_t> NewApplePhotosVersionDefinition::masterRotation() const {
    return newApplePhotosRotation(masterOrientation);
}

double NewApplePhotosVersionDefinition::masterAspectRatio() const {
    return entity_geometry::aspectRatio(masterPixelWidth, masterPixelHeight);
}

// Depends on the uuid alone, so changed adjustments leave the digest as it was.
std::string NewApplePhotosVersionDefinition::digest() const {
    return md5Hex("NewApplePhotosVersionDigest" + _uuid);
}

std::string NewApplePhotosVersionDefinition::description() const {
    return fmt::format("NewApplePhotos Version-{} {}", versionNumber, _versionName.value_or(""));
}

std::shared_ptr<const NewApplePhotosImageAdjustmentStack>
NewApplePhotosVersionDefinition::buildAdjustmentsFromData(bool skipReadMetadataFromDisk,
                                                          NewApplePhotosPlainStacks* plainStacks) {
    using Type = Container::AdjustmentType;
    auto stack = std::make_shared<NewApplePhotosImageAdjustmentStack>(*this);
    bool failed = false;
    // Stays true while the stack holds nothing beyond its geometry; this is the condition for
    // sharing it.
    bool plain = true;
    std::optional<PHAdjustmentPlistDocument> document;
    if (adjustmentDataPath) {
        // A failed read leaves `document` empty, so the plist branches below are skipped and the
        // base stack is kept.
        try {
            document = Container::read(*adjustmentDataPath);
        } catch (const std::exception& error) {
            const auto* catalogError = dynamic_cast<const CatalogError*>(&error);
            QUOR_CATALOG_LOG(
                LogLevel::error, "buildAdjustmentsFromData(skipReadMetataFromDisk:)",
                "Cannot build the adjustements for Apple Photo virtual copy 'uuid={}' (master = {}) "
                "because of an unexpected error. The error was : {}",
                _uuid, masterName(_masterPath),
                catalogError && catalogError->payload() ? *catalogError->payload() : error.what());
            failed = true;
        }
    }
    if (document && (document->foreignFormatIdentifier || document->container))
        plain = false;
    if (document && document->foreignFormatIdentifier) {
        // Another editor's edit: the version is edited, but in a form nobody here can read.
        QUOR_CATALOG_LOG(
            LogLevel::info, "buildAdjustmentsFromData(skipReadMetataFromDisk:)",
            "The adjustments of Apple Photo virtual copy 'uuid={}' (master = {}) were made by another "
            "editor ({}) and cannot be read",
            _uuid, masterName(_masterPath), *document->foreignFormatIdentifier);
        // Without a develop adjustment the EXIF step further down has nowhere to put a white
        // balance and skips it.
        stack->_developAdjustment.reset();
        stack->_hasNonSupportedAdjustments = true;
    } else if (document && document->container) {
        const auto& container = *document->container;
        const auto crop = container.cropSettings();
        if (crop) {
            // applyCropSettings needs the master's size to shift the origin of a straightened
            // crop, so it is filled in first.
            crop->masterHeight = truncated(_masterFileHeight);
            crop->masterWidth = truncated(_masterFileWidth);
        }
        if (container.metadata && container.metadata->orientation) {
            const auto orientation = *container.metadata->orientation;
            if (const auto degrees = rotationOfOrientation(orientation)) {
                rotationFromAdjustment = degrees;
                // The stack is built again from the version now that rotationFromAdjustment is
                // set. This replaces the earlier object, so it must come before the straighten,
                // crop and develop settings are stored.
                stack = std::make_shared<NewApplePhotosImageAdjustmentStack>(*this);
            } else if (orientation == 2 || orientation == 4) {
                // Kept switched off: the mirror is the master's own, not the user's.
                stack->_flipAdjustment =
                    FlipAdjustment(CatalogType::NewApplePhotos, false,
                                   orientation == 2 ? FlipType::FlipHorizontal : FlipType::FlipVertical);
            }
        }
        const bool cropEnabled = container.isEnabled(Type::crop);
        // The angle is part of the crop settings, so the crop's switch governs the straighten as
        // well. Radians become degrees here: 0.1 gives about 5.73.
        if (crop && crop->straightenAngle && *crop->straightenAngle != 0.0)
            stack->_straightenAdjustment = StraightenAdjustment(
                CatalogType::NewApplePhotos, cropEnabled, *crop->straightenAngle * 180.0 / std::numbers::pi);
        if (crop && !crop->isEffectiveCrop()) {
            CropAdjustment adjustment(CatalogType::NewApplePhotos);
            if (_masterFileWidth && _masterFileHeight) {
                adjustment.originalSize = Size{*_masterFileWidth, *_masterFileHeight};
                // The version's own pixel size is a fallback; applyCropSettings overwrites it when
                // the plist has a complete rectangle.
                if (_pixelWidth && _pixelHeight)
                    adjustment.newSize = Size{*_pixelWidth, *_pixelHeight};
                applyCropSettings(*crop, adjustment);
            }
            // Must follow applyCropSettings, which switches the crop on; otherwise a crop disabled
            // in the plist would appear enabled.
            adjustment.isEnabled = cropEnabled;
            stack->_cropAdjustment = adjustment;
        }
        // applyDevelopSettings writes into this object, so it has to exist before it is
        // dereferenced.
        if (!stack->_developAdjustment)
            stack->_developAdjustment = PhotoDevelopmentAdjustment(CatalogType::NewApplePhotos);
        stack->_hasNonSupportedAdjustments =
            new_apple_photos_develop::applyDevelopSettings(container, *stack->_developAdjustment);
    }
    if (failed)
        stack->_origin = DataOrigin::originalPartial;

    // The camera's own white balance, from the raw master's EXIF.
    if (!skipReadMetadataFromDisk && _masterPath && _hasRawMaster && folders) {
        // Cleared before the EXIF is looked at, so a raw master read this way keeps its own stack
        // even when no white balance is found.
        plain = false;
        // A master that cannot be opened or has no EXIF is passed over quietly and does not make
        // the origin originalPartial.
        if (const auto file = folders->regularFile(*_masterPath))
            if (const auto exif = ImageUtilities::exifDictionary(*file); exif && stack->_developAdjustment) {
                auto& camera = stack->_developAdjustment->cameraWB;
                if (const auto value = exifInteger(*exif, kCGImagePropertyExifWhiteBalance))
                    camera.cameraWB = exif_white_balance::fromRawValue(*value);
                if (const auto value = exifInteger(*exif, kCGImagePropertyExifLightSource))
                    camera.lightSource = exif_light_source::fromRawValue(*value);
            }
    }
    // Set before the stack is handed over, since _adjustments and the shared map hold it as const.
    if (!failed)
        stack->_origin = DataOrigin::originalOK;
    // `plain` is still true after a failed read, hence the separate test: a shared originalPartial
    // stack would pass that origin on to intact versions of the same geometry.
    if (plain && !failed && plainStacks)
        _adjustments = plainStacks->shared(std::move(stack));
    else
        _adjustments = std::move(stack);
    return _adjustments;
}

} // namespace quor
