/*
 * Builds a fade as a few stops of location and alpha, and reads the visibility of a point from
 * them by straight-line interpolation, with no state kept between calls.
 */
#include "app/src/UI/Conversion/EdgeFadeMask.h"

#include <algorithm>
#include <cmath>

namespace quor {

std::vector<std::pair<double, double>> edgeFadeStops(EdgeFadeStyle style, double fraction) {
    // NaN and infinity count as no fade; std::clamp alone would let NaN through.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    switch (style) {
    case EdgeFadeStyle::top:
        return {{0.0, 0.0}, {f, 1.0}, {1.0, 1.0}};
    case EdgeFadeStyle::bottom:
        return {{0.0, 1.0}, {1.0 - f, 1.0}, {1.0, 0.0}};
    case EdgeFadeStyle::topAndBottom:
        break;
    }
    return {{0.0, 0.0}, {f, 1.0}, {1.0 - f, 1.0}, {1.0, 0.0}};
}

double edgeFadeAlpha(EdgeFadeStyle style, double fraction, double width, double height, double x, double y) {
    if (x >= width - edgeFadeScrollerStripWidth || height <= 0)
        return 1.0;
    const double location = std::clamp(y / height, 0.0, 1.0);
    const auto stops = edgeFadeStops(style, fraction);
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const auto [from, fromAlpha] = stops[i - 1];
        const auto [to, toAlpha] = stops[i];
        if (location > to)
            continue;
        // Two stops at one place, as with top and fraction 0, would divide by zero.
        if (to <= from)
            return toAlpha;
        // With top, fraction 0.2 and height 100, y 10 lies at 0.1 and gives 0.5.
        return fromAlpha + (toAlpha - fromAlpha) * (location - from) / (to - from);
    }
    return stops.back().second;
}

} // namespace quor
