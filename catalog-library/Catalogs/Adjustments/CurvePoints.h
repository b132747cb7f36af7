#pragma once

// The points of one tone curve. Copies of a develop adjustment share the points, which are fixed once
// the curve is made: a reader builds a new curve rather than changing one, so the copies that reader
// and writer threads hold never race. Two curves are equal when their points are.

#include "catalog-library/Catalogs/AppleAperture/Adjustments/DGControlPoint.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace quor {

class CurvePoints {
public:
    CurvePoints() : _points(empty()) {}
    CurvePoints(std::vector<DGControlPoint> points) // NOLINT(google-explicit-constructor): a list is a curve
        : _points(std::make_shared<const std::vector<DGControlPoint>>(std::move(points))) {}
    CurvePoints(std::initializer_list<DGControlPoint> points)
        : CurvePoints(std::vector<DGControlPoint>(points)) {}

    const std::vector<DGControlPoint>& points() const { return *_points; }
    std::size_t size() const { return _points->size(); }
    const DGControlPoint& operator[](std::size_t index) const { return (*_points)[index]; }
    auto begin() const { return _points->begin(); }
    auto end() const { return _points->end(); }

    bool operator==(const CurvePoints& other) const {
        return _points == other._points || *_points == *other._points;
    }

    // "[ControlPoint[x=0.000,y=0.000], ControlPoint[x=1.000,y=1.000]]".
    std::string description() const;

private:
    static const std::shared_ptr<const std::vector<DGControlPoint>>& empty();

    std::shared_ptr<const std::vector<DGControlPoint>> _points;
};

// "ControlPoint[x=%5.3f,y=%5.3f]".
std::string controlPointText(const DGControlPoint& point);

// Exactly two points, (0, 0) then (1, 1), compared exactly.
bool isIdentityCurve(const CurvePoints& curve);

} // namespace quor
