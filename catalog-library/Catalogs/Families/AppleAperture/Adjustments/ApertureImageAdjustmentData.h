#pragma once

// One stored Aperture adjustment of a version and its operation: the operation's name (Aperture's
// class name for it), identifiers, position and mask flag, and an object that gives typed access to
// its parameters (the "inputKeys" dictionary of the decoded archive). Every parameter read looks at
// the dictionary afresh and answers its default when the key is missing or holds another kind; only
// the curves are kept once read. `update` carries the operation into a version's stack.

#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureArchivedObjects.h"
#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"
#include "catalog-library/Catalogs/Model/Adjustments/LevelsDevelopmentAdjustment.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class ApertureImageAdjustmentStack;

class ApertureImageAdjustmentOperation {
public:
    // `data` is the dictionary's "inputKeys" dictionary (empty when there is none); `isEnabled` its
    // "enabled" when that is a Boolean, else true.
    explicit ApertureImageAdjustmentOperation(const ArchiveValue::Dictionary& dictionary);
    virtual ~ApertureImageAdjustmentOperation() = default;

    ArchiveValue::Dictionary data;
    bool isEnabled = true;

    virtual std::string debugDescription() const { return "ApertureImageAdjustmentData - Base class"; }

    // A number a double holds exactly (integers and reals alike); the fallback otherwise.
    double real(std::string_view key, double fallback = 0) const;
    // A number an int64 holds exactly (a real without fraction qualifies, 0.5 does not).
    std::int64_t integer(std::string_view key, std::int64_t fallback = 0) const;
    // A colour object, or a new opaque red in the calibrated RGB space.
    std::shared_ptr<const ArchivedColor> color(std::string_view key) const;
    // The key holds a value that `real` reads.
    bool hasReal(std::string_view key) const;
};

class ApertureImageAdjustmentUnknownOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    std::string debugDescription() const override { return "ApertureImageAdjustmentUnknownOperation"; }
};

class ApertureImageAdjustmentRawDecodeOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    // Read as reals: Aperture stores fractional boosts (0.5, 0.75), which an integer read would drop.
    double boostAmount() const { return real("inputBoostAmount"); }
    double contrastAmount() const { return real("inputContrastAmount"); }
    std::string debugDescription() const override { return "ApertureImageAdjustmentRawDecodeOperation"; }
};

class ApertureImageAdjustmentCropOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double xOrigin() const { return real("inputXOrigin"); }
    double yOrigin() const { return real("inputYOrigin"); }
    double width() const { return real("inputWidth"); }
    double height() const { return real("inputHeight"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentFlipOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    std::int64_t flipType() const { return integer("inputFlipType"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentStraightenCropOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double rotation() const { return real("inputRotation"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentNoiseReductionOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double edgeDetail() const { return real("inputEdgeDetail"); }
    double radius() const { return real("inputRadius"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentSharpenOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double intensity() const { return real("inputIntensity"); }
    double radius() const { return real("inputRadius"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentProSharpenOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double falloff() const { return real("inputFalloff"); }
    double sharpness() const { return real("inputSharpness"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentVignetteOperation : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double intensity() const { return real("inputIntensity"); }
    double radius() const { return real("inputRadius"); }
    std::int64_t type() const { return integer("inputType"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentDevignetteOperation final : public ApertureImageAdjustmentVignetteOperation {
public:
    using ApertureImageAdjustmentVignetteOperation::ApertureImageAdjustmentVignetteOperation;
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentWhiteBalanceOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    // 0 natural grey, 1 skin tones, 2 (the default) temperature and tint.
    std::int64_t colorType() const { return integer("inputColorType", 2); }
    double temperature() const { return real("inputTemperature", 5000); }
    double tint() const { return real("inputTint"); }
    double grayWarmth() const { return real("inputGrayWarmth"); }
    double faceWarmth() const { return real("inputFaceWarmth"); }
    std::shared_ptr<const ArchivedColor> faceColor() const { return color("inputFaceColor"); }
    std::shared_ptr<const ArchivedColor> grayColor() const { return color("inputGrayColor"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentEnhanceOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double contrast() const { return real("inputContrast"); }
    double definition() const { return real("inputDefinition"); }
    double saturation() const { return real("inputSaturation"); }
    bool hasSaturation() const { return hasReal("inputSaturation"); }
    double vibrancy() const { return real("inputVibrancy"); }
    double blackUOffset() const { return real("inputBlackUOffset"); }
    double blackVOffset() const { return real("inputBlackVOffset"); }
    double grayUOffset() const { return real("inputGrayUOffset"); }
    double grayVOffset() const { return real("inputGrayVOffset"); }
    double whiteUOffset() const { return real("inputWhiteUOffset"); }
    double whiteVOffset() const { return real("inputWhiteVOffset"); }
    // One of the six colour offsets is not 0.
    bool hasColorOffsets() const;
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentShadowHighlightOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double shadowAmount() const { return real("inputShadowAmount"); }
    double highlightAmount() const { return real("inputHighlightAmount"); }
    double midtoneContrast() const { return real("inputMidtoneContrast"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentExposureOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double ev() const { return real("inputEV"); }
    double recoveryEV() const { return real("inputRecoveryEV"); }
    double brightness() const { return real("inputBrightness"); }
    double bias() const { return real("inputBias"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentCurvesOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    // The stored points, kept from the first read on; the shared default curve (0, 0), (1, 1), (5, 1)
    // while the key is missing. Elements that are not control points are left out.
    CurvePoints rgbCurve() const { return curve("RGBCurvePoints", _rgbCurve); }
    CurvePoints redCurve() const { return curve("redCurvePoints", _redCurve); }
    CurvePoints greenCurve() const { return curve("greenCurvePoints", _greenCurve); }
    CurvePoints blueCurve() const { return curve("blueCurvePoints", _blueCurve); }
    static const CurvePoints& defaultCurve();
    std::string debugDescription() const override;

    mutable std::optional<CurvePoints> _rgbCurve;
    mutable std::optional<CurvePoints> _redCurve;
    mutable std::optional<CurvePoints> _greenCurve;
    mutable std::optional<CurvePoints> _blueCurve;

private:
    CurvePoints curve(std::string_view key, std::optional<CurvePoints>& cache) const;
};

class ApertureImageAdjustmentChannelMixerOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    double rValue() const { return real("inputRValue"); }
    double gValue() const { return real("inputGValue"); }
    double bValue() const { return real("inputBValue"); }
    std::int64_t type() const { return integer("inputType"); }
    std::string debugDescription() const override;
};

class ApertureImageAdjustmentLevelsOperation final : public ApertureImageAdjustmentOperation {
public:
    using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
    LevelsDevelopmentAdjustment::Channel redChannel() const { return channel("Red"); }
    LevelsDevelopmentAdjustment::Channel greenChannel() const { return channel("Green"); }
    LevelsDevelopmentAdjustment::Channel blueChannel() const { return channel("Blue"); }
    LevelsDevelopmentAdjustment::Channel luminanceChannel() const { return channel("RGB"); }
    std::int64_t type() const { return integer("inputType"); }
    std::string debugDescription() const override;

private:
    // The pairs "input<point>Src<channel>" and "input<point>Dst<channel>" of the five points.
    LevelsDevelopmentAdjustment::Channel channel(std::string_view name) const;
};

struct ApertureImageAdjustmentData {
    // `isEnabled` is the dictionary's "enabled" (true unless it is the Boolean false); the class of
    // the operation is chosen by the exact name, every other name getting the unknown operation.
    ApertureImageAdjustmentData(std::string name, std::string uuid, std::int64_t modelId,
                                std::int64_t adjIndex, const ArchiveValue::Dictionary& dictionary,
                                bool hasMask);

    std::string name;
    bool isEnabled = true;
    std::string uuid;
    std::int64_t modelId = 0;
    std::int64_t adjIndex = 0;
    bool hasMask = false;
    std::shared_ptr<ApertureImageAdjustmentOperation> adjData;

    // Carries the operation into the stack: geometry into crop, straighten and flip, tonal and colour
    // operations into the develop settings, boost into raw decoding, retouching and red-eye into their
    // markers, and the rest into hasNonSupportedAdjustments. A later record overwrites what an earlier
    // one set in the same fields.
    void update(ApertureImageAdjustmentStack& adj) const;

    std::string debugDescription() const;
};

} // namespace quor
