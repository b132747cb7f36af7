#pragma once

// The black-and-white channel mix of a version: the weights its application gives the image's
// colours when it turns it to grey (ColorMix), or the parameters of the Apple Photos black-and-white
// adjustment (ApplePhotosColorMix). Values are on the source application's own slider scale.

#include "catalog-library/Catalogs/CatalogType.h"

namespace quor {

// Which channels of a ColorMix are meaningful.
enum class ColorMixType : int {
    RGBMix = 0,                          // red, green, blue
    FullColorMix = 1,                    // red, orange, yellow, green, aqua (in cyanValue), blue, purple, magenta
    CaptureOneBWColorSensitivityMix = 2, // red, green, blue, cyan, magenta, yellow
};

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

    bool operator==(const ColorMix&) const = default;
};

struct ApplePhotosColorMix {
    CatalogType source = CatalogType::Unknown;
    double offsetTone = 0;
    double offsetGrain = 0;
    double offsetStrength = 0;
    double offetNeutralGamma = 0; // the stored name, as Apple Photos spells it
    double inputBlackAndWhite = 0;

    bool operator==(const ApplePhotosColorMix&) const = default;
};

} // namespace quor
