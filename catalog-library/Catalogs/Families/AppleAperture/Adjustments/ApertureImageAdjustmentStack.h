#pragma once

// The adjustment stack of one Aperture photo version. The reader makes it from the geometry stored
// with the version, applies the version's adjustment records to it in order (each record's
// `update`), completes the camera's white balance, and from then on it is only read. The stack holds
// data and decides nothing; nothing on the Aperture path sets the three correction groups.

#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

class ApertureImageAdjustmentStack final : public ImageAdjustmentStack {
public:
    // Every group absent, origin unspecified and both flags false; then the geometry; then a fresh
    // develop adjustment of model Aperture and raw decoding with both amounts 0. Rotations are whole
    // degrees as the library stores them, neither reduced nor checked.
    ApertureImageAdjustmentStack(bool hasRawMaster, std::int64_t masterRotation,
                                 std::int64_t combinedRotation, double masterWidth, double masterHeight);

    DataOrigin _origin = DataOrigin::unspecified;
    bool _hasNonSupportedAdjustments = false;
    bool _hasStandardAdjustmentsAppliedLocally = false;
    Size _originalImageSize;
    bool _originalImageIsRaw = false;
    std::int64_t _originalImageRotation = 0;
    std::int64_t _combinedRotation = 0;
    std::optional<CropAdjustment> _cropAdjustment;
    std::optional<FlipAdjustment> _flipAdjustment;
    std::optional<StraightenAdjustment> _straightenAdjustment;
    std::optional<PhotoDevelopmentAdjustment> _developAdjustment;
    std::optional<RawDecodeAdjustment> _rawDecodeAdjustment;
    std::optional<LocalDevelopmentAdjustment> _localAdjustment;
    std::optional<RedEyeDevelopmentAdjustment> _redEyeAdjustment;
    std::optional<GradientBasedCorrections> _gradientBasedCorrections;
    std::optional<CircularGradientBasedCorrections> _circularGradientBasedCorrections;
    std::optional<PaintBasedCorrections> _paintBasedCorrections;

    bool hasNativeAdjustments() const override { return false; }
    bool hasActiveNativeAdjustments() const override { return false; }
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
    std::optional<FlipAdjustment> flipAdjustment() const override { return _flipAdjustment; }
    std::optional<StraightenAdjustment> straightenAdjustment() const override {
        return _straightenAdjustment;
    }
    std::optional<PhotoDevelopmentAdjustment> developAdjustment() const override {
        return _developAdjustment;
    }
    std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const override { return _rawDecodeAdjustment; }
    std::optional<LocalDevelopmentAdjustment> localAdjustment() const override { return _localAdjustment; }
    std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const override { return _redEyeAdjustment; }
    std::optional<GradientBasedCorrections> gradientBasedCorrections() const override {
        return _gradientBasedCorrections;
    }
    std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const override {
        return _circularGradientBasedCorrections;
    }
    std::optional<PaintBasedCorrections> paintBasedCorrections() const override {
        return _paintBasedCorrections;
    }

    // "Original Size : [↔︎:4000.0 ↕︎:3000.0 rot90:90]", "Original File is RAW : No", then the crop,
    // straighten, flip, develop, local and red-eye groups, "Locally Applied Adj:" and "NS Adj:" (the
    // unsupported flag, the one the text would not otherwise show).
    std::string description() const override;
    std::string debugDescription() const override { return description(); }
};

} // namespace quor
