#pragma once

// The two small dictionaries beside a state's layers: who wrote the state, and its crop.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

class ImageAdjustmentStack;

struct LuminarStateCreationInfo {
    std::string Build;
    std::string Platform;
    std::string Version;

    static void fields(auto& coder, auto& info) {
        coder.required("Build", info.Build);
        coder.required("Platform", info.Platform);
        coder.required("Version", info.Version);
    }
    friend bool operator==(const LuminarStateCreationInfo&, const LuminarStateCreationInfo&) = default;

    // "Build: … - Platform: … - Version: …".
    std::string description() const;
};

struct LuminarStateCropInfo {
    // "Widht" is the format's own spelling of the keys, kept letter for letter.
    double aspectRatioHeight = 0;
    double aspectRatioWidht = 0;
    double cropRectHeight = 0;
    double cropRectWidht = 0;
    double cropRectX = 0;
    double cropRectY = 0;
    std::int64_t guidesType = 0;
    double imageSizeHeight = 0;
    double imageSizeWidht = 0;
    double rotation = 0;

    static constexpr double _SYNTHETIC_CROP_TOLERANCE = 0.002;
    // Both aspect fields hold it when the crop keeps the image's proportions (either way round), 0
    // otherwise: the greatest finite single-precision number.
    static constexpr double keepsImageAspect = 3.4028234663852886e38;

    static void fields(auto& coder, auto& info) {
        coder.required("aspectRatioHeight", info.aspectRatioHeight);
        coder.required("aspectRatioWidht", info.aspectRatioWidht);
        coder.required("cropRectHeight", info.cropRectHeight);
        coder.required("cropRectWidht", info.cropRectWidht);
        coder.required("cropRectX", info.cropRectX);
        coder.required("cropRectY", info.cropRectY);
        coder.required("guidesType", info.guidesType);
        coder.required("imageSizeHeight", info.imageSizeHeight);
        coder.required("imageSizeWidht", info.imageSizeWidht);
        coder.required("rotation", info.rotation);
    }
    friend bool operator==(const LuminarStateCropInfo&, const LuminarStateCropInfo&) = default;

    // The crop Luminar would show for a version's geometry: the automatic crop of a straightened
    // image (straighten without crop), a crop carried through the straighten and the original's
    // quarter turns, or a plain crop turned with the original. Nothing without an enabled straighten
    // or crop, for a crop of zero width, and (logged) for a zero image or crop side after turning.
    static std::optional<LuminarStateCropInfo> from(const ImageAdjustmentStack& stack);

    // The crop is only the largest rectangle that straightening leaves, within the tolerance.
    bool isSynthetic() const;
    // "Crop [↔︎:… ↕︎:…] -> [x:… y:… ↔︎:… ↕︎:…]  Rotation:…  Synthetic:yes", six
    // decimals.
    std::string description() const;
};

} // namespace quor
