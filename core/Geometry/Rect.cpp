/*
 * Rectangle arithmetic in three groups: edges and overlap, quarter turns inside a container, and
 * free rotation by any angle. Edge accessors go through the standardized form, so negative sizes
 * are handled there. Free rotation sends the four corners through a small affine transform and
 * takes their bounding box, and the crop and point helpers build on that same turn. Text forms for
 * logs and for storage close the set.
 */
#include "core/Geometry/Rect.h"

#include "core/Types/AngleConversions.h"
#include "core/Utils/TextScanner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace quor {

// Flips negative sizes without moving the covered area: x 10 with width -4 becomes x 6 with width
// 4.
Rect Rect::standardized() const {
    Rect r = *this;
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

double Rect::minX() const {
    return standardized().origin.x;
}
double Rect::minY() const {
    return standardized().origin.y;
}
double Rect::maxX() const {
    const Rect r = standardized();
    return r.origin.x + r.size.width;
}
double Rect::maxY() const {
    const Rect r = standardized();
    return r.origin.y + r.size.height;
}
double Rect::midX() const {
    const Rect r = standardized();
    return r.origin.x + r.size.width * 0.5;
}
double Rect::midY() const {
    const Rect r = standardized();
    return r.origin.y + r.size.height * 0.5;
}

std::optional<Rect> Rect::intersection(const Rect& other) const {
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // Strict comparison, so rectangles that merely touch yield an overlap of zero width or height,
    // not nothing.
    if (x1 < x0 || y1 < y0)
        return std::nullopt;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Only the container's size is used; coordinates count from its corner, and the turn is clockwise
// with y pointing up. In a 100 by 50 container, the rectangle (10, 5, 20, 10) becomes (5, 70, 10,
// 20) for rotation90, (70, 35, 20, 10) for rotation180 and (35, 10, 10, 20) for rotation270.
Rect Rect::rotated(Rotation90 rotation, const Rect& container) const {
    // Clockwise: the same forms as a clockwise turn of GeometryUtilities.
    const double W = container.width();
    const double H = container.height();
    switch (rotation) {
    case Rotation90::noRotation:
        return *this;
    case Rotation90::rotation90:
        return Rect(y(), W - maxX(), height(), width());
    case Rotation90::rotation180:
        return Rect(W - maxX(), H - maxY(), width(), height());
    case Rotation90::rotation270:
        return Rect(H - maxY(), x(), height(), width());
    }
    return *this;
}

namespace {

// The platform's affine transform, reduced to what these operations need:
// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine {
    // The defaults are the identity transform.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine rotation(double angle) {
        const double cosA = std::cos(angle);
        const double sinA = std::sin(angle);
        return {cosA, sinA, -sinA, cosA, 0, 0};
    }
    // this, preceded by a translation (the platform's `translatedBy`).
    Affine translatedBy(double x, double y) const {
        // The shift happens before the existing transform, so it passes through a, b, c and d, and
        // only the offset changes.
        Affine t = *this;
        t.tx += a * x + c * y;
        t.ty += b * x + d * y;
        return t;
    }
    // this, preceded by a rotation (the platform's `rotated(by:)`).
    Affine rotatedBy(double angle) const {
        // The new rotation acts on points first. It leaves the origin in place, so tx and ty carry
        // over.
        const Affine r = rotation(angle);
        return {r.a * a + r.b * c, r.a * b + r.b * d, r.c * a + r.d * c, r.c * b + r.d * d, tx, ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    Rect apply(const Rect& rect) const {
        const Rect r = rect.standardized();
        // An affine image of a rectangle is spanned by its corners, so these four are enough for
        // the bounding box.
        const Point corners[] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                                 apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
        double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
        for (const Point& p : corners) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
};

} // namespace

Rect rotatedBoundingBox(const Rect& rect, double angle) {
    return Affine::rotation(angle).apply(rect);
}

Rect Rect::rotatedByDegrees(double degrees, std::optional<Point> around) const {
    const Point c = around.value_or(center());
    // Points meet these steps from right to left: centre moved to the origin, turn, centre moved
    // back. The rectangle (0, 0, 4, 2) turned by 90 degrees about its centre (2, 1) gives (1, -1,
    // 2, 4), apart from rounding error.
    const Affine transform =
        Affine{1, 0, 0, 1, c.x, c.y}.rotatedBy(degreesToRadians(degrees)).translatedBy(-c.x, -c.y);
    return transform.apply(*this);
}

Rect Rect::rotatedBoundsAtOrigin(double angle) const {
    const Rect bounds = rotatedBoundingBox(*this, angle);
    return Rect(0, 0, bounds.width(), bounds.height());
}

Point Rect::rotatedPoint(const Point& point, double angle) const {
    Point p = Affine::rotation(angle).apply(point);
    // Moves the rotated box's lowest corner to the origin. This holds for a rectangle starting at
    // (0, 0) and turns of at most 90 degrees either way: a positive turn pushes the box left by
    // sin times height, a negative one pushes it down by sin times width. In a 4 by 2 rectangle
    // turned by 90 degrees, (4, 0) goes to (0, 4) and then to (2, 4).
    if (angle > 0)
        p.x += std::sin(angle) * height();
    else
        p.y += -width() * std::sin(angle);
    return p.rounded(RoundingRule::toNearestOrAwayFromZero);
}

Rect Rect::straightenCropRect(double angle) const {
    const Size inner = largestRectInsideRotatedRect(radiansToDegrees(angle), width(), height());
    const Rect bounds = rotatedBoundsAtOrigin(angle);
    // A rectangle and its rotated bounding box share a centre, so centring on the box also centres
    // the crop on the image.
    return Rect(bounds.midX() - inner.width * 0.5, bounds.midY() - inner.height * 0.5, inner.width,
                inner.height);
}

std::string Rect::shortDescription(double precision) const {
    const int n = detail::shortFormDecimals(precision);
    return fmt::format("x:{:.{}f} y:{:.{}f} {}", x(), n, y(), n, size.shortDescription(precision));
}

std::string Rect::colonString(int decimals) const {
    const int m = decimals >= 0 && decimals <= 12 ? decimals : 6;
    return fmt::format("{:.{}f}:{:.{}f}:{:.{}f}:{:.{}f}", x(), m, y(), m, width(), m, height(), m);
}

std::optional<Rect> Rect::fromColonString(std::string_view text) {
    TextScanner scanner(text);
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !scanner.scanString(":"))
            return std::nullopt;
        const auto value = scanner.scanFloat();
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    // The fourth number must end the text, so "1:2:3:4:5" is refused, just as "1:2:3" is for
    // lacking a third colon.
    if (!scanner.isAtEnd())
        return std::nullopt;
    return Rect(values[0], values[1], values[2], values[3]);
}

double maxDouble(double a, double b) {
    // The comparison is false for NaN, so a NaN in either place returns the first number.
    return a <= b ? b : a;
}

Size largestRectInsideRotatedRect(double degrees, double w, double h) {
    if (w <= 0 || h <= 0)
        return {w, h};
    const double a = degreesToRadians(std::clamp(degrees, -45.0, 45.0));
    const double c = std::cos(a);
    const double s = std::abs(std::sin(a));
    // Seen from the rotated rectangle, an upright W by H needs W·c + H·s of its width and W·s +
    // H·c of its height. With the ratio fixed, the shorter side is the tighter limit, and solving
    // for it gives the formula. For 200 by 100 at 30 degrees, W is 1 / (0.00433 + 0.005), about
    // 107.2, and H about 53.6.
    if (w / h >= 1.0) {
        const double W = 1.0 / (c / w + s / h);
        return {W, W * h / w};
    }
    const double H = 1.0 / (c / h + s / w);
    return {H * w / h, H};
}

} // namespace quor
