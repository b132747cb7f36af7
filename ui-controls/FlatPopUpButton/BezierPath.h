#pragma once

// A Bézier path as a list of elements (move, line, cubic curve, close), and its conversion, element
// by element, into a QPainterPath for drawing.

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <array>
#include <vector>

namespace quor::uikit {

struct BezierPath {
    // The element kinds by their platform values; any other value is unknown.
    enum Kind : int { moveTo = 0, lineTo = 1, curveTo = 2, closePath = 3 };
    struct Element {
        int kind;
        std::array<QPointF, 3> points; // curveTo: two control points, then the end point
    };
    std::vector<Element> elements;

    void move(const QPointF& p) { elements.push_back({moveTo, {p, {}, {}}}); }
    void line(const QPointF& p) { elements.push_back({lineTo, {p, {}, {}}}); }
    void curve(const QPointF& end, const QPointF& c1, const QPointF& c2) {
        elements.push_back({curveTo, {c1, c2, end}});
    }
    void close() { elements.push_back({closePath, {}}); }

    // A rectangle with rounded corners of radii rx and ry (corners as cubic curves).
    static BezierPath roundedRect(const QRectF& rect, double rx, double ry);
};

// The drawing path equal to `path`; an unknown element kind is logged and skipped.
QPainterPath ukCGPath(const BezierPath& path);

} // namespace quor::uikit
