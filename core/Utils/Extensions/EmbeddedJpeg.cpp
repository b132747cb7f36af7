#include "core/Utils/Extensions/EmbeddedJpeg.h"

#include "core/Utils/Bounds.h"

#include <algorithm>
#include <cstring>

namespace quor {

namespace {

constexpr std::uint8_t startMarker[] = {0xFF, 0xD8, 0xFF};

std::size_t find(ByteView data, std::size_t from, const std::uint8_t* needle, std::size_t needleSize) {
    if (from > data.size() || needleSize > data.size() - from)
        return data.size();
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(from);
    const auto it = std::search(begin, data.end(), needle, needle + needleSize);
    return static_cast<std::size_t>(it - data.begin());
}

// The first FF D9 at or after `from`, or data.size().
std::size_t findEndMarker(ByteView data, std::size_t from) {
    constexpr std::uint8_t endMarker[] = {0xFF, 0xD9};
    return find(data, from, endMarker, sizeof endMarker);
}

bool isStandaloneMarker(std::uint8_t marker) {
    // TEM and the restart markers carry no length.
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

std::uint16_t bigEndian16(ByteView data, std::size_t at) {
    return static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
}

// The offset just past the end marker that closes the stream whose start marker is at `start`, or
// nothing when the stream is not closed inside the buffer. Linear in the length of the stream.
std::optional<std::size_t> endOfStream(ByteView data, std::size_t start) {
    std::size_t p = start + 2; // past FF D8
    bool inScan = false;
    while (true) {
        if (inScan) {
            // Entropy-coded data: FF 00 is a stuffed byte, FF D0...D7 a restart marker, FF FF fill.
            const auto* base = data.data();
            const void* ff = p < data.size() ? std::memchr(base + p, 0xFF, data.size() - p) : nullptr;
            if (!ff)
                return std::nullopt;
            p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - base);
            if (!rangeFits(p, 2, data.size()))
                return std::nullopt;
            const std::uint8_t next = data[p + 1];
            if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) {
                p += next == 0xFF ? 1 : 2;
                continue;
            }
            inScan = false; // a marker: DHT, SOS, EOI … between or after the scans
        }
        if (!rangeFits(p, 2, data.size()))
            return std::nullopt;
        if (data[p] != 0xFF)
            break; // not a segment where one must be: the walk cannot go on
        std::size_t q = p + 1;
        while (q < data.size() && data[q] == 0xFF)
            ++q; // fill bytes before a marker
        if (q >= data.size())
            return std::nullopt;
        const std::uint8_t marker = data[q];
        p = q + 1;
        if (marker == 0xD9) {
            // An end marker only counts after the whole start marker: FF D8 FF D9 is not a stream.
            if (q - 1 >= start + sizeof startMarker)
                return p;
            break;
        }
        if (isStandaloneMarker(marker))
            continue;
        if (marker == 0xD8 || marker == 0x00)
            break;
        if (!rangeFits(p, 2, data.size()))
            return std::nullopt;
        const std::size_t length = bigEndian16(data, p);
        if (length < 2 || !rangeFits(p, length, data.size()))
            break;
        p += length;
        if (marker == 0xDA)
            inScan = true;
    }
    // Damaged structure: fall back to the first end marker from where the walk stopped. Everything
    // before that point was a well-formed segment, so no end marker there can close this image.
    const std::size_t end = findEndMarker(data, p);
    if (end >= data.size())
        return std::nullopt;
    return end + 2;
}

Bytes copy(ByteView data, const ByteRange& range) {
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(range.begin),
                 data.begin() + static_cast<std::ptrdiff_t>(range.end));
}

} // namespace

std::vector<ByteRange> embeddedJPEGRanges(ByteView data) {
    std::vector<ByteRange> result;
    std::size_t window = 0;
    while (true) {
        const std::size_t start = find(data, window, startMarker, sizeof startMarker);
        if (start >= data.size())
            return result;
        const auto end = endOfStream(data, start);
        if (!end)
            return result;
        result.push_back({start, *end});
        window = *end;
    }
}

std::vector<Bytes> embeddedJPEGStreams(ByteView data) {
    std::vector<Bytes> result;
    for (const ByteRange& range : embeddedJPEGRanges(data))
        result.push_back(copy(data, range));
    return result;
}

std::optional<Bytes> lastEmbeddedJPEGStream(ByteView data) {
    // The last of the streams cut from the front. Searching backwards from the last end marker for
    // the nearest start marker would land on the start of the thumbnail inside the image.
    const auto ranges = embeddedJPEGRanges(data);
    if (ranges.empty())
        return std::nullopt;
    return copy(data, ranges.back());
}

std::vector<Size> embeddedJPEGSizes(ByteView data) {
    std::vector<Size> result;
    for (const ByteRange& range : embeddedJPEGRanges(data))
        if (const auto size = jpegPixelSize(data.subspan(range.begin, range.end - range.begin)))
            result.push_back(*size);
    return result;
}

std::optional<Bytes> largestEmbeddedJPEGStream(ByteView data) {
    const auto ranges = embeddedJPEGRanges(data);
    if (ranges.empty())
        return std::nullopt;
    const ByteRange* largest = &ranges.front();
    for (const ByteRange& range : ranges)
        if (range.end - range.begin >= largest->end - largest->begin)
            largest = &range;
    return copy(data, *largest);
}

std::optional<Size> jpegPixelSize(ByteView stream) {
    if (stream.size() < 4 || stream[0] != 0xFF || stream[1] != 0xD8)
        return std::nullopt;
    std::size_t p = 2;
    while (rangeFits(p, 2, stream.size())) {
        if (stream[p] != 0xFF)
            return std::nullopt;
        std::size_t q = p + 1;
        while (q < stream.size() && stream[q] == 0xFF)
            ++q;
        if (q >= stream.size())
            return std::nullopt;
        const std::uint8_t marker = stream[q];
        p = q + 1;
        if (isStandaloneMarker(marker))
            continue;
        if (marker == 0xD9 || marker == 0xDA || marker == 0xD8)
            return std::nullopt; // no frame header before the image data
        if (!rangeFits(p, 2, stream.size()))
            return std::nullopt;
        const std::size_t length = bigEndian16(stream, p);
        if (length < 2 || !rangeFits(p, length, stream.size()))
            return std::nullopt;
        const bool isFrameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrameHeader) {
            // length(2) precision(1) height(2) width(2)
            if (length < 7)
                return std::nullopt;
            const double height = bigEndian16(stream, p + 3);
            const double width = bigEndian16(stream, p + 5);
            if (width == 0 || height == 0)
                return std::nullopt;
            return Size{width, height};
        }
        p += length;
    }
    return std::nullopt;
}

} // namespace quor
