#pragma once

// The short texts in which Capture One keeps a layer's curves, tuples and levels, read and written
// for reader and writer alike. Numbers always use "." whatever the user's locale (see
// CaptureOneNumberText.h). A curve is "x,y" points joined by ";" ("0.000,0.000;1.000,1.000"); a
// tuple is numbers joined by ";" with blanks allowed around them; the vignetting text joins its
// fields with "|".

#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

namespace capture_one_layer_text {
inline constexpr std::string_view neutralCurve = "0.000,0.000;1.000,1.000";
inline constexpr std::string_view neutralLowQuad = "0.000000;0.000000;0.000000;0.000000";
inline constexpr std::string_view neutralHighQuad = "1.000000;1.000000;1.000000;1.000000";
inline constexpr std::string_view neutralTriple = "1.000000;1.000000;1.000000";
} // namespace capture_one_layer_text

// The points of a curve text in text order, not editable. Empty pieces between ";" are ignored;
// every other piece must be exactly two numbers joined by ",", each a whole number text. Range,
// order and repeats are not checked. An unreadable text gives nothing and is logged at error level
// with the whole text.
std::optional<std::vector<CurvePoint>> _extractCurve(std::string_view text);

// The curve text of the points, three decimals a coordinate. A point is dropped when it repeats the
// x of the point before it (in the input) with x and y above 0, or when its x is above 1.005 or not a
// number. When fewer than two points remain the neutral curve is written instead, logged at severe
// level: Capture One needs two points at least.
std::string asCaptureOneString(std::span<const CurvePoint> points);

// Four numbers joined by ";", blanks allowed around them; one trailing ";" is accepted too (stored
// levels are written either way, and refusing the tuple would drop the whole levels adjustment).
std::optional<std::array<double, 4>> parseDoubleQuad(const std::optional<std::string>& text);

// Four single-precision numbers joined by ";" (the crop), blanks allowed around them.
std::optional<std::array<double, 4>> parseSemicolonQuad(const std::optional<std::string>& text);

} // namespace quor
