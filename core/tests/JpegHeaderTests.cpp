/*
 * Builds small JPEG headers in memory and checks what readJpegHeader makes of them. The helpers
 * nest: frame and icc wrap their payloads with segment, and join puts the start-of-image marker
 * before the finished pieces. One test reads the values of a well-formed header back; the other
 * feeds damaged headers and expects no result for them.
 */
#include "core/Imaging/JpegHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace quor;
using quor::imaging::readJpegHeader;

namespace {

// The length field counts its own two bytes but not the marker: a payload of 14 bytes gives 16,
// stored high byte first as 0x00 0x10. A payload above 65533 bytes would not fit the field.
Bytes segment(std::uint8_t marker, const Bytes& payload) {
    // Sized up front: g++ 12 at -O3 takes growing a four-byte vector for an overflow.
    Bytes bytes(payload.size() + 4);
    bytes[0] = 0xFF;
    bytes[1] = marker;
    bytes[2] = static_cast<std::uint8_t>((payload.size() + 2) >> 8);
    bytes[3] = static_cast<std::uint8_t>((payload.size() + 2) & 0xFF);
    std::copy(payload.begin(), payload.end(), bytes.begin() + 4);
    return bytes;
}

// Height comes before width, both high byte first: a width of 640 becomes 0x02 0x80. The payload
// ends at the component count, with no entries for the components themselves.
Bytes frame(std::uint8_t marker, int width, int height, int components) {
    return segment(marker, Bytes{8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                                 static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
                                 static_cast<std::uint8_t>(components)});
}

Bytes icc(int sequence, int count, const std::string& data) {
    Bytes payload{'I',
                  'C',
                  'C',
                  '_',
                  'P',
                  'R',
                  'O',
                  'F',
                  'I',
                  'L',
                  'E',
                  0,
                  static_cast<std::uint8_t>(sequence),
                  static_cast<std::uint8_t>(count)};
    payload.insert(payload.end(), data.begin(), data.end());
    return segment(0xE2, payload);
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all{0xFF, 0xD8};
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(JpegHeader, ReadsTheFrameAndTheSegmentsBeforeIt) {
    const Bytes jfif = segment(0xE0, Bytes{'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 72, 0, 96, 0, 0});
    // The profile chunks are given in reverse, so "one-two" comes out only if they are ordered by
    // sequence number, which starts at 1. 0xC2 marks a progressive frame.
    auto header = readJpegHeader(join({jfif, icc(2, 2, "two"), icc(1, 2, "one-"), frame(0xC2, 640, 480, 3)}));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 640);
    EXPECT_EQ(header->height, 480);
    EXPECT_EQ(header->components, 3);
    EXPECT_TRUE(header->progressive);
    ASSERT_TRUE(header->jfif);
    EXPECT_EQ(header->jfif->xDensity, 72);
    EXPECT_EQ(header->jfif->yDensity, 96);
    EXPECT_EQ(std::string(header->iccProfile.begin(), header->iccProfile.end()), "one-two");
    // Fill bytes between segments are allowed.
    Bytes padded = join({Bytes{0xFF, 0xFF}, frame(0xC0, 1, 1, 1)});
    EXPECT_TRUE(readJpegHeader(padded));
}

TEST(JpegHeader, RefusesWhatIsNoWholeHeader) {
    // "segment past the end" declares 65535 bytes with a single one behind the length, and "zero
    // length" declares less than the two bytes the field itself takes.
    const std::vector<std::pair<std::string, Bytes>> cases{
        {"empty", Bytes{}},
        {"no start", Bytes{0x00, 0xD8, 0xFF, 0xC0}},
        {"scan before frame", join({segment(0xDA, Bytes{1, 2, 3}), frame(0xC0, 10, 10, 3)})},
        {"segment past the end", join({Bytes{0xFF, 0xE1, 0xFF, 0xFF, 0x00}})},
        {"zero length", join({Bytes{0xFF, 0xE1, 0x00, 0x00}, frame(0xC0, 10, 10, 3)})},
        {"zero width", join({frame(0xC0, 0, 10, 3)})},
        {"two components", join({frame(0xC0, 10, 10, 2)})},
        {"short frame", join({segment(0xC0, Bytes{8, 0, 10})})},
        {"garbage between", join({Bytes{0x12, 0x34}, frame(0xC0, 10, 10, 3)})},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(readJpegHeader(bytes)) << name;
    // Inconsistent profile chunks give no profile, not a wrong one.
    auto header = readJpegHeader(join({icc(1, 2, "a"), icc(1, 3, "b"), frame(0xC0, 10, 10, 3)}));
    // Disagreeing chunk counts, 2 and 3, cost only the profile; the frame is still read.
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->iccProfile.empty());
}
