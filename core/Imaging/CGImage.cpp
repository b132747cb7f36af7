/*
 * Builds images on libvips, describes them and normalises them. A CGImage holds a shared reference
 * to a libvips image; new ones come from raw bytes or from the imaging functions below, which pass
 * their result through materialize. That step strips file metadata and computes the pixels, so the
 * result no longer depends on a pending pipeline. Failures in these functions clear the libvips
 * error buffer and return nothing.
 */
#include "core/Imaging/CGImage.h"

#include "core/Imaging/ImagingLibraries.h"
#include "core/Imaging/VipsSupport.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace quor {

using imaging::ImagePtr;

// Takes over the caller's reference without adding one; the last copy of the shared pointer
// releases it.
CGImage CGImage::adopt(_VipsImage* image) {
    return CGImage(std::shared_ptr<_VipsImage>(image, imaging::GObjectUnref{}));
}

std::optional<CGImage> CGImage::fromBytes(const std::uint8_t* bytes, std::int64_t width, std::int64_t height,
                                          int bands) {
    // The limits come before the casts to int. They also bound the byte count: 1,000,000 ×
    // 1,000,000 × 4 fits easily in 64 bits.
    if (!bytes || width <= 0 || height <= 0 || bands < 1 || bands > 4 || width > 1'000'000 ||
        height > 1'000'000)
        return std::nullopt;
    imaging::initializeImagingLibraries();
    const std::size_t length = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bands;
    // Copies the bytes, so the caller may free them as soon as this returns.
    ImagePtr image(vips_image_new_from_memory_copy(bytes, length, static_cast<int>(width),
                                                   static_cast<int>(height), bands, VIPS_FORMAT_UCHAR));
    if (!image) {
        vips_error_clear();
        return std::nullopt;
    }
    // One or two bands are read as grey, three or four as sRGB, which makes the second or fourth
    // band alpha.
    VipsImage* tagged = nullptr;
    if (vips_copy(image.get(), &tagged, "interpretation",
                  bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    ImagePtr owned(tagged);
    return imaging::materialize(tagged);
}

std::optional<CGImage> CGImage::blank(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width * height > 400'000'000)
        return std::nullopt;
    // Zero in all four bands is transparent black.
    const Bytes zeros(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // The limit per side in fromBytes still applies: 2,000,000 × 100 is within the pixel limit
    // above but is refused there.
    return fromBytes(zeros.data(), width, height, 4);
}

std::int64_t CGImage::width() const {
    return vips_image_get_width(_image.get());
}
std::int64_t CGImage::height() const {
    return vips_image_get_height(_image.get());
}
int CGImage::bands() const {
    return vips_image_get_bands(_image.get());
}

// Counts one number, not a whole pixel or complex pair, so a double complex image gives 64. The
// default covers the 32-bit integers, float and single complex.
int CGImage::bitsPerComponent() const {
    switch (vips_image_get_format(_image.get())) {
    case VIPS_FORMAT_UCHAR:
    case VIPS_FORMAT_CHAR:
        return 8;
    case VIPS_FORMAT_USHORT:
    case VIPS_FORMAT_SHORT:
        return 16;
    case VIPS_FORMAT_DOUBLE:
    case VIPS_FORMAT_DPCOMPLEX:
        return 64;
    default:
        return 32;
    }
}

bool CGImage::hasAlpha() const {
    return vips_image_hasalpha(_image.get());
}
Size CGImage::size() const {
    return Size{static_cast<double>(width()), static_cast<double>(height())};
}
double CGImage::maxDimension() const {
    return static_cast<double>(std::max(width(), height()));
}

std::string CGImage::sizeDescription() const {
    // U+FE0E asks for the text form of the arrows instead of the emoji form. A 640 × 480 image
    // reads "↔︎:640 ↕︎:480".
    return fmt::format("\u2194\uFE0E:{} \u2195\uFE0E:{}", width(), height());
}

Bytes CGImage::iccProfile() const {
    const void* data = nullptr;
    std::size_t length = 0;
    // The type lookup comes first because asking for a missing field would record a libvips error.
    // The blob belongs to the image, so it is copied; without a profile the result is empty.
    if (vips_image_get_typeof(_image.get(), VIPS_META_ICC_NAME) &&
        vips_image_get_blob(_image.get(), VIPS_META_ICC_NAME, &data, &length) == 0 && data)
        return Bytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
    return {};
}

std::string_view toString(CGImage::ResizeMethod method) {
    switch (method) {
    case CGImage::ResizeMethod::coreGraphics:
        return "coreGraphics";
    case CGImage::ResizeMethod::imageIO:
        return "imageIO";
    case CGImage::ResizeMethod::vImage:
        return "vImage";
    case CGImage::ResizeMethod::adaptative:
        return "adaptative";
    case CGImage::ResizeMethod::fastest:
        return "fastest";
    }
    return "";
}

std::optional<CGImage::ResizeMethod> CGImage::resizeMethodFromRawValue(std::int64_t value) {
    // The cast below checks nothing, so this range has to grow with any method added after the
    // last one.
    if (value < 0 || value > 4)
        return std::nullopt;
    return static_cast<ResizeMethod>(value);
}

namespace {
std::string_view resizeErrorText(CGImage::ResizeError::Code code) {
    switch (code) {
    case CGImage::ResizeError::Code::imageResizingFailed:
        return "imageResizingFailed";
    case CGImage::ResizeError::Code::cgContextCreationFailed:
        return "cgContextCreationFailed";
    case CGImage::ResizeError::Code::pngDataCreationFailed:
        return "pngDataCreationFailed";
    case CGImage::ResizeError::Code::noSuchFile:
        return "noSuchFile";
    case CGImage::ResizeError::Code::imageReadingFailed:
        return "imageReadingFailed";
    }
    return "";
}
} // namespace

CGImage::ResizeError::ResizeError(Code code) : Error(std::string(resizeErrorText(code))), _code(code) {}
CGImage::RotateError::RotateError() : Error("cgContextCreationFailed") {}

namespace imaging {

// A decoded image is pixels and their colour profile. The loader's metadata (EXIF with its
// orientation, XMP, IPTC, frame counts) describes the file it came from, not the new image: a saver
// would write it into every thumbnail, stale orientation included.
void dropFileMetadata(VipsImage* image) {
    // The list holds copies of the names, so fields can be removed while walking it. The array and
    // its strings are freed at the end.
    gchar** fields = vips_image_get_fields(image);
    for (gchar** field = fields; field && *field; ++field) {
        const std::string_view name(*field);
        static constexpr std::array<std::string_view, 11> prefixes{
            "exif-", "xmp-",  "iptc-",   "orientation", "png-comment", "jpeg-",
            "gif-",  "heif-", "n-pages", "page-height", "photoshop-"};
        // Matches by prefix, so "exif-data" goes with every other "exif-" field. The ICC profile
        // field matches neither this list nor the whole names below and stays, as iccProfile and
        // rgba8 need it.
        for (std::string_view prefix : prefixes)
            if (name.substr(0, prefix.size()) == prefix) {
                vips_image_remove(image, *field);
                break;
            }
        if (name == "delay" || name == "loop" || name == "interlaced" || name == "palette-bit-depth")
            vips_image_remove(image, *field);
    }
    g_strfreev(fields);
}

// Leaves the argument's reference with the caller, who still has to release it. Null gives
// nothing, so a result can be passed in directly.
std::optional<CGImage> materialize(VipsImage* image) {
    if (!image)
        return std::nullopt;
    VipsImage* copy = nullptr;
    // Metadata is removed from this copy, never from the caller's image, which may be shared. The
    // copy duplicates the header, not the pixels.
    if (vips_copy(image, &copy, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    ImagePtr ownedCopy(copy);
    dropFileMetadata(copy);
    // The pending operations run here, so a decoding or conversion error shows up now and not at a
    // later read.
    VipsImage* memory = vips_image_copy_memory(copy);
    if (!memory) {
        vips_error_clear();
        return std::nullopt;
    }
    return CGImage::adopt(memory);
}

std::optional<CGImage> oriented(const CGImage& image, std::int64_t orientation) {
    // 1 already means upright, and values outside 1 to 8 have no meaning; either way the same
    // image comes back, sharing its pixels.
    if (orientation < 2 || orientation > 8)
        return image;
    VipsImage* tagged = nullptr;
    if (vips_copy(image.vipsImage(), &tagged, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    ImagePtr ownedTagged(tagged);
    // The tag is set on a private copy only to tell vips_autorot which turn or flip to make.
    // Orientation 6 is a quarter turn clockwise, so 400 × 300 becomes 300 × 400.
    vips_image_set_int(tagged, VIPS_META_ORIENTATION, static_cast<int>(orientation));
    VipsImage* upright = nullptr;
    if (vips_autorot(tagged, &upright, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    ImagePtr ownedUpright(upright);
    return materialize(upright);
}

std::optional<CGImage> rgba8(const CGImage& image) {
    VipsImage* current = image.vipsImage();
    // The pointer below releases one reference when it goes, so one is added here to leave the
    // CGImage's own intact.
    g_object_ref(current);
    ImagePtr owned(current);
    // Replaces the current image only on success. After a failure the previous one is still in
    // place, so another operation can be tried on it.
    auto step = [&](auto operation) {
        VipsImage* next = nullptr;
        if (operation(owned.get(), &next) != 0) {
            vips_error_clear();
            return false;
        }
        owned.reset(next);
        return true;
    };
    const bool sRGB8 = vips_image_get_interpretation(owned.get()) == VIPS_INTERPRETATION_sRGB &&
                       vips_image_get_format(owned.get()) == VIPS_FORMAT_UCHAR;
    bool converted = false;
    if (!sRGB8 && vips_image_get_typeof(owned.get(), VIPS_META_ICC_NAME))
        converted = step([](VipsImage* in, VipsImage** out) {
            return vips_icc_transform(in, out, "srgb", "embedded", TRUE, "depth", 8, nullptr);
        });
    // The fallback when there is no embedded profile or its transform failed: conversion by the
    // image's own interpretation.
    if (!converted && !sRGB8 && !step([](VipsImage* in, VipsImage** out) {
            return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
        }))
        return std::nullopt;
    // The cast clips and does not rescale: 300 becomes 255.
    if (vips_image_get_format(owned.get()) != VIPS_FORMAT_UCHAR &&
        !step([](VipsImage* in, VipsImage** out) { return vips_cast(in, out, VIPS_FORMAT_UCHAR, nullptr); }))
        return std::nullopt;
    // Read once for both tests below. They exclude each other, so the count going stale after the
    // first step does no harm.
    const int bands = vips_image_get_bands(owned.get());
    if (bands > 4 &&
        !step([](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", 4, nullptr); }))
        return std::nullopt;
    if (bands == 3 &&
        !step([](VipsImage* in, VipsImage** out) { return vips_bandjoin_const1(in, out, 255, nullptr); }))
        return std::nullopt;
    // Catches what the steps above do not widen, such as an image still at one or two bands.
    if (vips_image_get_bands(owned.get()) != 4)
        return std::nullopt;
    return materialize(owned.get());
}

} // namespace imaging

} // namespace quor
