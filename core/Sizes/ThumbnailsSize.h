#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quor {

// The standard thumbnail edge lengths. Cases are declared in increasing edge length, so they
// compare and hash as their edge lengths do.
enum class ThumbnailsSize { tiny, mini, small, medium, mediumLarge, large, huge };

inline constexpr std::array<ThumbnailsSize, 7> allThumbnailsSizes = {
    ThumbnailsSize::tiny,        ThumbnailsSize::mini,  ThumbnailsSize::small, ThumbnailsSize::medium,
    ThumbnailsSize::mediumLarge, ThumbnailsSize::large, ThumbnailsSize::huge};

// The edge length in pixels: 32, 64, 128, 256, 512, 1024, 2048.
constexpr double rawValue(ThumbnailsSize size) {
    switch (size) {
    case ThumbnailsSize::tiny:
        return 32;
    case ThumbnailsSize::mini:
        return 64;
    case ThumbnailsSize::small:
        return 128;
    case ThumbnailsSize::medium:
        return 256;
    case ThumbnailsSize::mediumLarge:
        return 512;
    case ThumbnailsSize::large:
        return 1024;
    case ThumbnailsSize::huge:
        return 2048;
    }
    return 0;
}

// The case's name, e.g. "mediumLarge".
constexpr std::string_view toString(ThumbnailsSize size) {
    switch (size) {
    case ThumbnailsSize::tiny:
        return "tiny";
    case ThumbnailsSize::mini:
        return "mini";
    case ThumbnailsSize::small:
        return "small";
    case ThumbnailsSize::medium:
        return "medium";
    case ThumbnailsSize::mediumLarge:
        return "mediumLarge";
    case ThumbnailsSize::large:
        return "large";
    case ThumbnailsSize::huge:
        return "huge";
    }
    return "";
}

// The case whose edge length is exactly `value`.
constexpr std::optional<ThumbnailsSize> thumbnailsSizeFromRawValue(double value) {
    for (const ThumbnailsSize size : allThumbnailsSizes) {
        if (rawValue(size) == value)
            return size;
    }
    return std::nullopt;
}

// The largest size whose edge length is not above the longer side; tiny when the longer side is
// below 32.
constexpr ThumbnailsSize thumbnailsSizeFitting(double width, double height) {
    const double longerSide = width > height ? width : height;
    for (auto it = allThumbnailsSizes.rbegin(); it != allThumbnailsSizes.rend(); ++it) {
        if (rawValue(*it) <= longerSide)
            return *it;
    }
    return ThumbnailsSize::tiny;
}

} // namespace quor
