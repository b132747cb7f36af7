#pragma once

// The adjustment stack of one version, as the catalog model asks about it. The adjustment model
// fills this interface in with the stack's contents (crop, straightening, flip, develop groups).

namespace quor {

class ImageAdjustmentStack {
public:
    virtual ~ImageAdjustmentStack() = default;

    // The stack holds any active adjustment: rotation, geometry, develop groups or the stack's own
    // extra test.
    virtual bool hasAnyAdjustment() const = 0;
    // A rotation differs from the original, or an enabled crop, straighten or flip is active.
    virtual bool hasActiveGeometryAdjustments() const = 0;
};

} // namespace quor
