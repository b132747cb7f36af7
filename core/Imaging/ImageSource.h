#pragma once

// The one way the system opens an image file or image bytes: the number of images, the load status,
// the properties of the file and of each image, decoded images (kept in a cache shared by every
// holder of the source, by index) and thumbnails.
//
// ImageSource::make opens a file through the installed opener, which is the library's own image
// service unless a test installed a fake (setOpener); setOpener(nullptr) puts the service back.
// Outside images are hostile input: a file the service cannot read as an image gives no source, and
// a broken image gives absent properties and images, never an exception.

#include "core/Base/Bytes.h"
#include "core/Base/Error.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImageProperties.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// The state of a source or of one image in it.
enum class ImageSourceStatus : int {
    unexpectedEOF = -5, // the data ended unexpectedly
    invalidData = -4,   // the data is not a valid image
    unknownType = -3,   // the file type is not supported
    readingHeader = -2, // the header is still being read
    incomplete = -1,    // the data is still incomplete
    complete = 0,
};

// "UnexpectedEOF", "InvalidData", "UnknownType", "ReadingHeader", "Incomplete", "Complete", or
// "Unknown" for any other value.
std::string_view description(ImageSourceStatus status);

class ImageSource {
public:
    using Opener = std::function<std::shared_ptr<ImageSource>(const std::filesystem::path&)>;
    using Status = ImageSourceStatus;

    // A load status that is a failure.
    class Error : public quor::Error {
    public:
        // Nothing for the statuses that are no failure (still loading, or complete).
        static std::optional<Error> make(Status status);

        Status status() const { return _status; }
        // The status text.
        std::string description() const;
        // The message shown to a person (an error is never made for a complete source).
        std::string errorDescription() const override;

    private:
        explicit Error(Status status);
        Status _status;
    };

    // How to open: a type-identifier hint ("public.jpeg", …). The service sniffs the content in any
    // case; the hint never picks a decoder by itself.
    struct CreateOptions {
        std::optional<std::string> typeIdentifierHint;
        PropertyValue::Dictionary dictionary() const;
    };

    // How to decode or make a thumbnail.
    struct ImageOptions {
        bool shouldAllowFloat = false;
        bool shouldCache = true;
        bool createThumbnailFromImageIfAbsent = false;
        bool createThumbnailFromImageAlways = false;
        std::optional<double> thumbnailMaxPixelSize;
        // Thumbnails come out turned upright by the image's orientation.
        bool createThumbnailWithTransform = false;
        // The four flags always, the maximum when set, the transform flag when set.
        PropertyValue::Dictionary dictionary() const;
    };

    virtual ~ImageSource() = default;

    // The properties of image `index`, or nothing when there are none.
    virtual std::optional<ImageProperties> properties(std::size_t index) const = 0;
    std::optional<ImageProperties> properties(std::size_t index, const std::optional<ImageOptions>&) const {
        return properties(index);
    }
    // The properties of the file as a whole (its size, a GIF's loop count).
    virtual std::optional<ImageProperties> containerProperties() const { return std::nullopt; }

    virtual std::size_t count() const { return 1; }
    virtual Status status() const { return Status::complete; }
    virtual Status status(std::size_t /*index*/) const { return status(); }
    std::optional<Error> error() const { return Error::make(status()); }
    std::optional<Error> error(std::size_t index) const { return Error::make(status(index)); }
    // "public.jpeg", "public.png", …; nothing when the type is unknown.
    virtual std::optional<std::string> typeIdentifier() const { return std::nullopt; }

    // Image `index` decoded, as stored (not turned). Cached by index: the first successful decode
    // decides what every later call gets, whatever its options.
    virtual std::optional<CGImage> cgImage(std::size_t /*index*/,
                                           const std::optional<ImageOptions>& = std::nullopt) const {
        return std::nullopt;
    }
    // A thumbnail of image `index` (never cached): without the create-from-image flags only a
    // thumbnail stored in the file answers; with them the image is decoded and scaled.
    virtual std::optional<CGImage> thumbnail(std::size_t /*index*/,
                                             const std::optional<ImageOptions>& = std::nullopt) const {
        return std::nullopt;
    }
    // Feeds an incremental source all the bytes received so far; `isFinal` with the last of them.
    virtual void update(const Bytes& /*data*/, bool /*isFinal*/) {}

    // A source on a file; null when the file cannot be opened as an image.
    static std::shared_ptr<ImageSource> make(const std::filesystem::path& url) {
        return make(url, std::nullopt);
    }
    static std::shared_ptr<ImageSource> make(const std::filesystem::path& url,
                                             const std::optional<CreateOptions>& options);
    // A source on bytes held in memory; null when they are no image.
    static std::shared_ptr<ImageSource> make(const Bytes& data,
                                             const std::optional<CreateOptions>& options = std::nullopt);
    // An empty source, fed with update().
    static std::shared_ptr<ImageSource>
    incremental(const std::optional<CreateOptions>& options = std::nullopt);

    // Installs a file opener (a test's fake); nullptr reinstalls the library's own image service.
    static void setOpener(Opener open);

    // The names of the notifications an incremental source posts (its object is the source).
    static constexpr std::string_view dataUpdatedNotification = "ImageSourceDataUpdated";
    static constexpr std::string_view dataFinalizedNotification = "ImageSourceDataFinalized";
};

} // namespace quor
