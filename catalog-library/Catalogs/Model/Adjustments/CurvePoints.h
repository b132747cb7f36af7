#pragma once

// One point of a tone curve and the points of one tone curve. Copies of a develop adjustment share
// the points, which are fixed once the curve is made: a reader builds a new curve rather than changing
// one, so the copies that reader and writer threads hold never race. Two curves are equal when their
// points are.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace quor {

// One control point of a tone curve, in the unit square. Aperture archives its curves' points with
// the same three fields (its own name for them is DGControlPoint).
struct CurvePoint {
    // Points closer than this are taken as one.
    static constexpr double LIMIT = 0.01;

    double x = 0;
    double y = 0;
    bool _editable = false;

    bool operator==(const CurvePoint&) const = default;
};

class CurvePoints {
public:
    CurvePoints() : _points(empty()) {}
    CurvePoints(std::vector<CurvePoint> points) // NOLINT(google-explicit-constructor): a list is a curve
        : _points(std::make_shared<const std::vector<CurvePoint>>(std::move(points))) {}
    CurvePoints(std::initializer_list<CurvePoint> points) : CurvePoints(std::vector<CurvePoint>(points)) {}

    const std::vector<CurvePoint>& points() const { return *_points; }
    std::size_t size() const { return _points->size(); }
    const CurvePoint& operator[](std::size_t index) const { return (*_points)[index]; }
    auto begin() const { return _points->begin(); }
    auto end() const { return _points->end(); }

    bool operator==(const CurvePoints& other) const {
        return _points == other._points || *_points == *other._points;
    }

    // "[ControlPoint[x=0.000,y=0.000], ControlPoint[x=1.000,y=1.000]]".
    std::string description() const;

private:
    static const std::shared_ptr<const std::vector<CurvePoint>>& empty();

    std::shared_ptr<const std::vector<CurvePoint>> _points;
};

// "ControlPoint[x=%5.3f,y=%5.3f]".
std::string controlPointText(const CurvePoint& point);

// Exactly two points, (0, 0) then (1, 1), compared exactly.
bool isIdentityCurve(const CurvePoints& curve);

} // namespace quor
