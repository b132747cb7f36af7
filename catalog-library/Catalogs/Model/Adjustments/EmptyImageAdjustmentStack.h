#pragma once

// The adjustment stack that carries a version's geometry only (original size and orientation, the
// rotation it shows, crop, straighten and flip) and no develop settings: what a writer gives a
// version that is to keep its geometry without its edits. Its origin is unspecified.

#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

#include <string>

namespace quor {

class EmptyImageAdjustmentStack : public ImageAdjustmentStack {
public:
    Size _originalImageSize;
    bool _originalImageIsRaw = false;
    bool _hasNonSupportedAdjustments = false;
    bool _hasStandardAdjustmentsAppliedLocally = false;
    std::int64_t _originalImageRotation = 0;
    std::int64_t _combinedRotation = 0;
    std::optional<CropAdjustment> _cropAdjustment;
    std::optional<StraightenAdjustment> _straightenAdjustment;
    std::optional<FlipAdjustment> _flipAdjustment;

    Size originalImageSize() const override { return _originalImageSize; }
    bool originalImageIsRaw() const override { return _originalImageIsRaw; }
    bool hasNonSupportedAdjustments() const override { return _hasNonSupportedAdjustments; }
    bool hasStandardAdjustmentsAppliedLocally() const override {
        return _hasStandardAdjustmentsAppliedLocally;
    }
    std::int64_t originalImageRotation() const override { return _originalImageRotation; }
    std::int64_t combinedRotation() const override { return _combinedRotation; }
    std::optional<CropAdjustment> cropAdjustment() const override { return _cropAdjustment; }
    std::optional<StraightenAdjustment> straightenAdjustment() const override {
        return _straightenAdjustment;
    }
    std::optional<FlipAdjustment> flipAdjustment() const override { return _flipAdjustment; }

    // "EmptyImageAdjustmentStack", both.
    std::string description() const override { return "EmptyImageAdjustmentStack"; }
    std::string debugDescription() const override { return "EmptyImageAdjustmentStack"; }
};

} // namespace quor
