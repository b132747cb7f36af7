#pragma once

// The black-and-white channel mix of a version: the weights its application gives the image's
// colours when it turns it to grey (ColorMix), or the parameters of the Apple Photos black-and-white
// adjustment (ApplePhotosColorMix). Values are on the source application's own slider scale. Both are
// made whole from all their fields and then only read.

#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// Which channels of a ColorMix are meaningful.
enum class ColorMixType : int {
    RGBMix = 0,       // red, green, blue
    FullColorMix = 1, // red, orange, yellow, green, aqua (in cyanValue), blue, purple, magenta
    CaptureOneBWColorSensitivityMix = 2, // red, green, blue, cyan, magenta, yellow
};

namespace color_mix_type {
// Nothing outside 0...2.
std::optional<ColorMixType> fromRawValue(std::int64_t rawValue);
// "RGB", "ROYGABPM", "COBWCSM".
std::string_view description(ColorMixType type);
} // namespace color_mix_type

// The channels of a mix; the raw value is the case name.
enum class ColorMixColor { red, orange, yellow, green, cyan, blue, purple, magenta };

namespace color_mix_color {
// red, orange, yellow, green, cyan, blue, purple, magenta.
const std::vector<ColorMixColor>& allCases();
std::string_view rawValue(ColorMixColor color);
// Exactly one of the lower-case names; nothing else.
std::optional<ColorMixColor> fromRawValue(std::string_view text);
} // namespace color_mix_color

struct ColorMix {
    CatalogType source = CatalogType::Unknown;
    ColorMixType type = ColorMixType::RGBMix;
    double redValue = 0;
    double orangeValue = 0;
    double yellowValue = 0;
    double greenValue = 0;
    double blueValue = 0;
    double purpleValue = 0;
    double magentaValue = 0;
    double cyanValue = 0;

    // The aqua channel of a full colour mix is kept in cyanValue.
    double aquaValue() const { return cyanValue; }

    // "Source:Lightroom Type:ROYGABPM R=0.0 O=0.0 …": the channels of the mix's type only.
    std::string description() const;

    bool operator==(const ColorMix&) const = default;
};

struct ApplePhotosColorMix {
    CatalogType source = CatalogType::Unknown;
    double offsetTone = 0;
    double offsetGrain = 0;
    double offsetStrength = 0;
    double offetNeutralGamma = 0; // the stored name, as Apple Photos spells it
    double inputBlackAndWhite = 0;

    // "Source:Apple Photos Color:0.5 Tone:0.0 Strength:0.0 Gamma:0.0 Grain:0.0".
    std::string description() const;

    bool operator==(const ApplePhotosColorMix&) const = default;
};

} // namespace quor
