#pragma once

// The geometry of a version: its crop rectangle, straighten angle and flip. Each value remembers the
// application it was read from (`model`, given when the value is made).

#include "catalog-library/Catalogs/CatalogType.h"
#include "core/Geometry/Point.h"
#include "core/Geometry/Size.h"

#include <cstdint>

namespace quor {

struct CropAdjustment {
    CatalogType model = CatalogType::Unknown;
    bool isEnabled = false;
    // The crop only expresses a rotation; the user did not set it.
    bool isSyntheticFromRotation = false;
    // The frame the crop lies in, and the crop rectangle, in pixels; origin at the lower left.
    Size originalSize;
    Size newSize;
    Point origin;
    std::int64_t constraint = 0;

    CropAdjustment() = default;
    explicit CropAdjustment(CatalogType model) : model(model) {}

    // Not synthetic, and a crop rectangle of positive size that differs from the frame. Does not look
    // at isEnabled.
    bool hasActiveAdjustments() const;

    bool operator==(const CropAdjustment&) const = default;
};

struct StraightenAdjustment {
    CatalogType model = CatalogType::Unknown;
    bool isEnabled = false;
    double rotation = 0.0; // degrees

    StraightenAdjustment() = default;
    explicit StraightenAdjustment(CatalogType model) : model(model) {}

    // A rotation other than 0. Does not look at isEnabled.
    bool hasActiveAdjustments() const { return rotation != 0.0; }

    bool operator==(const StraightenAdjustment&) const = default;
};

enum class FlipType : int { noFlip = 0, FlipHorizontal = 1, FlipVertical = 2, FlipBoth = 3 };

struct FlipAdjustment {
    CatalogType model = CatalogType::Unknown;
    bool isEnabled = false;
    FlipType type = FlipType::noFlip;

    FlipAdjustment() = default;
    explicit FlipAdjustment(CatalogType model) : model(model) {}

    // A flip of any kind. Does not look at isEnabled.
    bool hasActiveAdjustments() const { return type != FlipType::noFlip; }

    bool operator==(const FlipAdjustment&) const = default;
};

} // namespace quor
