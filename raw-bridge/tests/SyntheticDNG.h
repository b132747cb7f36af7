#pragma once

// Synthetic DNG files for the tests, written with libtiff: a 64 × 64 16-bit RGGB CFA image with two
// calibration sets (illuminant code and colour matrix, XYZ to camera), an as-shot neutral, an
// orientation and, optionally, a 16 × 12 JPEG preview in a sub-IFD.

#include "core/Base/Bytes.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace quor::testing {

struct SyntheticDNG {
    std::uint16_t illuminant1 = 17; // standard light A
    std::array<float, 9> colorMatrix1{};
    std::uint16_t illuminant2 = 21; // D65
    std::array<float, 9> colorMatrix2{};
    std::array<float, 3> asShotNeutral = {0.5f, 1.0f, 2.0f / 3.0f};
    std::uint16_t orientation = 6;
    bool withPreview = true;
    bool bitmapPreview = false; // an uncompressed 8-bit RGB preview instead of the JPEG
};

void writeSyntheticDNG(const std::filesystem::path& path, const SyntheticDNG& dng);
// The preview's JPEG bytes.
Bytes previewJPEG();

} // namespace quor::testing
