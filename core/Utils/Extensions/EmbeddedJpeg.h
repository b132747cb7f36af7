#pragma once

// Cutting the JPEG images out of a larger file (preview caches hold several, one after another).
// A stream runs from its start marker FF D8 FF to the end marker FF D9 that closes it. The segments
// before the image data are walked by their lengths, so an end marker inside a segment (the EXIF
// thumbnail, itself a whole JPEG, lives in one) does not cut the stream short.

#include "core/Base/Bytes.h"
#include "core/Geometry/Size.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quor {

using ByteView = std::span<const std::uint8_t>;

// Every whole JPEG stream of the buffer, in file order. A start marker without an end ends the
// search; the streams before it are kept.
std::vector<Bytes> embeddedJPEGStreams(ByteView data);

// The last whole stream of the buffer, or nothing.
std::optional<Bytes> lastEmbeddedJPEGStream(ByteView data);

// The pixel size (from the frame header) of each stream that has one, in file order.
std::vector<Size> embeddedJPEGSizes(ByteView data);

// The stream with the most bytes; among equal ones the one nearest the end. Nothing without streams.
std::optional<Bytes> largestEmbeddedJPEGStream(ByteView data);

// Where the streams lie, as [begin, end) byte offsets: the cutting itself, without copies.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const ByteRange&) const = default;
};
std::vector<ByteRange> embeddedJPEGRanges(ByteView data);

// The pixel size in the frame header (SOFn) of one JPEG stream; nothing when there is no readable
// frame header or a dimension is 0.
std::optional<Size> jpegPixelSize(ByteView stream);

} // namespace quor
