/*
 * Turns arcs given by start and end angles into painter paths. The signed sweep is computed in one
 * place, and both path builders convert it to the degrees that QPainterPath expects.
 */
#include "ui-controls/Foundation/Arc.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace quor::uikit {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double degrees = 180.0 / pi;
} // namespace

// Clockwise from π/2 to 0 gives −π/2; counter-clockwise from 0 to −π/2 wraps round to 3π/2. Equal
// angles give 0, not a full turn.
double arcSweep(double start, double end, bool clockwise) {
    double amount = clockwise ? start - end : end - start;
    if (amount >= 2 * pi) {
        amount = 2 * pi;
    } else {
        amount = std::fmod(amount, 2 * pi);
        if (amount < 0) {
            amount += 2 * pi;
        }
    }
    return clockwise ? -amount : amount;
}

QPointF pointOnCircle(QPointF centre, double radius, double angle) {
    return {centre.x() + radius * std::cos(angle), centre.y() - radius * std::sin(angle)};
}

void addArc(QPainterPath& path, QPointF centre, double radius, double start, double end, bool clockwise) {
    const QPointF first = pointOnCircle(centre, radius, start);
    if (path.elementCount() == 0) {
        path.moveTo(first);
    } else {
        path.lineTo(first);
    }
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // arcTo also counts positive angles counter-clockwise from three o'clock, so the signs carry
    // over unchanged.
    path.arcTo(box, start * degrees, arcSweep(start, end, clockwise) * degrees);
}

QPainterPath arcSegment(QPointF centre, double radius, double start, double end, bool clockwise, double from,
                        double to) {
    QPainterPath path;
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    // Written as a negation so that a NaN radius is rejected too.
    if (!(radius > 0) || to <= from) {
        return path;
    }
    const double sweep = arcSweep(start, end, clockwise);
    // For a sweep of −2π from π/2, the fraction 0.25 starts the segment at angle 0.
    const double a = start + sweep * from;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.moveTo(pointOnCircle(centre, radius, a));
    path.arcTo(box, a * degrees, sweep * (to - from) * degrees);
    return path;
}

} // namespace quor::uikit
