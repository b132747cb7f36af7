#pragma once

#include <array>
#include <optional>

namespace quor {

// The standard preview edge lengths. There is no medium preview size.
enum class PreviewsSize { tiny, mini, small, large };

inline constexpr std::array<PreviewsSize, 4> allPreviewsSizes = {PreviewsSize::tiny, PreviewsSize::mini,
                                                                 PreviewsSize::small, PreviewsSize::large};

// The edge length in pixels: 120, 240, 640, 1280.
constexpr double rawValue(PreviewsSize size) {
    switch (size) {
    case PreviewsSize::tiny:
        return 120;
    case PreviewsSize::mini:
        return 240;
    case PreviewsSize::small:
        return 640;
    case PreviewsSize::large:
        return 1280;
    }
    return 0;
}

// The case whose edge length is exactly `value`.
constexpr std::optional<PreviewsSize> previewsSizeFromRawValue(double value) {
    for (const PreviewsSize size : allPreviewsSizes) {
        if (rawValue(size) == value)
            return size;
    }
    return std::nullopt;
}

} // namespace quor
