/*
 * Answers the adjustment interface by plain lookup: an override returns a copy of the public field
 * behind it and computes nothing. Whoever fills a stack writes the fields directly, with no setter
 * and no check between them, so keeping them consistent is the filler's job. The functions of
 * StoredStackDescription read the same fields, not the overrides, so a subclass that overrides a
 * getter changes the interface's answer but not that text.
 */
#pragma once

// An adjustment stack whose every answer is a field: the stacks of the readers that build a version's
// adjustments once and then only read them derive from it, fill the fields and add their own
// description. Native adjustments stay those of ImageAdjustmentStack (none).

#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"

#include <cstdint>
#include <optional>

namespace quor {

class StoredImageAdjustmentStack : public ImageAdjustmentStack {
public:
    DataOrigin _origin = DataOrigin::unspecified;
    // Nothing here infers this flag or the next one: they stay false until the filling code sets
    // them.
    bool _hasNonSupportedAdjustments = false;
    bool _hasStandardAdjustmentsAppliedLocally = false;
    Size _originalImageSize;
    bool _originalImageIsRaw = false;
    // Kept apart from the size, which is not turned to match; 0 means unrotated, and the
    // description then leaves the rotation out.
    std::int64_t _originalImageRotation = 0;
    // Stored on its own, not derived from the original's rotation or the straighten adjustment, so
    // a change to either must be carried over here by the code that makes it.
    std::int64_t _combinedRotation = 0;
    // From here on an empty optional means the version has no such adjustment, which differs from
    // one that is present with neutral values: the first is described as "none", the second by its
    // own text.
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
    // Like the other getters this returns by value, so a caller may change the result without
    // touching the stack, but each call copies the whole set of corrections.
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
};

} // namespace quor
