/*
 * Converts colours through XYZ as the hub: sRGB and L*u*v* reach the other spaces by way of
 * XYZColor, and LCh by way of L*a*b*. An XYZColor carries a flag saying whether it is on the
 * percent scale (white at Y = 100) or the unit scale (Y = 1), and conversions whose constants
 * depend on the scale call unitScaled() or percentScaled() first. Components outside 0...1 are not
 * clamped on the way, so out-of-gamut colours keep their sign and size. The rest turns colours
 * into text and JSON. No mutable state is shared, so the calls need no particular order.
 */
#include "core/Imaging/ColorModels.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>

namespace quor {

namespace {

// L*a*b* reference white (unit scale), threshold and linear segment.
constexpr double labXn = 0.95047, labYn = 1.0, labZn = 1.08883;
// The two pieces of labF meet here: cbrt(0.008856) and 7.787036 * 0.008856 + 0.137931 both give
// about 0.20689. Changing one of the three constants alone opens a jump in the curve.
constexpr double labEpsilon = 0.008856;
constexpr double labSlope = 7.787036;
constexpr double labOffset = 0.137931;
// L*u*v*: the threshold is the single-precision number nearest 0.008856453.
constexpr double luvEpsilon = static_cast<double>(0.008856453f);
constexpr double luvKappa = 24389.0 / 27.0;
// The dark branch of LuvColor::toXYZ joins the cube at t = 6/29: (6/29 - 4/29) * 108/841 and
// (6/29)^3 are both 216/24389, about 0.008856, the same threshold toLuv uses on Y.
constexpr double luvT0 = 6.0 / 29.0;
constexpr double luvT1 = 4.0 / 29.0;
constexpr double luvT2 = 108.0 / 841.0;
constexpr double degreesPerRadian = 57.29577951308232;
constexpr double zeroTest = 1e-20;

// Each row adds up to the white used by toLAB: 0.4124564 + 0.3575761 + 0.1804375 = 0.95047 for X.
// RGB (1, 1, 1) therefore lands on L = 100 with a and b near 0.
constexpr double rgbToXYZ[3][3] = {
    {0.4124564, 0.3575761, 0.1804375},
    {0.2126729, 0.7151522, 0.072175},
    {0.0193339, 0.119192, 0.9503041},
};
// The inverse of rgbToXYZ to the digits given; the two tables have to change together or round
// trips drift.
constexpr double xyzToRGB[3][3] = {
    {3.2404542, -1.5371385, -0.4985314},
    {-0.969266, 1.8760108, 0.041556},
    {0.0556434, -0.2040259, 1.0572252},
};

// sRGB transfer functions; the sign of the component is carried through.
double decodeSRGB(double c) {
    // The curve runs on the magnitude because pow of a negative base with a fractional exponent is
    // NaN. For example 0.5 decodes to about 0.214 and -0.5 to about -0.214.
    const double m = std::fabs(c);
    const double linear = m > 0.04045 ? std::pow((m + 0.055) / 1.055, 2.4) : m / 12.92;
    return c > 0 ? linear : -linear;
}

double encodeSRGB(double v) {
    // The threshold is the decoder's one seen from the linear side: 0.04045 / 12.92 is about
    // 0.0031308, so both functions switch pieces at the same colour.
    const double m = std::fabs(v);
    const double companded = m > 0.0031308 ? 1.055 * std::pow(m, 0.4166666666666667) - 0.055 : 12.92 * m;
    return v > 0 ? companded : -companded;
}

double labF(double t) {
    return t > labEpsilon ? std::cbrt(t) : labSlope * t + labOffset;
}

double labFInverse(double f) {
    // Testing the cube lets the inverse share labF's threshold, which is on the t side, without a
    // second constant for the f side.
    const double cube = f * f * f;
    return cube > labEpsilon ? cube : (f - labOffset) / labSlope;
}

} // namespace

// fmt's "{}" prints 3.0 as "3", which gets ".0" here, while "0.25" and "1e+20" already hold a
// point or an exponent. Infinities and NaN are left as fmt writes them.
std::string shortestDoubleText(double value) {
    std::string text = fmt::format("{}", value);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

// MARK: Illuminants

std::string_view name(Illuminants illuminant) {
    switch (illuminant) {
    case Illuminants::D65_2deg:
        return "CIE Standard Illuminant D65 - 2° observer";
    case Illuminants::D65_10deg:
        return "CIE Standard Illuminant D65 - 10° observer";
    }
    return {};
}

std::pair<double, double> chromaticity(Illuminants illuminant) {
    return illuminant == Illuminants::D65_10deg ? std::pair{0.31382, 0.331} : std::pair{0.31271, 0.32902};
}

XYZColor tristimulus(Illuminants illuminant) {
    return illuminant == Illuminants::D65_10deg ? XYZColor(94.811, 100, 107.304, 1, true)
                                                : XYZColor(95.047, 100, 108.883, 1, true);
}

// MARK: XYZColor

XYZColor XYZColor::fromSIMD(const std::array<float, 3>& xyz) {
    return XYZColor(xyz[0], xyz[1], xyz[2]);
}

XYZColor XYZColor::reciprocalOf(const std::array<float, 3>& xyz) {
    // The division is done in single precision and widened afterwards; a zero component gives an
    // infinity.
    return XYZColor(1.0f / xyz[0], 1.0f / xyz[1], 1.0f / xyz[2]);
}

std::optional<XYZColor> XYZColor::fromArray(const std::vector<float>& xyz) {
    if (xyz.size() != 3)
        return std::nullopt;
    return XYZColor(xyz[0], xyz[1], xyz[2]);
}

std::optional<XYZColor> XYZColor::fromUVPrime(std::optional<double> uPrime, std::optional<double> vPrime) {
    if (!uPrime || !vPrime)
        return std::nullopt;
    const double u = *uPrime, v = *vPrime;
    // Solves the u', v' definitions for X and Z with Y set to 1. For u' = 0.2 and v' = 0.45: X =
    // 1.8 / 1.8 = 1 and Z = (12 - 0.6 - 9) / 1.8 = 1.333, and uvPrime() of that gives 4/20 and
    // 9/20 again.
    return XYZColor(9 * u / (4 * v), 1, (12 - 3 * u - 20 * v) / (4 * v));
}

std::optional<XYZColor> XYZColor::fromUV(std::optional<double> u, std::optional<double> v) {
    if (!u || !v)
        return std::nullopt;
    // The 1960 and 1976 diagrams share u; v' is 1.5 times v.
    return fromUVPrime(u, 1.5 * *v);
}

XYZColor XYZColor::percentScaled() const {
    return _scaled ? *this : XYZColor(_X * 100, _Y * 100, _Z * 100, _alpha, true);
}

XYZColor XYZColor::unitScaled() const {
    return _scaled ? XYZColor(_X / 100, _Y / 100, _Z / 100, _alpha, false) : *this;
}

std::array<float, 3> XYZColor::simd() const {
    return {static_cast<float>(_X), static_cast<float>(_Y), static_cast<float>(_Z)};
}

XYZColor XYZColor::normalized() const {
    // Dividing by Y cancels the scale, so the result is marked as unit scale whichever scale this
    // colour had.
    return XYZColor(_X / _Y, 1, _Z / _Y, _alpha, false);
}

std::array<float, 3> XYZColor::normalizedSIMD() const {
    return {static_cast<float>(_X / _Y), 1.0f, static_cast<float>(_Z / _Y)};
}

std::pair<double, double> XYZColor::uvPrime() const {
    const double d = _X + 15 * _Y + 3 * _Z;
    return {4 * _X / d, 9 * _Y / d};
}

std::pair<double, double> XYZColor::xyChromaticity() const {
    const double s = _X + _Y + _Z;
    return {_X / s, _Y / s};
}

std::tuple<double, double, double> XYZColor::xyY(double uPrime, double vPrime) {
    // Goes straight from u', v' to x, y without an XYZ in between, Y being 1. For (0.2, 0.45), e =
    // 1.2 - 7.2 + 12 = 6, so x = 1.8 / 6 = 0.3 and y = 1.8 / 6 = 0.3.
    const double e = 6 * uPrime - 16 * vPrime + 12;
    return {9 * uPrime / e, 4 * vPrime / e, 1};
}

bool XYZColor::isBlack() const {
    return std::fabs(_X) < zeroTest && std::fabs(_Y) < zeroTest && std::fabs(_Z) < zeroTest;
}

bool XYZColor::isClose(double x, double y, double z, double tolerance) const {
    // Compares the stored numbers as they are, so the arguments must be on this colour's own
    // scale. The test is strict: a tolerance of 0 matches nothing.
    return std::fabs(_X - x) < tolerance && std::fabs(_Y - y) < tolerance && std::fabs(_Z - z) < tolerance;
}

RGB_Color XYZColor::toRGB() const {
    // The matrix expects Y = 1 for white; percent values would come out a hundred times too bright
    // before the transfer curve.
    const XYZColor unit = unitScaled();
    const double v[3] = {unit._X, unit._Y, unit._Z};
    double out[3];
    for (int row = 0; row < 3; ++row)
        out[row] = encodeSRGB(xyzToRGB[row][0] * v[0] + xyzToRGB[row][1] * v[1] + xyzToRGB[row][2] * v[2]);
    return RGB_Color(out[0], out[1], out[2], _alpha);
}

LABColor XYZColor::toLAB() const {
    const XYZColor unit = unitScaled();
    const double fx = labF(unit._X / labXn), fy = labF(unit._Y / labYn), fz = labF(unit._Z / labZn);
    return LABColor{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz), _alpha};
}

LCHColor XYZColor::toLCH() const {
    return toLAB().toLCH();
}

LuvColor XYZColor::toLuv(Illuminants illuminant) const {
    // Black has no chromaticity: the divisor d below would be 0 and u and v NaN.
    if (isBlack())
        return LuvColor{0, 0, 0};
    const XYZColor c = percentScaled();
    const XYZColor w = tristimulus(illuminant).percentScaled();
    const double yr = c._Y / w._Y;
    // The cube root is taken in single precision, as is the cube in LuvColor::toXYZ. Below the
    // threshold the formula reduces to L = luvKappa * yr: yr = 0.001 gives L of about 0.903.
    const double f = yr > luvEpsilon ? static_cast<double>(std::pow(static_cast<float>(yr), 1.0f / 3.0f))
                                     : (luvKappa * yr + 16) / 116;
    const double L = 116 * f - 16;
    const double d = c._X + 15 * c._Y + 3 * c._Z;
    const double dn = w._X + 15 * w._Y + 3 * w._Z;
    const double u = 13 * L * (4 * c._X / d - 4 * w._X / dn);
    const double v = 13 * L * (9 * c._Y / d - 9 * w._Y / dn);
    return LuvColor{L, u, v};
}

bool XYZColor::operator==(const XYZColor& other) const {
    // Both sides go to the unit scale first, so 50 on the percent scale equals 0.5 on the unit
    // scale. The comparison itself is exact, with no tolerance.
    const XYZColor a = unitScaled(), b = other.unitScaled();
    return a._X == b._X && a._Y == b._Y && a._Z == b._Z && a._alpha == b._alpha;
}

std::string XYZColor::description() const {
    return "XYZ Color X=" + shortestDoubleText(_X) + ", Y=" + shortestDoubleText(_Y) +
           ", Z=" + shortestDoubleText(_Z);
}

std::string XYZColor::description(int precision) const {
    // A precision outside 0...12 falls back to 6 digits instead of failing.
    const int p = precision >= 0 && precision <= 12 ? precision : 6;
    return fmt::format("XYZ Color X={:.{}f}, Y={:.{}f}, Z={:.{}f}", _X, p, _Y, p, _Z, p);
}

std::string XYZColor::fixedDescription() const {
    return fmt::format("XYZ Color X={:.6f}, Y={:.6f}, Z={:.6f}", _X, _Y, _Z);
}

// MARK: LABColor and LCHColor

XYZColor LABColor::toXYZ() const {
    // Undoes toLAB step by step: fy comes from the lightness alone, then a and b give the
    // distances of fx and fz from it. The result is on the unit scale.
    const double fy = (l + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    return XYZColor(labFInverse(fx) * labXn, labFInverse(fy) * labYn, labFInverse(fz) * labZn, alpha, false);
}

LCHColor LABColor::toLCH() const {
    double h = std::atan2(b, a) * degreesPerRadian;
    // atan2 answers in -180...180 degrees; negative angles move up a turn, so a = 0, b = -1 gives
    // 270 instead of -90. A grey with a = b = 0 gets hue 0.
    if (h < 0)
        h += 360;
    return LCHColor{l, std::sqrt(a * a + b * b), h, alpha};
}

RGB_Color LABColor::toRGB() const {
    return toXYZ().toRGB();
}

LABColor LABColor::interpolated(const LABColor& other, double fraction) const {
    return LABColor{l + (other.l - l) * fraction, a + (other.a - a) * fraction, b + (other.b - b) * fraction,
                    alpha + (other.alpha - alpha) * fraction};
}

LABColor LCHColor::toLAB() const {
    return LABColor{l, c * std::cos(h / degreesPerRadian), c * std::sin(h / degreesPerRadian), alpha};
}

XYZColor LCHColor::toXYZ() const {
    return toLAB().toXYZ();
}

RGB_Color LCHColor::toRGB() const {
    return toXYZ().toRGB();
}

LCHColor LCHColor::interpolated(const LCHColor& other, double fraction) const {
    // The signed hue step in [-180, 180). From 350 to 10: -340 + 540 = 200, minus 180 leaves 20,
    // so halfway lies at 360, which wraps to 0. Adding 540 and not 180 keeps the outer fmod's
    // argument positive, since fmod keeps the sign of its input. Hues exactly opposite give -180
    // and turn backwards.
    const double d = std::fmod(std::fmod(other.h - h, 360) + 540, 360) - 180;
    return LCHColor{l + (other.l - l) * fraction, c + (other.c - c) * fraction,
                    std::fmod(h + d * fraction + 360, 360), alpha + (other.alpha - alpha) * fraction};
}

// MARK: LuvColor

std::optional<LuvColor> LuvColor::fromUVPrime(std::optional<double> uPrime, std::optional<double> vPrime,
                                              Illuminants illuminant) {
    const auto xyz = XYZColor::fromUVPrime(uPrime, vPrime);
    if (!xyz)
        return std::nullopt;
    return xyz->toLuv(illuminant);
}

XYZColor LuvColor::toXYZ(Illuminants illuminant) const {
    const XYZColor w = tristimulus(illuminant).percentScaled();
    const double dn = w._X + 15 * w._Y + 3 * w._Z;
    const double un = 4 * w._X / dn, vn = 9 * w._Y / dn;
    const double t = (L + 16) / 116;
    const double Y =
        t > luvT0
            ? static_cast<double>(static_cast<float>(t) * static_cast<float>(t) * static_cast<float>(t)) *
                  w._Y
            : (t - luvT1) * w._Y * luvT2;
    // With D = X + 15Y + 3Z, a works out as (5Y + Z) / X and d as X / 3 + Z. Those two equations
    // and the known Y are then solved for X and Z. Y is on the white's percent scale, hence the
    // division by 100 at the end.
    const double a = (52 * L / (u + 13 * L * un) - 1) / 3;
    const double b = -5 * Y;
    const double d = Y * (39 * L / (v + 13 * L * vn) - 5);
    const double X = (d - b) / (a + 1.0 / 3.0);
    const double Z = X * a + b;
    return XYZColor(X / 100, Y / 100, Z / 100, 1, false);
}

std::pair<double, double> LuvColor::uv(Illuminants illuminant) const {
    return toXYZ(illuminant).chromaticity1960();
}

std::string LuvColor::description() const {
    return "Luv Color L=" + shortestDoubleText(L) + ", u=" + shortestDoubleText(u) +
           ", v=" + shortestDoubleText(v);
}

// MARK: RGB_Color

RGB_Color RGB_Color::fromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                               std::optional<std::uint8_t> alpha) {
    return RGB_Color(r / 255.0, g / 255.0, b / 255.0, alpha ? *alpha / 255.0 : 1.0);
}

std::optional<RGB_Color> RGB_Color::fromHexString(const std::optional<std::string>& text) {
    if (!text || text->empty() || (*text)[0] != '#')
        return std::nullopt;
    std::uint64_t v = 0;
    std::size_t i = 1;
    // The casts to unsigned char matter: isxdigit and tolower are undefined for negative char
    // values other than EOF.
    for (; i < text->size() && std::isxdigit(static_cast<unsigned char>((*text)[i])); ++i) {
        const char ch = static_cast<char>(std::tolower(static_cast<unsigned char>((*text)[i])));
        v = v * 16 + static_cast<std::uint64_t>(ch <= '9' ? ch - '0' : ch - 'a' + 10);
    }
    if (i == 1)
        return std::nullopt;
    // Red, green and blue are cut from the low 24 bits: "#FF8000" gives bytes 255, 128 and 0, so
    // components 1, about 0.502 and 0.
    return RGB_Color(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1);
}

std::optional<RGB_Color> RGB_Color::fromComponents(const std::optional<std::vector<double>>& components) {
    if (!components || components->size() < 4)
        return std::nullopt;
    return RGB_Color((*components)[0], (*components)[1], (*components)[2], (*components)[3]);
}

XYZColor RGB_Color::toXYZ() const {
    const double v[3] = {decodeSRGB(r), decodeSRGB(g), decodeSRGB(b)};
    double out[3];
    for (int row = 0; row < 3; ++row)
        out[row] = rgbToXYZ[row][0] * v[0] + rgbToXYZ[row][1] * v[1] + rgbToXYZ[row][2] * v[2];
    return XYZColor(out[0], out[1], out[2], alpha, false);
}

LABColor RGB_Color::toLAB() const {
    return toXYZ().toLAB();
}

LCHColor RGB_Color::toLCH() const {
    return toLAB().toLCH();
}

RGB_Color RGB_Color::interpolated(const RGB_Color& other, double fraction) const {
    return RGB_Color(r + (other.r - r) * fraction, g + (other.g - g) * fraction, b + (other.b - b) * fraction,
                     alpha + (other.alpha - alpha) * fraction);
}

std::tuple<double, double, double> RGB_Color::hsb() const {
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double saturation = max != 0 ? (max - min) / max : 0;
    // For greys and black max - min is 0; the small divisor avoids 0 / 0, and as the differences
    // above it are 0 too, the hue becomes 0.
    const double divisor = (max == 0 || saturation == 0) ? 0.00001 : max - min;
    double h;
    if (max == r)
        h = (g - b) / divisor;
    else if (max == g)
        h = (b - r) / divisor + 2;
    else
        h = (r - g) / divisor + 4;
    // The offset of 1000 turns a negative sixth into a positive fraction of the circle: r = 1, g =
    // 0, b = 0.5 gives h = -0.5, so -0.083 + 1000 and a hue of about 0.917.
    return {std::fmod(h / 6 + 1000, 1), saturation, max};
}

std::string RGB_Color::hexString() const {
    auto byte = [](double component) {
        // Rounds half away from zero after narrowing to float: 0.5 * 255 = 127.5 becomes 128,
        // written "80".
        return static_cast<long>(std::round(static_cast<float>(component) * 255.0f));
    };
    return fmt::format("#{:02X}{:02X}{:02X}", byte(r), byte(g), byte(b));
}

std::string RGB_Color::description() const {
    return fmt::format("RGBColor [{}] r={:.3f}, g={:.3f}, b={:.3f}, alpha={:.3f}", hexString(), r, g, b,
                       alpha);
}

namespace {

template <class Json>
void encode(Json& json, const RGB_Color& color) {
    // Starting from a fresh object drops whatever the value held before.
    json = Json::object();
    json["r"] = color.r;
    json["g"] = color.g;
    json["b"] = color.b;
    json["alpha"] = color.alpha;
}

// One body for both JSON classes. Fields are assigned one at a time, so an error at a later key
// leaves the earlier fields already changed.
template <class Json>
void decode(const Json& json, RGB_Color& color) {
    // at() and get<double>() throw the library's own errors for a missing key or a non-number.
    color.r = json.at("r").template get<double>();
    color.g = json.at("g").template get<double>();
    color.b = json.at("b").template get<double>();
    color.alpha = json.at("alpha").template get<double>();
}

} // namespace

// nlohmann finds these overloads by argument-dependent lookup, so they have to stay in RGB_Color's
// namespace.
void to_json(nlohmann::json& json, const RGB_Color& color) {
    encode(json, color);
}
void to_json(nlohmann::ordered_json& json, const RGB_Color& color) {
    encode(json, color);
}
void from_json(const nlohmann::json& json, RGB_Color& color) {
    decode(json, color);
}
void from_json(const nlohmann::ordered_json& json, RGB_Color& color) {
    decode(json, color);
}

} // namespace quor
