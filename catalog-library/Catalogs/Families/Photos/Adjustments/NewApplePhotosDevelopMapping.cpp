/*
 * Translates one adjustment document into neutral develop settings. applyDevelopSettings asks the
 * container for each kind of operation it reads; where one is present, its apply function copies
 * the values and turns the group on, and the container's own switch then overwrites that. The
 * values of a disabled operation are therefore still carried over. The functions write into the
 * one PhotoDevelopmentAdjustment passed in, and a group without an operation keeps what it held.
 * The order matters for sharpening and noise reduction, which share the details group.
 */
#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosDevelopMapping.h"

#include <algorithm>

namespace quor::new_apple_photos_develop {

namespace {

using Container = PHAdjustmentContainer;

// An absent value stays absent instead of turning into 0.
std::optional<double> scaled(std::optional<double> value, double factor) {
    return value ? std::optional<double>(*value * factor) : std::nullopt;
}

} // namespace

void applyWhiteBalanceSettings(const Container::WhiteBalance& settings, PhotoDevelopmentAdjustment& to) {
    auto& wb = to.color.wb;
    wb.isEnabled = true;
    // An absent flag compares unequal to true and so leads to custom. The automatic case returns
    // early, leaving the temperature and tint in `wb` unwritten.
    if (settings.autoValue == true) {
        wb.whiteBalance = WhiteBalance::auto_;
        return;
    }
    wb.whiteBalance = WhiteBalance::custom;
    // Both setters switch the model to temperature and tint.
    wb.setTemperature(settings.temperature);
    // A missing tint becomes 0.0, while a tint of 5 becomes 10.
    wb.setTint(settings.tint ? *settings.tint * 2 : 0.0);
}

void applySmartToneSettings(const Container::SmartTone& settings, PhotoDevelopmentAdjustment& to) {
    auto& light = to.light;
    light.isEnabled = true;
    // Taken over unscaled, unlike the offsets below, where 0.25 becomes 25.
    light.exposure = settings.offsetExposure;
    light.whites = ph_adjustments::toPercent(settings.offsetLocalLight);
    light.blacks = ph_adjustments::toPercent(settings.offsetBlackPoint);
    light.brightness = ph_adjustments::toPercent(settings.offsetBrightness);
    light.contrast = ph_adjustments::toPercent(settings.offsetContrast);
    light.highlights = ph_adjustments::toPercent(settings.offsetHighlights);
    light.shadows = ph_adjustments::toPercent(settings.offsetShadows);
}

std::optional<CurvePoints>
curveControlPoints(const std::optional<std::vector<Container::CurveOperation::Point>>& points) {
    if (!points)
        return std::nullopt;
    std::vector<CurvePoint> curve;
    // Starts at 1 to leave out the first point. Points with x of 0, 0.5, 1.0 and 1.2 yield those
    // at 0.5 and 1.0. An empty or one-point list skips the loop and yields a curve built from no
    // points, which differs from the nullopt returned for an absent list.
    for (std::size_t index = 1; index < points->size(); ++index) {
        const auto& point = (*points)[index];
        if (point.x > 1.0)
            continue;
        curve.push_back(CurvePoint{point.x, point.y, point.editable});
    }
    return CurvePoints(std::move(curve));
}

void applyCurveSettings(const Container::CurveOperation& settings, PhotoDevelopmentAdjustment& to) {
    auto& curves = to.curves;
    curves.isEnabled = true;
    // Without keys all four curves are cleared, so points already in `to` do not survive in the
    // group just switched on.
    if (!settings.inputKeys) {
        curves.rgbCurve.reset();
        curves.redCurve.reset();
        curves.greenCurve.reset();
        curves.blueCurve.reset();
        return;
    }
    const auto& keys = *settings.inputKeys;
    curves.rgbCurve = curveControlPoints(keys.RGBCurvePoints);
    curves.redCurve = curveControlPoints(keys.redCurvePoints);
    curves.greenCurve = curveControlPoints(keys.greenCurvePoints);
    curves.blueCurve = curveControlPoints(keys.blueCurvePoints);
}

void applySmartColorSettings(const Container::SmartColor& settings, PhotoDevelopmentAdjustment& to) {
    // This switch belongs to the colour group; the white balance nested in it has its own, so
    // neither operation overwrites the other's switch.
    to.color.isEnabled = true;
    to.color.saturation = ph_adjustments::toPercent(settings.offsetSaturation);
    // Photos' colour contrast is what the other applications call vibrance.
    to.color.vibrance = ph_adjustments::toPercent(settings.offsetContrast);
}

void applySmartBlackAndWhiteSettings(const Container::SmartBlackAndWhite& settings,
                                     PhotoDevelopmentAdjustment& to) {
    auto& mixer = to.bwChannelMixer;
    mixer.isEnabled = true;
    ApplePhotosColorMix mix;
    mix.source = CatalogType::NewApplePhotos;
    // An absent offset becomes 0 here, so the mix cannot tell it from a stored 0.
    mix.offsetTone = settings.offsetTone.value_or(0);
    mix.offsetGrain = settings.offsetGrain.value_or(0);
    mix.offsetStrength = settings.offsetStrength.value_or(0);
    mix.offetNeutralGamma = settings.offsetNeutralGamma.value_or(0);
    mix.inputBlackAndWhite = settings.inputBlackAndWhite.value_or(0);
    mixer.applePhotoColorMix = mix;
}

void applyProSharpenSettings(const Container::RKProSharpenOperation& settings,
                             PhotoDevelopmentAdjustment& to) {
    auto& details = to.details;
    details.isEnabled = true;
    const auto keys = settings.inputKeys.value_or(Container::RKProSharpenOperation::InputKeys{});
    details.sharpening = ph_adjustments::toPercent(keys.inputSharpness);
    details.sharpeningRadius = scaled(keys.inputEdgeScale, 30);
    details.sharpeningDetail = ph_adjustments::toPercent(keys.inputFalloff);
    details.isDefaultSharpeningForApp = false;
}

void applyNoiseReductionSettings(const Container::RKNoiseReductionOperation& settings,
                                 PhotoDevelopmentAdjustment& to) {
    auto& details = to.details;
    // Must be tested before the group is switched on below. When called from applyDevelopSettings
    // after a disabled sharpening, the group is off here, so the flag returns to true although
    // applyProSharpenSettings had just set it to false.
    if (!details.isEnabled)
        details.isDefaultSharpeningForApp = true;
    details.isEnabled = true;
    const auto keys = settings.inputKeys.value_or(Container::RKNoiseReductionOperation::InputKeys{});
    details.noiseReductionRadius = scaled(keys.inputRadius, 50);
    details.noiseReductionDetail = scaled(keys.inputEdgeDetail, 50);
}

bool applyDevelopSettings(const Container& container, PhotoDevelopmentAdjustment& to) {
    using Type = Container::AdjustmentType;
    if (const auto settings = container.whiteBalanceSettings()) {
        applyWhiteBalanceSettings(*settings, to);
        to.color.wb.isEnabled = container.isEnabled(Type::whiteBalance);
    }
    if (const auto settings = container.smartToneSettings()) {
        applySmartToneSettings(*settings, to);
        to.light.isEnabled = container.isEnabled(Type::smartTone);
    }
    if (const auto settings = container.curveSettings()) {
        applyCurveSettings(*settings, to);
        to.curves.isEnabled = container.isEnabled(Type::RKCurvesOperation);
    }
    if (const auto settings = container.smartColorSettings()) {
        applySmartColorSettings(*settings, to);
        to.color.isEnabled = container.isEnabled(Type::smartColor);
    }
    if (const auto settings = container.smartBlackAndWhiteSettings()) {
        applySmartBlackAndWhiteSettings(*settings, to);
        to.bwChannelMixer.isEnabled = container.isEnabled(Type::smartBlackAndWhite);
    }
    if (const auto settings = container.proSharpenSettings()) {
        applyProSharpenSettings(*settings, to);
        to.details.isEnabled = container.isEnabled(Type::RKProSharpenOperation);
    }
    if (const auto settings = container.noiseReductionSettings()) {
        applyNoiseReductionSettings(*settings, to);
        to.details.isEnabled = container.isEnabled(Type::RKNoiseReductionOperation);
    }
    // A document without a list of adjustments has nothing to report.
    if (!container.adjustments)
        return false;
    // The raw decoding and the channel mixer have settings of their own but are not read either.
    return std::any_of(
        container.adjustments->begin(), container.adjustments->end(), [](const auto& adjustment) {
            if (adjustment.enabled != true)
                return false;
            const auto type = Container::adjustmentType(adjustment.identifier);
            // An identifier that maps to no type is reported; testing `!type` first keeps the
            // dereference valid. Known types other than the two named here are not reported.
            return !type || *type == Type::RKRawDecodeOperation || *type == Type::RKChannelMixerOperation;
        });
}

} // namespace quor::new_apple_photos_develop
