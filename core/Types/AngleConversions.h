#pragma once

#include <numbers>

namespace quor {

// Multiplication first, then division, so that whole angles such as 180 convert exactly.
constexpr double degreesToRadians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
constexpr double radiansToDegrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

} // namespace quor
