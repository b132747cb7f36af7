#pragma once

// The raw-decode amounts of a version, and its creative (post-crop) vignette and lens-vignetting
// correction. An absent value is one the source did not give.

#include <optional>
#include <string>
#include <string_view>

namespace quor {

// Not an adjustment group: no switch, no activity test, no source application.
struct RawDecodeAdjustment {
    double contrastAmount = 0.0;
    double boostAmount = 0.0;

    // "Raw Decode Settings:" and a line feed; the amounts are not in it.
    std::string description() const { return "Raw Decode Settings:\n"; }

    bool operator==(const RawDecodeAdjustment&) const = default;
};

// How a creative vignette is made, in the words of the source applications. The raw value is the
// case name.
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

namespace vignetting_type {
std::string_view rawValue(VignettingType type);
// Exactly one of the case names (letter case counts); nothing else.
std::optional<VignettingType> fromRawValue(std::string_view text);
} // namespace vignetting_type

struct CreativeVignetting {
    bool isEnabled = false;
    std::optional<double> amount;
    std::optional<double> midpoint;
    std::optional<double> feather;
    std::optional<double> roundness;
    std::optional<double> highlights;
    VignettingType type = VignettingType::AppDefault;

    // An amount present and not 0; nothing else is looked at.
    bool hasActiveAdjustments() const { return amount && *amount != 0.0; }

    bool operator==(const CreativeVignetting&) const = default;
};

struct Devignetting {
    bool isEnabled = false;
    std::optional<double> amount;
    std::optional<double> midpoint;

    // An amount present and not 0; nothing else is looked at.
    bool hasActiveAdjustments() const { return amount && *amount != 0.0; }

    bool operator==(const Devignetting&) const = default;
};

} // namespace quor
