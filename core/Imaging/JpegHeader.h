#pragma once

// The header of a JPEG stream read without decoding: frame size, sample precision, component count,
// progressive coding, the JFIF densities and the ICC profile. Reading properties of JPEG files (most
// masters) needs nothing else, and walking the segments is far cheaper than starting a decoder.

#include "core/Base/Bytes.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quor::imaging {

struct JpegHeader {
    int width = 0;
    int height = 0;
    int precision = 8;
    int components = 0;
    bool progressive = false;
    struct JFIF {
        int major = 1;
        int minor = 1;
        int densityUnit = 0;
        int xDensity = 1;
        int yDensity = 1;
    };
    std::optional<JFIF> jfif;
    // The chunks of the APP2 "ICC_PROFILE" segments joined in order; empty when there are none or
    // they are inconsistent.
    Bytes iccProfile;
};

// Nothing unless the bytes start a JPEG stream whose frame header lies within them, with a positive
// size and 1, 3 or 4 components.
std::optional<JpegHeader> readJpegHeader(std::span<const std::uint8_t> bytes);

} // namespace quor::imaging
