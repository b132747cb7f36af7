/*
 * Decodes camera raw files through LibRaw and HEIF files through libheif, and reads their sizes,
 * stored thumbnails and metadata. Each public function that takes an Input opens it afresh with
 * openRaw or openHeif, does one job and closes it again, so nothing is shared between calls.
 * Pictures come out as 8-bit CGImages, by way of imageOfProcessed for raw files and heifDecode for
 * HEIF. A file that cannot be opened or decoded gives an empty result.
 */
#include "core/Imaging/RawAndHeifDecoding.h"

#include "core/Imaging/ImageFileService.h"
#include "core/Imaging/ImagingLibraries.h"

#include <libheif/heif.h>
#include <libraw/libraw.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quor::imaging {

namespace {

// ---- LibRaw

std::unique_ptr<LibRaw> openRaw(const Input& input) {
    // LibRaw reads a buffer where it lies, so the input's bytes must outlive the returned object.
    // The callers here keep to that by dropping it before they return.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    // Set before anything is unpacked, so that the limit is in force when LibRaw allocates the raw
    // data.
    raw->imgdata.params.max_raw_memory_mb = libRawMemoryLimitMB();
    const int status = input.isFile() ? raw->open_file(input.path.c_str())
                                      : raw->open_buffer(const_cast<std::uint8_t*>(input.bytes->data()),
                                                         input.bytes->size());
    if (status != LIBRAW_SUCCESS)
        return nullptr;
    if (raw->imgdata.sizes.width <= 0 || raw->imgdata.sizes.height <= 0)
        return nullptr;
    return raw;
}

// Takes over the memory LibRaw made and frees it once the picture has been taken out; callers must
// not use the pointer afterwards. A null pointer, which is how LibRaw reports failure, gives no
// image.
std::optional<CGImage> imageOfProcessed(libraw_processed_image_t* processed) {
    if (!processed)
        return std::nullopt;
    std::optional<CGImage> image;
    if (processed->type == LIBRAW_IMAGE_JPEG) {
        // libvips does not copy the buffer and decodes it only on demand, so the picture is
        // materialized and the handle's scope ends before the memory is cleared below.
        VipsImage* decoded = vips_image_new_from_buffer(processed->data, processed->data_size, "", nullptr);
        if (decoded) {
            ImagePtr owned(decoded);
            image = materialize(decoded);
        }
    } else if (processed->type == LIBRAW_IMAGE_BITMAP && processed->bits == 8 &&
               (processed->colors == 3 || processed->colors == 1) &&
               static_cast<std::size_t>(processed->width) * processed->height * processed->colors <=
                   processed->data_size) {
        // Reached only for 8-bit grey or RGB whose pixels all lie within the data: 6000 x 4000 in
        // three colours needs at least 72,000,000 bytes. Other layouts give no image.
        image = CGImage::fromBytes(processed->data, processed->width, processed->height, processed->colors);
    }
    LibRaw::dcraw_clear_mem(processed);
    return image;
}

} // namespace

std::optional<RawInfo> rawInfo(const Input& input) {
    auto raw = openRaw(input);
    if (!raw)
        return std::nullopt;
    return RawInfo{raw->imgdata.sizes.width, raw->imgdata.sizes.height, raw->imgdata.sizes.flip,
                   raw->imgdata.idata.dng_version != 0};
}

// The raw picture developed (not turned), at half size when asked.
std::optional<CGImage> rawDecode(const Input& input, bool halfSize) {
    auto raw = openRaw(input);
    if (!raw)
        return std::nullopt;
    // The full sensor area is counted, since that is what unpacking allocates, and in 64 bits so
    // that the product cannot overflow an int. The limit is the same for half size.
    const auto pixels =
        static_cast<std::int64_t>(raw->imgdata.sizes.raw_width) * raw->imgdata.sizes.raw_height;
    if (pixels > maximumDecodedPixels)
        return std::nullopt;
    // LibRaw would otherwise turn the picture by the flip stored in the file. The flip is reported
    // by rawInfo instead, and exifOrientationOfLibRawFlip translates it.
    raw->imgdata.params.user_flip = 0;
    raw->imgdata.params.half_size = halfSize ? 1 : 0;
    raw->imgdata.params.use_camera_wb = 1;
    // imageOfProcessed accepts bitmaps of 8 bits only.
    raw->imgdata.params.output_bps = 8;
    // The order is fixed: unpack loads the sensor data, dcraw_process develops it, and only then
    // can an image be made.
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        return std::nullopt;
    // The code is not looked at, because a failure also shows as a null pointer.
    int error = 0;
    return imageOfProcessed(raw->dcraw_make_mem_image(&error));
}

// Reads the preview the camera stored, without unpacking or developing the sensor data, which
// makes it far cheaper than rawDecode. The preview may be a JPEG or a bitmap; imageOfProcessed
// handles both.
std::optional<CGImage> rawThumbnail(const Input& input) {
    auto raw = openRaw(input);
    if (!raw || raw->unpack_thumb() != LIBRAW_SUCCESS)
        return std::nullopt;
    int error = 0;
    return imageOfProcessed(raw->dcraw_make_mem_thumb(&error));
}

// ---- libheif

namespace {

// Owns the context and the primary handle together, so that each early return in openHeif frees
// whatever was obtained. The handle is released before its context.
struct HeifContext {
    heif_context* context = heif_context_alloc();
    heif_image_handle* primary = nullptr;
    ~HeifContext() {
        if (primary)
            heif_image_handle_release(primary);
        heif_context_free(context);
    }
};

std::unique_ptr<HeifContext> openHeif(const Input& input) {
    auto heif = std::make_unique<HeifContext>();
    if (!heif->context)
        return nullptr;
    // The memory variant keeps pointing into the input's bytes, which must therefore outlive the
    // returned object.
    heif_error error = input.isFile()
                           ? heif_context_read_from_file(heif->context, input.path.c_str(), nullptr)
                           : heif_context_read_from_memory_without_copy(heif->context, input.bytes->data(),
                                                                        input.bytes->size(), nullptr);
    if (error.code != heif_error_Ok)
        return nullptr;
    if (heif_context_get_primary_image_handle(heif->context, &heif->primary).code != heif_error_Ok)
        return nullptr;
    return heif;
}

// One picture of a HEIF file decoded to 8-bit RGB (RGBA with alpha): as coded, or turned and
// mirrored by its transformation boxes (which is how HEIF pictures are meant to be shown).
std::optional<CGImage> heifDecode(heif_image_handle* handle, bool applyTransformations) {
    // These are the coded dimensions from the file's header, so an oversized picture is turned
    // away before the decoder allocates its pixels.
    const int codedWidth = heif_image_handle_get_ispe_width(handle);
    const int codedHeight = heif_image_handle_get_ispe_height(handle);
    if (static_cast<std::int64_t>(codedWidth) * codedHeight > maximumDecodedPixels)
        return std::nullopt;
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    heif_image* image = nullptr;
    heif_decoding_options* options = heif_decoding_options_alloc();
    options->ignore_transformations = applyTransformations ? 0 : 1;
    const bool decoded =
        heif_decode_image(handle, &image, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options)
            .code == heif_error_Ok;
    heif_decoding_options_free(options);
    if (!decoded)
        return std::nullopt;
    std::optional<CGImage> result;
    int stride = 0;
    // The plane belongs to the image, so its rows are copied out before the release below.
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    const int bands = alpha ? 4 : 3;
    // Rows may be padded: 1001 RGB pixels take 3003 bytes, but the stride may be larger. They are
    // copied one at a time to close the gaps, since fromBytes is given no stride.
    if (plane && width > 0 && height > 0 && stride >= width * bands) {
        Bytes packed(static_cast<std::size_t>(width) * height * bands);
        for (int row = 0; row < height; ++row)
            std::memcpy(packed.data() + static_cast<std::size_t>(row) * width * bands,
                        plane + static_cast<std::size_t>(row) * stride,
                        static_cast<std::size_t>(width) * bands);
        result = CGImage::fromBytes(packed.data(), width, height, bands);
    }
    heif_image_release(image);
    return result;
}

} // namespace

std::optional<CGImage> heifPrimary(const Input& input, bool applyTransformations) {
    auto heif = openHeif(input);
    return heif ? heifDecode(heif->primary, applyTransformations) : std::nullopt;
}

// The largest thumbnail stored for the primary image.
std::optional<CGImage> heifThumbnail(const Input& input, bool applyTransformations) {
    auto heif = openHeif(input);
    if (!heif)
        return std::nullopt;
    const int count = heif_image_handle_get_number_of_thumbnails(heif->primary);
    if (count <= 0)
        return std::nullopt;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(heif->primary, ids.data(), count);
    std::optional<CGImage> best;
    // A thumbnail that cannot be fetched or decoded is passed over, so one broken entry does not
    // hide the others. Of two equally large ones the first stays.
    for (heif_item_id id : ids) {
        heif_image_handle* handle = nullptr;
        if (heif_image_handle_get_thumbnail(heif->primary, id, &handle).code != heif_error_Ok)
            continue;
        auto candidate = heifDecode(handle, applyTransformations);
        if (candidate && (!best || candidate->maxDimension() > best->maxDimension()))
            best = candidate;
        // Each handle obtained in the loop is released here, whether or not its picture decoded.
        heif_image_handle_release(handle);
    }
    return best;
}

namespace {

std::optional<Bytes> heifMetadataBlock(heif_image_handle* handle, heif_item_id id) {
    const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
    // The size comes from the file, so it is capped at 64 MiB before it decides an allocation.
    if (size == 0 || size > 64 * 1024 * 1024)
        return std::nullopt;
    Bytes block(size);
    if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok)
        return std::nullopt;
    return block;
}

// An EXIF item starts with the big-endian offset of its TIFF header from the end of that number;
// writers put "Exif\0\0" there, and some leave the offset zero before the marker.
std::optional<Bytes> exifTIFFOfItem(const Bytes& item) {
    if (item.size() < 4)
        return std::nullopt;
    const std::uint32_t offset = (std::uint32_t(item[0]) << 24) | (std::uint32_t(item[1]) << 16) |
                                 (std::uint32_t(item[2]) << 8) | std::uint32_t(item[3]);
    // With offset 6 the four bytes and the marker are skipped at once, giving 10. With offset 0
    // the start is 4, the marker is found there, and its six bytes again lead to 10.
    std::size_t start = 4 + std::size_t(offset);
    static constexpr std::uint8_t marker[] = {'E', 'x', 'i', 'f', 0, 0};
    if (start + sizeof marker <= item.size() && std::memcmp(item.data() + start, marker, sizeof marker) == 0)
        start += sizeof marker;
    // A TIFF header is 8 bytes long; this also makes the byte-order test below stay within the
    // item.
    if (start + 8 > item.size())
        return std::nullopt;
    const bool tiff =
        (item[start] == 'I' && item[start + 1] == 'I') || (item[start] == 'M' && item[start + 1] == 'M');
    if (!tiff)
        return std::nullopt;
    return Bytes(item.begin() + static_cast<std::ptrdiff_t>(start), item.end());
}

} // namespace

HeifMetadata heifMetadata(const Input& input) {
    HeifMetadata found;
    auto heif = openHeif(input);
    if (!heif)
        return found;
    const int count = heif_image_handle_get_number_of_metadata_blocks(heif->primary, nullptr);
    if (count <= 0)
        return found;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    heif_image_handle_get_list_of_metadata_block_IDs(heif->primary, nullptr, ids.data(), count);
    for (heif_item_id id : ids) {
        const std::string type = heif_image_handle_get_metadata_type(heif->primary, id);
        const char* contentType = heif_image_handle_get_metadata_content_type(heif->primary, id);
        // The first usable block of each kind wins: an Exif item without a TIFF header leaves the
        // field empty, so a later one is still tried.
        if (type == "Exif" && !found.exifTIFF) {
            if (auto block = heifMetadataBlock(heif->primary, id))
                found.exifTIFF = exifTIFFOfItem(*block);
        } else if (type == "mime" && contentType && std::string_view(contentType) == "application/rdf+xml" &&
                   !found.xmpPacket) {
            if (auto block = heifMetadataBlock(heif->primary, id))
                found.xmpPacket = std::string(block->begin(), block->end());
        }
    }
    return found;
}

std::optional<std::pair<int, int>> heifCodedSize(const Input& input) {
    auto heif = openHeif(input);
    if (!heif)
        return std::nullopt;
    // The size before any turn or mirroring in the file, read without decoding: a picture coded as
    // 4032 x 3024 and shown upright still gives 4032 x 3024.
    const int width = heif_image_handle_get_ispe_width(heif->primary);
    const int height = heif_image_handle_get_ispe_height(heif->primary);
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return std::make_pair(width, height);
}

// Only the four turns exist among LibRaw's flips.
std::int64_t exifOrientationOfLibRawFlip(int flip) {
    // LibRaw's 3 is a half turn, 5 a quarter turn counterclockwise and 6 a quarter turn clockwise.
    // Only 5 needs another number, because 5 in EXIF means a mirrored picture; 0 and unexpected
    // values count as upright.
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

} // namespace quor::imaging
