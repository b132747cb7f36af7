#pragma once

// The adjustment document Photos keeps for an edited photo: a JSON text listing the edit's
// operations (crop, white balance, tone, curves, colour, black and white, sharpening, noise
// reduction…) with their settings, stored deflated under "adjustmentData" in the photo's render
// plist. The reader maps a document into the neutral adjustment model; the writer builds one and
// encodes it, so both rely on exactly these keys and rules:
// - every key is its field's name; the four top-level values, an operation's `formatVersion`,
//   `enabled` and `identifier`, the settings of a known identifier, a curve's four point lists and
//   every field of a point are required (missing or null fails the whole document); the rest may be
//   absent or null;
// - integers refuse a fraction (3.0 is 3, 3.5 is no integer); reals take any JSON number;
// - an operation whose identifier is none of the ten kinds keeps no settings, and is written back
//   without a "settings" key.
// The crop, white-balance and tone settings are shared objects: copies of a document share them, so
// the crop's master size filled in after reading is seen by every holder.

#include "core/Base/Error.h"
#include "core/Geometry/Point.h"
#include "core/Geometry/Size.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quor {

// A document that is no adjustment document: the message names the key path and the problem.
class PHAdjustmentDecodingError : public Error {
public:
    using Error::Error;
};

struct PHAdjustmentPlistDocument;

struct PHAdjustmentContainer {
    struct VersionInfo {
        std::optional<std::string> buildNumber;
        std::optional<std::string> appVersion;
        std::optional<std::int64_t> schemaRevision;
        std::optional<std::string> platform;
        bool operator==(const VersionInfo&) const = default;
    };

    struct Metadata {
        std::optional<std::int64_t> masterWidth;
        std::optional<std::string> pipelineVersion;
        std::optional<std::int64_t> masterHeight;
        std::optional<std::int64_t> orientation;
        bool operator==(const Metadata&) const = default;
    };

    enum class AdjustmentType {
        crop,
        whiteBalance,
        RKRawDecodeOperation,
        smartTone,
        RKCurvesOperation,
        smartColor,
        smartBlackAndWhite,
        RKChannelMixerOperation,
        RKProSharpenOperation,
        RKNoiseReductionOperation,
    };
    static std::string_view identifier(AdjustmentType type);
    // Exact comparison; nothing for an identifier of none of the ten kinds.
    static std::optional<AdjustmentType> adjustmentType(std::string_view identifier);

    struct WhiteBalance {
        std::optional<double> faceI;
        std::optional<double> temperature;
        std::optional<double> grayY;
        std::optional<double> grayI;
        std::optional<double> faceWarmth;
        std::optional<double> warmTemp;
        std::optional<bool> warmFace;
        std::optional<double> tint;
        std::optional<double> faceQ;
        std::optional<bool> autoValue; // "auto"
        std::optional<double> grayWarmth;
        std::optional<double> colorType;
        std::optional<double> grayQ;
        std::optional<double> faceStrength;
        std::optional<double> warmTint;
        bool operator==(const WhiteBalance&) const = default;
    };

    struct CropSettings {
        std::optional<std::int64_t> height;
        std::optional<std::int64_t> width;
        std::optional<double> straightenAngle; // radians
        std::optional<std::int64_t> xOrigin;
        std::optional<std::int64_t> yOrigin;
        std::optional<std::int64_t> constraintWidth;
        std::optional<std::int64_t> constraintHeight;
        // Not in the JSON: filled after reading, from the document's metadata or the master file.
        std::optional<std::int64_t> masterWidth;
        std::optional<std::int64_t> masterHeight;

        // The crop is only the one straightening by `straightenAngle` imposes (within 2 pixels of the
        // largest rectangle of the master's proportions inside the turned master), so it need not be
        // carried over. False without an angle or with a zero one; true with an angle and no width or
        // height. Without the master size the crop cannot be compared, and answers false so that it
        // is kept.
        bool isEffectiveCrop() const;
        std::optional<Size> size() const;
        std::optional<Point> origin() const;
        std::optional<Size> masterSize() const;
        bool operator==(const CropSettings&) const = default;
    };

    struct RKRawDecodeOperation {
        std::optional<std::map<std::string, std::string>> inputKeys;
        std::optional<bool> enabled;
        std::optional<std::string> DGOperationClassName;
        std::optional<std::string> DGOperationIdentifier;
        std::optional<std::string> DGOperationDisplayName;
        bool operator==(const RKRawDecodeOperation&) const = default;
    };

    struct CurveOperation {
        struct Point {
            double x = 0;
            double y = 0;
            bool editable = false;
            bool operator==(const Point&) const = default;
        };
        struct InputKeys {
            std::vector<Point> blueCurvePoints;
            std::vector<Point> RGBCurvePoints;
            std::vector<Point> greenCurvePoints;
            std::vector<Point> redCurvePoints;
            bool operator==(const InputKeys&) const = default;
        };
        std::optional<bool> autoValue; // "auto"
        std::optional<InputKeys> inputKeys;
        bool operator==(const CurveOperation&) const = default;
    };

    struct SmartTone {
        std::optional<double> offsetShadows;
        std::optional<double> inputLight;
        std::optional<double> offsetHighlights;
        std::optional<double> offsetLocalLight;
        std::optional<double> offsetExposure;
        std::optional<double> offsetBrightness;
        std::optional<double> offsetBlackPoint;
        std::optional<double> offsetContrast;
        std::optional<bool> autoValue; // "auto"
        bool operator==(const SmartTone&) const = default;
    };

    struct SmartColor {
        std::optional<double> offsetSaturation;
        std::optional<double> inputColor;
        std::optional<double> offsetCast;
        std::optional<double> offsetContrast;
        bool operator==(const SmartColor&) const = default;
    };

    struct SmartBlackAndWhite {
        std::optional<double> offsetTone;
        std::optional<double> offsetGrain;
        std::optional<double> offsetStrength;
        std::optional<double> offsetNeutralGamma;
        std::optional<bool> autoValue; // "auto"
        std::optional<double> inputBlackAndWhite;
        bool operator==(const SmartBlackAndWhite&) const = default;
    };

    struct RKChannelMixerOperation {
        struct InputKeys {
            std::optional<double> inputGValue;
            std::optional<double> inputType;
            std::optional<double> inputBValue;
            std::optional<double> inputRValue;
            bool operator==(const InputKeys&) const = default;
        };
        std::optional<std::string> DGOperationDisplayName;
        std::optional<double> DGOperationVersionNumber;
        std::optional<bool> enabled;
        std::optional<std::string> DGOperationClassName;
        std::optional<InputKeys> inputKeys;
        std::optional<std::string> DGOperationIdentifier;
        bool operator==(const RKChannelMixerOperation&) const = default;
    };

    struct RKProSharpenOperation {
        struct InputKeys {
            std::optional<double> inputFalloff;
            std::optional<double> inputSharpness;
            std::optional<double> inputEdgeScale;
            bool operator==(const InputKeys&) const = default;
        };
        std::optional<bool> autoValue; // "auto"
        std::optional<InputKeys> inputKeys;
        bool operator==(const RKProSharpenOperation&) const = default;
    };

    struct RKNoiseReductionOperation {
        struct InputKeys {
            std::optional<double> inputEdgeDetail;
            std::optional<double> inputRadius;
            bool operator==(const InputKeys&) const = default;
        };
        std::optional<bool> autoValue; // "auto"
        std::optional<InputKeys> inputKeys;
        bool operator==(const RKNoiseReductionOperation&) const = default;
    };

    // The settings of one operation: none, or the record of one kind (the first three shared).
    using Settings = std::variant<std::monostate, std::shared_ptr<CropSettings>,
                                  std::shared_ptr<WhiteBalance>, RKRawDecodeOperation,
                                  std::shared_ptr<SmartTone>, CurveOperation, SmartColor, SmartBlackAndWhite,
                                  RKChannelMixerOperation, RKProSharpenOperation, RKNoiseReductionOperation>;

    struct Adjustments {
        std::optional<std::int64_t> formatVersion;
        std::optional<bool> enabled;
        Settings settings;
        std::string identifier;
    };

    std::optional<std::int64_t> formatVersion;
    std::optional<VersionInfo> versionInfo;
    std::optional<Metadata> metadata;
    std::optional<std::vector<Adjustments>> adjustments;

    // MARK: JSON

    // Throws PHAdjustmentDecodingError. Also fills the crop's master size from the metadata.
    static PHAdjustmentContainer decode(std::string_view json);
    // Compact JSON; absent top-level values are written as null (which decode refuses).
    std::string encode() const;

    // MARK: Accessors: the settings of the first operation with the identifier, when they are of its kind

    std::shared_ptr<CropSettings> cropSettings() const;
    std::shared_ptr<WhiteBalance> whiteBalanceSettings() const;
    std::shared_ptr<SmartTone> smartToneSettings() const;
    std::optional<CurveOperation> curveSettings() const;
    std::optional<SmartColor> smartColorSettings() const;
    std::optional<SmartBlackAndWhite> smartBlackAndWhiteSettings() const;
    std::optional<RKProSharpenOperation> proSharpenSettings() const;
    std::optional<RKNoiseReductionOperation> noiseReductionSettings() const;
    // The `enabled` of the first operation of the kind; false without one or without the value.
    bool isEnabled(AdjustmentType type) const;

    // MARK: The render plist

    // The format Photos' own edits carry; another (an external editor's) is not decoded.
    static constexpr std::string_view photosFormatIdentifier = "com.apple.photo";

    // Nothing in both when there is no file, no readable plist dictionary or no "adjustmentData".
    // Throws CatalogError::corrupted when the data does not inflate (or inflates past 16 MiB) or is no
    // document (or nests deeper than a document does).
    static PHAdjustmentPlistDocument read(const std::filesystem::path& plist);
    // The document of Photos' own format, or nothing (a foreign format gives nothing too).
    static std::optional<PHAdjustmentContainer> load(const std::filesystem::path& plist);
    // The inflated document as indented JSON, also when it is no valid document; nothing on any failure.
    static std::optional<std::string> jsonText(const std::filesystem::path& plist);
};

struct PHAdjustmentPlistDocument {
    // The document, when the plist holds one of Photos' own format.
    std::optional<PHAdjustmentContainer> container;
    // The plist's "adjustmentFormatIdentifier" when it names another format (nothing is decoded).
    std::optional<std::string> foreignFormatIdentifier;
};

namespace ph_adjustments {
// The largest inflated document accepted, and the deepest JSON nesting.
inline constexpr std::size_t maximumDocumentSize = 16u << 20;
inline constexpr std::size_t maximumDocumentDepth = 64;
// x100 and back, for the scales of tone, colour and the two detail operations.
std::optional<double> toPercent(std::optional<double> value);
std::optional<double> fromPercent(std::optional<double> value);
// Whether arrays and objects of the JSON text nest deeper than the limit (strings are skipped).
bool nestsDeeperThan(std::string_view json, std::size_t limit);
// Raw DEFLATE (no zlib or gzip framing), refused when it does not end or would grow past the limit.
std::optional<std::string> inflateRaw(std::span<const std::uint8_t> data, std::size_t limit);
// The text as raw DEFLATE, as the render plists store their documents.
std::vector<std::uint8_t> deflateRaw(std::string_view text);
} // namespace ph_adjustments

} // namespace quor
