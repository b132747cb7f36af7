#pragma once

// A colour in CIE XYZ.

#include <utility>

namespace quor {

struct XYZColor {
    double _X = 0;
    double _Y = 0;
    double _Z = 0;
    double _alpha = 1;
    bool _scaled = false;

    XYZColor() = default;
    XYZColor(float x, float y, float z) : _X(x), _Y(y), _Z(z) {}

    // CIE 1960 (u, v): (4X / (X + 15Y + 3Z), 6Y / (X + 15Y + 3Z)).
    std::pair<double, double> chromaticity1960() const
    {
        const double denominator = _X + 15 * _Y + 3 * _Z;
        return {4 * _X / denominator, 6 * _Y / denominator};
    }

    bool operator==(const XYZColor&) const = default;
};

} // namespace quor
