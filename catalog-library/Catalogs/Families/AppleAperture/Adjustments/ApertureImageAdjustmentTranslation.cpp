// How one Aperture adjustment record is carried into its version's stack. Aperture's sliders are
// brought onto the neutral scale (−100 to 100, 0 to 100 for detail); exposure and the white-balance
// temperature keep their units. Each operation decides which of the two enabled flags counts: the
// record's (the library's own switch) gates the tonal operations, while geometry, vignettes, white
// balance, levels and the markers are carried whatever the record says, with the flag they need.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentData.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentStack.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quor {

namespace {

// Translates one named adjustment record into writes on a version's adjustment stack. The update
// method picks a branch by the record's name, the "with" templates check that the operation object
// has the class that branch expects, and a small function then copies the values over. Tonal
// results go into the stack's develop settings, which must exist beforehand because nothing here
// creates them; crop, straighten, flip, local and red-eye results replace whole members of the
// stack. Records can share one stack, so a later record overwrites the same fields, while the mask
// and unsupported flags are only ever raised.
constexpr CatalogType aperture = CatalogType::Aperture;

// to × value / from, the product first; the value itself when from is 0.
double rescale(double value, double from, double to) {
    // With from 0.5 and to 100, a slider at 0.25 gives 100 × 0.25 / 0.5 = 50. The result is not
    // limited, so callers that need a range wrap it in clamp.
    return from == 0 ? value : (to * value) / from;
}

// Both bounds are inclusive and low must not exceed high. A NaN fails both comparisons and comes
// back unchanged.
double clamp(double value, double low, double high) {
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Makes a separate immutable copy of the four components, so the develop settings do not depend on
// the record staying alive.
std::shared_ptr<const WBModelColor> modelColor(const ArchivedColor& color) {
    return std::make_shared<const WBModelColor>(
        WBModelColor{color.red, color.green, color.blue, color.alpha});
}

void masked(const ApertureImageAdjustmentData& record, ApertureImageAdjustmentStack& stack) {
    // Only raised: a record without a mask must not clear what an earlier masked record of the
    // same stack has set.
    if (record.hasMask)
        stack._hasStandardAdjustmentsAppliedLocally = true;
}

void crop(const ApertureImageAdjustmentCropOperation& operation, ApertureImageAdjustmentStack& stack) {
    // The original image size is read from the stack, so it has to be filled in before a crop
    // record is applied.
    stack._cropAdjustment = CropAdjustment(aperture, operation.isEnabled, false, stack._originalImageSize,
                                           Size(operation.width(), operation.height()),
                                           Point{operation.xOrigin(), operation.yOrigin()}, 0);
}

void flip(const ApertureImageAdjustmentFlipOperation& operation, ApertureImageAdjustmentStack& stack) {
    FlipType type = FlipType::noFlip;
    switch (operation.flipType()) {
    case 0:
        type = FlipType::FlipHorizontal;
        break;
    case 1:
        type = FlipType::FlipVertical;
        break;
    case 2:
        type = FlipType::FlipBoth;
        break;
    // An unlisted flip type stays noFlip, yet the adjustment is still stored with the operation's
    // enabled flag.
    default:
        break;
    }
    stack._flipAdjustment = FlipAdjustment(aperture, operation.isEnabled, type);
}

// Shares develop.light with the enhance and shadow/highlight records, but each writes different
// fields of it, so their order does not matter.
void exposure(const ApertureImageAdjustmentExposureOperation& operation,
              PhotoDevelopmentAdjustment& develop) {
    develop.light.exposure = operation.ev();
    develop.light.brightness = clamp(rescale(operation.brightness(), 0.5, 100), -100, 100);
    // A recovery of 0.75 becomes 50, and 1.5 or more becomes 100. The bias below is already taken
    // as a value on the neutral scale and is only limited.
    develop.light.whites = clamp(rescale(operation.recoveryEV(), 1.5, 100), -100, 100);
    develop.light.blacks = clamp(operation.bias(), -100, 100);
}

void enhance(const ApertureImageAdjustmentEnhanceOperation& operation, PhotoDevelopmentAdjustment& develop) {
    develop.light.contrast = clamp(rescale(operation.contrast(), 0.5, 100), -100, 100);
    // Saturation is a factor around 1, so 1 is subtracted first: 1.3 becomes 30 and 0 becomes
    // -100. An operation without the value gets 0, the same result as a factor of 1.
    develop.color.saturation =
        operation.hasSaturation() ? clamp((operation.saturation() - 1) * 100, -100, 100) : 0;
    develop.color.vibrance = clamp(operation.vibrancy() * 100, -100, 100);
    develop.structure.definition = operation.definition() * 100;
}

void whiteBalance(const ApertureImageAdjustmentWhiteBalanceOperation& operation,
                  PhotoDevelopmentAdjustment& develop) {
    // The colour section is switched on even for a disabled operation; the operation's own flag
    // goes to the white balance inside it, so other colour values such as saturation are not
    // switched off with it.
    develop.color.isEnabled = true;
    PhotoDevelopmentAdjustment::WB& wb = develop.color.wb;
    wb.isEnabled = operation.isEnabled;
    // The colour type selects which values count: 1 takes the face warmth and colour, 0 the gray
    // ones, and every other number falls back to temperature and tint. The values are stored even
    // when the operation is disabled.
    switch (operation.colorType()) {
    case 1:
        wb.setSkinWarmth(operation.faceWarmth());
        wb.modelColor = modelColor(*operation.faceColor());
        break;
    case 0:
        wb.setGrayWarmth(operation.grayWarmth());
        wb.modelColor = modelColor(*operation.grayColor());
        break;
    default:
        wb.setTemperature(operation.temperature());
        // The tint is doubled before it is limited: 30 becomes 60, while 70 would be 140 and ends
        // at 100.
        wb.setTint(clamp(2 * operation.tint(), -100, 100));
        break;
    }
    wb.whiteBalance = operation.isEnabled ? WhiteBalance::custom : WhiteBalance::asShot;
}

void vignette(const ApertureImageAdjustmentVignetteOperation& operation, bool recordEnabled,
              PhotoDevelopmentAdjustment& develop) {
    const double radius = operation.radius();
    CreativeVignetting vignetting;
    vignetting.isEnabled = recordEnabled;
    // The sign is turned, so a positive intensity gives a negative amount: 0.5 becomes -30 and 1
    // becomes -60.
    vignetting.amount = -rescale(operation.intensity(), 1, 60);
    // A larger radius lowers both values. Radius 1 gives midpoint 75 and feather 100, radius 2
    // gives 50 and 60; the feather reaches 0 at 3.5 and the midpoint at 4.
    vignetting.midpoint = clamp(radius * -25 + 100, 0, 100);
    vignetting.feather = radius < 1 ? 100 : clamp(radius * -40 + 140, 0, 100);
    vignetting.type = operation.type() != 0 ? VignettingType::Gamma : VignettingType::Exposure;
    develop.vignetting = vignetting;
}

// Uses the vignette's formulas for amount and midpoint, but fills a separate member, so a version
// can carry both effects at once.
void devignette(const ApertureImageAdjustmentDevignetteOperation& operation, bool recordEnabled,
                PhotoDevelopmentAdjustment& develop) {
    Devignetting devignetting;
    devignetting.isEnabled = recordEnabled;
    devignetting.amount = -rescale(operation.intensity(), 1, 60);
    devignetting.midpoint = clamp(operation.radius() * -25 + 100, 0, 100);
    develop.devignetting = devignetting;
}

void channelMixer(const ApertureImageAdjustmentChannelMixerOperation& operation,
                  PhotoDevelopmentAdjustment& develop) {
    // The operation's own flag decides here, not the record's. The three channel weights are
    // passed on unscaled.
    develop.bwChannelMixer.isEnabled = operation.isEnabled;
    ColorMix mix;
    mix.source = aperture;
    mix.type = ColorMixType::RGBMix;
    mix.redValue = operation.rValue();
    mix.greenValue = operation.gValue();
    mix.blueValue = operation.bValue();
    develop.bwChannelMixer.bwColorMix = mix;
}

void levels(const ApertureImageAdjustmentLevelsOperation& operation, PhotoDevelopmentAdjustment& develop) {
    LevelsDevelopmentAdjustment levels(aperture);
    levels.redChannel = operation.redChannel();
    levels.greenChannel = operation.greenChannel();
    levels.blueChannel = operation.blueChannel();
    levels.luminanceChannel = operation.luminanceChannel();
    levels.isEnabled = operation.isEnabled;
    develop.levels = levels;
}

// Leaves a marker rather than the edit itself: only the enabled flag comes from the operation.
// Several such records on one version end as a single local adjustment with the last one's flag.
void local(const ApertureImageAdjustmentOperation& operation, ApertureImageAdjustmentStack& stack) {
    LocalDevelopmentAdjustment local(aperture);
    local.isEnabled = operation.isEnabled;
    local._hasActiveAdjustments = true;
    stack._localAdjustment = local;
}

void redEye(const ApertureImageAdjustmentOperation& operation, bool recordEnabled,
            ApertureImageAdjustmentStack& stack) {
    // The count stays 0 when "inputSpots" is absent or is not an array; the red-eye adjustment is
    // stored all the same.
    std::int64_t spots = 0;
    if (const auto found = operation.data.find("inputSpots"); found != operation.data.end()) {
        if (const ArchiveValue::Array* array = found->second.array())
            spots = static_cast<std::int64_t>(array->size());
    }
    RedEyeDevelopmentAdjustment redEye(aperture);
    redEye.isEnabled = recordEnabled;
    redEye.spotCount = spots;
    stack._redEyeAdjustment = redEye;
}

// Runs the effect when the operation object is of the class the name promises; a record whose
// object is of another class changes nothing.
template <class Operation, class Effect>
void with(const ApertureImageAdjustmentData& record, Effect effect) {
    // The cast also yields null when the record holds no operation object, so that case is skipped
    // too.
    if (const auto* operation = dynamic_cast<const Operation*>(record.adjData.get()))
        effect(*operation);
}

// The same for the effects that write into the develop settings, which are skipped when the stack
// has none.
template <class Operation, class Effect>
void withDevelop(const ApertureImageAdjustmentData& record, ApertureImageAdjustmentStack& stack,
                 Effect effect) {
    // Suits effects that have nothing to do without develop settings. Branches that must also
    // raise a stack flag use the plain form and test for the settings themselves.
    with<Operation>(record, [&](const Operation& operation) {
        if (stack._developAdjustment)
            effect(operation, *stack._developAdjustment);
    });
}

} // namespace

// Compares the name exactly, case included, and runs at most one branch. Tonal branches return
// early for a switched-off record, before any value or flag of the stack is touched.
void ApertureImageAdjustmentData::update(ApertureImageAdjustmentStack& adj) const {
    const auto unsupported = [&] { adj._hasNonSupportedAdjustments = true; };
    const ApertureImageAdjustmentData& record = *this;

    if (name == "RKCropOperation") {
        with<ApertureImageAdjustmentCropOperation>(record,
                                                   [&](const auto& operation) { crop(operation, adj); });
    } else if (name == "RKStraightenCropOperation") {
        with<ApertureImageAdjustmentStraightenCropOperation>(record, [&](const auto& operation) {
            // The rotation changes sign on the way: 3 in the record becomes -3 in the stack.
            adj._straightenAdjustment =
                StraightenAdjustment(aperture, operation.isEnabled, -operation.rotation());
        });
    } else if (name == "RKFlipOperation") {
        with<ApertureImageAdjustmentFlipOperation>(record,
                                                   [&](const auto& operation) { flip(operation, adj); });
    } else if (name == "RKExposureOperation") {
        if (!isEnabled)
            return;
        with<ApertureImageAdjustmentExposureOperation>(record, [&](const auto& operation) {
            if (adj._developAdjustment)
                exposure(operation, *adj._developAdjustment);
            // Stands outside the test for develop settings, so a mask is noted even on a stack
            // that has none.
            masked(record, adj);
        });
    } else if (name == "RKEnhanceOperation") {
        if (!isEnabled)
            return;
        with<ApertureImageAdjustmentEnhanceOperation>(record, [&](const auto& operation) {
            if (adj._developAdjustment)
                enhance(operation, *adj._developAdjustment);
            // Colour offsets are not carried over, so their presence marks the version as
            // incomplete although the other values were written.
            if (operation.hasColorOffsets())
                unsupported();
            masked(record, adj);
        });
    } else if (name == "RKShadowHighlightOperation") {
        if (!isEnabled)
            return;
        with<ApertureImageAdjustmentShadowHighlightOperation>(record, [&](const auto& operation) {
            if (adj._developAdjustment) {
                auto& light = adj._developAdjustment->light;
                light.highlights = operation.highlightAmount();
                light.shadows = operation.shadowAmount();
                light.midcontrast = operation.midtoneContrast();
            }
            masked(record, adj);
        });
    } else if (name == "RKNoiseReductionOperation") {
        if (!isEnabled)
            return;
        with<ApertureImageAdjustmentNoiseReductionOperation>(record, [&](const auto& operation) {
            if (adj._developAdjustment) {
                auto& details = adj._developAdjustment->details;
                details.isEnabled = true;
                // Edge detail 1.5 of 3 becomes 50, and so does radius 1 of 2; anything beyond the
                // full range ends at 100.
                details.noiseReductionDetail = clamp(rescale(operation.edgeDetail(), 3, 100), 0, 100);
                details.noiseReductionRadius = clamp(rescale(operation.radius(), 2, 100), 0, 100);
            }
            masked(record, adj);
        });
    } else if (name == "RKSharpenOperation") {
        if (!isEnabled)
            return;
        with<ApertureImageAdjustmentSharpenOperation>(record, [&](const auto& operation) {
            auto* details = adj._developAdjustment ? &adj._developAdjustment->details : nullptr;
            if (details) {
                details->isEnabled = true;
                details->sharpening = clamp(operation.intensity() * 100, 0, 100);
                details->sharpeningRadius = operation.radius();
            }
            masked(record, adj);
            // Tests the raw values for exact equality: intensity 0.5 with radius 1.0 counts as the
            // default and is stored as sharpening 50, while 0.51 does not count.
            if (details)
                details->isDefaultSharpeningForApp =
                    operation.intensity() == 0.5 && operation.radius() == 1.0;
        });
    } else if (name == "RKProSharpenOperation") {
        if (!isEnabled)
            return;
        // None of its values are carried, so the record only marks the version as having an
        // unsupported adjustment.
        with<ApertureImageAdjustmentProSharpenOperation>(record, [&](const auto&) { unsupported(); });
    } else if (name == "RKVignetteOperation") {
        withDevelop<ApertureImageAdjustmentVignetteOperation>(
            record, adj,
            [&](const auto& operation, auto& develop) { vignette(operation, isEnabled, develop); });
    } else if (name == "RKDevignetteOperation") {
        withDevelop<ApertureImageAdjustmentDevignetteOperation>(
            record, adj,
            [&](const auto& operation, auto& develop) { devignette(operation, isEnabled, develop); });
    } else if (name == "RKWhiteBalanceOperation") {
        withDevelop<ApertureImageAdjustmentWhiteBalanceOperation>(
            record, adj, [&](const auto& operation, auto& develop) { whiteBalance(operation, develop); });
    } else if (name == "RKRawDecodeOperation") {
        if (!isEnabled)
            return;
        with<ApertureImageAdjustmentRawDecodeOperation>(record, [&](const auto& operation) {
            // Fills an existing raw decode adjustment only; without one the record has no effect.
            if (adj._rawDecodeAdjustment) {
                adj._rawDecodeAdjustment->boostAmount = operation.boostAmount();
                adj._rawDecodeAdjustment->contrastAmount = operation.contrastAmount();
            }
        });
    } else if (name == "RKCurvesOperation") {
        if (!isEnabled)
            return;
        withDevelop<ApertureImageAdjustmentCurvesOperation>(
            record, adj, [&](const auto& operation, auto& develop) {
                // Always on here, because a switched-off record has already returned; the
                // operation's own flag is not consulted.
                develop.curves.isEnabled = true;
                develop.curves.rgbCurve = operation.rgbCurve();
                develop.curves.redCurve = operation.redCurve();
                develop.curves.greenCurve = operation.greenCurve();
                develop.curves.blueCurve = operation.blueCurve();
            });
    } else if (name == "RKChannelMixerOperation") {
        withDevelop<ApertureImageAdjustmentChannelMixerOperation>(
            record, adj, [&](const auto& operation, auto& develop) { channelMixer(operation, develop); });
    } else if (name == "RKDustRemovalOperation" ||
               isOneOf(name, {"RKRetouchOperation", "DGGNGTintOperation", "DGGNGMultiplyOperation",
                              "DGGNGBlurOperation", "DGGNGDodgeOperation"})) {
        with<ApertureImageAdjustmentUnknownOperation>(record,
                                                      [&](const auto& operation) { local(operation, adj); });
    } else if (isOneOf(name, {"RKRedEyeOperation", "RKiPhotoRedEyeOperation"})) {
        with<ApertureImageAdjustmentUnknownOperation>(
            record, [&](const auto& operation) { redEye(operation, isEnabled, adj); });
    } else if (name == "RKLevelsOperation") {
        with<ApertureImageAdjustmentLevelsOperation>(record, [&](const auto& operation) {
            if (adj._developAdjustment)
                levels(operation, *adj._developAdjustment);
            // A switched-on levels record is both carried and reported as unsupported, even when
            // there were no develop settings to write to.
            if (isEnabled)
                unsupported();
        });
    } else if (isOneOf(name, {"RKColorOperation", "DGiOSEditsOperation", "DGiPhotoEffectsOperation",
                              "DGGNGSkinSmoothingOperation"})) {
        // These names are known but nothing is translated from them, so they count only when
        // switched on and cause no warning.
        if (isEnabled)
            unsupported();
    } else {
        // An unknown name is logged and marks the version whether or not the record is switched
        // on.
        QUOR_CATALOG_LOG(LogLevel::warning, "update(adj:)", "Non supported adjustment {}", name);
        unsupported();
    }
}

} // namespace quor
