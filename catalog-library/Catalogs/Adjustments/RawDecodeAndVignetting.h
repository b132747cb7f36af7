#pragma once

// The raw-decode amounts of a version, and its creative (post-crop) vignette and lens-vignetting
// correction. An absent value is one the source did not give.

#include <optional>

namespace quor {

struct RawDecodeAdjustment {
    double contrastAmount = 0.0;
    double boostAmount = 0.0;

    bool operator==(const RawDecodeAdjustment&) const = default;
};

// How a creative vignette is made, in the words of the source applications.
enum class VignettingType {
    Exposure,
    Gamma,
    HighlightPriority,
    ColorPriority,
    PaintOverlay,
    Circular,
    CircularOnCrop,
    EllipticOnCrop,
    AppDefault,
};

struct CreativeVignetting {
    bool isEnabled = false;
    std::optional<double> amount;
    std::optional<double> midpoint;
    std::optional<double> feather;
    std::optional<double> roundness;
    std::optional<double> highlights;
    VignettingType type = VignettingType::AppDefault;

    bool operator==(const CreativeVignetting&) const = default;
};

struct Devignetting {
    bool isEnabled = false;
    std::optional<double> amount;
    std::optional<double> midpoint;

    bool operator==(const Devignetting&) const = default;
};

} // namespace quor
