#pragma once

// The checks every writer's grading of a version's edits starts from.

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

} // namespace quor::adjustment_quality
