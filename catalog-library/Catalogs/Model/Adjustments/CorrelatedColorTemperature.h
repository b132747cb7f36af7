#pragma once

// The correlated colour temperature of a CIE XYZ colour, for white balances given as tristimulus
// values: Robertson's method over the CIE 1960 (u, v) diagram, through the raw white-balance code's
// `CCT` (tint = −3000 × Duv, so positive towards magenta and negative on the green side).

#include <optional>

namespace quor {

struct ColorTemperatureAndTint {
    double temperature = 0; // kelvin
    double tint = 0;
};

// X = Y = Z = 0 is read as the D65 white point (x 0.31271, y 0.32902). Nothing when the chromaticity
// or the temperature is not a finite number (negative or NaN inputs, a colour beyond the locus's
// infinite-temperature end).
std::optional<ColorTemperatureAndTint> correlatedColorTemperature(double X, double Y, double Z);

} // namespace quor
