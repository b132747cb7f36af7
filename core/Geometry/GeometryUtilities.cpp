#include "core/Geometry/GeometryUtilities.h"

namespace quor {

Rect GeometryUtilities::rotate(const Rect& rect, const Rect& container, Rotation90 rotation,
                               RotationDirection direction) {
    if (rotation == Rotation90::noRotation || rotation == Rotation90::rotation180)
        return rect.rotated(rotation, container);
    // A counter-clockwise quarter turn is the clockwise turn the other way.
    if (direction == RotationDirection::CCW)
        rotation = inverted(rotation);
    return rect.rotated(rotation, container);
}

} // namespace quor
