#pragma once

// The camera's white-balance mode and light source as EXIF records them (tags WhiteBalance and
// LightSource). The raw value of each case is its EXIF number.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quor {

enum class EXIFWhiteBalance : std::int64_t { Auto = 0, Manual = 1 };

enum class EXIFLightSource : std::int64_t {
    Unknown = 0,
    Daylight = 1,
    Fluorescent = 2,
    Tungsten = 3,
    Flash = 4,
    FineWeather = 9,
    CloudyWeather = 10,
    Shade = 11,
    DaylightFluorescent = 12,
    DayWhiteFluorescent = 13,
    CoolWhiteFluorescent = 14,
    WhiteFluorescent = 15,
    StandardLightA = 17,
    StandardLightB = 18,
    StandardLightC = 19,
    D55 = 20,
    D65 = 21,
    D75 = 22,
    D50 = 23,
    ISOStudioTungsten = 24,
    OtherLightSource = 255,
};

namespace exif_white_balance {
constexpr std::int64_t rawValue(EXIFWhiteBalance value) { return static_cast<std::int64_t>(value); }
const std::vector<EXIFWhiteBalance>& allCases();
// The case with that EXIF number; nothing for any other number.
std::optional<EXIFWhiteBalance> fromRawValue(std::int64_t rawValue);
// "Auto", "Manual".
std::string_view description(EXIFWhiteBalance value);
} // namespace exif_white_balance

namespace exif_light_source {
constexpr std::int64_t rawValue(EXIFLightSource value) { return static_cast<std::int64_t>(value); }
// The 21 cases in declaration order.
const std::vector<EXIFLightSource>& allCases();
// The case with that EXIF number; nothing for 5 to 8, 16, 25 to 254 and every other number.
std::optional<EXIFLightSource> fromRawValue(std::int64_t rawValue);
// The case's name, except "StandardLight" for the eight standard illuminants (StandardLightA to
// ISOStudioTungsten).
std::string_view description(EXIFLightSource value);
} // namespace exif_light_source

} // namespace quor
