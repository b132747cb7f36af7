/*
 * Derives a version's activity flags, rotation and normalized crop from the virtual members that
 * each stack overrides. Nothing is cached, so every call asks those members again. The broad
 * questions are built from the narrower ones, and the crop calculation ends with the same quarter
 * turn that orients the image size.
 */
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

#include <cmath>

namespace quor {

bool ImageAdjustmentStack::hasAnyAdjustment() const {
    return hasActiveGeometryAdjustments() || hasActiveDevelopAdjustments() || hasActiveCorrections() ||
           hasActiveNativeAdjustments();
}

bool ImageAdjustmentStack::hasActiveGeometryAdjustments() const {
    if (combinedRotation() != originalImageRotation())
        return true;
    return isEnabledAndActive(cropAdjustment()) || isEnabledAndActive(straightenAdjustment()) ||
           isEnabledAndActive(flipAdjustment());
}

bool ImageAdjustmentStack::hasActiveDevelopAdjustments() const {
    return isEnabledAndActive(developAdjustment()) || isEnabledAndActive(localAdjustment());
}

bool ImageAdjustmentStack::hasActiveCorrections() const {
    return isEnabledAndActive(gradientBasedCorrections()) ||
           isEnabledAndActive(circularGradientBasedCorrections()) ||
           isEnabledAndActive(paintBasedCorrections());
}

// Unsupported adjustments count here but not in hasAnyAdjustment, so a stack with nothing but that
// flag answers false to both.
bool ImageAdjustmentStack::hasOnlyGeometryAdjustments() const {
    return !hasActiveNativeAdjustments() && !hasActiveDevelopAdjustments() && !hasNonSupportedAdjustments() &&
           !hasActiveCorrections();
}

std::int64_t ImageAdjustmentStack::relativeRotation() const {
    // Adding 360 keeps the result from going negative for angles from 0 to 359: shown 0 with
    // original 270 gives 90.
    return (combinedRotation() + 360 - originalImageRotation()) % 360;
}

Rotation90 ImageAdjustmentStack::rotationQuarterTurns() const {
    return rotation90FromDegrees(originalImageRotation(), DegreesReading::exact)
        .value_or(Rotation90::noRotation);
}

namespace {
// Guards the divisions in normalizedCropRect, whose divisors are the frame's width and height.
bool isUsableFrame(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width != 0 && size.height != 0;
}
} // namespace

std::optional<Rect> ImageAdjustmentStack::normalizedCropRect() const {
    const auto crop = cropAdjustment();
    const auto straighten = straightenAdjustment();
    if (!crop && !straighten)
        return std::nullopt;

    Rect fractions;
    if (!crop) {
        // Both rectangles are placed relative to the bounding box's corner at (0, 0), so dividing
        // by its size gives fractions directly.
        const Rect image(Point::zero(), originalImageSize());
        const Rect bounds = straighten->boundingRect(image);
        if (!isUsableFrame(bounds.size))
            return std::nullopt;
        const Rect inscribed = straighten->croppedRect(image);
        fractions = Rect(inscribed.x() / bounds.width(), inscribed.y() / bounds.height(),
                         inscribed.width() / bounds.width(), inscribed.height() / bounds.height());
    } else {
        // Without a straighten, a crop at (400, 600) of 3200 x 1800 in a 4000 x 3000 frame gives
        // 0.1, 0.2, 0.8, 0.6.
        const Rect frame(Point::zero(), crop->originalSize);
        const Rect bounds = straighten ? straighten->boundingRect(frame) : frame;
        if (!isUsableFrame(bounds.size))
            return std::nullopt;
        fractions = Rect(crop->origin.x / bounds.width(), crop->origin.y / bounds.height(),
                         crop->newSize.width / bounds.width(), crop->newSize.height / bounds.height());
    }
    // A usable frame is not enough, since the crop's own origin or size may be NaN or infinite.
    if (!std::isfinite(fractions.x()) || !std::isfinite(fractions.y()) || !std::isfinite(fractions.width()) ||
        !std::isfinite(fractions.height()))
        return std::nullopt;
    // The turn happens inside the unit square because the values are already fractions. It follows
    // the original's orientation alone; the user's rotation is not applied.
    return fractions.rotated(rotationQuarterTurns(), Rect(0, 0, 1, 1));
}

} // namespace quor
