// Cuts JPEG streams out of arbitrary bytes (a preview cache from a catalog is outside data) and
// checks that every answer stays inside the buffer and is a closed stream.
#include "core/Utils/Extensions/EmbeddedJpeg.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quor::ByteView bytes(data, size);
    const auto ranges = quor::embeddedJPEGRanges(bytes);
    std::size_t previousEnd = 0;
    std::size_t largest = 0;
    for (const quor::ByteRange& range : ranges) {
        if (range.begin < previousEnd || range.end > size || range.end < range.begin + 5)
            std::abort();
        if (data[range.begin] != 0xFF || data[range.begin + 1] != 0xD8 || data[range.begin + 2] != 0xFF ||
            data[range.end - 2] != 0xFF || data[range.end - 1] != 0xD9)
            std::abort();
        previousEnd = range.end;
        largest = std::max(largest, range.end - range.begin);
        const auto pixelSize = quor::jpegPixelSize(bytes.subspan(range.begin, range.end - range.begin));
        if (pixelSize && (pixelSize->width <= 0 || pixelSize->height <= 0))
            std::abort();
    }
    const auto last = quor::lastEmbeddedJPEGStream(bytes);
    if (last.has_value() != !ranges.empty())
        std::abort();
    if (last && last->size() != ranges.back().end - ranges.back().begin)
        std::abort();
    const auto biggest = quor::largestEmbeddedJPEGStream(bytes);
    if (biggest && biggest->size() != largest)
        std::abort();
    if (quor::embeddedJPEGSizes(bytes).size() > ranges.size())
        std::abort();
    return 0;
}
