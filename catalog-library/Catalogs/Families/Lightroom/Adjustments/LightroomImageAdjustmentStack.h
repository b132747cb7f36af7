#pragma once

// The adjustment stack of one Lightroom Classic version: its geometry and the develop settings of
// its develop-settings text in the neutral form. The Lightroom reader builds one per version that
// has a develop-settings record (`build`), adds the camera's own white balance when it may read the
// master file, and stores it on the version; writers read it only through ImageAdjustmentStack.
//
// Values keep Lightroom's slider units except tint and sharpness (× 100/150) and the sharpening
// radius (× 10). The mirrored orientations keep only their rotation; there is never a flip.

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettings.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// Lightroom's orientation codes; the raw value is the two-letter text.
enum class LRImageOrientation { AB, BC, CD, DA, BA, AD, DC, CB };

namespace lr_image_orientation {
std::string_view rawValue(LRImageOrientation orientation);
// Exactly one of the eight codes; nothing else.
std::optional<LRImageOrientation> fromRawValue(std::string_view text);
// AB and BA 0, BC and CB 90, CD and DC 180, DA and AD 270; no orientation 0.
std::int64_t degrees(const std::optional<LRImageOrientation>& orientation);
} // namespace lr_image_orientation

class LightroomImageAdjustmentStack : public StoredImageAdjustmentStack {
public:
    // What the stack takes from a version: the master file's size, the version's own pixel size
    // (each dimension absent when the catalog does not know it), whether the master is raw, and the
    // two orientations.
    struct Version {
        std::optional<double> masterFileWidth;
        std::optional<double> masterFileHeight;
        std::optional<double> pixelWidth;
        std::optional<double> pixelHeight;
        bool hasRawMaster = false;
        std::optional<LRImageOrientation> masterOrientation;
        std::optional<LRImageOrientation> orientation;
    };

    // The initial state: origin unspecified, the version's geometry, a fresh Lightroom develop
    // adjustment, raw decoding with both amounts 0, and nothing else.
    explicit LightroomImageAdjustmentStack(const Version& version);

    // The stack of a version with a develop-settings text. Without a decodable text it keeps its
    // initial state and its origin is originalPartial (the failure is logged). Otherwise the settings
    // fill the develop adjustment, the corrections, the curves, the straighten and the crop; the
    // origin is originalOK, except that a real crop of a version whose master size is not known
    // cannot be placed: the crop is then left present, switched off and empty, and the origin is
    // originalPartial. The camera's white balance is the caller's.
    static std::shared_ptr<LightroomImageAdjustmentStack>
    build(const Version& version, const std::optional<std::string_view>& developText, bool isRaw,
          const std::optional<std::string>& versionIdentifier = {});

    // The same from settings already decoded and the text the curves are read from.
    void applySettings(const Version& version, const AdobeDevelopSettings& settings,
                       const std::optional<std::string_view>& developText, bool isRaw);

    // Eleven lines: "Original Size : [↔︎:6000.0 ↕︎:4000.0]" (with " rot90:<degrees>" before the
    // bracket when the original is rotated), "Original File is RAW : Yes", then the crop,
    // straighten, flip, develop, local, red-eye, gradient, circular-gradient and paint descriptions.
    std::string description() const override;
    std::string debugDescription() const override { return description(); }
};

// The develop settings into the neutral adjustment: white balance, colour, light, effects,
// vignettes, details and the black-and-white mix. Absent keys take their defaults; never fails.
void applyLightroomSettings(PhotoDevelopmentAdjustment& develop, const AdobeDevelopSettings& settings,
                            bool isRaw);

// The Lightroom crop keys into a crop whose original and new sizes are already set: the edges as
// fractions from the top left (absent: 0, 0, 1, 1) and the angle as minus CropAngle in radians.
void applyLightroomCrop(CropAdjustment& crop, const AdobeDevelopSettings& settings);

} // namespace quor
