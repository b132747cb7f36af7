/*
 * Turns the five-point levels of four channels into readable text and tells whether any of them
 * alters the tones.
 */
#include "catalog-library/Catalogs/Model/Adjustments/LevelsDevelopmentAdjustment.h"

#include "core/Utils/Extensions/Numeric.h"

#include <fmt/format.h>

namespace quor {

std::string LevelsDevelopmentAdjustment::Channel::description() const {
    // The percent labels are fixed text, not computed from src. Three decimals hide small edits: a
    // mid point of 0.5 to 0.5001 prints as 0.500 -> 0.500, yet isIdentity() is false for it.
    return fmt::format(
        "0%: {:.3f} -> {:.3f} - 25%: {:.3f} -> {:.3f} - 50%: {:.3f} -> {:.3f} - 75%: {:.3f} -> {:.3f} - "
        "100%: {:.3f} -> {:.3f}",
        _low.src, _low.dest, _shadow.src, _shadow.dest, _mid.src, _mid.dest, _highlight.src, _highlight.dest,
        _high.src, _high.dest);
}

// Stops at the first channel that differs.
bool LevelsDevelopmentAdjustment::hasActiveAdjustments() const {
    return !redChannel.isIdentity() || !greenChannel.isIdentity() || !blueChannel.isIdentity() ||
           !luminanceChannel.isIdentity();
}

std::string LevelsDevelopmentAdjustment::description() const {
    return std::string("LevelsAdjustments[") + std::string(onOff(isEnabled)) +
           "]\n  🟥: " + redChannel.description() + "\n  🟩: " + greenChannel.description() +
           "\n  🟦: " + blueChannel.description() + "\n  🌈: " + luminanceChannel.description();
}

} // namespace quor
