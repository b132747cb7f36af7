/*
 * Turns image files, bytes or open sources into sizes, EXIF data, reduced images and written
 * files, working on image 0 throughout. Each function that takes a path or bytes opens an
 * ImageSource for the call, while the others use the source or image they are handed. The
 * resizedImage overloads check the maximum, choose a road and hand over to decodeRoad or
 * thumbnailRoad, reporting failure by exception. The functions that write files report it by a
 * result code, a bool or a completion instead. No state is kept here between calls.
 */
#include "core/Imaging/ImageUtilities.h"

#include "core/Geometry/Rotation90.h"
#include "core/Imaging/ImagePropertyKeys.h"

#include <cmath>
#include <limits>

namespace quor {

namespace {

namespace fs = std::filesystem;
using ResizeErrorCode = CGImage::ResizeError::Code;

// These two methods never reach CGImage::resized: the thumbnail road does not receive the method,
// so both give the same result there.
bool takesThumbnailRoad(CGImage::ResizeMethod method) {
    return method == CGImage::ResizeMethod::imageIO || method == CGImage::ResizeMethod::fastest;
}

// Goes by the file name alone, whatever its case: "Scan.PDF" counts as a PDF, and a PDF without
// the extension does not.
bool isPDF(const fs::path& path) {
    std::string extension = path.extension().string();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which the bytes of a non-ASCII extension can be where char is signed.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".pdf";
}

// Accepts 1 up to the largest int and throws for the rest, NaN and infinity included. The public
// overloads call it before opening or decoding anything, so both roads may rely on a usable
// maximum.
void checkMaximum(double maxPixelSize) {
    if (!std::isfinite(maxPixelSize) || maxPixelSize < 1 ||
        maxPixelSize > static_cast<double>(std::numeric_limits<int>::max()))
        throw CGImage::ResizeError(ResizeErrorCode::imageResizingFailed);
}

CGImage decodeRoad(const ImageSource& source, CGImage::ResizeMethod method, bool applyOrientation,
                   double maxPixelSize) {
    auto image = source.cgImage(0);
    if (!image)
        throw CGImage::ResizeError(ResizeErrorCode::imageReadingFailed);
    // cgImage gives the pixels as stored, so the turn has to be passed on to resized. Without the
    // flag the properties are not read at all.
    Rotation90 rotation = Rotation90::noRotation;
    if (applyOrientation) {
        auto properties = source.properties(0);
        rotation = rotation90FromExifOrientation(
            properties ? std::optional<std::int64_t>(properties->orientation()) : std::nullopt);
    }
    return image->resized(method, rotation, maxPixelSize);
}

CGImage thumbnailRoad(const ImageSource& source, bool applyOrientation, double maxPixelSize) {
    ImageSource::ImageOptions options;
    options.shouldAllowFloat = true;
    options.createThumbnailWithTransform = applyOrientation;
    // The maximum is cut to whole pixels, and the test below allows for it: with 256.9 the request
    // is 256, which passes because it is at least 255.9. With 256, a stored thumbnail of 255 is
    // taken and one of 160 is not.
    options.thumbnailMaxPixelSize = std::floor(maxPixelSize);
    if (auto stored = source.thumbnail(0, options); stored && stored->maxDimension() >= maxPixelSize - 1)
        return *stored;
    // The first request left both flags off so that only a stored thumbnail could answer. Setting
    // them now has the image itself decoded and scaled, with the same maximum and transform.
    options.createThumbnailFromImageIfAbsent = true;
    options.createThumbnailFromImageAlways = true;
    auto made = source.thumbnail(0, options);
    if (!made)
        throw CGImage::ResizeError(ResizeErrorCode::imageResizingFailed);
    return *made;
}

} // namespace

std::optional<PropertyValue::Dictionary> ImageUtilities::exifDictionary(const fs::path& path) {
    // With the error code, exists does not throw: a path that cannot be examined counts as
    // missing.
    std::error_code error;
    if (!fs::exists(path, error))
        return std::nullopt;
    auto source = ImageSource::make(path);
    if (!source)
        return std::nullopt;
    auto properties = source->properties(0);
    if (!properties)
        return std::nullopt;
    auto exif = properties->exif();
    return exif ? std::optional<PropertyValue::Dictionary>(exif->rawValue) : std::nullopt;
}

std::optional<Size> ImageUtilities::imageSize(const fs::path& url) {
    auto source = ImageSource::make(url);
    if (!source)
        return std::nullopt;
    auto properties = source->properties(0);
    return properties ? properties->imageSize() : std::nullopt;
}

std::optional<Size> ImageUtilities::imageSize(const std::optional<Bytes>& data) {
    if (!data)
        return std::nullopt;
    auto source = ImageSource::make(*data);
    if (!source)
        return std::nullopt;
    auto properties = source->properties(0);
    return properties ? properties->imageSize() : std::nullopt;
}

CGImage ImageUtilities::resizedImage(const fs::path& path, CGImage::ResizeMethod method,
                                     bool applyOrientation, double maxPixelSize) {
    checkMaximum(maxPixelSize);
    // A PDF takes the thumbnail road even when a decode method was asked for. The choice is made
    // before opening because it also decides which error a failed opening reports.
    const bool thumbnail = takesThumbnailRoad(method) || isPDF(path);
    auto source = ImageSource::make(path);
    if (!source)
        throw CGImage::ResizeError(thumbnail ? ResizeErrorCode::imageReadingFailed
                                             : ResizeErrorCode::noSuchFile);
    return thumbnail ? thumbnailRoad(*source, applyOrientation, maxPixelSize)
                     : decodeRoad(*source, method, applyOrientation, maxPixelSize);
}

CGImage ImageUtilities::resizedImage(const Bytes& data, CGImage::ResizeMethod method, bool applyOrientation,
                                     double maxPixelSize) {
    checkMaximum(maxPixelSize);
    // Bytes have no file name, so the method alone picks the road here.
    const bool thumbnail = takesThumbnailRoad(method);
    auto source = ImageSource::make(data);
    if (!source)
        throw CGImage::ResizeError(thumbnail ? ResizeErrorCode::imageReadingFailed
                                             : ResizeErrorCode::noSuchFile);
    return thumbnail ? thumbnailRoad(*source, applyOrientation, maxPixelSize)
                     : decodeRoad(*source, method, applyOrientation, maxPixelSize);
}

CGImage ImageUtilities::resizedImage(const ImageSource& source, CGImage::ResizeMethod method,
                                     bool applyOrientation, double maxPixelSize) {
    checkMaximum(maxPixelSize);
    // The source is already open, so noSuchFile cannot come from this overload.
    return takesThumbnailRoad(method) ? thumbnailRoad(source, applyOrientation, maxPixelSize)
                                      : decodeRoad(source, method, applyOrientation, maxPixelSize);
}

std::pair<bool, ImageUtilities::ResizeError>
ImageUtilities::resizeImage(const CGImage& image, const Size& size, double maxPixelSize,
                            const fs::path& toPath, std::string_view type) {
    // A zero or unknown edge has no proportion to keep.
    if (!(size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height)) ||
        !(maxPixelSize >= 1 && maxPixelSize < 1e6))
        return {false, ResizeError::failToResizeImage};
    // The longer edge gets the maximum and the other keeps the proportion: 4000 x 3000 at 1024
    // becomes 1024 x 768, and 3000 x 4000 becomes 768 x 1024.
    const Size target = size.height >= size.width
                            ? Size{size.width * maxPixelSize / size.height, maxPixelSize}
                            : Size{maxPixelSize, size.height * maxPixelSize / size.width};
    // A very thin image would lose its short edge to the rounding: 5000 x 2 at 100 gives a height
    // of 0.04, which is raised to 1.
    const Size pixels{std::max(1.0, std::floor(target.width)), std::max(1.0, std::floor(target.height))};
    std::optional<CGImage> resized;
    try {
        resized = image.resized(pixels, CGImage::ResizeMethod::coreGraphics);
    } catch (const std::exception&) {
        return {false, ResizeError::failToResizeImage};
    }
    // The type is checked after scaling, so an image that cannot be scaled reports
    // failToResizeImage even when its type is also unsupported. Nothing has been written yet.
    if (type != kUTTypeJPEG && type != kUTTypePNG && type != AVFileTypeTIFF && type != AVFileTypeHEIC)
        return {false, ResizeError::CGImageDestinationCreationError};
    if (!resized->write(toPath, type, false, std::nullopt, false))
        return {false, ResizeError::writeError};
    return {true, ResizeError::noError};
}

void ImageUtilities::resizeImage(const CGImage& image, const Size& size, double maxPixelSize,
                                 const fs::path& toPath, std::string_view type,
                                 const ResizeCompletion& completion) {
    // The file is written whether or not there is a completion, which is called before this
    // function returns.
    const auto [written, error] = resizeImage(image, size, maxPixelSize, toPath, type);
    if (!completion)
        return;
    if (written)
        completion(toPath);
    else
        completion(error);
}

bool ImageUtilities::resizeImage(const fs::path& atPath, const fs::path& toPath, std::string_view type,
                                 double maxPixelSize) {
    auto source = ImageSource::make(atPath);
    if (!source)
        return false;
    auto image = source->cgImage(0);
    auto size = imageSize(atPath);
    if (!image || !size)
        return false;
    // The image drawn as displayed, so that the displayed size is its own.
    auto properties = source->properties(0);
    try {
        // The size read above is the displayed one, so the stored pixels must be turned to match
        // it. With orientation 6, pixels stored as 4000 x 3000 are displayed as 3000 x 4000;
        // unturned, they would be squeezed into a portrait target.
        const CGImage upright =
            image->rotated(rotation90FromExifOrientation(properties ? properties->orientation() : 1));
        return resizeImage(upright, *size, maxPixelSize, toPath, type).first;
    } catch (const std::exception&) {
        return false;
    }
}

void ImageUtilities::writeThumbnail(const ImageSource& source, const fs::path& toPath, std::string_view type,
                                    double maxPixelSize, const ThumbnailCompletion& completion) {
    // Stays empty for an unusable maximum, so that case ends in the same error as a failed
    // thumbnail or a failed write.
    std::optional<CGImage> thumbnail;
    if (std::isfinite(maxPixelSize) && maxPixelSize >= 1) {
        ImageSource::ImageOptions options;
        options.createThumbnailWithTransform = true;
        options.createThumbnailFromImageAlways = true;
        options.thumbnailMaxPixelSize = maxPixelSize;
        thumbnail = source.thumbnail(0, options);
    }
    const bool written = thumbnail && thumbnail->write(toPath, type, false, std::nullopt, false);
    if (!completion)
        return;
    if (written)
        completion(*thumbnail);
    else
        completion(ResizeError::CGImageDestinationCreationError);
}

// The pixels come as stored; the orientation is not applied.
std::optional<CGImage> ImageUtilities::cgImage(const fs::path& path) {
    auto source = ImageSource::make(path);
    return source ? source->cgImage(0) : std::nullopt;
}

} // namespace quor
