#pragma once

#include "core/Geometry/Point.h"
#include "core/Geometry/Rotation90.h"
#include "core/Geometry/Size.h"

#include <optional>
#include <string>
#include <string_view>

namespace quor {

// A rectangle: origin and size, double precision (the value type of the platform's 2-D geometry).
// `origin` and `size` are kept as given; the min/max/mid accessors work on the standardized
// rectangle (negative width or height flipped), as the platform's accessors do.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    bool operator==(const Rect&) const = default;

    static constexpr Rect zero() { return {}; }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }

    Rect standardized() const;
    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const;
    double midY() const;
    bool isEmpty() const { return size.width == 0.0 || size.height == 0.0; }

    // The overlap of two rectangles; nothing when they do not overlap.
    std::optional<Rect> intersection(const Rect& other) const;

    // Carried through a quarter turn inside `container`, turning clockwise (see GeometryUtilities).
    Rect rotated(Rotation90 rotation, const Rect& container) const;

    // Free rotation; angles in radians unless the name says degrees.
    Point center() const { return {midX(), midY()}; }
    // Bounding box of the rectangle rotated about `around` (its own centre when absent).
    Rect rotatedByDegrees(double degrees, std::optional<Point> around = std::nullopt) const;
    // Size of the bounding box of the rotated rectangle, at the origin.
    Rect rotatedBoundsAtOrigin(double angle) const;
    // A point rotated with the rectangle and moved into the rotated rectangle's bounding box,
    // rounded to whole numbers (ties away from zero).
    Point rotatedPoint(const Point& point, double angle) const;
    // The largest upright rectangle of this aspect ratio inside the rectangle rotated by `angle`,
    // centred in the rotated bounding box.
    Rect straightenCropRect(double angle) const;

    // "x:1.00 y:2.00 ↔︎:3.00 ↕︎:4.00", for log messages.
    std::string shortDescription(double precision) const;
    // "x:y:width:height" with `decimals` decimals (6 when outside 0...12).
    std::string colonString(int decimals) const;
    // Reads the colon form "x:y:width:height"; nothing when malformed or followed by other text.
    static std::optional<Rect> fromColonString(std::string_view text);
};

// Bounding box of the rectangle's four corners rotated by `angle` (radians) about the origin.
// Positive angles turn from the positive x axis towards the positive y axis.
Rect rotatedBoundingBox(const Rect& rect, double angle);

// The second number when the first is less than or equal to it, else the first.
double maxDouble(double a, double b);

// The largest size with the aspect ratio of (width, height) inside that rectangle rotated by
// `degrees` (clamped to −45...45), centred on the same point. A non-positive width or height is
// returned unchanged.
Size largestRectInsideRotatedRect(double degrees, double width, double height);

} // namespace quor
