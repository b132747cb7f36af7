/*
 * Turns an XYZ colour into a temperature in kelvin and a tint by projecting it to (u, v) and
 * finding the two isotherms it lies between. One weight, taken from the distances to those two
 * lines, interpolates the temperature, the locus point and the isotherm direction; the tint is the
 * offset left along that direction. Temperatures stay between 1000000 / 600, about 1667 K, and
 * 1000000 / 10 = 100000 K.
 */
#include "catalog-library/Catalogs/Adjustments/CorrelatedColorTemperature.h"

#include <array>
#include <cmath>

namespace quor {

namespace {

// Robertson's isotherms: reciprocal temperature (per megakelvin), the locus point (u, v) and the
// isotherm's slope.
struct Isotherm {
    double reciprocal;
    double u;
    double v;
    double slope;
};

// Must stay in ascending reciprocal order, because the search compares neighbours. The first entry
// only ever gets weight 0.
constexpr std::array<Isotherm, 31> isotherms = {{
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
}};

// An offset of 0.001 along the isotherm's direction gives a tint of -3.
constexpr double tintScale = -3000.0;

} // namespace

std::optional<ColorTemperatureAndTint> correlatedColorTemperature(double X, double Y, double Z)
{
    double u = 0;
    double v = 0;
    if (X == 0 && Y == 0 && Z == 0) {
        // D65 from its (x, y): u = 4x / (−2x + 12y + 3), v = 6y / (−2x + 12y + 3).
        const double x = 0.31271;
        const double y = 0.32902;
        const double d = -2 * x + 12 * y + 3;
        u = 4 * x / d;
        v = 6 * y / d;
    } else {
        const double d = X + 15 * Y + 3 * Z;
        u = 4 * X / d;
        v = 6 * Y / d;
    }
    // A zero denominator, as for (3, 0, -1), leaves an infinite or NaN coordinate.
    if (!std::isfinite(u) || !std::isfinite(v))
        return std::nullopt;

    // Walk the isotherms until the colour changes side; the colour lies between the last two.
    double lastDistance = 0;
    double lastDu = 0;
    double lastDv = 0;
    for (std::size_t index = 1; index < isotherms.size(); ++index) {
        const Isotherm& isotherm = isotherms[index];
        double du = 1.0;
        double dv = isotherm.slope;
        const double length = std::sqrt(1.0 + dv * dv);
        du /= length;
        dv /= length;
        // Signed distance to the isotherm's line, which relies on the unit direction; positive
        // means the colour lies further on, towards lower temperatures.
        double distance = -(u - isotherm.u) * dv + (v - isotherm.v) * du;
        if (distance <= 0 || index == isotherms.size() - 1) {
            // Beyond the last isotherm the distance becomes 0, so f is 0 and the result stops at
            // that entry.
            if (distance > 0)
                distance = 0;
            distance = -distance;
            // The previous isotherm's weight. With distances 0.003 to the 150 line and 0.001 to
            // the 175 line, f is 0.25, the reciprocal 168.75 and the temperature about 5926 K.
            // Index 1 has no earlier distance to use.
            const double f = index == 1 ? 0.0 : distance / (lastDistance + distance);
            const Isotherm& previous = isotherms[index - 1];
            const double reciprocal = previous.reciprocal * f + isotherm.reciprocal * (1 - f);
            const double temperature = 1.0e6 / reciprocal;
            if (!std::isfinite(temperature))
                return std::nullopt;
            const double offsetU = u - (previous.u * f + isotherm.u * (1 - f));
            const double offsetV = v - (previous.v * f + isotherm.v * (1 - f));
            du = du * (1 - f) + lastDu * f;
            dv = dv * (1 - f) + lastDv * f;
            // A blend of two different unit vectors is shorter than 1, which would shrink the
            // tint.
            const double directionLength = std::sqrt(du * du + dv * dv);
            du /= directionLength;
            dv /= directionLength;
            return ColorTemperatureAndTint{temperature, (offsetU * du + offsetV * dv) * tintScale};
        }
        lastDistance = distance;
        lastDu = du;
        lastDv = dv;
    }
    return std::nullopt;
}

} // namespace quor
