#pragma once

#include <string_view>

namespace quor {

// The file formats thumbnails are written in.
enum class ThumbnailFormat { JPEG, PNG, HEIC };

// "jpg", "png" or "heic".
constexpr std::string_view fileExtension(ThumbnailFormat format) {
    switch (format) {
    case ThumbnailFormat::JPEG:
        return "jpg";
    case ThumbnailFormat::PNG:
        return "png";
    case ThumbnailFormat::HEIC:
        return "heic";
    }
    return "";
}

} // namespace quor
