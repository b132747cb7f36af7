/*
 * Turns a colour into 8-bit sRGB or hexadecimal text. Both conversions go through matched, which
 * checks the components, runs a colour transform on doubles and passes alpha through unchanged;
 * clamping and rounding come afterwards.
 */
#include "core/Imaging/CGColor.h"

#include "core/Imaging/ColorProfiles.h"

#include <fmt/format.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

imaging::NamedProfile profileOf(CGColor::ColorSpace space) {
    switch (space) {
    case CGColor::ColorSpace::sRGB:
        return imaging::NamedProfile::sRGB;
    case CGColor::ColorSpace::displayP3:
        return imaging::NamedProfile::displayP3;
    case CGColor::ColorSpace::adobeRGB1998:
        return imaging::NamedProfile::adobeRGB1998;
    case CGColor::ColorSpace::genericGray:
        return imaging::NamedProfile::genericGray;
    }
    // Reached only by a value outside the enumerators.
    return imaging::NamedProfile::sRGB;
}

// The colour matched into `to` as four doubles (alpha last); false when the components do not fit
// the colour's space.
bool matched(const CGColor& color, imaging::NamedProfile to, double out[4]) {
    const bool gray = color.colorSpace == CGColor::ColorSpace::genericGray;
    const std::size_t expected = gray ? 2 : 4;
    if (color.components.size() != expected)
        return false;
    // Infinities and NaN are refused here because the callers' clamping would let NaN through to
    // the rounding.
    for (double component : color.components)
        if (!std::isfinite(component))
            return false;
    const double alpha = color.components.back();
    // A grey colour fills only the first slot, the one the grey input format reads.
    double input[3] = {color.components[0], gray ? 0 : color.components[1], gray ? 0 : color.components[2]};
    void* transform = imaging::sharedTransform(profileOf(color.colorSpace), to,
                                               gray ? TYPE_GRAY_DBL : TYPE_RGB_DBL, TYPE_RGB_DBL);
    if (!transform)
        return false;
    // The RGB output format writes three doubles, so out[3] is left for alpha.
    imaging::runTransform(transform, input, out, 1);
    out[3] = alpha;
    return true;
}

} // namespace

bool CGColor::sRGBBytes(unsigned char out[4]) const {
    double values[4];
    if (!matched(*this, imaging::NamedProfile::sRGB, values))
        return false;
    // A colour outside sRGB can match to values below 0 or above 1, hence the clamp before the
    // narrowing cast. 0.5 gives 127.5, rounded to 128.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(std::lround(std::clamp(values[i], 0.0, 1.0) * 255));
    return true;
}

std::string CGColor::hexString() const {
    // Tested before matching, which would also reject an empty list and give "####".
    if (components.empty())
        return "#";
    double values[4];
    if (!matched(*this, imaging::NamedProfile::adobeRGB1998, values))
        return "####";
    std::string text = "#";
    // An alpha of 0.5 becomes 127.5, rounds to 128 and prints as "80".
    for (double value : values)
        text += fmt::format("{:02X}", static_cast<long>(std::lroundf(
                                          static_cast<float>(std::clamp(value, 0.0, 1.0)) * 255.0f)));
    return text;
}

} // namespace quor
