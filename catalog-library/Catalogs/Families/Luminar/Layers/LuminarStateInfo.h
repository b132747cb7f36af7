#pragma once

// The two small dictionaries beside a state's layers: who wrote the state, and its crop.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"

#include <cstdint>
#include <string>

namespace quor {

struct LuminarStateCreationInfo {
    std::string Build;
    std::string Platform;
    std::string Version;

    static LuminarStateCreationInfo decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarStateCreationInfo&, const LuminarStateCreationInfo&) = default;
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

    static LuminarStateCropInfo decode(const PlistKeyedDecoder& decoder);
    void encode(PlistKeyedEncoder& encoder) const;
    friend bool operator==(const LuminarStateCropInfo&, const LuminarStateCropInfo&) = default;
};

} // namespace quor
