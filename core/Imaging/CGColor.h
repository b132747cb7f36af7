#pragma once

// A colour: components in a named colour space, alpha last (the value type the masking, placeholder
// and hexadecimal-text operations take).

#include <string>
#include <vector>

namespace quor {

struct CGColor {
    enum class ColorSpace { sRGB, displayP3, adobeRGB1998, genericGray };

    ColorSpace colorSpace = ColorSpace::sRGB;
    // Red, green, blue and alpha (or grey and alpha), each 0...1.
    std::vector<double> components;

    static CGColor sRGB(double red, double green, double blue, double alpha = 1) {
        return {ColorSpace::sRGB, {red, green, blue, alpha}};
    }
    static CGColor gray(double white, double alpha = 1) { return {ColorSpace::genericGray, {white, alpha}}; }

    // The components (alpha last) as 8-bit sRGB, each rounded; nothing when the colour cannot be
    // matched (a component list that does not fit the space).
    bool sRGBBytes(unsigned char out[4]) const;

    // "#" and two upper-case hexadecimal digits per component (alpha included) of the colour matched
    // to Adobe RGB (1998); "####" when it cannot be matched, "#" for an empty component list.
    std::string hexString() const;

    bool operator==(const CGColor&) const = default;
};

} // namespace quor
