#pragma once

// Timing functions of the layer animations: a cubic Bézier curve from (0, 0) to (1, 1) with two
// control points, which maps the linear progress of an animation (0 … 1) to the progress of its value.

namespace quor::uikit {

class TimingFunction {
public:
    // The standard curves.
    static TimingFunction linear() { return {0, 0, 1, 1}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

    // Control points (x1, y1) and (x2, y2); x1 and x2 are clamped into [0, 1] so the curve stays a
    // function of time.
    TimingFunction(double x1, double y1, double x2, double y2);

    // The value progress at time progress `x` (clamped into [0, 1]); exact at 0 and 1.
    double evaluate(double x) const;

    double x1() const { return _x1; }
    double y1() const { return _y1; }
    double x2() const { return _x2; }
    double y2() const { return _y2; }
    bool operator==(const TimingFunction& other) const = default;

private:
    double _x1, _y1, _x2, _y2;
};

} // namespace quor::uikit
