#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCropConversion.h"

#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarStateInfo.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
#include "core/Geometry/GeometryUtilities.h"

#include <cmath>
#include <numbers>

namespace quor {

void fillFromLuminarCrop(CropAdjustment& crop, const LuminarStateCropInfo& info,
                         std::int64_t masterRotation) {
    constexpr double pi = std::numbers::pi;
    double angle = info.rotation;
    if (angle > pi)
        angle -= 2 * pi;
    const Rotation90 turn =
        rotation90FromDegrees(masterRotation, DegreesReading::exact).value_or(Rotation90::noRotation);
    const Rect image(0, 0, info.imageSizeWidht, info.imageSizeHeight);
    const Rect rect(info.cropRectX, info.cropRectY, info.cropRectWidht, info.cropRectHeight);

    // Both branches turn the rectangle the same way: the image's quarter turn counter-clockwise. The
    // size is the same whichever way it turns.
    const Rect turned = GeometryUtilities::rotate(rect, image, turn, RotationDirection::CCW);
    const Size frame = GeometryUtilities::rotate(image.size, turn);
    crop.originalSize = frame;
    crop.newSize = turned.size;
    if (angle == 0.0) {
        crop.origin = turned.origin;
    } else {
        const double w = turned.width();
        const double h = turned.height();
        const double cosA = std::cos(angle);
        const double sinA = std::sin(angle);
        // The crop's corner turned by the angle about the crop's centre, then turned back about the
        // frame's origin.
        const double cx = turned.x() + w / 2;
        const double cy = turned.y() + h / 2;
        const double px = cx + (-w / 2) * cosA - (-h / 2) * sinA;
        const double py = cy + (-w / 2) * sinA + (-h / 2) * cosA;
        double x = px * cosA + py * sinA;
        double y = -px * sinA + py * cosA;
        if (angle < 0)
            x += -frame.height * sinA;
        else
            y += frame.width * sinA;
        crop.origin = Point{std::round(x), std::round(y)};
    }
    crop.isEnabled = true;
}

} // namespace quor
