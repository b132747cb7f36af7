/*
 * Turns a crop rectangle and a rotation into develop-settings texts plus the size of the cropped
 * image. convertCrop chooses one of three calculations, and each works out its edges as plain
 * numbers, tests them with allFinite, and only then formats them. That order matters because
 * sixDecimalEntry writes 0 for a value that is not finite, so a bad edge would otherwise pass as a
 * real one. Refused input ends in uncropped(), whose default result has no entries and leaves
 * cropped false.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCropConversion.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopEntries.h"
#include "core/Imaging/ColorModels.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace quor::lightroom_develop {

namespace {

// Lightroom sizes the straightened crop in single precision and rounds up.
double singlePrecisionCeiling(double value) {
    // Narrowing to float comes before the ceiling, so a tiny excess disappears: 5000.0000001
    // becomes 5000 as a float and stays 5000, where a ceiling taken in double would give 5001.
    return static_cast<double>(std::ceil(static_cast<float>(value)));
}

bool allFinite(std::initializer_list<double> values) {
    for (double value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// The numbers both crop forms work from: the original frame's size (oW, oH), the crop's size
// (nW, nH) and its origin (ox, oy).
struct CropFrame {
    double oW, oH, nW, nH, ox, oy;
};

CropFrame cropFrame(const CropAdjustment& crop) {
    // The values are matched by position, here and in the structured bindings that unpack them;
    // all six are doubles, so a changed order would still compile.
    return {crop.originalSize.width, crop.originalSize.height,
            crop.newSize.width,      crop.newSize.height,
            crop.origin.x,           crop.origin.y};
}

CropConversion uncropped() {
    return CropConversion{};
}

// An enabled crop leaving a `width` × `height` image: `entries` (its angle, top and bottom edges),
// then its right and left edges and the constrained aspect ratio.
CropConversion croppedTo(std::vector<std::string> entries, double right, double left, double width,
                         double height) {
    CropConversion result;
    result.entries = std::move(entries);
    result.entries.push_back(sixDecimalEntry("CropRight", right));
    result.entries.push_back(sixDecimalEntry("CropLeft", left));
    result.entries.push_back("CropConstrainAspectRatio = true");
    result.cropped = true;
    result.croppedWidth = width;
    result.croppedHeight = height;
    result.startingHasDevelopAdjustmentsEx = 1;
    return result;
}

CropConversion straightenOnly(double angle, const std::optional<Size>& masterPixelSize) {
    const double W = masterPixelSize ? masterPixelSize->width : 0;
    const double H = masterPixelSize ? masterPixelSize->height : 0;
    // The negated test refuses NaN too; a missing size arrives here as 0, and allFinite catches
    // infinity.
    if (!(W > 0 && H > 0) || !allFinite({W, H})) {
        QUOR_CATALOG_LOG(LogLevel::warning, "convertCrop",
                         "A straightening of {} degrees without the master's pixel size: no crop written",
                         angle);
        return uncropped();
    }
    const double r = angle * std::numbers::pi / 180.0;
    const double s = std::sin(r);
    const double c = std::cos(r);
    CropConversion result;
    double k = 0;
    double h = 0;
    double left = 0;
    std::optional<double> top;
    // k is the width at which a rectangle of the master's proportions, turned by the angle, is
    // exactly as high as the frame (k * s + h * c = H before rounding). For 6000 x 4000 and 5
    // degrees, k is 5324.2 rounded up to 5325, h is 3550, left about 0.0322 and top about 0.1159.
    if (angle >= 0) {
        k = singlePrecisionCeiling(1.0 / (c / W + s / H));
        h = singlePrecisionCeiling(H * k / W);
        left = ((W - s * h - c * k) * 0.5) / W;
        top = 1.0 - (c * h) / H;
    } else {
        // s is negative here, so subtracting it keeps the second term of the divisor positive. top
        // stays empty in this branch, and so neither CropTop nor CropBottom is written.
        k = singlePrecisionCeiling(1.0 / (c / W - s / H));
        h = singlePrecisionCeiling(H * k / W);
        left = ((W + s * h - c * k) * 0.5 - s * h) / W;
    }
    if (!allFinite({k, h, left, top.value_or(0)})) {
        QUOR_CATALOG_LOG(LogLevel::warning, "convertCrop",
                         "A straightening of {} degrees on {} x {} gives no finite crop: no crop written",
                         angle, W, H);
        return uncropped();
    }
    result.entries.push_back("CropConstrainAspectRatio = true");
    // The sign is reversed in the text: a straightening of 5 degrees is written as -5.000000.
    result.entries.push_back(sixDecimalEntry("CropAngle", -angle));
    result.entries.push_back(sixDecimalEntry("CropLeft", left));
    result.entries.push_back(sixDecimalEntry("CropRight", 1.0 - left));
    if (top) {
        result.entries.push_back(sixDecimalEntry("CropTop", *top));
        result.entries.push_back(sixDecimalEntry("CropBottom", 1.0 - *top));
    }
    result.cropped = true;
    result.croppedWidth = k;
    result.croppedHeight = h;
    result.startingHasDevelopAdjustmentsEx = -1;
    return result;
}

CropConversion cropOnly(const CropAdjustment& crop) {
    const auto [oW, oH, nW, nH, ox, oy] = cropFrame(crop);
    // The origin's y counts from the lower edge while the written edges run from the top, hence
    // the subtractions from 1. A 3000 x 2000 crop at (600, 400) in a 6000 x 4000 frame gives top
    // 0.4, bottom 0.9, right 0.6 and left 0.1.
    const double top = 1.0 - (nH + oy) / oH;
    const double bottom = 1.0 - oy / oH;
    const double right = (nW + ox) / oW;
    const double left = ox / oW;
    if (!allFinite({top, bottom, right, left, nW, nH})) {
        QUOR_CATALOG_LOG(LogLevel::warning, "convertCrop",
                         "A crop of {} x {} in a frame of {} x {} has no finite edges: no crop written", nW,
                         nH, oW, oH);
        return uncropped();
    }
    return croppedTo({sixDecimalEntry("CropTop", top), sixDecimalEntry("CropBottom", bottom)}, right, left,
                     nW, nH);
}

CropConversion cropAndStraighten(const CropAdjustment& crop, double angle) {
    const auto [oW, oH, nW, nH, ox, oy] = cropFrame(crop);
    const double r = angle * std::numbers::pi / 180.0;
    const double s = std::sin(r);
    const double c = std::cos(r);
    // The origin is first shifted by an amount that depends on the direction of the turn, then
    // rotated by the angle. At 0 degrees both shifts vanish and the four edges equal those of
    // cropOnly.
    const double tx = r > 0 ? ox : ox + oH * s;
    const double ty = r > 0 ? oy - oW * s : oy;
    const double rx = c * tx - s * ty;
    const double ry = c * ty + s * tx;
    QUOR_CATALOG_LOG(LogLevel::debug, "convertCrop", "Computed Translated Origin [x:{} y:{}]",
                     shortestDoubleText(tx), shortestDoubleText(ty));
    QUOR_CATALOG_LOG(LogLevel::debug, "convertCrop", "Computed Rotated Origin [x:{} y:{}]",
                     shortestDoubleText(rx), shortestDoubleText(ry));
    const double top = 1.0 - (nH * c + ry) / oH;
    const double bottom = 1.0 - (nW * s + ry) / oH;
    const double right = (nW * c + rx) / oW;
    const double left = (rx - nH * s) / oW;
    if (!allFinite({top, bottom, right, left, nW, nH})) {
        QUOR_CATALOG_LOG(
            LogLevel::warning, "convertCrop",
            "A crop of {} x {} in a frame of {} x {} turned by {} degrees has no finite edges: no "
            "crop written",
            nW, nH, oW, oH, angle);
        return uncropped();
    }
    std::vector<std::string> edges{sixDecimalEntry("CropAngle", -angle)};
    // A top or bottom edge on or beyond the frame's limit gets no entry, so a top of 0 or -0.01 is
    // left out. The left and right edges are written whatever their value.
    if (top > 0)
        edges.push_back(sixDecimalEntry("CropTop", top));
    if (bottom < 1)
        edges.push_back(sixDecimalEntry("CropBottom", bottom));
    return croppedTo(std::move(edges), right, left, nW, nH);
}

} // namespace

CropConversion convertCrop(const std::optional<CropAdjustment>& crop,
                           const std::optional<StraightenAdjustment>& straighten,
                           const std::optional<Size>& masterPixelSize) {
    const bool cropEnabled = crop && crop->isEnabled;
    // A rotation that is not a finite number cannot be converted: no straightening.
    const std::optional<StraightenAdjustment> rotation =
        straighten && std::isfinite(straighten->rotation) ? straighten : std::nullopt;
    if (!cropEnabled) {
        if (rotation && rotation->isEnabled)
            return straightenOnly(rotation->rotation, masterPixelSize);
        return uncropped();
    }
    if (!rotation)
        return cropOnly(*crop);
    return cropAndStraighten(*crop, rotation->rotation);
}

std::string croppedWidthText(const CropConversion& conversion) {
    // The flag decides, since the width of an uncropped result is just the default 0.
    if (!conversion.cropped)
        return "uncropped";
    return shortestDoubleText(conversion.croppedWidth);
}

} // namespace quor::lightroom_develop
