#pragma once

#include <string>

namespace quor {

// How a floating-point value is rounded to a whole number.
enum class RoundingRule { toNearestOrAwayFromZero, toNearestOrEven, up, down, towardZero, awayFromZero };

double roundedValue(double value, RoundingRule rule);

// A point in a plane, double-precision coordinates (the value type of the platform's 2-D geometry).
struct Point {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const Point&) const = default;

    static constexpr Point zero() { return {}; }

    Point rounded(RoundingRule rule) const;
    // Both coordinates rounded down.
    Point flooredPair() const;
    double distance(const Point& other) const;

    // "x:1.23 y:5.00": the number of decimals follows from the precision (0.01 gives 2, anything of 0.1
    // and up gives 1). Meant for log messages.
    std::string shortDescription(double precision) const;
};

namespace detail {
// Decimals for a short text form: max(1, -floor(log10 precision)); 1 for a precision that is not a
// positive finite number.
int shortFormDecimals(double precision);
} // namespace detail

} // namespace quor
