#pragma once

// An adjustment stack whose every member is a stored field, for tests that need a real stack of no
// particular application: the activity tests, rotations and crop rectangle are the interface's own.

#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

namespace quor::testing {

struct StoredAdjustmentStack : public ImageAdjustmentStack {
    Size _originalImageSize;
    bool _originalImageIsRaw = false;
    bool _hasNonSupportedAdjustments = false;
    bool _hasStandardAdjustmentsAppliedLocally = false;
    bool _hasNativeAdjustments = false;
    bool _hasActiveNativeAdjustments = false;
    std::int64_t _originalImageRotation = 0;
    std::int64_t _combinedRotation = 0;
    std::optional<CropAdjustment> _cropAdjustment;
    std::optional<StraightenAdjustment> _straightenAdjustment;
    std::optional<FlipAdjustment> _flipAdjustment;
    std::optional<PhotoDevelopmentAdjustment> _developAdjustment;
    std::optional<RedEyeDevelopmentAdjustment> _redEyeAdjustment;
    std::optional<RawDecodeAdjustment> _rawDecodeAdjustment;
    std::optional<GradientBasedCorrections> _gradientBasedCorrections;
    std::optional<CircularGradientBasedCorrections> _circularGradientBasedCorrections;
    std::optional<PaintBasedCorrections> _paintBasedCorrections;
    std::optional<LocalDevelopmentAdjustment> _localAdjustment;
    DataOrigin _origin = DataOrigin::unspecified;

    Size originalImageSize() const override { return _originalImageSize; }
    bool originalImageIsRaw() const override { return _originalImageIsRaw; }
    bool hasNonSupportedAdjustments() const override { return _hasNonSupportedAdjustments; }
    bool hasStandardAdjustmentsAppliedLocally() const override {
        return _hasStandardAdjustmentsAppliedLocally;
    }
    bool hasNativeAdjustments() const override { return _hasNativeAdjustments; }
    bool hasActiveNativeAdjustments() const override { return _hasActiveNativeAdjustments; }
    std::int64_t originalImageRotation() const override { return _originalImageRotation; }
    std::int64_t combinedRotation() const override { return _combinedRotation; }
    std::optional<CropAdjustment> cropAdjustment() const override { return _cropAdjustment; }
    std::optional<StraightenAdjustment> straightenAdjustment() const override {
        return _straightenAdjustment;
    }
    std::optional<FlipAdjustment> flipAdjustment() const override { return _flipAdjustment; }
    std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override {
        return _developAdjustment;
    }
    std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return _redEyeAdjustment; }
    std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return _rawDecodeAdjustment; }
    std::optional<GradientBasedCorrections> gradientBasedCorrections() const override {
        return _gradientBasedCorrections;
    }
    std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
        return _circularGradientBasedCorrections;
    }
    std::optional<PaintBasedCorrections> paintBasedCorrections() const override {
        return _paintBasedCorrections;
    }
    std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return _localAdjustment; }
    DataOrigin origin() const override { return _origin; }
};

} // namespace quor::testing
