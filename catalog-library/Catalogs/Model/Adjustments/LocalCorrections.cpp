/*
 * Builds the one-line texts for local work, each from the switch and, except for
 * LocalDevelopmentAdjustment, a count.
 */
#include "catalog-library/Catalogs/Model/Adjustments/LocalCorrections.h"

#include "core/Utils/Extensions/Numeric.h"

#include <fmt/format.h>

namespace quor {

std::string LocalDevelopmentAdjustment::description() const {
    // Prints the switch alone, so _hasActiveAdjustments does not show in the text.
    return fmt::format("LocalAdjustments[{}]", onOff(isEnabled));
}

std::string RedEyeDevelopmentAdjustment::description() const {
    // The count is printed even when the switch is off, because spots alone decide
    // hasActiveAdjustments().
    return fmt::format("Red-Eyes[{}] spots={}", onOff(isEnabled), spotCount);
}

std::string GradientBasedCorrections::description() const {
    return fmt::format("GradientAdjustments[{}] gradients={}", onOff(isEnabled), gradientCount);
}

std::string CircularGradientBasedCorrections::description() const {
    return fmt::format("CircularGradientAdjustments[{}] gradients={}", onOff(isEnabled), gradientCount);
}

std::string PaintBasedCorrections::description() const {
    return fmt::format("PaintDevelopmentAdjustment[{}] areas={}", onOff(isEnabled), areaCount);
}

} // namespace quor
