#pragma once

// The geometry of a version: its crop rectangle, straighten angle and flip. Each value remembers the
// application it was read from (`model`, given when the value is made and not changed afterwards).
// The activity tests never look at `isEnabled`.

#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Geometry/Point.h"
#include "core/Geometry/Rect.h"
#include "core/Geometry/Size.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

struct CropAdjustment {
    CatalogType model = CatalogType::Unknown;
    bool isEnabled = false;
    // The crop only expresses a rotation; the user did not set it.
    bool isSyntheticFromRotation = false;
    // The frame the crop lies in, and the crop rectangle, in pixels; origin at the lower left, y
    // upwards. With a straighten the frame is the bounding box of the straightened image.
    Size originalSize;
    Size newSize;
    Point origin;
    // Carried along from the source; nothing here reads it.
    std::int64_t constraint = 0;

    CropAdjustment() = default;
    explicit CropAdjustment(CatalogType model) : model(model) {}
    CropAdjustment(CatalogType model, bool isEnabled, bool isSyntheticFromRotation, Size originalSize,
                   Size newSize, Point origin, std::int64_t constraint)
        : model(model), isEnabled(isEnabled), isSyntheticFromRotation(isSyntheticFromRotation),
          originalSize(originalSize), newSize(newSize), origin(origin), constraint(constraint) {}

    // Not synthetic, and a crop rectangle of positive size that differs from the frame (exactly).
    bool hasActiveAdjustments() const;

    // (origin.x, origin.y, newSize.width, newSize.height).
    Rect cropRect() const { return Rect(origin, newSize); }

    // The same frame exactly, and origin and size each within the tolerance; false when either
    // argument is absent or a difference is NaN.
    bool isSameCrop(const std::optional<Size>& originalSize, const std::optional<Rect>& rect,
                    double tolerance) const;

    // Sets the crop from its four edges. `angle` is in radians. Fractions are of the given original
    // size; with `edgesFromTop` the edges are distances from the top and the result is stored with y
    // from the bottom. Without an angle the origin is placed (and, for a zero new width, the size is
    // taken from the edges) and the crop switched on; with an angle and `keepWhenAngled` only the two
    // sizes are set; with an angle otherwise the origin is carried into the straightened frame. Every
    // rounding is to the nearest whole number, halves away from zero. Never fails.
    void applyEdges(std::optional<double> angle, bool keepWhenAngled, bool edgesAreFractions,
                    bool edgesFromTop, Size originalSize, Size newSize, double left, double top, double right,
                    double bottom);

    // "Crop [↔︎:4000.0 ↕︎:3000.0] -> [x:0.0 y:0.0 ↔︎:4000.0 ↕︎:3000.0]".
    std::string description() const;

    bool operator==(const CropAdjustment&) const = default;
};

struct StraightenAdjustment {
    CatalogType model = CatalogType::Unknown;
    bool isEnabled = false;
    double rotation = 0.0; // degrees

    StraightenAdjustment() = default;
    explicit StraightenAdjustment(CatalogType model) : model(model) {}
    StraightenAdjustment(CatalogType model, bool isEnabled, double rotation)
        : model(model), isEnabled(isEnabled), rotation(rotation) {}

    // A rotation other than 0 (−0 is 0).
    bool hasActiveAdjustments() const { return rotation != 0.0; }

    // The bounding box of the rectangle turned by the rotation, moved to (0, 0).
    Rect boundingRect(const Rect& rect) const;
    // The largest upright rectangle of the rectangle's proportions inside it turned by the rotation,
    // centred in boundingRect.
    Rect croppedRect(const Rect& rect) const;

    // "Straighten [∡:1.5]".
    std::string description() const;

    bool operator==(const StraightenAdjustment&) const = default;
};

enum class FlipType : int { noFlip = 0, FlipHorizontal = 1, FlipVertical = 2, FlipBoth = 3 };

namespace flip_type {
constexpr int rawValue(FlipType type) {
    return static_cast<int>(type);
}
// Nothing outside 0...3.
std::optional<FlipType> fromRawValue(std::int64_t rawValue);
// "None", "Horizontal", "Vertical", "Both".
std::string_view text(FlipType type);
} // namespace flip_type

// Stored as its raw integer; any other value fails to decode.
void to_json(nlohmann::json& json, FlipType type);
void from_json(const nlohmann::json& json, FlipType& type);

struct FlipAdjustment {
    CatalogType model = CatalogType::Unknown;
    bool isEnabled = false;
    FlipType type = FlipType::noFlip;

    FlipAdjustment() = default;
    explicit FlipAdjustment(CatalogType model) : model(model) {}
    FlipAdjustment(CatalogType model, bool isEnabled, FlipType type)
        : model(model), isEnabled(isEnabled), type(type) {}

    // A flip of any kind.
    bool hasActiveAdjustments() const { return type != FlipType::noFlip; }
    // The text of the flip type alone.
    std::string description() const { return std::string(flip_type::text(type)); }

    bool operator==(const FlipAdjustment&) const = default;
};

} // namespace quor
