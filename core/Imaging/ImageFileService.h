#pragma once

// The library's own image service behind ImageSource: libvips for headers, pixels and thumbnails,
// Exiv2 for EXIF, IPTC, XMP and GPS and the previews stored in files, LibRaw for raw camera files,
// libheif for the thumbnails of HEIF files. Every error of these libraries is caught here and answered
// as an absent result with one log line; decoded pixel counts and LibRaw's memory are capped; the
// decoder is always chosen from the content, never from the file name.

#include "core/Base/Bytes.h"
#include "core/Imaging/ImageSource.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace quor::imaging {

// Images with more pixels than this are neither decoded nor scaled.
inline constexpr std::int64_t maximumDecodedPixels = 300'000'000;

std::shared_ptr<ImageSource> openImageFile(const std::filesystem::path& path,
                                           const std::optional<ImageSource::CreateOptions>& options);
std::shared_ptr<ImageSource> openImageData(const Bytes& data,
                                           const std::optional<ImageSource::CreateOptions>& options);
std::shared_ptr<ImageSource>
makeIncrementalImageSource(const std::optional<ImageSource::CreateOptions>& options);

// LibRaw's `flip` as an EXIF orientation: 3 → 3 (half turn), 5 → 8, 6 → 6; anything else → 1.
std::int64_t exifOrientationOfLibRawFlip(int flip);

// The property dictionary of image `index` of bytes, as a source on them answers it (the entry the
// fuzz target drives); nothing when the bytes are no image.
std::optional<ImageProperties> readImageProperties(const Bytes& data, std::size_t index = 0);

} // namespace quor::imaging
