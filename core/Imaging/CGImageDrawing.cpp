/*
 * Paints masks and placeholders into raw pixel bytes, encodes images to memory or disk, and
 * extracts pixel values. The painting methods share one path: the image becomes straight-alpha
 * RGBA bytes, the helpers change those bytes in place, and fromBytes copies them into a new image,
 * so the receiver's pixels stay as they were. The named file writers all end in the write overload
 * that takes a type identifier, which picks the libvips saver. The grey values are built in layers
 * on the Display P3 bytes. libvips failures clear its error buffer and come back as an empty
 * optional, false, undrawn text or zeroed pixels, not as exceptions.
 */
#include "core/Imaging/CGImage.h"

#include "core/Imaging/ColorProfiles.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Imaging/VipsSupport.h"
#include "core/Module/QuorCoreModule.h"

#include <fmt/format.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace quor {

using imaging::ImagePtr;

namespace {

// The 8-bit RGBA bytes of an image (straight alpha), rows from the top.
std::optional<Bytes> rgbaBytes(const CGImage& image) {
    // Everything downstream indexes four bytes per pixel, so grey, RGB and 16-bit images have to
    // be brought to one layout first.
    auto rgba = imaging::rgba8(image);
    if (!rgba)
        return std::nullopt;
    std::size_t length = 0;
    void* memory = vips_image_write_to_memory(rgba->vipsImage(), &length);
    if (!memory) {
        vips_error_clear();
        return std::nullopt;
    }
    // The bytes are copied because libvips allocates this block with GLib; it has to be released
    // with g_free and cannot be handed to the container.
    Bytes bytes(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + length);
    g_free(memory);
    return bytes;
}

// Source-over of one colour (straight alpha) onto one RGBA pixel.
void blend(std::uint8_t* pixel, const unsigned char colour[4]) {
    // Worked example: colour 200 at alpha 128 over an opaque 100 gives a = 0.502 and 200 × 0.502 +
    // 100 × 0.498 = 150.2, stored as 150, with alpha still 255.
    const double a = colour[3] / 255.0;
    const double under = pixel[3] / 255.0;
    const double outAlpha = a + under * (1 - a);
    for (int c = 0; c < 3; ++c) {
        // Dividing by the resulting alpha brings the sum back to straight alpha. When both alphas
        // are 0 there is nothing to divide by, and the channel becomes 0.
        const double value = outAlpha > 0 ? (colour[c] * a + pixel[c] * under * (1 - a)) / outAlpha : 0;
        pixel[c] = static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
    }
    pixel[3] = static_cast<std::uint8_t>(std::lround(outAlpha * 255));
}

// Fills everything outside the rectangle (fractions, origin bottom left) with the colour; a pixel
// belongs to the band its centre lies in.
void maskOutside(Bytes& bytes, std::int64_t width, std::int64_t height, const Rect& rect,
                 const unsigned char colour[4]) {
    // The edges are kept as fractional pixel positions; the centre test below does the rounding. A
    // rectangle of zero width or height contains no centre, so the whole image is filled.
    const double left = width * rect.x();
    const double right = width * (rect.x() + rect.width());
    const double bottom = height * rect.y();
    const double top = height * (rect.y() + rect.height());
    for (std::int64_t row = 0; row < height; ++row) {
        // Rows are stored from the top while the rectangle is measured from the bottom, hence the
        // flip. With height 4 and a rectangle covering y from 0 to 0.5, the edges are 0 and 2: row
        // 0 has y = 3.5 and is filled, rows 2 and 3 have y = 1.5 and 0.5 and are kept.
        const double y = static_cast<double>(height - row) - 0.5;
        const bool rowInside = y >= bottom && y < top;
        for (std::int64_t column = 0; column < width; ++column) {
            const double x = static_cast<double>(column) + 0.5;
            // The lower bounds are inclusive and the upper ones exclusive, so two rectangles that
            // touch never both claim the same pixel.
            if (rowInside && x >= left && x < right)
                continue;
            blend(bytes.data() + (row * width + column) * 4, colour);
        }
    }
}

// vips_text reads its input as Pango markup, so a bare "<" or "&" would be parsed as a tag or
// entity. "A<B" becomes "A&lt;B" and is drawn as typed.
std::string escapedMarkup(std::string_view text) {
    // The length is passed explicitly because a string_view need not end in a zero byte.
    gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string result(escaped ? escaped : "");
    g_free(escaped);
    return result;
}

// Draws `text` centred, in `colour`, at a size of a tenth of the shorter edge. The text is taken as
// plain text, never as markup. Nothing is drawn when no font renders it.
void drawCentredText(Bytes& bytes, std::int64_t width, std::int64_t height, std::string_view text,
                     const unsigned char colour[3]) {
    if (text.empty())
        return;
    // A 400 × 255 image gives 25, the fraction being dropped. The lower limit of 1 keeps the font
    // size valid on images under ten pixels.
    const int pixels = std::max(1, static_cast<int>(0.1 * static_cast<double>(std::min(width, height))));
    VipsImage* mask = nullptr;
    const std::string font = fmt::format("sans {}", pixels);
    // At 72 dpi one point equals one pixel, which lets the pixel size above serve as the font's
    // point size. The result is a one-band 8-bit image holding glyph coverage, not colour.
    if (vips_text(&mask, escapedMarkup(text).c_str(), "font", font.c_str(), "dpi", 72, nullptr) != 0) {
        vips_error_clear();
        return;
    }
    // Takes over the mask's reference, so the early return below releases it too. The sample block
    // written from it is a separate allocation with its own g_free at the end.
    ImagePtr owned(mask);
    std::size_t length = 0;
    void* memory = vips_image_write_to_memory(mask, &length);
    if (!memory) {
        vips_error_clear();
        return;
    }
    const std::int64_t textWidth = vips_image_get_width(mask);
    const std::int64_t textHeight = vips_image_get_height(mask);
    const auto* coverage = static_cast<const std::uint8_t*>(memory);
    // Negative when the text is larger than the image: text 120 wide on a width of 100 starts at
    // -10, and the bounds checks in the loops drop the first and last ten columns instead of
    // writing outside the buffer.
    const std::int64_t originX = (width - textWidth) / 2;
    const std::int64_t originY = (height - textHeight) / 2;
    for (std::int64_t row = 0; row < textHeight; ++row) {
        const std::int64_t y = originY + row;
        if (y < 0 || y >= height)
            continue;
        for (std::int64_t column = 0; column < textWidth; ++column) {
            const std::int64_t x = originX + column;
            if (x < 0 || x >= width)
                continue;
            const std::uint8_t amount = coverage[row * textWidth + column];
            if (amount == 0)
                continue;
            // The coverage acts as the ink's alpha, so partly covered pixels at glyph edges mix
            // with what is beneath and the outlines stay smooth.
            const unsigned char ink[4] = {colour[0], colour[1], colour[2], amount};
            blend(bytes.data() + (y * width + x) * 4, ink);
        }
    }
    g_free(memory);
}

// Works on a copy of the pixels and always yields a four-band image, whatever bands the source
// had. A colour with no sRGB form fails the call just as unreadable pixels do.
std::optional<CGImage> maskedImage(const CGImage& image, const Rect& rect, const CGColor& maskColor) {
    unsigned char colour[4];
    auto bytes = rgbaBytes(image);
    if (!bytes || !maskColor.sRGBBytes(colour)) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(), "CORE-GRAPHICS: fallback failed!");
        return std::nullopt;
    }
    maskOutside(*bytes, image.width(), image.height(), rect, colour);
    return CGImage::fromBytes(bytes->data(), image.width(), image.height(), 4);
}

// Maps a 0 to 1 quality to the 1 to 100 scale of the libvips "Q" option: 0.8 becomes 80, 0 is
// raised to 1 and 1.5 is held at 100. NaN and infinities are caught first, since rounding them to
// an integer has no defined result.
int qualityPercent(double compressionQuality) {
    if (!std::isfinite(compressionQuality))
        return 75;
    return std::clamp(static_cast<int>(std::lround(compressionQuality * 100)), 1, 100);
}

// Bytes a libvips saver left in memory, taken over.
Bytes takeBuffer(void* buffer, std::size_t length) {
    // The caller must not use or free the buffer after this call; it has to be a GLib allocation,
    // as libvips output buffers are.
    Bytes bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return bytes;
}

} // namespace

std::optional<CGImage> CGImage::masking(const Rect& rect, const CGColor& maskColor) const {
    return maskedImage(*this, rect, maskColor);
}

std::optional<CGImage> CGImage::maskingAndPlaceHolder(const CGColor& maskColor,
                                                      std::string_view placeholderText) const {
    unsigned char colour[4];
    auto bytes = rgbaBytes(*this);
    if (!bytes || !maskColor.sRGBBytes(colour)) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(), "CORE-GRAPHICS: fallback failed!");
        return std::nullopt;
    }
    // The empty rectangle has no inside, so every pixel is blended with the colour. The text must
    // come after this step, or the mask would cover it.
    maskOutside(*bytes, width(), height(), Rect(0, 0, 0, 0), colour);
    const unsigned char white[3] = {255, 255, 255};
    drawCentredText(*bytes, width(), height(), placeholderText, white);
    return fromBytes(bytes->data(), width(), height(), 4);
}

std::optional<CGImage> CGImage::placeholderImage(const Size& size, std::string_view text,
                                                 const CGColor& backgroundColor) {
    if (!(std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0))
        return std::nullopt;
    // Fractions are dropped, so 99.9 becomes 99 and 0.5 becomes 0; that is why the positive check
    // is repeated on the whole numbers.
    const auto width = static_cast<std::int64_t>(size.width);
    const auto height = static_cast<std::int64_t>(size.height);
    unsigned char colour[4];
    // The limit of 400 million pixels bounds the buffer below to 1.6 billion bytes.
    if (width <= 0 || height <= 0 || width * height > 400'000'000 || !backgroundColor.sRGBBytes(colour)) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(), "Failed to generate the placeholder image");
        return std::nullopt;
    }
    // This is a static method that may run before any image exists, so the libraries are set up
    // here ahead of the text drawing.
    imaging::initializeImagingLibraries();
    Bytes bytes(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        std::copy(colour, colour + 4, bytes.begin() + static_cast<std::ptrdiff_t>(i));
    const unsigned char black[3] = {0, 0, 0};
    drawCentredText(bytes, width, height, text, black);
    return fromBytes(bytes.data(), width, height, 4);
}

// Also the first stage of resizedWithImageIO, which decodes these bytes again at the smaller size.
std::optional<Bytes> CGImage::encodedPNGData() const {
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_pngsave_buffer(vipsImage(), &buffer, &length, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    return takeBuffer(buffer, length);
}

// JPEG has no alpha channel, so libvips flattens transparent pixels onto its default black
// background.
std::optional<Bytes> CGImage::encodedJPEGData(double compressionQuality) const {
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_jpegsave_buffer(vipsImage(), &buffer, &length, "Q", qualityPercent(compressionQuality),
                             nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    return takeBuffer(buffer, length);
}

void CGImage::writeURLOnDiskIfNeeded(const std::filesystem::path& url) {
    const std::filesystem::path folder = url.parent_path();
    std::error_code error;
    // A bare file name such as "a.jpg" has no parent and needs no folder. The error_code overloads
    // keep the file system from throwing; a folder that could not be made shows up later as a
    // failed save.
    if (folder.empty() || std::filesystem::exists(folder, error))
        return;
    std::filesystem::create_directories(folder, error);
    if (error)
        QUOR_LOG_ERROR(QuorCoreModule::logger(), "writeURLOnDisk error:  {}", error.message());
}

bool CGImage::write(const std::filesystem::path& url, std::string_view type, bool createDirectory,
                    std::optional<double> compressionQuality, bool fastARGB) const {
    if (createDirectory)
        writeURLOnDiskIfNeeded(url);
    // When the conversion fails, the receiver's own pixels are written instead. The optional must
    // stay alive until the save is done, because the raw pointer below borrows from it.
    std::optional<CGImage> converted = fastARGB ? fastARGBImage() : std::nullopt;
    VipsImage* image = converted ? converted->vipsImage() : vipsImage();
    const std::string path = url.string();
    int status = -1;
    if (type == kUTTypeJPEG) {
        status = compressionQuality
                     ? vips_jpegsave(image, path.c_str(), "Q", qualityPercent(*compressionQuality), nullptr)
                     : vips_jpegsave(image, path.c_str(), nullptr);
    } else if (type == kUTTypePNG) {
        status = vips_pngsave(image, path.c_str(), nullptr);
    } else if (type == AVFileTypeTIFF) {
        // Deflate is lossless, so the compression quality plays no part for TIFF.
        status =
            vips_tiffsave(image, path.c_str(), "compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE, nullptr);
    } else if (type == AVFileTypeHEIC) {
        // Without a quality the "Q" option is left out altogether, which leaves the choice to the
        // saver's own default; the JPEG branch does the same.
        status = compressionQuality
                     ? vips_heifsave(image, path.c_str(), "Q", qualityPercent(*compressionQuality),
                                     "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr)
                     : vips_heifsave(image, path.c_str(), "compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC,
                                     nullptr);
    } else {
        return false;
    }
    if (status != 0) {
        vips_error_clear();
        return false;
    }
    return true;
}

bool CGImage::writeJPEG(const std::filesystem::path& url, bool createDirectory, bool fastARGB,
                        std::optional<double> compressionQuality) const {
    return write(url, kUTTypeJPEG, createDirectory, compressionQuality, fastARGB);
}

// PNG is lossless, so no quality is passed; the pixels go through the RGBA conversion first.
bool CGImage::writePNG(const std::filesystem::path& url, bool createDirectory) const {
    return write(url, kUTTypePNG, createDirectory, std::nullopt, true);
}

bool CGImage::writeTIFF(const std::filesystem::path& url, bool createDirectory, bool fastARGB,
                        std::optional<double> compressionQuality) const {
    return write(url, AVFileTypeTIFF, createDirectory, compressionQuality, fastARGB);
}

bool CGImage::writeHEIC(const std::filesystem::path& url, bool createDirectory, bool fastARGB,
                        std::optional<double> compressionQuality) const {
    return write(url, AVFileTypeHEIC, createDirectory, compressionQuality, fastARGB);
}

bool CGImage::write(const std::filesystem::path& url, ThumbnailFormat format,
                    std::optional<double> compressionQuality) const {
    // These calls never create folders, so the destination folder must already exist.
    switch (format) {
    case ThumbnailFormat::JPEG:
        return write(url, kUTTypeJPEG, false, compressionQuality, true);
    case ThumbnailFormat::PNG:
        return write(url, kUTTypePNG, false, std::nullopt, true);
    case ThumbnailFormat::HEIC:
        return write(url, AVFileTypeHEIC, false, compressionQuality, true);
    }
    return false;
}

std::optional<CGImage> CGImage::fastARGBImage(const CGImage& image) {
    auto converted = imaging::rgba8(image);
    if (!converted)
        QUOR_LOG_ERROR(QuorCoreModule::logger(), "Failed to convert an image to ARGB because of error: {}",
                       "no 8-bit RGBA form");
    return converted;
}

// The result always holds width × height × 4 bytes: any failure gives zeros, which read as
// transparent black, so callers can index it without checking.
std::vector<std::uint8_t> CGImage::displayP3RGBABytes() const {
    const std::size_t count = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
    std::vector<std::uint8_t> zeros(count * 4, 0);
    auto bytes = rgbaBytes(*this);
    if (!bytes || bytes->size() != count * 4)
        return zeros;
    void* transform = imaging::sharedTransform(imaging::NamedProfile::sRGB, imaging::NamedProfile::displayP3,
                                               TYPE_RGBA_8, TYPE_RGBA_8);
    if (!transform)
        return zeros;
    std::vector<std::uint8_t> result(count * 4);
    imaging::runTransform(transform, bytes->data(), result.data(), static_cast<unsigned>(count));
    // Drawn into a premultiplied context.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* pixel = result.data() + i * 4;
        // Alpha is read from the converted bytes, not the source, so the shared transform has to
        // carry the fourth channel across.
        const unsigned alpha = pixel[3];
        // Opaque pixels are the same premultiplied or not, so they can be skipped.
        if (alpha == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<std::uint8_t>((pixel[c] * alpha + 127) / 255);
    }
    return result;
}

// The channels are weighted equally: (10, 20, 31) gives 61 / 3 = 20.33. Because the input is
// premultiplied, a fully transparent pixel counts as 0 whatever its colour.
std::vector<double> CGImage::displayP3GrayValues() const {
    const std::vector<std::uint8_t> rgba = displayP3RGBABytes();
    std::vector<double> values(rgba.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (rgba[i * 4] + rgba[i * 4 + 2] + rgba[i * 4 + 1]) / 3.0;
    return values;
}

// The cast drops the fraction instead of rounding, so 20.67 becomes 20. Hash values computed from
// these bytes depend on that.
std::vector<std::uint8_t> CGImage::displayP3GrayBytes() const {
    const std::vector<double> values = displayP3GrayValues();
    std::vector<std::uint8_t> bytes(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(values[i]);
    return bytes;
}

std::optional<BitmapContext> CGImage::argbBitmapContext() const {
    auto bytes = rgbaBytes(*this);
    if (!bytes)
        return std::nullopt;
    BitmapContext context{width(), height(), width() * 4, BitmapContext::Layout::argbPremultiplied,
                          Bytes(bytes->size())};
    // Alpha moves to the front and the colours are premultiplied: RGBA (200, 100, 0, 128) becomes
    // ARGB (128, 100, 50, 0). No Display P3 conversion takes place on this path.
    for (std::size_t i = 0; i + 3 < bytes->size(); i += 4) {
        const unsigned alpha = (*bytes)[i + 3];
        context.bytes[i] = static_cast<std::uint8_t>(alpha);
        for (int c = 0; c < 3; ++c)
            context.bytes[i + 1 + c] = static_cast<std::uint8_t>(((*bytes)[i + c] * alpha + 127) / 255);
    }
    return context;
}

// The samples keep the image's own bands and depth; the format code is stored as a label and
// converts nothing.
std::optional<PixelBuffer> CGImage::pixelBuffer(std::uint32_t pixelFormat) const {
    std::size_t length = 0;
    void* memory = vips_image_write_to_memory(vipsImage(), &length);
    if (!memory) {
        vips_error_clear();
        return std::nullopt;
    }
    // The row length is derived from the total: 100 × 50 pixels in three 8-bit bands are 15000
    // bytes, so 300 per row. takeBuffer frees the libvips block once it has been copied.
    PixelBuffer buffer{width(), height(), height() > 0 ? static_cast<std::int64_t>(length) / height() : 0,
                       pixelFormat, takeBuffer(memory, length)};
    return buffer;
}

} // namespace quor
