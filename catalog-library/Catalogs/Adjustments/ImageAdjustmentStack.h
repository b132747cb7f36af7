#pragma once

// The adjustment stack of one version, as the catalog model asks about it. The adjustment model
// fills this interface in with the stack's contents (crop, straightening, flip, develop groups).
//
// The geometry members answer "nothing" by default (a zero size, no rotation, no crop, straighten or
// flip), so a stack that does not know them need not answer them.

#include "catalog-library/Catalogs/Adjustments/GeometryAdjustments.h"
#include "core/Geometry/Size.h"

#include <cstdint>
#include <optional>

namespace quor {

class ImageAdjustmentStack {
public:
    virtual ~ImageAdjustmentStack() = default;

    // The stack holds any active adjustment: rotation, geometry, develop groups or the stack's own
    // extra test.
    virtual bool hasAnyAdjustment() const = 0;
    // A rotation differs from the original, or an enabled crop, straighten or flip is active.
    virtual bool hasActiveGeometryAdjustments() const = 0;

    // The pixel size of the original image as stored, before its orientation is applied.
    virtual Size originalImageSize() const { return Size::zero(); }
    virtual bool originalImageIsRaw() const { return false; }
    // The source version carries adjustments the system does not convert.
    virtual bool hasNonSupportedAdjustments() const { return false; }
    // The source applied standard adjustments through masks rather than to the whole image.
    virtual bool hasStandardAdjustmentsAppliedLocally() const { return false; }
    // Degrees: the rotation the original's stored orientation implies, and the rotation the version
    // shows (the original's orientation together with the user's rotation).
    virtual std::int64_t originalImageRotation() const { return 0; }
    virtual std::int64_t combinedRotation() const { return 0; }
    virtual std::optional<CropAdjustment> cropAdjustment() const { return std::nullopt; }
    virtual std::optional<StraightenAdjustment> straightenAdjustment() const { return std::nullopt; }
    virtual std::optional<FlipAdjustment> flipAdjustment() const { return std::nullopt; }
};

} // namespace quor
