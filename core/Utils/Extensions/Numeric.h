#pragma once

// Small numeric operations of the adjustment conversions, and the fixed texts of a Boolean in logs
// and reports.

#include <cstdint>
#include <string_view>

namespace quor {

// lower when below, upper when above. A range of one value (lower not below upper) leaves the value
// alone, as slider conversions written against that behaviour expect.
double clamped(double value, double lower, double upper);

// value × to ÷ from; the value unchanged when from is 0.
double scaled(double value, double from, double to);

// value from the range a0...a1 linearly onto b0...b1; unchanged when a1 − a0 is 0.
double mapped(double value, double a0, double a1, double b0, double b1);

// Equal once both are rounded to `decimals` decimals (ties away from zero).
bool isEqual(double value, double other, int decimals);

// |value − other| ≤ |tolerance| + 2⁻⁵¹.
bool isApproximatelyEqual(double value, double other, double tolerance);

// Decimal digits: 1 for −9…9.
int digitCount(std::int64_t value);

// How many non-zero decimal digits of the number divide it exactly (124 → 3, 10 → 1).
int dividingDigitCount(std::int64_t value);

constexpr std::string_view yesNo(bool value) {
    return value ? "yes" : "no";
}
constexpr std::string_view onOff(bool value) {
    return value ? "On" : "Off";
}

} // namespace quor
