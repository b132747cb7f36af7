/*
 * Builds the neutral adjustment stack of one Lightroom version from its geometry and its
 * develop-settings text. The constructor records sizes and rotations, build decodes the text, and
 * applySettings spreads the decoded settings over the stack's members, taking the tone curves from
 * the text itself. Two free functions do the value conversion: one for the sliders, one for the
 * crop, which needs its sizes set beforehand. The origin member records the outcome: a text that
 * cannot be decoded, or a crop without a master size, leaves it partial.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomImageAdjustmentStack.h"

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredStackDescription.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Utils/Extensions/Numeric.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace quor {

namespace {

// Keeps an absent key absent, for fields where "not set" differs from 0; orZero is the counterpart
// for fields that hold a plain number.
std::optional<double> asDouble(const std::optional<std::int64_t>& value) {
    if (!value)
        return std::nullopt;
    return static_cast<double>(*value);
}

double orZero(const std::optional<std::int64_t>& value) {
    return value ? static_cast<double>(*value) : 0.0;
}

// Each code's text and the rotation it stands for, in the enumeration's order.
struct OrientationCode {
    std::string_view text;
    std::int64_t degrees;
};
// The order must match LRImageOrientation: codeOf uses the enumerator as an index here, and
// fromRawValue turns a found position back into an enumerator. Reordering one without the other
// would silently swap orientations.
constexpr std::array<OrientationCode, 8> orientationCodes{{
    {"AB", 0},
    {"BC", 90},
    {"CD", 180},
    {"DA", 270},
    {"BA", 0},
    {"AD", 270},
    {"DC", 180},
    {"CB", 90},
}};

const OrientationCode& codeOf(LRImageOrientation orientation) {
    const auto index = static_cast<std::size_t>(orientation);
    // A value outside the enumeration falls back to the first entry, AB with 0 degrees, instead of
    // reading past the table.
    return orientationCodes[index < orientationCodes.size() ? index : 0];
}

bool isQuarterTurn(const std::optional<LRImageOrientation>& orientation) {
    const std::int64_t degrees = lr_image_orientation::degrees(orientation);
    return degrees == 90 || degrees == 270;
}

} // namespace

std::string_view lr_image_orientation::rawValue(LRImageOrientation orientation) {
    return codeOf(orientation).text;
}

std::optional<LRImageOrientation> lr_image_orientation::fromRawValue(std::string_view text) {
    const auto found = std::find_if(orientationCodes.begin(), orientationCodes.end(),
                                    [text](const OrientationCode& code) { return code.text == text; });
    if (found == orientationCodes.end())
        return std::nullopt;
    return static_cast<LRImageOrientation>(found - orientationCodes.begin());
}

std::int64_t lr_image_orientation::degrees(const std::optional<LRImageOrientation>& orientation) {
    return orientation ? codeOf(*orientation).degrees : 0;
}

LightroomImageAdjustmentStack::LightroomImageAdjustmentStack(const Version& version) {
    // An unknown dimension is stored as 0 here, so applySettings tests the version's own
    // optionals, not this size, to learn whether the master size is known.
    _originalImageSize = Size{version.masterFileWidth.value_or(0.0), version.masterFileHeight.value_or(0.0)};
    _originalImageIsRaw = version.hasRawMaster;
    // The master's orientation gives the original's rotation, while the version's own orientation
    // gives the combined one; the two can differ.
    _originalImageRotation = lr_image_orientation::degrees(version.masterOrientation);
    _combinedRotation = lr_image_orientation::degrees(version.orientation);
    _developAdjustment = PhotoDevelopmentAdjustment(CatalogType::Lightroom);
    _rawDecodeAdjustment = RawDecodeAdjustment{};
}

std::shared_ptr<LightroomImageAdjustmentStack>
LightroomImageAdjustmentStack::build(const Version& version,
                                     const std::optional<std::string_view>& developText, bool isRaw,
                                     const std::optional<std::string>& versionIdentifier) {
    auto stack = std::make_shared<LightroomImageAdjustmentStack>(version);
    AdobeDevelopSettings settings;
    // Parsing and decoding failures arrive as LightroomError and end here; any other exception
    // type passes on to the caller.
    try {
        settings = lightroom_develop::asSettings(developText, versionIdentifier);
    } catch (const LightroomError& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "buildAdjustmentsFromData(_:isRaw:skipReadMetadataFromDisk:)",
                         "The develop settings of version {} could not be read: {}",
                         versionIdentifier.value_or("-"), error.what());
        // Returning before applySettings keeps the stack in its constructed state, with no
        // half-applied settings.
        stack->_origin = DataOrigin::originalPartial;
        return stack;
    }
    stack->applySettings(version, settings, developText, isRaw);
    return stack;
}

// Fills the stack in one pass. The sliders come first, then the corrections and curves, and the
// crop last, because the crop decides whether the origin stays originalOK.
void LightroomImageAdjustmentStack::applySettings(const Version& version,
                                                  const AdobeDevelopSettings& settings,
                                                  const std::optional<std::string_view>& developText,
                                                  bool isRaw) {
    if (_developAdjustment)
        applyLightroomSettings(*_developAdjustment, settings, isRaw);

    if (settings.RedEyeInfo && !settings.RedEyeInfo->empty()) {
        RedEyeDevelopmentAdjustment redEye(CatalogType::Lightroom);
        redEye.isEnabled = true;
        redEye.spotCount = static_cast<std::int64_t>(settings.RedEyeInfo->size());
        _redEyeAdjustment = redEye;
    }
    // Either retouch list is enough to create the local adjustment. It is marked enabled but
    // without active adjustments, so it records that retouching exists and carries no detail of
    // it.
    if ((settings.RetouchInfo && !settings.RetouchInfo->empty()) ||
        (settings.RetouchAreas && !settings.RetouchAreas->empty())) {
        LocalDevelopmentAdjustment local(CatalogType::Lightroom);
        local.isEnabled = true;
        local._hasActiveAdjustments = false;
        _localAdjustment = local;
    }
    if (settings.GradientBasedCorrections && !settings.GradientBasedCorrections->empty()) {
        GradientBasedCorrections gradients(CatalogType::Lightroom);
        // A missing switch counts as on: three gradients without the key give an enabled
        // correction with a count of 3. The circular gradients below follow the same rule.
        gradients.isEnabled = settings.EnableGradientBasedCorrections.value_or(true);
        gradients.gradientCount = static_cast<std::int64_t>(settings.GradientBasedCorrections->size());
        _gradientBasedCorrections = gradients;
    }
    if (settings.CircularGradientBasedCorrections && !settings.CircularGradientBasedCorrections->empty()) {
        CircularGradientBasedCorrections gradients(CatalogType::Lightroom);
        gradients.isEnabled = settings.EnableCircularGradientBasedCorrections.value_or(true);
        gradients.gradientCount =
            static_cast<std::int64_t>(settings.CircularGradientBasedCorrections->size());
        _circularGradientBasedCorrections = gradients;
    }
    if (settings.PaintBasedCorrections && !settings.PaintBasedCorrections->empty()) {
        PaintBasedCorrections paint(CatalogType::Lightroom);
        // Paint corrections take their state from the entries, not from a switch: one active entry
        // enables the whole group. The count still includes inactive entries, so two entries with
        // one active give enabled and 2.
        paint.isEnabled =
            std::any_of(settings.PaintBasedCorrections->begin(), settings.PaintBasedCorrections->end(),
                        [](const PaintBasedCorrection& entry) { return entry.CorrectionActive; });
        paint.areaCount = static_cast<std::int64_t>(settings.PaintBasedCorrections->size());
        _paintBasedCorrections = paint;
    }

    if (_developAdjustment) {
        auto& curves = _developAdjustment->curves;
        // An absent switch means the curves are on. Each channel is looked up separately, so a
        // text with only the main curve leaves red, green and blue absent. When switched off, the
        // curves are not read at all.
        if (settings.EnableToneCurve.value_or(true)) {
            curves.isEnabled = true;
            curves.rgbCurve = lightroom_develop::toneCurvePoints(developText);
            curves.redCurve = lightroom_develop::redToneCurvePoints(developText);
            curves.greenCurve = lightroom_develop::greenToneCurvePoints(developText);
            curves.blueCurve = lightroom_develop::blueToneCurvePoints(developText);
        } else {
            curves.isEnabled = false;
        }
    }

    // The sign is reversed, so a CropAngle of 2.5 is stored as -2.5 degrees. This stands before
    // the identity check below, so an angle that is present is recorded even when no crop follows.
    if (settings.CropAngle)
        _straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, -*settings.CropAngle);

    // Set before the early return so that a version without a crop also ends as originalOK; the
    // branch without a master size lowers it again.
    _origin = DataOrigin::originalOK;
    if (settings.isIdentityCropAndStraighten())
        return;
    CropAdjustment crop(CatalogType::Lightroom);
    if (version.masterFileWidth && version.masterFileHeight) {
        crop.originalSize = Size{*version.masterFileWidth, *version.masterFileHeight};
        if (version.pixelWidth && version.pixelHeight) {
            // For a version turned by 90 or 270 degrees the sides are swapped back to the master's
            // axes: 4000 × 6000 pixels under BC becomes 6000 × 4000. If either pixel dimension is
            // missing, newSize keeps its default.
            crop.newSize = isQuarterTurn(version.orientation)
                               ? Size{*version.pixelHeight, *version.pixelWidth}
                               : Size{*version.pixelWidth, *version.pixelHeight};
        }
        // Must come after both sizes are assigned, since they are read back from the crop.
        applyLightroomCrop(crop, settings);
    } else {
        // Without the master's size the edges cannot be placed in pixels: the crop is kept only as
        // a sign that there was one, and the stack is not a complete reading of the version.
        QUOR_CATALOG_LOG(LogLevel::error, "buildAdjustmentsFromData(_:isRaw:skipReadMetadataFromDisk:)",
                         "A crop cannot be applied without the master's file size");
        _origin = DataOrigin::originalPartial;
    }
    _cropAdjustment = crop;
}

// Converts slider by slider, without consulting the text or the version. Light sliders other than
// brightness keep the difference between absent and 0, whereas saturation, vibrance and the
// effects treat absent as 0.
void applyLightroomSettings(PhotoDevelopmentAdjustment& develop, const AdobeDevelopSettings& settings,
                            bool isRaw) {
    auto& color = develop.color;
    // Starts from a fresh white balance so that no temperature or tint from earlier use of the
    // adjustment survives when the settings hold neither pair.
    color.wb = PhotoDevelopmentAdjustment::WB{};
    color.isEnabled = true;
    color.wb.isEnabled = true;
    // The incremental pair wins over the absolute one, and a pair counts only when both halves are
    // present; a lone temperature is ignored. The incremental values are passed on unscaled.
    if (settings.IncrementalTemperature && settings.IncrementalTint) {
        color.wb.setRGBTemperature(static_cast<double>(*settings.IncrementalTemperature));
        color.wb.setRGBTint(static_cast<double>(*settings.IncrementalTint));
    } else if (settings.Temperature && settings.Tint) {
        color.wb.setTemperature(static_cast<double>(*settings.Temperature));
        // Brings a tint of -150 to 150 onto -100 to 100: 75 becomes 50, and anything beyond the
        // ends is limited.
        color.wb.setTint(clamped(static_cast<double>(*settings.Tint) * 100.0 / 150.0, -100.0, 100.0));
    }
    color.saturation = orZero(settings.Saturation);
    color.vibrance = orZero(settings.Vibrance);
    color.wb.whiteBalance = settings.WhiteBalance.value_or(WhiteBalance::asShot);

    auto& light = develop.light;
    light.isEnabled = true;
    light.exposure = settings.Exposure2012;
    light.contrast = asDouble(settings.Contrast2012);
    light.highlights = asDouble(settings.Highlights2012);
    light.shadows = asDouble(settings.Shadows2012);
    light.whites = asDouble(settings.Whites2012);
    light.blacks = asDouble(settings.Blacks2012);
    // No settings key feeds these two: brightness is a fixed 0 and midcontrast is explicitly
    // absent.
    light.brightness = 0.0;
    light.midcontrast = std::nullopt;

    auto& effects = develop.effects;
    effects.isEnabled = true;
    effects.clarity = orZero(settings.Clarity2012);
    effects.dehaze = orZero(settings.Dehaze);
    effects.texture = orZero(settings.Texture);

    // The amount decides whether a vignette exists at all; without it the other vignette keys are
    // ignored. An amount of 0 still creates one.
    if (settings.PostCropVignetteAmount) {
        CreativeVignetting vignetting;
        vignetting.isEnabled = settings.EnableEffects.value_or(true);
        vignetting.amount = static_cast<double>(*settings.PostCropVignetteAmount);
        // Midpoint and feather fall back to 50, not to the 0 that orZero alone would give;
        // roundness does fall back to 0.
        vignetting.midpoint =
            settings.PostCropVignetteMidpoint ? orZero(settings.PostCropVignetteMidpoint) : 50.0;
        vignetting.feather =
            settings.PostCropVignetteFeather ? orZero(settings.PostCropVignetteFeather) : 50.0;
        vignetting.roundness = orZero(settings.PostCropVignetteRoundness);
        if (settings.PostCropVignetteHighlightContrast)
            vignetting.highlights = orZero(settings.PostCropVignetteHighlightContrast);
        const auto style = settings.PostCropVignetteStyle;
        // Any style other than 2 or 3, including an absent one, becomes HighlightPriority, because
        // an empty optional never equals a number.
        vignetting.type = style == 2   ? VignettingType::ColorPriority
                          : style == 3 ? VignettingType::PaintOverlay
                                       : VignettingType::HighlightPriority;
        develop.vignetting = vignetting;
    }
    // Lens vignetting is kept apart from the creative vignette above and has its own switch, which
    // also counts as on when absent.
    if (settings.VignetteAmount) {
        Devignetting devignetting;
        devignetting.isEnabled = settings.EnableLensCorrections.value_or(true);
        devignetting.amount = static_cast<double>(*settings.VignetteAmount);
        devignetting.midpoint = settings.VignetteMidpoint ? orZero(settings.VignetteMidpoint) : 50.0;
        develop.devignetting = devignetting;
    }

    develop.structure.definition = std::nullopt;

    auto& details = develop.details;
    details.isEnabled = settings.EnableDetail.value_or(true);
    // A sharpness of 40 becomes about 26.7 and 150 becomes 100.
    details.sharpening = settings.Sharpness
                             ? clamped(static_cast<double>(*settings.Sharpness) * 100.0 / 150.0, 0.0, 100.0)
                             : 0.0;
    details.sharpeningDetail = orZero(settings.SharpenDetail);
    // A radius of 1.0 becomes 10 and 3.0 reaches the limit of 30; an absent radius gives 0.
    details.sharpeningRadius =
        settings.SharpenRadius ? clamped(*settings.SharpenRadius * 10.0, 0.0, 30.0) : 0.0;
    // Compares the settings before scaling, so it looks for 40 and not 26.7. The first set of
    // values counts as default for raw and non-raw files alike, while a sharpness of 0 counts only
    // for non-raw. Missing keys compare unequal, so a text without Sharpness is not marked
    // default.
    details.isDefaultSharpeningForApp =
        (settings.Sharpness == 40 && settings.SharpenRadius == 1.0 && settings.SharpenDetail == 25) ||
        (!isRaw && settings.Sharpness == 0);

    // The mixer keys are used only when the version is converted to grayscale; otherwise they are
    // left out and the black-and-white mixer is untouched.
    if (settings.ConvertToGrayscale.value_or(false)) {
        develop.bwChannelMixer.isEnabled = true;
        ColorMix mix;
        mix.source = CatalogType::Lightroom;
        mix.type = ColorMixType::FullColorMix;
        mix.redValue = orZero(settings.GrayMixerRed);
        mix.orangeValue = orZero(settings.GrayMixerOrange);
        mix.yellowValue = orZero(settings.GrayMixerYellow);
        mix.greenValue = orZero(settings.GrayMixerGreen);
        mix.blueValue = orZero(settings.GrayMixerBlue);
        mix.purpleValue = orZero(settings.GrayMixerPurple);
        mix.magentaValue = orZero(settings.GrayMixerMagenta);
        // Lightroom's aqua slider fills the neutral cyan channel; grayMixerText uses the same
        // pairing in the other direction.
        mix.cyanValue = orZero(settings.GrayMixerAqua);
        develop.bwChannelMixer.bwColorMix = mix;
    }
}

void applyLightroomCrop(CropAdjustment& crop, const AdobeDevelopSettings& settings) {
    // Stays empty without a CropAngle, so applyEdges can tell a missing angle from one of 0. With
    // a CropAngle of 90 it is -π/2; the straighten adjustment holds the same angle in degrees.
    std::optional<double> angle;
    if (settings.CropAngle)
        angle = -*settings.CropAngle * std::numbers::pi / 180.0;
    crop.applyEdges(angle, settings.isIdentityCropAndStraighten(), true, true, crop.originalSize,
                    crop.newSize, settings.CropLeft.value_or(0.0), settings.CropTop.value_or(0.0),
                    settings.CropRight.value_or(1.0), settings.CropBottom.value_or(1.0));
}

// Joins three shared blocks in a fixed order: original size, then adjustments, then local
// corrections. No separator is added here.
std::string LightroomImageAdjustmentStack::description() const {
    return stored_stack_description::originalSize(*this) + stored_stack_description::adjustments(*this) +
           stored_stack_description::localCorrections(*this);
}

} // namespace quor
