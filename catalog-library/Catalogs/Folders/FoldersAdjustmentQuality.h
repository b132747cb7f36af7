#pragma once

// How faithfully the folder export carries a version's adjustments: local and retouching work is lost
// (withLosses), active global tone, colour and effect settings are only approximated by the copied
// master (approximate), and a version with neither is exact. The answer decides which versions get
// their preview exported.
//
// The grading reads the members of an adjustment stack listed in AdjustmentGradingFacts. The stack's
// own flags (unsupported adjustments, standard adjustments applied locally) are read from the stack
// itself; the develop, local and retouching members are handed over by a stack that implements
// HasAdjustmentGradingFacts. Geometry (crop, straighten, flip, rotation) never changes the grade, so a
// stack that carries geometry only (EmptyImageAdjustmentStack) is exact. Any other stack is graded
// from what every stack answers: approximate when it has any adjustment, exact otherwise.

#include "catalog-library/Catalogs/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Conversion/AdjustmentConversionQuality.h"

#include <cstdint>
#include <optional>

namespace quor {

struct AdjustmentGradingFacts {
    // A group that is only on or off, with whether it changes anything.
    struct Activity {
        bool isEnabled = false;
        bool hasActiveAdjustments = false;
    };
    // A correction counted in spots, gradients or areas.
    struct Counted {
        bool isEnabled = false;
        std::int64_t count = 0;
    };
    struct Vignette {
        bool isEnabled = false;
        std::optional<double> amount;
    };
    struct BlackAndWhite {
        bool isEnabled = false;
        bool hasBwColorMix = false;
        bool hasApplePhotoColorMix = false; // the alternative colour mix does not count
    };
    struct Details {
        bool isEnabled = false;
        bool isDefaultSharpeningForApp = false;
        std::optional<double> sharpening;
        std::optional<double> sharpeningRadius;
        std::optional<double> sharpeningDetail;
    };
    struct Curves {
        bool isEnabled = false;
        bool hasActiveAdjustments = false; // one of the five curves is present and not the identity
        bool hasLumaCurve = false;
    };
    struct Color {
        bool isEnabled = false;
        bool wbHasActiveAdjustments = false;
        std::optional<double> saturation;
        std::optional<double> vibrance;
    };
    struct Effects {
        bool isEnabled = false;
        std::optional<double> clarity;
        std::optional<double> dehaze;
        std::optional<double> texture;
    };
    struct Develop {
        std::optional<Vignette> vignetting;
        std::optional<Vignette> devignetting;
        BlackAndWhite bwChannelMixer;
        Details details;
        Curves curves;
        Color color;
        Activity light; // exposure, whites, blacks, contrast, highlights, midcontrast, shadows (not brightness)
        Effects effects;
    };

    bool hasNonSupportedAdjustments = false;
    bool hasStandardAdjustmentsAppliedLocally = false;
    std::optional<Activity> localAdjustment;
    std::optional<Counted> redEyeAdjustment;
    std::optional<Counted> gradientBasedCorrections;
    std::optional<Counted> circularGradientBasedCorrections;
    std::optional<Counted> paintBasedCorrections;
    std::optional<Develop> developAdjustment;
};

class HasAdjustmentGradingFacts {
public:
    virtual ~HasAdjustmentGradingFacts() = default;
    virtual AdjustmentGradingFacts adjustmentGradingFacts() const = 0;
};

// withLosses, approximate or exact; the first rule that answers wins (local work, retouching, a
// black-and-white mix or custom sharpening lose; vignetting, curves, colour, light and effects
// approximate).
AdjustmentConversionQuality folderExportQuality(const AdjustmentGradingFacts& facts);
AdjustmentConversionQuality folderExportQuality(const ImageAdjustmentStack& stack);

} // namespace quor
