#pragma once

// Arcs described the way the progress rings and wedges think of them: angles in radians measured
// in an upward-pointing (y-up) frame, so π/2 is the top of the circle and 0 is three o'clock, and a
// `clockwise` flag meaning "the angle decreases". The paths come out in widget coordinates (y down).
//
// The sweep follows the usual arc rule: the amount is end − start (start − end when clockwise),
// reduced into [0, 2π); an amount of 2π or more is one full turn.

#include <QPainterPath>
#include <QPointF>

namespace quor::uikit {

// The signed sweep of the arc, in radians: negative when it turns clockwise on screen.
double arcSweep(double start, double end, bool clockwise);

// The point at `angle` on the circle, in widget coordinates.
QPointF pointOnCircle(QPointF centre, double radius, double angle);

// Adds the arc to `path`: an empty path starts at the arc's first point; otherwise a straight line
// joins the current point to it.
void addArc(QPainterPath& path, QPointF centre, double radius, double start, double end, bool clockwise);

// The part of the arc between the fractions `from` and `to` of its length (a stroke's start and
// end); empty when the radius is not positive or `to` ≤ `from`.
QPainterPath arcSegment(QPointF centre, double radius, double start, double end, bool clockwise, double from,
                        double to);

} // namespace quor::uikit
