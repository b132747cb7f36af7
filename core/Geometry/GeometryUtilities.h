#pragma once

#include "core/Geometry/Rect.h"
#include "core/Geometry/Rotation90.h"
#include "core/Geometry/Size.h"

namespace quor {

// Quarter-turn geometry with an explicit direction. A rectangle in the coordinates of a containing
// image is carried to the coordinates of the turned image; a half turn is the same either way.
class GeometryUtilities {
public:
    GeometryUtilities() = delete;

    // `rotation90` turns counter-clockwise with CCW and clockwise with CW; `rotation270` the other
    // way round. `Rect::rotated(rotation, container)` is this with CW.
    static Rect rotate(const Rect& rect, const Rect& container, Rotation90 rotation,
                       RotationDirection direction);
    static Size rotate(const Size& size, Rotation90 rotation) { return size.rotated(rotation); }

    // The whole image in normalised coordinates.
    static constexpr Rect unitRect() { return Rect(0, 0, 1, 1); }
};

} // namespace quor
