/*
 * Reduces an adjustment stack's straighten, crop and quarter turns to one record of upright crop
 * rectangle, image size and angle in radians. Straightening alone yields a centred inscribed
 * rectangle; an enabled crop takes one of two paths, with or without straightening, that meet at
 * shared zero checks and rounding. The synthetic test works backwards from the finished record
 * alone, recomputing the inscribed rectangle from its image size and angle, and the text
 * description includes that verdict.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarStateInfo.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "core/Utils/Extensions/Numeric.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

constexpr double pi = 3.14159265358979323846;

double nearest(double value) {
    return std::round(value);
}

// Compares height over width with the image's ratio and its inverse, so a 2000 × 3000 crop (1.5)
// matches a 6000 × 4000 image (0.6667, inverse 1.5). A zero side makes the ratio 1 instead of
// dividing by zero.
double aspectFields(double width, double height, double imageWidth, double imageHeight) {
    const double r1 = (height == 0 || width == 0) ? 1 : height / width;
    const bool plainImage = imageWidth == 0 || imageHeight == 0;
    const double r2 = plainImage ? 1 : imageHeight / imageWidth;
    const double r3 = plainImage ? 1 : 1 / r2;
    constexpr double tolerance = 0.00001;
    return std::abs(r1 - r2) < tolerance || std::abs(r1 - r3) < tolerance
               ? LuminarStateCropInfo::keepsImageAspect
               : 0;
}

// The largest upright rectangle inside a width × height rectangle turned by `radians`, each side
// floored; angles between π and 2π count as the negative angle they equal.
Size inscribedSize(double radians, double width, double height) {
    const double reduced = radians > pi && radians < 2 * pi ? radians - 2 * pi : radians;
    return largestRectInsideRotatedRect(reduced * 180 / pi, width, height).flooredPair();
}

Point rotatedAboutOrigin(Point point, double angle) {
    return {point.x * std::cos(angle) - point.y * std::sin(angle),
            point.x * std::sin(angle) + point.y * std::cos(angle)};
}

void logZeroSide(const char* name, const CropAdjustment& crop) {
    QUOR_CATALOG_LOG(LogLevel::severe, "init(from:)",
                     "Came accross a minDimension=0.0 for {} in cropInfo {}. Ignoring crop.", name,
                     crop.description());
}

} // namespace

std::string LuminarStateCreationInfo::description() const {
    return "Build: " + Build + " - Platform: " + Platform + " - Version: " + Version;
}

std::optional<LuminarStateCropInfo> LuminarStateCropInfo::from(const ImageAdjustmentStack& stack) {
    const Size original = stack.originalImageSize();
    const Rotation90 turns = stack.rotationQuarterTurns();
    const Size oriented = original.rotated(turns);
    const std::optional<StraightenAdjustment> straighten = stack.straightenAdjustment();
    const std::optional<CropAdjustment> crop = stack.cropAdjustment();
    const bool straightens = straighten && straighten->isEnabled;
    const bool crops = crop && crop->isEnabled;

    // guidesType keeps its default 0 on every path, and rotation stays 0 for a crop without
    // straightening, which isSynthetic then reports as false.
    LuminarStateCropInfo info;
    if (straightens && !crops) {
        const double angle = straighten->rotation * pi / 180;
        const Size inner = inscribedSize(angle, original.width, original.height);
        info.cropRectWidht = nearest(inner.width);
        info.cropRectHeight = nearest(inner.height);
        // Half the leftover goes on each side: 6000 wide with 5000 inside starts at 500.
        info.cropRectX = nearest((original.width - inner.width) / 2);
        info.cropRectY = nearest((original.height - inner.height) / 2);
        // The image side stays as stored, neither made whole nor turned: our reader reads it back
        // the same way.
        info.imageSizeWidht = original.width;
        info.imageSizeHeight = original.height;
        info.rotation = angle;
        info.aspectRatioWidht = info.aspectRatioHeight = keepsImageAspect;
        return info;
    }
    // The crop is dereferenced only once it is known to be enabled. Zero width ends here without a
    // log entry; zero height gets as far as the logged check below.
    if (!crops || crop->newSize.width == 0)
        return std::nullopt;

    Rect rect;
    Size cropSize;
    const char* zeroImageName = "rotatedImageSize";
    const char* zeroCropName = "rotatedSize";
    if (straightens) {
        const double angle = straighten->rotation * pi / 180;
        // The shift is zero or negative on one axis, chosen by the angle's sign: +30° with a width
        // of 4000 gives (0, -2000), -30° with a height of 3000 gives (-1500, 0).
        const Point shift = angle >= 0 ? Point{0, -std::sin(angle) * crop->originalSize.width}
                                       : Point{std::sin(angle) * crop->originalSize.height, 0};
        const Point p{nearest(crop->origin.x + shift.x), nearest(crop->origin.y + shift.y)};
        const Point centre = crop->cropRect().center();
        const Point c{centre.x + shift.x, centre.y + shift.y};
        const Point c2 = rotatedAboutOrigin(c, angle);
        // The corner moves by as much as the centre does when turned about the origin, so the
        // rectangle stays upright and keeps its size. Quarter turns follow, within the unturned
        // original's frame.
        const Point moved{p.x + (c2.x - c.x), p.y + (c2.y - c.y)};
        rect = Rect(moved, crop->newSize).rotated(turns, Rect(0, 0, original.width, original.height));
        cropSize = rect.size;
        info.rotation = angle;
        zeroImageName = "originalSizeWithRotation";
        zeroCropName = "rotatedNewRect";
    } else {
        rect =
            crop->cropRect().rotated(turns, Rect(0, 0, crop->originalSize.width, crop->originalSize.height));
        // On this path the rectangle supplies just the position; the size comes from newSize,
        // turned separately.
        cropSize = crop->newSize.rotated(turns);
    }
    if (std::min(oriented.width, oriented.height) == 0) {
        logZeroSide(zeroImageName, *crop);
        return std::nullopt;
    }
    if (std::min(cropSize.width, cropSize.height) == 0) {
        logZeroSide(zeroCropName, *crop);
        return std::nullopt;
    }
    info.cropRectX = nearest(rect.x());
    info.cropRectY = nearest(rect.y());
    info.cropRectWidht = nearest(cropSize.width);
    info.cropRectHeight = nearest(cropSize.height);
    info.imageSizeWidht = nearest(oriented.width);
    info.imageSizeHeight = nearest(oriented.height);
    // The ratio is taken from unrounded sides, since rounding could break a match: 100 × 66.667
    // fits a 3:2 image, 100 × 67 does not.
    info.aspectRatioWidht = info.aspectRatioHeight =
        aspectFields(cropSize.width, cropSize.height, oriented.width, oriented.height);
    return info;
}

bool LuminarStateCropInfo::isSynthetic() const {
    if (rotation == 0)
        return false;
    const double reduced = rotation > pi ? rotation - 2 * pi : rotation;
    const Size inner =
        largestRectInsideRotatedRect(reduced * 180 / pi, imageSizeWidht, imageSizeHeight).flooredPair();
    // Both sides are divisors below.
    if (cropRectWidht == 0 || cropRectHeight == 0)
        return false;
    // The difference is relative to the stored side and the bound is strict: for a stored width of
    // 5000, an inscribed 5009 passes and 5010 fails. Both sides must pass.
    return std::abs(inner.width - cropRectWidht) / cropRectWidht < _SYNTHETIC_CROP_TOLERANCE &&
           std::abs(inner.height - cropRectHeight) / cropRectHeight < _SYNTHETIC_CROP_TOLERANCE;
}

std::string LuminarStateCropInfo::description() const {
    return fmt::sprintf("Crop [\u2194\uFE0E:%.6f \u2195\uFE0E:%.6f] -> [x:%.6f y:%.6f \u2194\uFE0E:%.6f "
                        "\u2195\uFE0E:%.6f]  Rotation:%.6f  Synthetic:%s",
                        imageSizeWidht, imageSizeHeight, cropRectX, cropRectY, cropRectWidht, cropRectHeight,
                        rotation, std::string(yesNo(isSynthetic())));
}

} // namespace quor
