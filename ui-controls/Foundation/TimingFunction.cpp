#include "ui-controls/Foundation/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace quor::uikit {

namespace {

// One coordinate of the cubic Bézier curve with end points 0 and 1 and control values a and b.
double bezier(double t, double a, double b) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double bezierDerivative(double t, double a, double b) {
    const double u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

} // namespace

TimingFunction::TimingFunction(double x1, double y1, double x2, double y2)
    : _x1(std::clamp(x1, 0.0, 1.0)), _y1(y1), _x2(std::clamp(x2, 0.0, 1.0)), _y2(y2) {}

double TimingFunction::evaluate(double x) const {
    if (!(x > 0)) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    if (_x1 == _y1 && _x2 == _y2) {
        return x; // a straight line
    }
    // Find the curve parameter t whose x is `x`: Newton's method from a good start, then bisection
    // where the slope is too flat for it (x(t) is monotonic because x1 and x2 lie in [0, 1]).
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(t, _x1, _x2) - x;
        if (std::fabs(error) < 1e-9) {
            return bezier(t, _y1, _y2);
        }
        const double slope = bezierDerivative(t, _x1, _x2);
        if (std::fabs(slope) < 1e-7) {
            break;
        }
        t -= error / slope;
        if (t < 0 || t > 1) {
            break;
        }
    }
    double low = 0;
    double high = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double value = bezier(t, _x1, _x2);
        if (std::fabs(value - x) < 1e-9) {
            break;
        }
        (value < x ? low : high) = t;
        t = (low + high) / 2;
    }
    return bezier(t, _y1, _y2);
}

} // namespace quor::uikit
