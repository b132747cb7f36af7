#pragma once

// The adjustment stack of one Capture One variant, and the conversions between a variant's layer
// values and the neutral adjustments in both directions. The reader makes the stack from the
// version's sizes and orientations, fills it from the combined and default layers and then only reads
// it; the writer uses the reverse conversions (crop rectangle, flip code, levels tuples and texts) to
// build its layers.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"
#include "core/Geometry/Point.h"
#include "core/Geometry/Rect.h"
#include "core/Geometry/Rotation90.h"
#include "core/Geometry/Size.h"

#include <array>
#include <optional>
#include <string>

namespace quor {

class CaptureOneVersionDefinition;

class CaptureOneImageAdjustmentStack final : public StoredImageAdjustmentStack {
public:
    // Origin unspecified, both flags false; the master file's size (0 for an unknown dimension),
    // whether it is raw and the degrees of the master's and the variant's orientations; a fresh
    // develop adjustment of model CaptureOne and raw decoding with both amounts 0.
    explicit CaptureOneImageAdjustmentStack(const CaptureOneVersionDefinition& version);

    // "Original Size : [↔︎:6000.0 ↕︎:4000.0]" (height first and " rot90:<degrees>" when the master is
    // turned), "Original File is RAW : No", then the crop, straighten, flip, develop, local and red-eye
    // groups; the same for both.
    std::string description() const override;
    std::string debugDescription() const override { return description(); }
};

// A layer's crop: in a combined layer the origin is the centre of the rectangle, measured against
// the master file's size.
struct CaptureOneCropDescriptor {
    Point _origin;
    Size _size;

    // Four numbers joined by ";" (origin x, origin y, width, height); nothing for an absent text or
    // anything else.
    static std::optional<CaptureOneCropDescriptor> parse(const std::optional<std::string>& text);

    Point origin() const { return _origin; }
    Size size() const { return _size; }
    double width() const { return _size.width; }
    double height() const { return _size.height; }
    // "%.6f;%.6f;%.6f;%.6f" of origin x, origin y, width and height, "." as decimal mark.
    std::string cropText() const;
};

namespace capture_one_adjustments {

using LevelsTuple = std::array<double, 4>; // red, green, blue, luminance

// The develop settings of a layer, the sharpening and noise compared with the variant's default
// layer. NULL columns leave their fields as they are; never fails.
void updateDevelop(PhotoDevelopmentAdjustment& develop, const ZVARIANTLAYER& layer,
                   const ZVARIANTLAYER& defaultLayer, const std::optional<std::string>& masterPath,
                   bool hasRawMaster, bool isAsShotWB, const std::optional<std::array<float, 3>>& asShotXYZ);

// The crop of a layer, into a crop whose originalSize is already set: the centred rectangle's size
// turned by the layer's quarter turn and its corners by the straighten angle of the rotation (about
// the centre), so that the origin lands in the straightened frame where captureOneCropRect takes it
// from. A missing or unreadable ZCROP, or a rotation that is not finite, leaves the crop untouched.
void updateCrop(CropAdjustment& crop, const ZVARIANTLAYER& layer);

// The ZCROP rectangle of a crop (centre x, centre y from the top, width, height): nothing for a
// synthetic crop, an empty one or one equal to the frame. `straightenAngle` is in degrees.
std::optional<Rect> captureOneCropRect(const CropAdjustment& crop, std::optional<Rotation90> rotation,
                                       std::optional<double> straightenAngle);

// ZFLIP: horizontal 1, vertical 2, none and both 0.
int captureOneFlipValue(FlipType type);

// Per channel the low and high source and destination values of the levels.
LevelsTuple captureOneLowInputs(const LevelsDevelopmentAdjustment& levels);
LevelsTuple captureOneLowOutputs(const LevelsDevelopmentAdjustment& levels);
LevelsTuple captureOneHighInputs(const LevelsDevelopmentAdjustment& levels);
LevelsTuple captureOneHighOutputs(const LevelsDevelopmentAdjustment& levels);
// The midtone as the layer stores it, m = (2M − S − H) / (H − S) with S, M and H the low, mid and high
// sources: the inverse of the reading, so levels survive a round trip. 0 for a channel whose bounds
// are equal (no midtone can be placed between them).
LevelsTuple captureOneMidtones(const LevelsDevelopmentAdjustment& levels);
// "%.6f;%.6f;%.6f;%.6f", as the default layer's texts are written; nothing for nothing.
std::optional<std::string> captureOneLevelsText(const std::optional<LevelsTuple>& tuple);

} // namespace capture_one_adjustments

} // namespace quor
