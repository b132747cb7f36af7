#include "catalog-library/Catalogs/Conversion/Export/FoldersAdjustmentQuality.h"

namespace quor {

namespace {

bool isSetAndNonZero(const std::optional<double>& value) {
    return value && *value != 0.0;
}

template <class Counted>
bool counts(const std::optional<Counted>& correction, std::int64_t Counted::*count) {
    return correction && correction->isEnabled && (*correction).*count >= 1;
}

template <class Vignette>
bool activeVignette(const std::optional<Vignette>& vignette) {
    return vignette && vignette->isEnabled && isSetAndNonZero(vignette->amount);
}

} // namespace

AdjustmentConversionQuality folderExportQuality(const ImageAdjustmentStack& stack) {
    using Q = AdjustmentConversionQuality;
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
    if (!develop)
        return Q::exact;
    const Q running = activeVignette(develop->vignetting) || activeVignette(develop->devignetting)
                          ? Q::approximate
                          : Q::exact;

    const auto& mixer = develop->bwChannelMixer;
    if (mixer.isEnabled && (mixer.bwColorMix || mixer.applePhotoColorMix))
        return Q::withLosses;
    const auto& details = develop->details;
    if (details.isEnabled && !details.isDefaultSharpeningForApp &&
        (isSetAndNonZero(details.sharpening) || isSetAndNonZero(details.sharpeningRadius) ||
         isSetAndNonZero(details.sharpeningDetail)))
        return Q::withLosses;
    const auto& curves = develop->curves;
    if (curves.isEnabled) {
        if (curves.hasActiveAdjustments())
            return Q::approximate;
        if (curves.lumaCurve)
            return Q::withLosses; // a neutral luma curve that is present still cannot be carried
    }
    const auto& color = develop->color;
    if (color.isEnabled && (color.wb.hasActiveAdjustments() || isSetAndNonZero(color.saturation) ||
                            isSetAndNonZero(color.vibrance)))
        return Q::approximate;
    if (develop->light.isEnabled && develop->light.hasActiveAdjustments())
        return Q::approximate;
    const auto& effects = develop->effects;
    if (effects.isEnabled && (isSetAndNonZero(effects.clarity) || isSetAndNonZero(effects.dehaze) ||
                              isSetAndNonZero(effects.texture)))
        return Q::approximate;
    return running;
}

} // namespace quor
