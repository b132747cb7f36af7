/*
 * Rounds, measures and prints points. Rounding is done one coordinate at a time by a free
 * function, and the number of printed decimals comes from a helper that takes the wanted
 * precision.
 */
#include "core/Geometry/Point.h"

#include <fmt/format.h>

#include <cmath>

namespace quor {

double roundedValue(double value, RoundingRule rule) {
    switch (rule) {
    case RoundingRule::toNearestOrAwayFromZero:
        return std::round(value);
    case RoundingRule::toNearestOrEven: {
        // nearbyint follows the floating-point environment, which is round-to-nearest-even
        // unless someone changed it; compute it explicitly instead.
        const double floor = std::floor(value);
        const double difference = value - floor;
        // Ties go to the even neighbour: 2.5 has floor 2 and gives 2, 3.5 has floor 3 and gives 4,
        // and -2.5 has floor -3 and gives -2. NaN and infinities fail both comparisons and come
        // out unchanged in kind.
        if (difference < 0.5)
            return floor;
        if (difference > 0.5)
            return floor + 1.0;
        return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
    }
    case RoundingRule::up:
        return std::ceil(value);
    case RoundingRule::down:
        return std::floor(value);
    case RoundingRule::towardZero:
        return std::trunc(value);
    case RoundingRule::awayFromZero:
        return value < 0 ? std::floor(value) : std::ceil(value);
    }
    return value;
}

Point Point::rounded(RoundingRule rule) const {
    return {roundedValue(x, rule), roundedValue(y, rule)};
}

Point Point::flooredPair() const {
    return {std::floor(x), std::floor(y)};
}

double Point::distance(const Point& other) const {
    return std::hypot(other.x - x, other.y - y);
}

std::string Point::shortDescription(double precision) const {
    const int n = detail::shortFormDecimals(precision);
    return fmt::format("x:{:.{}f} y:{:.{}f}", x, n, y, n);
}

namespace detail {

int shortFormDecimals(double precision) {
    // Written as a negation so that NaN is caught too.
    if (!(precision > 0.0) || !std::isfinite(precision))
        return 1;
    // 0.05 has a logarithm of about -1.3, floored to -2, which gives 2 decimals; 10 would give -1
    // and is raised to 1.
    const double decimals = -std::floor(std::log10(precision));
    return decimals > 1.0 ? static_cast<int>(decimals) : 1;
}

} // namespace detail

} // namespace quor
