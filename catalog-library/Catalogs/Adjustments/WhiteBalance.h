#pragma once

// White-balance settings by their stored names, and the test for a tone curve that does nothing.

#include "catalog-library/Catalogs/AppleAperture/Adjustments/DGControlPoint.h"

#include <optional>
#include <string_view>
#include <vector>

namespace quor {

enum class WhiteBalance { custom, asShot, shade, cloudy, auto_, daylight, tungsten, fluorescent, flash };

namespace white_balance {
// "Custom", "As Shot", "Shade", "Cloudy", "Auto", "Daylight", "Tungsten", "Fluorescent", "Flash".
std::string_view name(WhiteBalance whiteBalance);
// The case whose name equals the text exactly (case-sensitive); nothing for any other text.
std::optional<WhiteBalance> fromName(std::string_view name);
} // namespace white_balance

// Exactly two points, (0, 0) then (1, 1), compared exactly.
bool isIdentityCurve(const std::vector<DGControlPoint>& curve);

} // namespace quor
