/*
 * Moves pixels between plain byte vectors and libvips images. Loading, decoding and resizing all
 * end in toRGBA, which takes over the image it is given, brings it to four 8-bit bands and copies
 * the result out. Libvips works lazily, so pixels are mostly computed during that copy, and a
 * damaged file may fail only there. Resizing and PNG encoding wrap the pixel vector without
 * copying it.
 */
#include "core/ImageHashing/RGBAImage.h"

#include "core/Imaging/ImagingLibraries.h"

#include <vips/vips.h>

#include <memory>

namespace quor {

namespace {

struct Unref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, Unref>;

// Any decoded image as 8-bit sRGB with alpha, copied out of libvips.
std::optional<RGBAImage> toRGBA(VipsImage* input) {
    // Owns the input from here on, so every early return releases it. Each reset below drops only
    // this reference; the new image keeps its own on the one it reads from.
    ImagePtr image(input);
    VipsImage* out = nullptr;
    if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0)
        return std::nullopt;
    image.reset(out);
    if (!vips_image_hasalpha(image.get())) {
        if (vips_bandjoin_const1(image.get(), &out, 255, nullptr) != 0)
            return std::nullopt;
        image.reset(out);
    }
    // Bands beyond the fourth are cut off: a five-band image keeps bands 0 to 3.
    if (vips_image_get_bands(image.get()) != 4) {
        if (vips_extract_band(image.get(), &out, 0, "n", 4, nullptr) != 0)
            return std::nullopt;
        image.reset(out);
    }
    if (vips_cast_uchar(image.get(), &out, nullptr) != 0)
        return std::nullopt;
    image.reset(out);
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(image.get(), &size);
    if (!memory)
        return std::nullopt;
    RGBAImage result(vips_image_get_width(image.get()), vips_image_get_height(image.get()),
                     std::vector<std::uint8_t>(static_cast<std::uint8_t*>(memory),
                                               static_cast<std::uint8_t*>(memory) + size));
    // The pixels are already copied into the vector, and libvips handed this block to the caller
    // to free.
    g_free(memory);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<RGBAImage> RGBAImage::load(const std::filesystem::path& path) {
    imaging::initializeImagingLibraries();
    // Sequential access suits the single top-to-bottom read in toRGBA.
    VipsImage* image = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!image) {
        vips_error_clear();
        return std::nullopt;
    }
    auto result = toRGBA(image);
    vips_error_clear();
    return result;
}

std::optional<RGBAImage> RGBAImage::decode(const Bytes& data) {
    imaging::initializeImagingLibraries();
    if (data.empty())
        return std::nullopt;
    // Libvips reads from the caller's bytes without copying them, so decoding has to finish before
    // this function returns; toRGBA does that.
    VipsImage* image =
        vips_image_new_from_buffer(data.data(), data.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!image) {
        vips_error_clear();
        return std::nullopt;
    }
    auto result = toRGBA(image);
    vips_error_clear();
    return result;
}

std::optional<RGBAImage> RGBAImage::resized(int newWidth, int newHeight) const {
    if (!isValid() || newWidth <= 0 || newHeight <= 0)
        return std::nullopt;
    if (newWidth == width && newHeight == height)
        return *this;
    imaging::initializeImagingLibraries();
    VipsImage* source =
        vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 4, VIPS_FORMAT_UCHAR);
    if (!source)
        return std::nullopt;
    // Raw memory carries no colour meaning. Tagged as sRGB, the fourth band counts as alpha.
    source->Type = VIPS_INTERPRETATION_sRGB;
    ImagePtr holder(source);
    VipsImage* out = nullptr;
    // Forcing the size ignores proportions: 200 × 100 asked for as 8 × 8 gives exactly 8 × 8.
    if (vips_thumbnail_image(source, &out, newWidth, "height", newHeight, "size", VIPS_SIZE_FORCE, nullptr) !=
        0) {
        vips_error_clear();
        return std::nullopt;
    }
    auto result = toRGBA(out);
    if (result && (result->width != newWidth || result->height != newHeight))
        return std::nullopt;
    return result;
}

std::optional<Bytes> RGBAImage::encodedPNG() const {
    if (!isValid())
        return std::nullopt;
    imaging::initializeImagingLibraries();
    VipsImage* source =
        vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 4, VIPS_FORMAT_UCHAR);
    if (!source)
        return std::nullopt;
    source->Type = VIPS_INTERPRETATION_sRGB;
    ImagePtr holder(source);
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_pngsave_buffer(source, &buffer, &length, "strip", TRUE, nullptr) != 0) {
        vips_error_clear();
        return std::nullopt;
    }
    Bytes bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return bytes;
}

std::vector<double> RGBAImage::grayValues() const {
    std::vector<double> values;
    if (!isValid())
        return values;
    values.reserve(static_cast<std::size_t>(width) * height);
    // White with alpha 51 has weight 51 / 255 = 0.2 and gives 765 × 0.2 / 3 = 51. A fully
    // transparent pixel gives 0 whatever its colour.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const double alpha = pixels[i + 3] / 255.0;
        values.push_back((pixels[i] + pixels[i + 1] + pixels[i + 2]) * alpha / 3.0);
    }
    return values;
}

} // namespace quor
