#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneConversionQuality.h"

namespace quor {
namespace {

bool isSet(const std::optional<double>& value) {
    return value && *value != 0.0;
}

template <class Counted>
bool counts(const std::optional<Counted>& correction, std::int64_t Counted::*count) {
    return correction && correction->isEnabled && (*correction).*count >= 1;
}

template <class Vignette>
bool activeVignette(const std::optional<Vignette>& vignette) {
    return vignette && vignette->isEnabled && isSet(vignette->amount);
}

bool isAssessed(CatalogType source) {
    switch (source) {
    case CatalogType::CaptureOne:
    case CatalogType::Aperture:
    case CatalogType::Luminar4:
    case CatalogType::LuminarAI:
    case CatalogType::NewApplePhotos:
        return true;
    default:
        return false;
    }
}

} // namespace

AdjustmentConversionQuality captureOneConversionQuality(CatalogType source,
                                                        const ImageAdjustmentStack& stack) {
    using Q = AdjustmentConversionQuality;
    if (source == CatalogType::CaptureOne)
        return Q::original;
    if (!isAssessed(source))
        return Q::unknown;
    if (source == CatalogType::NewApplePhotos && stack.hasActiveDevelopAdjustments())
        return Q::withLosses;
    if (stack.hasNonSupportedAdjustments() || stack.hasStandardAdjustmentsAppliedLocally())
        return Q::withLosses;
    const auto local = stack.localAdjustment();
    if (local && local->isEnabled && local->hasActiveAdjustments())
        return Q::withLosses;
    if (counts(stack.redEyeAdjustment(), &RedEyeDevelopmentAdjustment::spotCount) ||
        counts(stack.gradientBasedCorrections(), &GradientBasedCorrections::gradientCount) ||
        counts(stack.circularGradientBasedCorrections(), &CircularGradientBasedCorrections::gradientCount) ||
        counts(stack.paintBasedCorrections(), &PaintBasedCorrections::areaCount))
        return Q::withLosses;

    const auto develop = stack.developAdjustment();
    if (develop && (activeVignette(develop->vignetting) || activeVignette(develop->devignetting)))
        return Q::withLosses;
    if (!develop)
        return Q::exact;

    const auto& mixer = develop->bwChannelMixer;
    if (mixer.isEnabled && (mixer.bwColorMix || mixer.applePhotoColorMix))
        return Q::approximate;
    const auto& color = develop->color;
    if (color.wb.isEnabled && color.wb.whiteBalance != WhiteBalance::asShot)
        return Q::approximate;
    const auto& details = develop->details;
    if (details.isEnabled && !details.isDefaultSharpeningForApp &&
        (isSet(details.sharpening) || isSet(details.sharpeningRadius) || isSet(details.sharpeningDetail)))
        return Q::withLosses;
    const auto& curves = develop->curves;
    if (curves.isEnabled) {
        if (curves.hasActiveAdjustments())
            return Q::approximate;
        if (curves.lumaCurve)
            return Q::withLosses; // a neutral luma curve that is present still cannot be carried
    }
    if (color.isEnabled &&
        (color.wb.hasActiveAdjustments() || isSet(color.saturation) || isSet(color.vibrance)))
        return Q::approximate;
    if (develop->light.isEnabled && develop->light.hasActiveAdjustments())
        return Q::approximate;
    const auto& effects = develop->effects;
    if (effects.isEnabled && (isSet(effects.clarity) || isSet(effects.dehaze) || isSet(effects.texture)))
        return Q::approximate;
    return Q::exact;
}

} // namespace quor
