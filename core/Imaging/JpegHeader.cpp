/*
 * Walks the marker segments of a JPEG from its start to the first frame header, picking up the
 * JFIF data and ICC chunks on the way. It returns as soon as the frame header is read, so only
 * segments before it contribute. Malformed structure on the way gives no header at all, whereas
 * inconsistent ICC chunks only cost the profile.
 */
#include "core/Imaging/JpegHeader.h"

#include <cstring>
#include <map>

namespace quor::imaging {

namespace {

int be16(const std::uint8_t* p) {
    return (p[0] << 8) | p[1];
}

// C4, C8 and CC lie in the range of the frame markers but do not start a frame: they are the
// Huffman tables, a reserved code and the arithmetic coding conditions.
bool isFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

std::optional<JpegHeader> readJpegHeader(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return std::nullopt;
    JpegHeader header;
    std::map<int, Bytes> iccChunks;
    int iccCount = 0;
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF)
            return std::nullopt;
        // Fill bytes before a marker.
        while (at + 1 < size && bytes[at + 1] == 0xFF)
            ++at;
        // Skipping fill bytes moved the position, so the room for marker and length is checked
        // again.
        if (at + 4 > size)
            return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        // These markers stand alone, with no length field after them.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || marker == 0xD8)
            return std::nullopt; // image data or an end before any frame header
        // The length counts its own two bytes but not the marker: a length of 16 leaves a payload
        // of 14, and the next marker lies 18 bytes after this one.
        const std::size_t length = static_cast<std::size_t>(be16(bytes.data() + at + 2));
        if (length < 2 || length > size - at - 2)
            return std::nullopt;
        const std::uint8_t* segment = bytes.data() + at + 4;
        const std::size_t payload = length - 2;
        if (isFrameMarker(marker)) {
            if (payload < 6)
                return std::nullopt;
            header.precision = segment[0];
            header.height = be16(segment + 1);
            header.width = be16(segment + 3);
            header.components = segment[5];
            header.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            // A height of 0, which JPEG permits when the line count follows later, is refused too.
            if (header.width <= 0 || header.height <= 0 ||
                (header.components != 1 && header.components != 3 && header.components != 4))
                return std::nullopt;
            // The map holds the chunks by sequence number, so they join in order however they were
            // stored. Chunks 1 and 3 of 3 give a size of 2, and the profile stays empty.
            if (iccCount > 0 && static_cast<int>(iccChunks.size()) == iccCount)
                for (const auto& [sequence, chunk] : iccChunks)
                    header.iccProfile.insert(header.iccProfile.end(), chunk.begin(), chunk.end());
            return header;
        }
        if (marker == 0xE0 && payload >= 14 && std::memcmp(segment, "JFIF", 5) == 0 && !header.jfif) {
            header.jfif =
                JpegHeader::JFIF{segment[5], segment[6], segment[7], be16(segment + 8), be16(segment + 10)};
        } else if (marker == 0xE2 && payload > 14 && std::memcmp(segment, "ICC_PROFILE", 12) == 0) {
            const int sequence = segment[12];
            const int count = segment[13];
            // Once the count is -1 no later segment can match it, so the profile stays rejected.
            if (count == 0 || (iccCount != 0 && count != iccCount) || sequence == 0 || sequence > count) {
                iccCount = -1; // inconsistent: no profile
            } else if (iccCount >= 0) {
                iccCount = count;
                iccChunks[sequence] = Bytes(segment + 14, segment + payload);
            }
        }
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace quor::imaging
