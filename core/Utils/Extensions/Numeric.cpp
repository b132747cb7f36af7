/*
 * Plain arithmetic helpers without shared state; where a range or divisor is degenerate, the
 * conversions hand back their input instead of dividing by zero.
 */
#include "core/Utils/Extensions/Numeric.h"

#include <cmath>

namespace quor {

double clamped(double value, double lower, double upper) {
    // Written as a negation so that a NaN bound also leaves the value alone.
    if (!(lower < upper))
        return value;
    if (value < lower)
        return lower;
    if (value > upper)
        return upper;
    return value;
}

double scaled(double value, double from, double to) {
    if (from == 0.0)
        return value;
    return value * to / from;
}

double mapped(double value, double a0, double a1, double b0, double b1) {
    const double span = a1 - a0;
    if (span == 0.0)
        return value;
    // 5 from 0...10 onto 100...200 gives 100 * 5 / 10 + 100 = 150. Nothing is clamped: values
    // outside the range continue along the same line.
    return (b1 - b0) * (value - a0) / span + b0;
}

bool isEqual(double value, double other, int decimals) {
    const double factor = std::pow(10.0, decimals);
    // Compares rounding steps, not distance: with one decimal, 0.96 and 1.04 both become 1.0,
    // while 1.04 and 1.06 differ.
    return std::round(value * factor) / factor == std::round(other * factor) / factor;
}

bool isApproximatelyEqual(double value, double other, double tolerance) {
    return std::abs(value - other) <= std::abs(tolerance) + 4.440892098500626e-16;
}

int digitCount(std::int64_t value) {
    int count = 1;
    // Tests both signs instead of negating, because the smallest 64-bit number has no positive
    // counterpart.
    while (value <= -10 || value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

int dividingDigitCount(std::int64_t value) {
    int count = 0;
    std::int64_t rest = value;
    for (int position = digitCount(value); position > 0; --position) {
        // The digit's magnitude: n % -1 would overflow for the smallest 64-bit number.
        const std::int64_t digit = rest < 0 ? -(rest % 10) : rest % 10;
        // The zero test prevents a division by zero. Repeated digits count each time, so 11 gives
        // 2.
        if (digit != 0 && value % digit == 0)
            ++count;
        rest /= 10;
    }
    return count;
}

} // namespace quor
