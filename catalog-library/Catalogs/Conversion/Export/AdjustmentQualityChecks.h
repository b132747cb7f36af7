#pragma once

// The checks every writer's grading of a version's edits starts from.

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

#include <cstdint>
#include <optional>

namespace quor::adjustment_quality {

inline bool isSetAndNonZero(const std::optional<double>& value) {
    return value && *value != 0.0;
}

// An enabled correction with at least one spot, gradient or area.
template <class Counted>
bool counts(const std::optional<Counted>& correction, std::int64_t Counted::*count) {
    return correction && correction->isEnabled && (*correction).*count >= 1;
}

template <class Vignette>
bool activeVignette(const std::optional<Vignette>& vignette) {
    return vignette && vignette->isEnabled && isSetAndNonZero(vignette->amount);
}

// What no writer carries: adjustments not supported, standard adjustments applied locally, an active
// local adjustment, red-eye spots, gradients and painted areas.
inline bool hasUncarriedCorrections(const ImageAdjustmentStack& stack) {
    if (stack.hasNonSupportedAdjustments() || stack.hasStandardAdjustmentsAppliedLocally())
        return true;
    const auto local = stack.localAdjustment();
    if (local && local->isEnabled && local->hasActiveAdjustments())
        return true;
    return counts(stack.redEyeAdjustment(), &RedEyeDevelopmentAdjustment::spotCount) ||
           counts(stack.gradientBasedCorrections(), &GradientBasedCorrections::gradientCount) ||
           counts(stack.circularGradientBasedCorrections(),
                  &CircularGradientBasedCorrections::gradientCount) ||
           counts(stack.paintBasedCorrections(), &PaintBasedCorrections::areaCount);
}

// The develop settings a writer carries approximately (curves, colour, light, effects) or not at all
// (a black-and-white mix, sharpening off the application's default, a neutral luma curve); `otherwise`
// when none of them is set.
inline AdjustmentConversionQuality developQuality(const PhotoDevelopmentAdjustment& develop,
                                                  AdjustmentConversionQuality otherwise) {
    const auto& mixer = develop.bwChannelMixer;
    if (mixer.isEnabled && (mixer.bwColorMix || mixer.applePhotoColorMix))
        return AdjustmentConversionQuality::withLosses;
    const auto& details = develop.details;
    if (details.isEnabled && !details.isDefaultSharpeningForApp &&
        (isSetAndNonZero(details.sharpening) || isSetAndNonZero(details.sharpeningRadius) ||
         isSetAndNonZero(details.sharpeningDetail)))
        return AdjustmentConversionQuality::withLosses;
    const auto& curves = develop.curves;
    if (curves.isEnabled) {
        if (curves.hasActiveAdjustments())
            return AdjustmentConversionQuality::approximate;
        if (curves.lumaCurve)
            return AdjustmentConversionQuality::withLosses; // a neutral luma curve that is present still
                                                            // cannot be carried
    }
    const auto& color = develop.color;
    if (color.isEnabled && (color.wb.hasActiveAdjustments() || isSetAndNonZero(color.saturation) ||
                            isSetAndNonZero(color.vibrance)))
        return AdjustmentConversionQuality::approximate;
    if (develop.light.isEnabled && develop.light.hasActiveAdjustments())
        return AdjustmentConversionQuality::approximate;
    const auto& effects = develop.effects;
    if (effects.isEnabled && (isSetAndNonZero(effects.clarity) || isSetAndNonZero(effects.dehaze) ||
                              isSetAndNonZero(effects.texture)))
        return AdjustmentConversionQuality::approximate;
    return otherwise;
}

} // namespace quor::adjustment_quality
