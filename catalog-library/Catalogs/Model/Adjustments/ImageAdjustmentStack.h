#pragma once

// The adjustment stack of one version: the application-neutral record of what was done to its image.
// It holds the version's geometry (the original's size and orientation, the rotation shown, crop,
// straighten and flip), the neutral develop settings, and, for what the system does not convert,
// only flags and counts. Every source application has its own stack class; writers see a version's
// stack only through this interface.
//
// The members answer "nothing" by default (a zero size, no rotation, no adjustment, no flag, origin
// unspecified), so a stack answers only what it knows. The operations below the members are the
// same for every stack; `hasAnyAdjustment` and `hasActiveGeometryAdjustments` may be answered
// directly by a test double, never by a real stack.

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
#include "catalog-library/Catalogs/Model/Adjustments/LocalCorrections.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/Adjustments/RawDecodeAndVignetting.h"
#include "core/Geometry/Rect.h"
#include "core/Geometry/Rotation90.h"
#include "core/Geometry/Size.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

class ImageAdjustmentStack {
public:
    virtual ~ImageAdjustmentStack() = default;

    // MARK: Members

    // The pixel size of the original image as stored, before its orientation is applied.
    virtual Size originalImageSize() const { return Size::zero(); }
    virtual bool originalImageIsRaw() const { return false; }
    // The source version carries adjustments the system does not convert.
    virtual bool hasNonSupportedAdjustments() const { return false; }
    // The source applied standard adjustments through masks rather than to the whole image.
    virtual bool hasStandardAdjustmentsAppliedLocally() const { return false; }
    // Adjustments in the source application's own form besides the neutral ones, and whether one of
    // them changes the image (only Luminar stacks have them).
    virtual bool hasNativeAdjustments() const { return false; }
    virtual bool hasActiveNativeAdjustments() const { return false; }
    // Degrees: the rotation the original's stored orientation implies, and the rotation the version
    // shows (the original's orientation together with the user's rotation).
    virtual std::int64_t originalImageRotation() const { return 0; }
    virtual std::int64_t combinedRotation() const { return 0; }
    virtual std::optional<CropAdjustment> cropAdjustment() const { return std::nullopt; }
    virtual std::optional<StraightenAdjustment> straightenAdjustment() const { return std::nullopt; }
    virtual std::optional<FlipAdjustment> flipAdjustment() const { return std::nullopt; }
    virtual std::optional<PhotoDevelopmentAdjustment> developAdjustment() const { return std::nullopt; }
    virtual std::optional<RedEyeDevelopmentAdjustment> redEyeAdjustment() const { return std::nullopt; }
    virtual std::optional<RawDecodeAdjustment> rawDecodeAdjustment() const { return std::nullopt; }
    virtual std::optional<GradientBasedCorrections> gradientBasedCorrections() const { return std::nullopt; }
    virtual std::optional<CircularGradientBasedCorrections> circularGradientBasedCorrections() const {
        return std::nullopt;
    }
    virtual std::optional<PaintBasedCorrections> paintBasedCorrections() const { return std::nullopt; }
    virtual std::optional<LocalDevelopmentAdjustment> localAdjustment() const { return std::nullopt; }
    // How the stack came about.
    virtual DataOrigin origin() const { return DataOrigin::unspecified; }

    virtual std::string description() const { return "ImageAdjustmentStack"; }
    virtual std::string debugDescription() const { return description(); }

    // MARK: Operations
    // Below, a member passes when it is present, switched on and active. Each list stops at the first
    // member that passes.

    // The version differs from its original: geometry, else develop settings, else corrections, else
    // native adjustments.
    virtual bool hasAnyAdjustment() const;
    // The rotation shown differs from the original's, or a crop, straighten or flip passes.
    virtual bool hasActiveGeometryAdjustments() const;
    // The develop settings or the local adjustment pass.
    bool hasActiveDevelopAdjustments() const;
    // A gradient, circular-gradient or paint correction passes. Red-eye and raw decoding never count.
    bool hasActiveCorrections() const;
    // No active native, develop or corrective adjustment and nothing unsupported; the geometry is not
    // looked at, so a stack with nothing at all answers true.
    bool hasOnlyGeometryAdjustments() const;

    bool isRotated() const { return combinedRotation() != originalImageRotation(); }
    // (combinedRotation + 360 − originalImageRotation) remainder 360, truncated towards zero.
    std::int64_t relativeRotation() const;
    // The quarter turn of originalImageRotation; any other angle than 0, 90, 180, 270 is no rotation.
    Rotation90 rotationQuarterTurns() const;
    // originalImageSize turned by rotationQuarterTurns.
    Size orientedImageSize() const { return originalImageSize().rotated(rotationQuarterTurns()); }
    // The crop as fractions of the image shown (origin at the lower left), turned by the original's
    // quarter turn. Made from the crop when there is one (inside the straightened bounding box when a
    // straighten is present), else from the straighten's largest inscribed rectangle; absent without
    // either. The switches are not asked. Also absent when the frame's size is 0 or not finite, or a
    // fraction is not finite, rather than dividing by it.
    std::optional<Rect> normalizedCropRect() const;
};

} // namespace quor
