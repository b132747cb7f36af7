#pragma once

// A decoded bitmap image held in memory (8 or 16 bits per sample, 1 to 4 bands, libvips underneath).
// Copies share the pixels: an image is never changed once made, every operation makes a new one, and
// `isSameObject` tells whether two values are the very same image (the resize and turn operations
// hand the receiver back when there is nothing to do).
//
// The operations are grouped as the image extensions of the system: resizing and quarter turns,
// masking and placeholders, encoding and files, pixel values for the perceptual hashes.

#include "core/Base/Bytes.h"
#include "core/Base/Error.h"
#include "core/Geometry/Rect.h"
#include "core/Geometry/Rotation90.h"
#include "core/Geometry/Size.h"
#include "core/Imaging/CGColor.h"
#include "core/Sizes/ThumbnailFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _VipsImage;

namespace quor {

// The type identifiers the file writer knows.
inline constexpr std::string_view kUTTypeJPEG = "public.jpeg";
inline constexpr std::string_view kUTTypePNG = "public.png";
inline constexpr std::string_view AVFileTypeTIFF = "public.tiff";
inline constexpr std::string_view AVFileTypeHEIC = "public.heic";

// A bitmap of 8-bit samples, four per pixel, rows top to bottom without padding.
struct BitmapContext {
    enum class Layout { argbPremultiplied, rgbaPremultiplied };
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bytesPerRow = 0;
    Layout layout = Layout::argbPremultiplied;
    Bytes bytes;
};

// A copy of an image's pixels tagged with a pixel-format code (a four-character code as a number).
struct PixelBuffer {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bytesPerRow = 0;
    std::uint32_t pixelFormat = 0;
    Bytes bytes;
};

class CGImage {
public:
    // The five ways of scaling an image.
    enum class ResizeMethod : int { coreGraphics = 0, imageIO = 1, vImage = 2, adaptative = 3, fastest = 4 };
    static std::optional<ResizeMethod> resizeMethodFromRawValue(std::int64_t value);

    class ResizeError : public Error {
    public:
        enum class Code {
            imageResizingFailed,
            cgContextCreationFailed,
            pngDataCreationFailed,
            noSuchFile,
            imageReadingFailed
        };
        explicit ResizeError(Code code);
        Code code() const { return _code; }
        bool operator==(const ResizeError& other) const { return _code == other._code; }

    private:
        Code _code;
    };

    class RotateError : public Error {
    public:
        enum class Code { cgContextCreationFailed };
        RotateError();
        Code code() const { return Code::cgContextCreationFailed; }
    };

    // Adopts one reference of `image`, whose pixels must already be in memory.
    static CGImage adopt(_VipsImage* image);
    // A blank image of the given size: 8-bit RGBA, fully transparent.
    static std::optional<CGImage> blank(std::int64_t width, std::int64_t height);
    // An image over a copy of 8-bit samples (`bands` per pixel, rows without padding).
    static std::optional<CGImage> fromBytes(const std::uint8_t* bytes, std::int64_t width,
                                            std::int64_t height, int bands);

    std::int64_t width() const;
    std::int64_t height() const;
    int bands() const;
    int bitsPerComponent() const;
    bool hasAlpha() const;
    // The pixel size as two doubles, and its longer edge.
    Size size() const;
    double maxDimension() const;
    // "↔︎:W ↕︎:H".
    std::string sizeDescription() const;
    // The ICC profile the pixels are in; empty for sRGB without a profile.
    Bytes iccProfile() const;

    bool isSameObject(const CGImage& other) const { return _image == other._image; }
    _VipsImage* vipsImage() const { return _image.get(); }

    // ---- Resizing and quarter turns.

    // Scales to exactly `size` (imageIO keeps the proportions, fitting the longer target edge). The
    // receiver itself when it already has that size.
    CGImage resized(const Size& size, ResizeMethod method) const;
    // Scales so that the longer edge is at most `maxPixelSize` (never enlarging; each edge rounded up
    // to a whole pixel), then turns.
    CGImage resized(ResizeMethod method, Rotation90 rotation, double maxPixelSize) const;
    // A quarter turn clockwise as seen (rotation90), half turn, or counter-clockwise (rotation270).
    CGImage rotated(Rotation90 rotation) const;
    CGImage resizedWithCoreGraphics(const Size& size) const;
    CGImage resizedWithImageIO(const Size& size) const;
    std::optional<CGImage> resizedWithVImage(const Size& size) const;

    // ---- Masking and placeholders.

    // Fills everything outside `rect` (fractions of the size, origin bottom left) with `maskColor`,
    // blended by its alpha; the inside is untouched.
    std::optional<CGImage> masking(const Rect& rect, const CGColor& maskColor) const;
    // The whole image covered by `maskColor`, `placeholderText` centred on it in white.
    std::optional<CGImage> maskingAndPlaceHolder(const CGColor& maskColor,
                                                 std::string_view placeholderText) const;
    // A `size` image of `backgroundColor` with `text` centred in black; nothing for a size that is
    // not positive and finite.
    static std::optional<CGImage> placeholderImage(const Size& size, std::string_view text,
                                                   const CGColor& backgroundColor);

    // ---- Encoding and files.

    std::optional<Bytes> encodedPNGData() const;
    std::optional<Bytes> encodedJPEGData(double compressionQuality) const;
    // Writes a JPEG, PNG, TIFF or HEIC file by type identifier; false for another type or when the
    // file cannot be written. With `createDirectory` the missing folders are made first.
    bool write(const std::filesystem::path& url, std::string_view type, bool createDirectory,
               std::optional<double> compressionQuality, bool fastARGB) const;
    bool writeJPEG(const std::filesystem::path& url, bool createDirectory, bool fastARGB,
                   std::optional<double> compressionQuality) const;
    bool writePNG(const std::filesystem::path& url, bool createDirectory) const;
    bool writeTIFF(const std::filesystem::path& url, bool createDirectory, bool fastARGB,
                   std::optional<double> compressionQuality) const;
    bool writeHEIC(const std::filesystem::path& url, bool createDirectory, bool fastARGB,
                   std::optional<double> compressionQuality) const;
    bool write(const std::filesystem::path& url, ThumbnailFormat format,
               std::optional<double> compressionQuality) const;
    // An 8-bit sRGB copy with alpha (four bands, not premultiplied).
    static std::optional<CGImage> fastARGBImage(const CGImage& image);
    std::optional<CGImage> fastARGBImage() const { return fastARGBImage(*this); }
    // Creates the folder that will hold `url` when it is missing; a failure is logged.
    static void writeURLOnDiskIfNeeded(const std::filesystem::path& url);

    // ---- Pixel values.

    // (R + G + B) ÷ 3 of each pixel drawn premultiplied into Display P3, rows from the top.
    std::vector<double> displayP3GrayValues() const;
    std::vector<std::uint8_t> displayP3GrayBytes() const;
    std::vector<std::uint8_t> displayP3RGBABytes() const;
    std::optional<BitmapContext> argbBitmapContext() const;
    std::optional<PixelBuffer> pixelBuffer(std::uint32_t pixelFormat) const;

    bool operator==(const CGImage& other) const { return isSameObject(other); }

private:
    explicit CGImage(std::shared_ptr<_VipsImage> image) : _image(std::move(image)) {}
    std::shared_ptr<_VipsImage> _image;
};

std::string_view toString(CGImage::ResizeMethod method);

} // namespace quor
