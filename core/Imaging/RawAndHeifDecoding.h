#pragma once

// Raw camera files through LibRaw and HEIF pictures through libheif, for the image service: sizes,
// developed or coded pixels, and the thumbnails stored in the files. Every failure is an absent
// result. Only the image service includes this.

#include "core/Base/Bytes.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImageInput.h"

#include <optional>
#include <string>
#include <utility>

namespace quor::imaging {

struct RawInfo {
    int width = 0;
    int height = 0;
    int flip = 0;
    bool isDNG = false;
};

// The size and flip LibRaw reads from a raw file; nothing when LibRaw does not take it.
std::optional<RawInfo> rawInfo(const Input& input);
// The raw picture developed with the camera's white balance, not turned, at half size when asked.
std::optional<CGImage> rawDecode(const Input& input, bool halfSize);
// The thumbnail LibRaw finds in the file, as stored.
std::optional<CGImage> rawThumbnail(const Input& input);

// The coded size (before the transformation boxes) of a HEIF file's primary picture.
std::optional<std::pair<int, int>> heifCodedSize(const Input& input);
// The primary picture, as coded or turned and mirrored by its transformation boxes.
std::optional<CGImage> heifPrimary(const Input& input, bool applyTransformations);
// The largest thumbnail stored for the primary picture.
std::optional<CGImage> heifThumbnail(const Input& input, bool applyTransformations);

// The metadata items of a HEIF file's primary picture, as libheif finds them through the item
// locations (whatever base offsets or construction the writer chose): the EXIF item as a TIFF stream
// (its leading header offset and any "Exif" marker skipped) and the XMP packet.
struct HeifMetadata {
    std::optional<Bytes> exifTIFF;
    std::optional<std::string> xmpPacket;
};
HeifMetadata heifMetadata(const Input& input);

} // namespace quor::imaging
