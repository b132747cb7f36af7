/*
 * Computes crop, straighten and flip geometry and produces its display text and JSON form. Crop
 * edges arrive as fractions or pixels, measured from the top or the bottom, and are reduced to a
 * lower-left origin and a size in pixels. Straighten hands its rectangle maths to Rect after
 * converting degrees to radians, whereas applyEdges takes its angle in radians already. Flip
 * values pass through one range check, which JSON decoding shares.
 */
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"
#include "core/Types/AngleConversions.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quor {

namespace text = adjustment_text;

bool CropAdjustment::hasActiveAdjustments() const {
    if (isSyntheticFromRotation)
        return false;
    // Only sizes are compared, so a crop moved within its frame without a change of size is not
    // active. A NaN width or height fails the positive test.
    return newSize != originalSize && newSize.width > 0 && newSize.height > 0;
}

bool CropAdjustment::isSameCrop(const std::optional<Size>& size, const std::optional<Rect>& rect,
                                double tolerance) const {
    if (!size || !rect)
        return false;
    return originalSize == *size && std::abs(origin.x - rect->x()) <= tolerance &&
           std::abs(origin.y - rect->y()) <= tolerance &&
           std::abs(newSize.width - rect->width()) <= tolerance &&
           std::abs(newSize.height - rect->height()) <= tolerance;
}

void CropAdjustment::applyEdges(std::optional<double> angle, bool keepWhenAngled, bool edgesAreFractions,
                                bool edgesFromTop, Size givenOriginalSize, Size givenNewSize, double left,
                                double top, double right, double bottom) {
    const double W = givenOriginalSize.width;
    const double H = givenOriginalSize.height;
    const double w0 = givenNewSize.width;
    const double h0 = givenNewSize.height;
    originalSize = givenOriginalSize;
    newSize = givenNewSize;
    // Pixel edges become fractions first, so one formula can mirror both kinds: 750 from the top
    // of a 3000 high frame is 0.25, then 0.75 from the bottom.
    if (!edgesAreFractions) {
        top /= H;
        bottom /= H;
        left /= W;
        right /= W;
    }
    const double yT = edgesFromTop ? 1 - top : top;
    const double yB = edgesFromTop ? 1 - bottom : bottom;

    if (!angle) {
        origin = Point{std::round(left * W), std::round(yB * H)};
        // A zero width asks for the size from the edges, replacing the given height too. For 4000
        // x 3000 with left 0.1, right 0.9, top 0.2 and bottom 0.8 from the top, the origin is
        // (400, 600) and the size 3200 x 1800.
        if (w0 == 0)
            newSize = Size{std::round(right * W) - origin.x, std::round(yT * H) - origin.y};
        isEnabled = true;
        return;
    }
    // The sizes are already stored here; origin and isEnabled keep their earlier values.
    if (keepWhenAngled)
        return;

    const double a = *angle;
    const double s = std::sin(a);
    const double c = std::cos(a);
    // Starts at the crop's top-left corner and goes down its tilted left side by the crop height,
    // giving the lower-left corner. Turning by -a then makes that side vertical.
    Point p{left * W + s * h0, yT * H - c * h0};
    p = Point{p.x * c + p.y * s, p.y * c - p.x * s};
    // The turn pushes one frame corner below zero: (W, 0) drops by s * W for a positive angle, (0,
    // H) moves left by -s * H for a negative one. Adding that amount puts the bounding box back at
    // (0, 0).
    if (a > 0)
        p.y += std::round(s * W);
    else
        p.x += std::round(-s * H);
    origin = Point{std::round(p.x), std::round(p.y)};
    isEnabled = true;
}

std::string CropAdjustment::description() const {
    return "Crop [↔︎:" + text::number(originalSize.width) +
           " ↕︎:" + text::number(originalSize.height) + "] -> [x:" + text::number(origin.x) +
           " y:" + text::number(origin.y) + " ↔︎:" + text::number(newSize.width) +
           " ↕︎:" + text::number(newSize.height) + "]";
}

Rect StraightenAdjustment::boundingRect(const Rect& rect) const {
    return rect.rotatedBoundsAtOrigin(degreesToRadians(rotation));
}

Rect StraightenAdjustment::croppedRect(const Rect& rect) const {
    return rect.straightenCropRect(degreesToRadians(rotation));
}

std::string StraightenAdjustment::description() const {
    return "Straighten [∡:" + text::number(rotation) + "]";
}

std::optional<FlipType> flip_type::fromRawValue(std::int64_t rawValue) {
    // The cast below relies on the cases being contiguous from 0 to 3.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<FlipType>(rawValue);
}

std::string_view flip_type::text(FlipType type) {
    switch (type) {
    case FlipType::noFlip:
        return "None";
    case FlipType::FlipHorizontal:
        return "Horizontal";
    case FlipType::FlipVertical:
        return "Vertical";
    case FlipType::FlipBoth:
        return "Both";
    }
    return "";
}

void to_json(nlohmann::json& json, FlipType type) {
    json = flip_type::rawValue(type);
}

void from_json(const nlohmann::json& json, FlipType& type) {
    // Checked before get, which would convert a number such as 1.5 to 1 instead of failing.
    if (!json.is_number_integer())
        throw nlohmann::json::type_error::create(302, "FlipType is stored as an integer", &json);
    const auto value = flip_type::fromRawValue(json.get<std::int64_t>());
    if (!value)
        throw nlohmann::json::other_error::create(
            501, "Cannot initialize FlipType from invalid Int value " + json.dump(), &json);
    // Assigned last, so a failed decode leaves the target unchanged.
    type = *value;
}

} // namespace quor
