#pragma once

// An image file or buffer with its frames, and the properties of one frame. The image service of
// the core library (decoding through libvips) provides the sources; until it is installed with
// ImageSource::setOpener(), no file opens as an image. Tests install fakes the same way.

#include "core/Geometry/Size.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quor {

struct ImageProperties {
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    // EXIF scale 1 to 8 (falling back to the TIFF or IPTC orientation).
    std::optional<std::int64_t> orientation;

    // (width, height), or nothing when either is missing.
    std::optional<Size> imageSize() const
    {
        if (!pixelWidth || !pixelHeight)
            return std::nullopt;
        return Size{*pixelWidth, *pixelHeight};
    }
};

class ImageSource {
public:
    using Opener = std::function<std::shared_ptr<ImageSource>(const std::filesystem::path&)>;

    virtual ~ImageSource() = default;

    // The properties of image `index`, or nothing when there are none.
    virtual std::optional<ImageProperties> properties(std::size_t index) const = 0;

    // A source on a file; null when the file cannot be opened as an image.
    static std::shared_ptr<ImageSource> make(const std::filesystem::path& url)
    {
        const Opener& open = opener();
        return open ? open(url) : nullptr;
    }
    // Installs the image service (once, at start-up, or by a test).
    static void setOpener(Opener open) { opener() = std::move(open); }

private:
    static Opener& opener()
    {
        static Opener shared;
        return shared;
    }
};

} // namespace quor
