#pragma once

// A decoded image as the hashing code sees it: 8-bit RGBA pixels, row by row from the top, alpha
// not premultiplied. Decoding, resizing and PNG encoding go through libvips.

#include "core/Base/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quor {

struct RGBAImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width × height × 4

    RGBAImage() = default;
    RGBAImage(int width, int height, std::vector<std::uint8_t> pixels)
        : width(width), height(height), pixels(std::move(pixels)) {}

    // The first image of a file or of encoded bytes; nothing when libvips cannot decode it.
    static std::optional<RGBAImage> load(const std::filesystem::path& path);
    static std::optional<RGBAImage> decode(const Bytes& data);

    bool isValid() const {
        return width > 0 && height > 0 && pixels.size() == static_cast<std::size_t>(width) * height * 4;
    }
    // Resized to exactly width × height (proportions not kept); nothing when it fails.
    std::optional<RGBAImage> resized(int newWidth, int newHeight) const;
    // One image in PNG, no properties; nothing when encoding fails.
    std::optional<Bytes> encodedPNG() const;
    // Per pixel, row by row: the mean of red, green and blue with alpha premultiplied (0 to 255).
    std::vector<double> grayValues() const;
};

} // namespace quor
