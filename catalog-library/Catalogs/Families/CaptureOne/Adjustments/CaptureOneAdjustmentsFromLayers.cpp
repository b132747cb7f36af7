/*
 * Turns two layer rows of a variant into its adjustment stack. The combined layer supplies the
 * values, while the default layer serves only as the yardstick for sharpening and noise. The stack
 * is created from the version, filled group by group with the help of capture_one_adjustments, and
 * attached to the version at the very end.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Adjustments/CaptureOneImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Imaging/ImageUtilities.h"

#include <cmath>
#include <exception>
#include <memory>

// A variant's adjustments from its combined layer (the settings in force) against its default layer.

namespace quor {

namespace {

// Crop sides below this are treated as no crop at all.
constexpr double smallestCrop = 0.001;
constexpr double smallestOutputSide = 1.0;

// Each EXIF tag is taken on its own: a missing one leaves its field as it was, and a file without
// EXIF changes nothing.
void readCameraWhiteBalance(PhotoDevelopmentAdjustment& develop, const std::string& masterPath) {
    auto exif = ImageUtilities::exifDictionary(masterPath);
    if (!exif)
        return;
    const ImageProperties::EXIFProperties properties{std::move(*exif)};
    if (const auto balance = properties.whiteBalance())
        develop.cameraWB.cameraWB = exif_white_balance::fromRawValue(*balance);
    if (const auto light = properties.lightSource())
        develop.cameraWB.lightSource = exif_light_source::fromRawValue(*light);
}

} // namespace

// Does nothing unless both layers are present.
void CaptureOneVersionDefinition::buildAdjustments(const std::optional<ZVARIANTLAYERINFO>& combined,
                                                   const std::optional<ZVARIANTLAYERINFO>& defaultLayer) {
    if (!combined || !defaultLayer)
        return;
    const ZVARIANTLAYER& layer = combined->variantlayer;
    try {
        auto stack = std::make_shared<CaptureOneImageAdjustmentStack>(*this);
        if (hasAdjustmentLayers) {
            LocalDevelopmentAdjustment local(CatalogType::CaptureOne);
            local.isEnabled = true;
            stack->_localAdjustment = local;
        }
        if (layer.ZROTATION && std::isfinite(*layer.ZROTATION)) {
            // The remainder is taken against the nearest quarter turn, so it lies between -45 and
            // 45: 92.5 gives 2.5 and 88 gives -2. An exact quarter turn gives 0 and needs no
            // straightening.
            const double straighten = std::remainder(*layer.ZROTATION, 90.0);
            if (straighten != 0)
                stack->_straightenAdjustment =
                    StraightenAdjustment(CatalogType::CaptureOne, true, straighten);
        }
        // NULL records a disabled flip, 0 records none, and other values record an enabled one.
        if (!layer.ZFLIP || *layer.ZFLIP != 0) {
            FlipAdjustment flip(CatalogType::CaptureOne, false, FlipType::noFlip);
            if (layer.ZFLIP) {
                flip.type = *layer.ZFLIP == 2   ? FlipType::FlipVertical
                            : *layer.ZFLIP == 1 ? FlipType::FlipHorizontal
                                                : FlipType::noFlip;
                flip.isEnabled = true;
            }
            stack->_flipAdjustment = flip;
        }
        if (const auto descriptor = CaptureOneCropDescriptor::parse(layer.ZCROP);
            descriptor && descriptor->width() >= smallestCrop && descriptor->height() >= smallestCrop) {
            // A NULL flag is taken as reaching outside, so only an explicit false lets the crop be
            // converted.
            if (!layer.ZCROPOUTSIDEIMAGE || *layer.ZCROPOUTSIDEIMAGE) {
                // A crop reaching beyond the image has no neutral form.
                stack->_hasNonSupportedAdjustments = true;
            } else if (_masterFileWidth && _masterFileHeight) {
                // The original size must be in place before updateCrop, which measures the centre
                // from its height.
                CropAdjustment crop(CatalogType::CaptureOne, false, false,
                                    Size{*_masterFileWidth, *_masterFileHeight}, Size{}, Point{}, 0);
                capture_one_adjustments::updateCrop(crop, layer);
                stack->_cropAdjustment = crop;
            }
        }
        if (stack->_developAdjustment)
            capture_one_adjustments::updateDevelop(*stack->_developAdjustment, layer,
                                                   defaultLayer->variantlayer, _masterPath, _hasRawMaster,
                                                   isAsShotWB, asShotXYZ);
        if (_masterPath && _hasRawMaster && stack->_developAdjustment)
            readCameraWhiteBalance(*stack->_developAdjustment, *_masterPath);
        // The output size replaces the pixel size only for a crop that is not neutral and has both
        // sides of at least one pixel.
        if (layer.ZCROP && *layer.ZCROP != capture_one_layer_text::neutralLowQuad) {
            const auto rect = parseNumberQuad(*layer.ZCROP);
            if (rect[2] >= smallestOutputSide && rect[3] >= smallestOutputSide) {
                _pixelWidth = rect[2];
                _pixelHeight = rect[3];
            }
        }
        // Set after every conversion, so an exception above leaves these flags and the old stack
        // alone.
        hasAdjustments = true;
        hasEnabledAdjustments = true;
        _adjustments = std::move(stack);
    } catch (const std::exception& error) {
        // The failure ends here: it is logged and not rethrown, so the caller goes on with the
        // variant.
        QUOR_CATALOG_LOG(
            LogLevel::error, "buildAdjustments(from:defaultLayer:)",
            "Cannot build the adjustements for CP virtual copy 'uuid={}' because of an unexpected "
            "error. The error was : {}",
            _uuid, error.what());
    }
}

} // namespace quor
