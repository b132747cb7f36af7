#pragma once

// White-balance presets by their stored names, the ways a white balance can be given (WBModel),
// the normalised RGB temperature scale, and the test for a tone curve that does nothing.

#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

enum class WhiteBalance { custom, asShot, shade, cloudy, auto_, daylight, tungsten, fluorescent, flash };

namespace white_balance {
// "Custom", "As Shot", "Shade", "Cloudy", "Auto", "Daylight", "Tungsten", "Fluorescent", "Flash": the
// stored form, which is also the description.
std::string_view name(WhiteBalance whiteBalance);
// The case whose name equals the text exactly (case-sensitive); nothing for any other text.
std::optional<WhiteBalance> fromName(std::string_view name);
} // namespace white_balance

// Which description a white balance's numbers follow. The raw value is the stored form.
enum class WBModel : int {
    TemperatureAndTint = 0,    // temperature (kelvin) and tint
    ApertureNaturalGray = 1,   // grayWarmth and modelColor
    ApertureSkinTones = 2,     // skinWarmth and modelColor
    RGBTemperatureAndTint = 3, // temperature and tint on the normalised RGB scale
    XYZCaptureOneRAW = 4,      // the XYZ triple, raw images
    XYZCaptureOneJPEG = 5,     // the XYZ triple, other images
};

namespace wb_model {
constexpr int rawValue(WBModel model) {
    return static_cast<int>(model);
}
// Nothing outside 0...5.
std::optional<WBModel> fromRawValue(std::int64_t rawValue);
// "temp", "natural grey", "skin", "inc", "xyz.RAW", "xyz.JPEG".
std::string_view shortCode(WBModel model);
// The string-table key of the display name ("WBModel.TempTint", …).
std::string_view displayNameKey(WBModel model);
// The display name from the catalog library's string table; the key where the table has none.
std::string displayName(WBModel model);
} // namespace wb_model

// The normalised RGB temperature scale: 5000 K is 0 and every 100 K one step (6500 K is 15).
constexpr double rgbTemperatureFromKelvin(double kelvin) {
    return (kelvin - 5000.0) / 100.0;
}
constexpr double kelvinFromRGBTemperature(double rgbTemperature) {
    return rgbTemperature * 100.0 + 5000.0;
}

// Tristimulus values of a white balance, as Capture One stores them.
struct XYZTriple {
    float X = 0;
    float Y = 0;
    float Z = 0;
    bool operator==(const XYZTriple&) const = default;
};

// A preset is stored as its name, a model as its raw integer; anything else fails to decode.
void to_json(nlohmann::json& json, WhiteBalance whiteBalance);
void from_json(const nlohmann::json& json, WhiteBalance& whiteBalance);
void to_json(nlohmann::json& json, WBModel model);
void from_json(const nlohmann::json& json, WBModel& model);

// Exactly two points, (0, 0) then (1, 1), compared exactly.
bool isIdentityCurve(const std::vector<CurvePoint>& curve);

} // namespace quor
