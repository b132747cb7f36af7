#pragma once

// The adjustment stack of one Photos version: the master's geometry, the crop, straighten and flip
// of its render plist, and its develop settings in the neutral form (values in Photos' own units,
// scaled only: offsets × 100). Created from the version record, filled once by the version's
// adjustment build, then only read. Raw decoding is present with zero amounts; red-eye, the
// corrections and local adjustments are never filled.

#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

class NewApplePhotosVersionDefinition;

class NewApplePhotosImageAdjustmentStack : public ImageAdjustmentStack {
public:
    // The master file's size (0 where absent), whether it is raw, the master's rotation and the
    // version's (its rotation from the adjustments, else its orientation's), and default develop
    // settings of Photos.
    explicit NewApplePhotosImageAdjustmentStack(const NewApplePhotosVersionDefinition& version);

    DataOrigin _origin = DataOrigin::unspecified;
    bool _hasNonSupportedAdjustments = false;
    bool _hasStandardAdjustmentsAppliedLocally = false;
    Size _originalImageSize;
    bool _originalImageIsRaw = false;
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

    DataOrigin origin() const override { return _origin; }
    bool hasNonSupportedAdjustments() const override { return _hasNonSupportedAdjustments; }
    bool hasStandardAdjustmentsAppliedLocally() const override {
        return _hasStandardAdjustmentsAppliedLocally;
    }
    Size originalImageSize() const override { return _originalImageSize; }
    bool originalImageIsRaw() const override { return _originalImageIsRaw; }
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

    // Eleven lines: "Original Size : [↔︎:4032.0 ↕︎:3024.0]" (" rot90:<degrees>" before the bracket
    // when the master is turned), the raw flag, then crop, straighten, flip, develop, local, red-eye,
    // gradient, circular gradient and paint, each "none" when absent.
    std::string description() const override;
    std::string debugDescription() const override { return description(); }
};

} // namespace quor
