#pragma once

// Operations on image files, image bytes and open image sources: the EXIF dictionary of a file, the
// displayed pixel size, a reduced image whose longer edge fits a maximum (the thumbnail service makes
// its file thumbnails with them), resizing an image into a file, writing a thumbnail into a file and
// decoding the first image of a file.
//
// The reduced images take one of two roads. The decode road (coreGraphics, vImage, adaptative)
// decodes the whole image and scales it with CGImage::resized. The thumbnail road (imageIO, fastest,
// and every PDF) first asks for a thumbnail stored in the file and takes it only when its longer edge
// reaches the maximum less one pixel; otherwise it makes one from the image, shrinking while it
// decodes. Neither road enlarges. With the orientation flag the result is upright; without it the
// pixels keep their stored orientation.

#include "core/Base/Bytes.h"
#include "core/Geometry/Size.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImageSource.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quor {

class ImageUtilities {
public:
    ImageUtilities() = delete;

    enum class ResizeError {
        writeError = 0,
        CGImageDestinationCreationError = 1,
        failToResizeImage = 2,
        noError = 3
    };

    // The {Exif} sub-dictionary of image 0; nothing when the file is missing or has none.
    static std::optional<PropertyValue::Dictionary> exifDictionary(const std::filesystem::path& path);

    // The displayed size (width and height swapped for the orientations 5 to 8).
    static std::optional<Size> imageSize(const std::filesystem::path& url);
    static std::optional<Size> imageSize(const std::optional<Bytes>& data);

    // Throw CGImage::ResizeError (noSuchFile when the decode road cannot open the input,
    // imageReadingFailed when it cannot decode it or the thumbnail road cannot open it,
    // imageResizingFailed when no thumbnail comes of it) or CGImage::RotateError.
    static CGImage resizedImage(const std::filesystem::path& path, CGImage::ResizeMethod method,
                                bool applyOrientation, double maxPixelSize);
    static CGImage resizedImage(const Bytes& data, CGImage::ResizeMethod method, bool applyOrientation,
                                double maxPixelSize);
    static CGImage resizedImage(const ImageSource& source, CGImage::ResizeMethod method,
                                bool applyOrientation, double maxPixelSize);

    // Scales `image` (of `size`) so that its longer edge becomes exactly `maxPixelSize`, enlarging a
    // smaller one, and writes it as a file of type `type` ("public.jpeg", "public.png",
    // "public.tiff", "public.heic").
    static std::pair<bool, ResizeError> resizeImage(const CGImage& image, const Size& size,
                                                    double maxPixelSize, const std::filesystem::path& toPath,
                                                    std::string_view type);
    using ResizeCompletion = std::function<void(const std::variant<std::filesystem::path, ResizeError>&)>;
    static void resizeImage(const CGImage& image, const Size& size, double maxPixelSize,
                            const std::filesystem::path& toPath, std::string_view type,
                            const ResizeCompletion& completion);
    // The same from an image file, at its displayed size; false without writing when the file cannot
    // be read.
    static bool resizeImage(const std::filesystem::path& atPath, const std::filesystem::path& toPath,
                            std::string_view type, double maxPixelSize);

    // A thumbnail of image 0 made from the image (upright, longer edge at most `maxPixelSize`) written
    // as a file; the completion gets the thumbnail or CGImageDestinationCreationError.
    using ThumbnailCompletion = std::function<void(const std::variant<CGImage, ResizeError>&)>;
    static void writeThumbnail(const ImageSource& source, const std::filesystem::path& toPath,
                               std::string_view type, double maxPixelSize,
                               const ThumbnailCompletion& completion);

    // Image 0 of a file, decoded; nothing when it cannot be.
    static std::optional<CGImage> cgImage(const std::filesystem::path& path);
};

} // namespace quor
