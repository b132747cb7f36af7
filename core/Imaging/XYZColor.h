#pragma once

// A colour in CIE XYZ, on the unit scale (a white's Y is 1) or the percent scale (a white's Y is
// 100). The other colour models (L*a*b*, LCh, L*u*v*, sRGB) and the reference whites are in
// core/Imaging/ColorModels.h; the conversions below return them.

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quor {

struct LABColor;
struct LCHColor;
struct LuvColor;
struct RGB_Color;
enum class Illuminants;

struct XYZColor {
    double _X = 0;
    double _Y = 0;
    double _Z = 0;
    double _alpha = 1;
    bool _scaled = false;

    XYZColor() = default;
    XYZColor(double X, double Y, double Z, double alpha = 1, bool scaled = false)
        : _X(X), _Y(Y), _Z(Z), _alpha(alpha), _scaled(scaled) {}

    // From three single-precision numbers, alpha 1, unit scale.
    static XYZColor fromSIMD(const std::array<float, 3>& xyz);
    // Each number replaced by its reciprocal, in single precision.
    static XYZColor reciprocalOf(const std::array<float, 3>& xyz);
    // Exactly three numbers, or nothing.
    static std::optional<XYZColor> fromArray(const std::vector<float>& xyz);
    // CIE 1976 (u', v') with Y = 1; nothing when either is missing.
    static std::optional<XYZColor> fromUVPrime(std::optional<double> uPrime, std::optional<double> vPrime);
    // CIE 1960 (u, v) with Y = 1 (v' = 1.5 v); nothing when either is missing.
    static std::optional<XYZColor> fromUV(std::optional<double> u, std::optional<double> v);

    double X() const { return _X; }
    double Y() const { return _Y; }
    double Z() const { return _Z; }
    double alpha() const { return _alpha; }

    XYZColor percentScaled() const;
    XYZColor unitScaled() const;
    std::tuple<double, double, double> xyz() const { return {_X, _Y, _Z}; }
    std::array<float, 3> simd() const;
    // (X/Y, 1, Z/Y), alpha kept, unit scale.
    XYZColor normalized() const;
    std::array<float, 3> normalizedSIMD() const;

    // CIE 1976 (u', v').
    std::pair<double, double> uvPrime() const;
    // CIE 1960 (u, v): (4X / (X + 15Y + 3Z), 6Y / (X + 15Y + 3Z)).
    std::pair<double, double> chromaticity1960() const {
        const double denominator = _X + 15 * _Y + 3 * _Z;
        return {4 * _X / denominator, 6 * _Y / denominator};
    }
    // CIE 1931 (x, y).
    std::pair<double, double> xyChromaticity() const;
    // (x, y, Y = 1) of a (u', v').
    static std::tuple<double, double, double> xyY(double uPrime, double vPrime);

    bool isBlack() const;
    // Compares the stored values, whatever the scale.
    bool isClose(double x, double y, double z, double tolerance) const;

    RGB_Color toRGB() const;
    LABColor toLAB() const;
    LCHColor toLCH() const;
    LuvColor toLuv(Illuminants illuminant) const;

    // Both brought to the unit scale; X, Y, Z and alpha exactly equal.
    bool operator==(const XYZColor& other) const;

    // "XYZ Color X=…, Y=…, Z=…" in the shortest form that reads back as the same numbers.
    std::string description() const;
    // With p decimals (p in 0...12, otherwise 6).
    std::string description(int precision) const;
    std::string fixedDescription() const;
};

} // namespace quor
