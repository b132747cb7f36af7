/*
 * Converts between the column values of a layer and the neutral adjustments. When reading,
 * updateDevelop and updateCrop fill adjustments that the caller already holds, clamping most
 * slider values to the neutral ranges. When writing, captureOneCropRect, captureOneFlipValue and
 * the levels functions produce values for the columns. The two directions must stay inverse to
 * each other, above all in the crop geometry, where the layer measures the centre from the top and
 * the neutral crop measures y from the bottom.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Adjustments/CaptureOneImageAdjustmentStack.h"

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"
#include "catalog-library/Catalogs/Model/Adjustments/CorrelatedColorTemperature.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredStackDescription.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace quor {

// Unknown sizes and orientations without a degree value become 0. The develop adjustment is
// created here because the reader fills it only when it exists.
CaptureOneImageAdjustmentStack::CaptureOneImageAdjustmentStack(const CaptureOneVersionDefinition& version) {
    _originalImageSize = Size{version._masterFileWidth.value_or(0), version._masterFileHeight.value_or(0)};
    _originalImageIsRaw = version._hasRawMaster;
    _originalImageRotation = co_image_orientation::degrees(version.masterOrientation).value_or(0);
    _combinedRotation = co_image_orientation::degrees(version.orientation).value_or(0);
    _developAdjustment = PhotoDevelopmentAdjustment(CatalogType::CaptureOne);
    _rawDecodeAdjustment = RawDecodeAdjustment{};
}

std::string CaptureOneImageAdjustmentStack::description() const {
    using adjustment_text::number;
    std::string text = "Original Size : ";
    if (_originalImageRotation == 0)
        text += "[\u2194\uFE0E:" + number(_originalImageSize.width) +
                " \u2195\uFE0E:" + number(_originalImageSize.height) + "]";
    else
        text += "[\u2194\uFE0E:" + number(_originalImageSize.height) +
                " \u2195\uFE0E:" + number(_originalImageSize.width) +
                fmt::format(" rot90:{}]", _originalImageRotation);
    return text + stored_stack_description::adjustments(*this);
}

std::optional<CaptureOneCropDescriptor>
CaptureOneCropDescriptor::parse(const std::optional<std::string>& text) {
    const auto quad = parseSemicolonQuad(text);
    if (!quad)
        return std::nullopt;
    return CaptureOneCropDescriptor{Point{(*quad)[0], (*quad)[1]}, Size{(*quad)[2], (*quad)[3]}};
}

std::string CaptureOneCropDescriptor::cropText() const {
    // fmt ignores the global locale without an "L" specifier, so the decimal mark stays a point.
    return fmt::format("{:.6f};{:.6f};{:.6f};{:.6f}", _origin.x, _origin.y, _size.width, _size.height);
}

namespace capture_one_adjustments {

namespace {

double clamped(double value, double low, double high) {
    return std::clamp(value, low, high);
}

// Scales first and clamps afterwards: with a scale of 2, a stored 30 becomes 60 and a stored 70
// becomes 140, then 100. A NULL column leaves the field alone.
void setIfPresent(std::optional<double>& field, const std::optional<double>& column, double low, double high,
                  double scale = 1.0) {
    if (column)
        field = clamped(*column * scale, low, high);
}

// Starts from a fresh white balance, so each early return leaves either that reset state or a
// complete as-shot or custom one, never a mix with earlier values.
void updateWhiteBalance(PhotoDevelopmentAdjustment::WB& wb, const ZVARIANTLAYER& layer,
                        const std::optional<std::string>& masterPath, bool hasRawMaster, bool isAsShotWB,
                        const std::optional<std::array<float, 3>>& asShotXYZ) {
    wb = PhotoDevelopmentAdjustment::WB{};
    if (!layer.ZWHITEBALANCE)
        return;
    // The flag wins over the stored triple: an as-shot variant never reaches the custom
    // conversion, whatever numbers its column holds.
    if (*layer.ZWHITEBALANCE == capture_one_layer_text::neutralTriple || isAsShotWB) {
        wb.whiteBalance = WhiteBalance::asShot;
        // A file that is not raw has no camera multipliers to return to, so as shot is expressed
        // as a zero shift in temperature and tint.
        if (!hasRawMaster) {
            wb.isEnabled = true;
            wb.setRGBTemperature(0.0);
            wb.setRGBTint(0.0);
        } else if (asShotXYZ) {
            wb.setXYZCaptureOneRAW(XYZTriple{(*asShotXYZ)[0], (*asShotXYZ)[1], (*asShotXYZ)[2]});
        }
        return;
    }
    const auto triple = layer.whiteBalanceXYZ();
    // The path only decides whether to convert; no file is opened here. Without it, or with an
    // unreadable triple, the reset balance stands.
    if (!masterPath || !triple)
        return;
    const XYZTriple xyz{static_cast<float>((*triple)[0]), static_cast<float>((*triple)[1]),
                        static_cast<float>((*triple)[2])};
    // For a rendered master the tristimulus value is kept as it is, with no colour temperature
    // derived from it.
    if (!hasRawMaster) {
        wb.isEnabled = true;
        wb.setXYZCaptureOneJPEG(xyz);
        wb.whiteBalance = WhiteBalance::custom;
        return;
    }
    // Computed before any field is set, so a triple without a correlated temperature leaves the
    // balance reset and not marked custom.
    const auto cct = correlatedColorTemperature(xyz.X, xyz.Y, xyz.Z);
    if (!cct)
        return;
    wb.whiteBalance = WhiteBalance::custom;
    wb.isEnabled = true;
    wb.setTemperature(cct->temperature);
    wb.setTint(cct->tint);
    // Last, so that the model is the tristimulus one and the temperature and tint stay beside it.
    wb.setXYZCaptureOneRAW(xyz);
}

// A NULL or neutral text only switches the curves off; points already held are not cleared.
void updateCurves(PhotoDevelopmentAdjustment::Curves& curves, const ZVARIANTLAYER& layer) {
    if (!layer.ZGRADATIONCURVE || *layer.ZGRADATIONCURVE == capture_one_layer_text::neutralCurve) {
        curves.isEnabled = false;
        return;
    }
    curves.isEnabled = true;
    // An absent channel is reset explicitly, so that no earlier points survive beside the new
    // ones.
    const auto assign = [](std::optional<CurvePoints>& field, std::optional<std::vector<CurvePoint>> points) {
        if (points)
            field = CurvePoints(std::move(*points));
        else
            field.reset();
    };
    assign(curves.rgbCurve, layer.rgbCurve());
    assign(curves.redCurve, layer.redCurve());
    assign(curves.greenCurve, layer.greenCurve());
    assign(curves.blueCurve, layer.blueCurve());
    assign(curves.lumaCurve, layer.lumaCurve());
}

// A layer value counts as changed when the default layer has none or a different one.
bool differs(const std::optional<double>& value, const std::optional<double>& defaultValue) {
    // Dereferences the value unchecked, so callers must first make sure the column is not NULL.
    return !defaultValue || *defaultValue != *value;
}

// Converts sharpening first, then compares it with the default layer and may replace it with
// zeros. The comparison uses the stored column values, so rounding or clamping in the conversion
// cannot hide a change.
void updateDetails(PhotoDevelopmentAdjustment::Details& details, const ZVARIANTLAYER& layer,
                   const ZVARIANTLAYER& defaultLayer) {
    bool changed = false;
    bool compared = true;
    if (layer.ZUSMAMOUNT) {
        // Maps 0 to 1000 onto 0 to 100: an amount of 180 becomes 18.
        details.sharpening = clamped(*layer.ZUSMAMOUNT * 100.0 / 1000.0, 0, 100);
        details.isEnabled = true;
        changed = changed || differs(layer.ZUSMAMOUNT, defaultLayer.ZUSMAMOUNT);
    }
    if (layer.ZUSMTHRESHOLD) {
        // Maps 0 to 12 onto 0 to 100: a threshold of 6 becomes 50.
        details.sharpeningDetail = clamped(*layer.ZUSMTHRESHOLD * 100.0 / 12.0, 0, 100);
        details.isEnabled = true;
        changed = changed || differs(layer.ZUSMTHRESHOLD, defaultLayer.ZUSMTHRESHOLD);
    }
    if (layer.ZUSMRADIUS) {
        // Maps 0.2 to 2.5 onto 0 to 30: a radius of 1.35 is halfway and becomes 15. Smaller radii
        // than 0.2 clamp to 0.
        details.sharpeningRadius = clamped((*layer.ZUSMRADIUS - 0.2) / (2.5 - 0.2) * 30.0, 0, 30);
        details.isEnabled = true;
        // Without a default radius there is nothing to tell the application's default by.
        if (!defaultLayer.ZUSMRADIUS)
            compared = false;
        else
            changed = changed || *layer.ZUSMRADIUS != *defaultLayer.ZUSMRADIUS;
    }
    // Sharpening equal to the default layer's is flagged as the application's default and its
    // converted numbers are dropped. Three NULL columns count as unchanged too, while a radius
    // without a default counterpart rules this out.
    if (compared && !changed) {
        details.isDefaultSharpeningForApp = true;
        details.isEnabled = true;
        details.sharpening = 0.0;
        details.sharpeningRadius = 0.0;
        details.sharpeningDetail = 0.0;
    }
    // Noise values are copied only when they differ from the default layer's; otherwise the field
    // and the enabled flag stay as they were.
    if (layer.ZNOISEREDUCTIONAMOUNT &&
        differs(layer.ZNOISEREDUCTIONAMOUNT, defaultLayer.ZNOISEREDUCTIONAMOUNT)) {
        details.noiseReductionRadius = clamped(*layer.ZNOISEREDUCTIONAMOUNT, 0, 100);
        details.isEnabled = true;
    }
    if (layer.ZNOISEDETAILSAMOUNT && differs(layer.ZNOISEDETAILSAMOUNT, defaultLayer.ZNOISEDETAILSAMOUNT)) {
        details.noiseReductionDetail = clamped(*layer.ZNOISEDETAILSAMOUNT, 0, 100);
        details.isEnabled = true;
    }
}

} // namespace

// Fills the groups independently of one another. Only sharpening and noise look at the default
// layer.
void updateDevelop(PhotoDevelopmentAdjustment& develop, const ZVARIANTLAYER& layer,
                   const ZVARIANTLAYER& defaultLayer, const std::optional<std::string>& masterPath,
                   bool hasRawMaster, bool isAsShotWB, const std::optional<std::array<float, 3>>& asShotXYZ) {
    updateWhiteBalance(develop.color.wb, layer, masterPath, hasRawMaster, isAsShotWB, asShotXYZ);

    // These four groups are enabled even when all their columns are NULL.
    develop.color.isEnabled = true;
    develop.light.isEnabled = true;
    develop.effects.isEnabled = true;
    develop.structure.isEnabled = true;
    setIfPresent(develop.color.saturation, layer.ZSATURATION, -100, 100);
    // No layer column feeds vibrance, so it is fixed at neutral.
    develop.color.vibrance = 0.0;
    // Exposure is copied without scaling or clamping, as are clarity and structure below.
    if (layer.ZEXPOSURE)
        develop.light.exposure = *layer.ZEXPOSURE;
    // Capture One's brightness and contrast run from -50 to 50.
    setIfPresent(develop.light.brightness, layer.ZBRIGHTNESS, -100, 100, 100.0 / 50.0);
    setIfPresent(develop.light.contrast, layer.ZCONTRAST, -100, 100, 100.0 / 50.0);
    setIfPresent(develop.light.highlights, layer.ZHIGHLIGHTRECOVERY, -100, 100);
    setIfPresent(develop.light.shadows, layer.ZSHADOWRECOVERY, -100, 100);
    setIfPresent(develop.light.blacks, layer.ZBLACKRECOVERY, -100, 100);
    setIfPresent(develop.light.whites, layer.ZWHITERECOVERY, -100, 100);
    if (layer.ZCLARITY)
        develop.effects.clarity = *layer.ZCLARITY;
    if (layer.ZCLARITYSTRUCTURE)
        develop.structure.definition = *layer.ZCLARITYSTRUCTURE;

    // Three cases: NULL leaves the mixer untouched, false only disables it and keeps any mix it
    // holds, and true replaces the mix, with NULL channels counting as 0.
    if (layer.ZBWENABLED) {
        develop.bwChannelMixer.isEnabled = *layer.ZBWENABLED;
        if (*layer.ZBWENABLED) {
            ColorMix mix;
            mix.source = CatalogType::CaptureOne;
            mix.type = ColorMixType::CaptureOneBWColorSensitivityMix;
            mix.redValue = layer.ZBWRED.value_or(0);
            mix.yellowValue = layer.ZBWYELLOW.value_or(0);
            mix.greenValue = layer.ZBWGREEN.value_or(0);
            mix.blueValue = layer.ZBWBLUE.value_or(0);
            mix.magentaValue = layer.ZBWMAGENTA.value_or(0);
            mix.cyanValue = layer.ZBWCYAN.value_or(0);
            develop.bwChannelMixer.bwColorMix = mix;
        }
    }

    updateCurves(develop.curves, layer);
    if (layer.hasLevelsAdjustment()) {
        // Levels that cannot be read leave the previous ones in place.
        if (auto levels = layer.levelsAdjustment())
            develop.levels = std::move(*levels);
    }
    develop.vignetting = layer.creativeVignetting();
    updateDetails(develop.details, layer, defaultLayer);
}

// Works in a frame whose y grows upwards. With an original of 6000 by 4000, no rotation and
// "3000;1500;4000;2000", the centre is (3000, 2500), dx is 2000 and dy is -1000, giving the
// corners (1000, 3500) and (5000, 1500). The rotation check is written as a negated comparison so
// that NaN is rejected as well.
void updateCrop(CropAdjustment& crop, const ZVARIANTLAYER& layer) {
    const auto descriptor = CaptureOneCropDescriptor::parse(layer.ZCROP);
    if (!descriptor)
        return;
    // Beyond any stored angle the quarter turn has no integer value.
    if (layer.ZROTATION && !(std::fabs(*layer.ZROTATION) < 1e15))
        return;
    std::optional<Rotation90> quarterTurn;
    std::optional<double> angle;
    if (layer.ZROTATION) {
        const double r = *layer.ZROTATION;
        // Splits the rotation into a quarter turn and a rest: 92.5 leaves 2.5 degrees, about
        // 0.0436 radians. A zero rest leaves the angle empty, which means no straightening.
        const double straighten = std::remainder(r, 90.0);
        quarterTurn = nearestRotation90(r);
        if (straighten != 0)
            angle = straighten * M_PI / 180.0;
    }
    Size size = descriptor->size();
    // Must precede the corner computation, which needs the sides as they lie after the quarter
    // turn.
    if (quarterTurn && swapsDimensions(*quarterTurn))
        size = Size{size.height, size.width};
    const double H = crop.originalSize.height;
    const Point centre{descriptor->origin().x, H - descriptor->origin().y};
    // Capture One turns a straightened crop about its centre, so its corners are the half sizes turned
    // by the angle; the corner update expects the turned crop's own top-left corner, as the writer's
    // rectangle assumes on the way back.
    const double c = angle ? std::cos(*angle) : 1.0;
    const double s = angle ? std::sin(*angle) : 0.0;
    // The half diagonal from the centre to the bottom-right corner, (width/2, -height/2), turned
    // by the angle. Subtracting it gives the top-left corner and adding it the bottom-right one.
    const double dx = size.width / 2 * c + size.height / 2 * s;
    const double dy = size.width / 2 * s - size.height / 2 * c;
    const Point first{centre.x - dx, centre.y - dy};
    const Point second{centre.x + dx, centre.y + dy};
    // A straightened crop too small to place keeps only its sizes.
    const bool degenerate = angle && (descriptor->width() < 0.001 || descriptor->height() < 0.001);
    crop.applyEdges(angle, degenerate, false, false, crop.originalSize, size, first.x, first.y, second.x,
                    second.y);
    crop.isEnabled = true;
}

// Undoes updateCrop: takes the centre, leaves the straightened frame, swaps the sides back and
// measures y from the top. Without an angle, origin (1000, 1500) and size 4000 by 2000 in a 6000
// by 4000 original give the centre (3000, 2500), hence the rectangle 3000, 1500, 4000, 2000.
std::optional<Rect> captureOneCropRect(const CropAdjustment& crop, std::optional<Rotation90> rotation,
                                       std::optional<double> straightenAngle) {
    if (crop.isSyntheticFromRotation || crop.newSize.height <= 0 || crop.newSize.width <= 0 ||
        crop.newSize == crop.originalSize)
        return std::nullopt;
    Point centre{crop.origin.x + crop.newSize.width / 2, crop.origin.y + crop.newSize.height / 2};
    if (straightenAngle) {
        const double a = *straightenAngle * M_PI / 180.0;
        const double s = std::sin(a);
        const double c = std::cos(a);
        // The straightened frame is taken as the bounding box of the original turned by -a. Its
        // lower edge lies width times sin a below the image's origin for a positive angle, its
        // left edge height times |sin a| to the left for a negative one. This shift has to be
        // removed before turning back.
        if (a > 0)
            centre.y -= crop.originalSize.width * s;
        else
            centre.x += crop.originalSize.height * s;
        // Both coordinates are computed from the old centre before it is replaced.
        centre = Point{centre.x * c - centre.y * s, centre.x * s + centre.y * c};
    }
    Size size = crop.newSize;
    // Only the sides are swapped; the centre does not depend on the quarter turn.
    if (rotation && swapsDimensions(*rotation))
        size = Size{size.height, size.width};
    return Rect(centre.x, crop.originalSize.height - centre.y, size.width, size.height);
}

// The codes 1 and 2 must match those buildAdjustments reads.
int captureOneFlipValue(FlipType type) {
    switch (type) {
    case FlipType::FlipHorizontal:
        return 1;
    case FlipType::FlipVertical:
        return 2;
    case FlipType::noFlip:
    case FlipType::FlipBoth:
        break;
    }
    return 0;
}

namespace {

using Channel = LevelsDevelopmentAdjustment::Channel;

// Fixes the channel order for all the tuples, so that inputs, outputs and midtones line up by
// position.
template <class Pick>
LevelsTuple perChannel(const LevelsDevelopmentAdjustment& levels, Pick pick) {
    return {pick(levels.redChannel), pick(levels.greenChannel), pick(levels.blueChannel),
            pick(levels.luminanceChannel)};
}

} // namespace

LevelsTuple captureOneLowInputs(const LevelsDevelopmentAdjustment& levels) {
    return perChannel(levels, [](const Channel& channel) { return channel.low().src; });
}
LevelsTuple captureOneLowOutputs(const LevelsDevelopmentAdjustment& levels) {
    return perChannel(levels, [](const Channel& channel) { return channel.low().dest; });
}
LevelsTuple captureOneHighInputs(const LevelsDevelopmentAdjustment& levels) {
    return perChannel(levels, [](const Channel& channel) { return channel.high().src; });
}
LevelsTuple captureOneHighOutputs(const LevelsDevelopmentAdjustment& levels) {
    return perChannel(levels, [](const Channel& channel) { return channel.high().dest; });
}
LevelsTuple captureOneMidtones(const LevelsDevelopmentAdjustment& levels) {
    return perChannel(levels, [](const Channel& channel) {
        const double S = channel.low().src;
        const double H = channel.high().src;
        const double M = channel.mid().src;
        // Equal bounds would divide by zero.
        if (H == S)
            return 0.0;
        // Places the midtone between -1 at the low bound and 1 at the high one, with 0 halfway:
        // bounds 0 and 1 with a mid of 0.25 give -0.5.
        return (2 * M - S - H) / (H - S);
    });
}

std::optional<std::string> captureOneLevelsText(const std::optional<LevelsTuple>& tuple) {
    if (!tuple)
        return std::nullopt;
    // Always six decimals, so 0.5 is written as 0.500000.
    return fmt::format("{:.6f};{:.6f};{:.6f};{:.6f}", (*tuple)[0], (*tuple)[1], (*tuple)[2], (*tuple)[3]);
}

} // namespace capture_one_adjustments

} // namespace quor
