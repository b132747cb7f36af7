/*
 * Builds a rounded rectangle as a list of path elements and turns such lists into a QPainterPath,
 * keeping the order of the elements.
 */
#include "ui-controls/FlatPopUpButton/BezierPath.h"

#include "ui-controls/Foundation/UIKitResources.h"

#include <algorithm>

namespace quor::uikit {

BezierPath BezierPath::roundedRect(const QRectF& rect, double rx, double ry) {
    BezierPath path;
    // Radii are limited to half the side: in a 100 x 30 rectangle ry = 20 becomes 15, and the
    // vertical edges shrink to length zero. Width and height must not be negative, since
    // std::clamp needs ordered bounds.
    rx = std::clamp(rx, 0.0, rect.width() / 2);
    ry = std::clamp(ry, 0.0, rect.height() / 2);
    constexpr double k = 0.5522847498; // the control distance of a quarter circle
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // Runs clockwise on screen from the top edge; each segment starts where the last ended.
    path.move({l + rx, t});
    path.line({r - rx, t});
    path.curve({r, t + ry}, {r - rx + rx * k, t}, {r, t + ry - ry * k});
    path.line({r, b - ry});
    path.curve({r - rx, b}, {r, b - ry + ry * k}, {r - rx + rx * k, b});
    path.line({l + rx, b});
    path.curve({l, b - ry}, {l + rx - rx * k, b}, {l, b - ry + ry * k});
    path.line({l, t + ry});
    path.curve({l + rx, t}, {l, t + ry - ry * k}, {l + rx - rx * k, t});
    path.close();
    return path;
}

QPainterPath ukCGPath(const BezierPath& path) {
    QPainterPath result;
    for (const auto& element : path.elements) {
        switch (element.kind) {
        case BezierPath::moveTo:
            result.moveTo(element.points[0]);
            break;
        case BezierPath::lineTo:
            result.lineTo(element.points[0]);
            break;
        case BezierPath::curveTo:
            // curve() takes the end point first but stores it last, which is the order cubicTo
            // expects.
            result.cubicTo(element.points[0], element.points[1], element.points[2]);
            break;
        case BezierPath::closePath:
            result.closeSubpath();
            break;
        default:
            QUOR_LOG_ERROR(uiKitLogger(), "Unhandled CGPath case in NSBezierPath {} : type = {}", "ukCGPath",
                           element.kind);
            break;
        }
    }
    return result;
}

} // namespace quor::uikit
