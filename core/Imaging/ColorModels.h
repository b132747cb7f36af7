#pragma once

// A small colour-science library: the reference whites (D65 for the 2° and the 10° observer),
// CIE L*a*b*, LCh (the polar form of L*a*b*), CIE L*u*v* and companded sRGB with alpha, and the
// conversions between them and CIE XYZ (core/Imaging/XYZColor.h). All values are plain values.
// Conversions do not guard divisions: a black colour's chromaticity gives infinities or NaN, as
// the formulas do.

#include "core/Base/Expected.h"
#include "core/Imaging/XYZColor.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace quor {

// A reference white.
enum class Illuminants { D65_2deg, D65_10deg };

std::string_view name(Illuminants illuminant);
std::pair<double, double> chromaticity(Illuminants illuminant);
// On the percent scale, alpha 1.
XYZColor tristimulus(Illuminants illuminant);

struct LABColor {
    double l = 0;
    double a = 0;
    double b = 0;
    double alpha = 1;

    XYZColor toXYZ() const;
    LCHColor toLCH() const;
    RGB_Color toRGB() const;
    // Every field, alpha included, self + (other - self) * fraction; the fraction is not limited.
    LABColor interpolated(const LABColor& other, double fraction) const;
};

struct LCHColor {
    double l = 0;
    double c = 0;
    double h = 0; // degrees in [0, 360)
    double alpha = 1;

    LABColor toLAB() const;
    XYZColor toXYZ() const;
    RGB_Color toRGB() const;
    // Lightness, chroma and alpha linearly; the hue the short way round.
    LCHColor interpolated(const LCHColor& other, double fraction) const;
};

struct LuvColor {
    double L = 0;
    double u = 0;
    double v = 0;

    // The L*u*v* of the colour of (u', v') with Y = 1 under the white; nothing when either is missing.
    static std::optional<LuvColor> fromUVPrime(std::optional<double> uPrime, std::optional<double> vPrime,
                                               Illuminants illuminant);

    XYZColor toXYZ(Illuminants illuminant) const;
    // The CIE 1960 (u, v) of its XYZ.
    std::pair<double, double> uv(Illuminants illuminant) const;
    // "Luv Color L=…, u=…, v=…".
    std::string description() const;
};

struct RGB_Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double alpha = 1;

    RGB_Color() = default;
    RGB_Color(double r, double g, double b, double alpha = 1) : r(r), g(g), b(b), alpha(alpha) {}

    // Bytes divided by 255; alpha 1 when absent.
    static RGB_Color fromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                               std::optional<std::uint8_t> alpha = std::nullopt);
    // "#RRGGBB" (the number sign is required); nothing for any other text.
    static std::optional<RGB_Color> fromHexString(const std::optional<std::string>& text);
    // Components r, g, b, alpha of a colour's component list; nothing with fewer than four.
    static std::optional<RGB_Color> fromComponents(const std::optional<std::vector<double>>& components);

    XYZColor toXYZ() const;
    LABColor toLAB() const;
    LCHColor toLCH() const;
    RGB_Color interpolated(const RGB_Color& other, double fraction) const;
    // (hue, saturation, brightness), each in 0...1.
    std::tuple<double, double, double> hsb() const;
    // "#RRGGBB", components not clamped (1.5 gives three digits).
    std::string hexString() const;
    // "RGBColor [#RRGGBB] r=…, g=…, b=…, alpha=…".
    std::string description() const;

    bool operator==(const RGB_Color&) const = default;
};

// Keys "r", "g", "b", "alpha", all required numbers (written in that order by an ordered_json).
void to_json(nlohmann::json& json, const RGB_Color& color);
void to_json(nlohmann::ordered_json& json, const RGB_Color& color);
void from_json(const nlohmann::json& json, RGB_Color& color);
void from_json(const nlohmann::ordered_json& json, RGB_Color& color);

// The shortest text that reads back as the same double, with ".0" for integral values.
std::string shortestDoubleText(double value);

} // namespace quor
