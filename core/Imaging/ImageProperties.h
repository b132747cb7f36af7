#pragma once

// A read-only typed view over the property dictionary of one image (or of a whole file), keyed by the
// texts of ImagePropertyKeys.h. Nothing is copied or checked when a view is made: each getter looks
// its key up and converts the value, and a missing key or a value of another kind gives the getter's
// fallback (absent unless said otherwise). Integer getters take only whole numbers; double getters
// take any number.

#include "core/Geometry/Size.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

struct ImageProperties {
    using Dictionary = PropertyValue::Dictionary;

    Dictionary rawValue;

    ImageProperties() = default;
    explicit ImageProperties(Dictionary dictionary) : rawValue(std::move(dictionary)) {}
    // Properties holding only what is given: the pixel size and the orientation (a catalog record's
    // values rather than a file's, and the fakes of tests).
    ImageProperties(std::optional<double> pixelWidth, std::optional<double> pixelHeight,
                    std::optional<std::int64_t> orientation);
    // Properties holding only the orientation.
    static ImageProperties withOrientation(std::int64_t orientation);

    // Views over one sub-dictionary.
    struct EXIFProperties {
        Dictionary rawValue;
        std::optional<std::int64_t> lightSource() const;
        std::optional<std::int64_t> whiteBalance() const;
        // The raw value under a key; nothing when missing.
        const PropertyValue* operator[](std::string_view key) const;
    };
    struct GIFProperties {
        Dictionary rawValue;
        std::int64_t loopCount() const;                   // 1 when missing
        std::optional<double> delayTime() const;          // only above 0
        std::optional<double> unclampedDelayTime() const; // only above 0
        std::optional<double> delay() const;              // unclamped, else clamped
        bool hasGlobalColorMap() const;
    };
    struct IPTCProperties {
        Dictionary rawValue;
        std::optional<std::int64_t> imageOrientation() const;
        std::optional<std::int64_t> starRating() const;
    };
    struct JPEGProperties {
        Dictionary rawValue;
        std::optional<double> xDensity() const;
        std::optional<double> yDensity() const;
        std::optional<std::int64_t> orientation() const;
    };
    struct PNGProperties {
        Dictionary rawValue;
        std::int64_t loopCount() const; // 1 when missing
        std::optional<double> delayTime() const;
        std::optional<double> unclampedDelayTime() const;
        std::optional<double> delay() const;
    };
    struct TIFFProperties {
        Dictionary rawValue;
        std::optional<std::int64_t> orientation() const;
        std::optional<std::int64_t> xResolution() const;
        std::optional<std::int64_t> yResolution() const;
        const PropertyValue* operator[](std::string_view key) const;
    };

    std::optional<std::int64_t> fileSize() const;
    std::optional<double> pixelWidth() const;
    std::optional<double> pixelHeight() const;
    std::optional<std::string> profileName() const;
    std::optional<std::string> colorModel() const;
    // The EXIF orientation code: the image's own, else the TIFF one, else the IPTC one, else 1. Not
    // limited to 1...8: callers map the codes themselves.
    std::int64_t orientation() const;
    // The size as displayed: (height, width) for the orientations 5 to 8 that turn the picture by a
    // quarter, (width, height) otherwise; nothing unless both are present.
    std::optional<Size> imageSize() const;

    std::optional<EXIFProperties> exif() const;
    std::optional<GIFProperties> gif() const;
    std::optional<IPTCProperties> iptc() const;
    std::optional<JPEGProperties> jpeg() const;
    std::optional<PNGProperties> png() const;
    std::optional<TIFFProperties> tiff() const;
    // The GPS sub-dictionary as it is (no typed view is asked of it).
    const Dictionary* gps() const;

    // Animation values: the GIF dictionary's, else the PNG dictionary's.
    std::int64_t loopCount() const;
    std::optional<double> clampedDelayTime() const;
    std::optional<double> unclampedDelayTime() const;
    std::optional<double> delayTime() const;

    bool operator==(const ImageProperties&) const = default;
};

} // namespace quor
