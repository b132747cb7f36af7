#include "catalog-library/Catalogs/Model/Adjustments/CorrelatedColorTemperature.h"

#include "raw-bridge/CCT.h"

#include <cmath>

namespace quor {

std::optional<ColorTemperatureAndTint> correlatedColorTemperature(double X, double Y, double Z) {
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
    if (!std::isfinite(u) || !std::isfinite(v))
        return std::nullopt;
    // Robertson's isotherms, shared with the raw white-balance code.
    const CCT cct = CCT::robertson(u, v);
    if (!std::isfinite(cct.temperature()) || !std::isfinite(cct.tint()))
        return std::nullopt;
    return ColorTemperatureAndTint{cct.temperature(), cct.tint()};
}

} // namespace quor
