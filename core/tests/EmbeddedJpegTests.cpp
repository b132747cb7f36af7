#include "core/Utils/Extensions/EmbeddedJpeg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

using namespace quor;

namespace {

void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
    out.insert(out.end(), bytes);
}

void appendSegment(Bytes& out, std::uint8_t marker, const Bytes& payload) {
    const std::size_t length = payload.size() + 2;
    append(out,
           {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)});
    out.insert(out.end(), payload.begin(), payload.end());
}

// A structurally complete JPEG: SOI, an optional APP1 segment, a frame header of the given size,
// a scan whose entropy-coded data holds a stuffed FF 00 and a restart marker, and EOI.
Bytes makeJpeg(std::uint16_t width, std::uint16_t height, const Bytes& app1 = {}, std::size_t scanBytes = 8) {
    Bytes jpeg{0xFF, 0xD8};
    if (!app1.empty())
        appendSegment(jpeg, 0xE1, app1);
    appendSegment(jpeg, 0xC0,
                  {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height & 0xFF),
                   static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width & 0xFF), 1, 1, 0x11,
                   0});
    appendSegment(jpeg, 0xDA, {1, 1, 0, 0, 63, 0});
    for (std::size_t i = 0; i < scanBytes; ++i)
        jpeg.push_back(static_cast<std::uint8_t>(0x10 + i % 0x60));
    append(jpeg, {0xFF, 0x00, 0x42, 0xFF, 0xD3, 0x43, 0xFF, 0xFF, 0xD9});
    return jpeg;
}

// An EXIF segment payload that carries a whole thumbnail JPEG, as cameras write it.
Bytes exifWithThumbnail(const Bytes& thumbnail) {
    Bytes payload{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
    payload.insert(payload.end(), thumbnail.begin(), thumbnail.end());
    return payload;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace

TEST(EmbeddedJPEGStreams, StreamsBetweenOtherBytesAreCutInOrder) {
    const Bytes small = makeJpeg(160, 120);
    const Bytes large = makeJpeg(1024, 768, {}, 200);
    const Bytes file =
        concat({Bytes{'h', 'e', 'a', 'd', 0xFF, 0xD9}, small, Bytes{0, 1, 2, 0xFF}, large, Bytes{'t'}});

    EXPECT_EQ(embeddedJPEGStreams(file), (std::vector<Bytes>{small, large}));
    EXPECT_EQ(lastEmbeddedJPEGStream(file), large);
    EXPECT_EQ(largestEmbeddedJPEGStream(file), large);
    EXPECT_EQ(embeddedJPEGSizes(file), (std::vector<Size>{{160, 120}, {1024, 768}}));
}

TEST(EmbeddedJPEGStreams, AThumbnailInsideTheExifSegmentDoesNotEndTheImage) {
    const Bytes thumbnail = makeJpeg(160, 120);
    const Bytes image = makeJpeg(4000, 3000, exifWithThumbnail(thumbnail), 64);
    const Bytes file = concat({Bytes{0, 0}, image, Bytes{0, 0}});

    // One stream, whole: neither the thumbnail's end marker nor its start marker splits it.
    ASSERT_EQ(embeddedJPEGStreams(file), std::vector<Bytes>{image});
    EXPECT_EQ(lastEmbeddedJPEGStream(file), image);
    EXPECT_EQ(largestEmbeddedJPEGStream(file), image);
    EXPECT_EQ(embeddedJPEGSizes(file), std::vector<Size>({{4000, 3000}}));
}

TEST(EmbeddedJPEGStreams, ARealImageWithTwoExifThumbnailsIsOneStream) {
    std::ifstream in(std::string(QUOR_TEST_DATA_DIR) + "/exif-thumbnails.jpg", std::ios::binary);
    ASSERT_TRUE(in);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(file.size(), 13354u);

    const auto ranges = embeddedJPEGRanges(file);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], (ByteRange{0, file.size()}));
    EXPECT_EQ(embeddedJPEGSizes(file), std::vector<Size>({{500, 100}}));
    EXPECT_EQ(lastEmbeddedJPEGStream(file), file);
}

TEST(EmbeddedJPEGStreams, MissingMarkersGiveNothing) {
    EXPECT_TRUE(embeddedJPEGStreams({}).empty());
    EXPECT_EQ(lastEmbeddedJPEGStream({}), std::nullopt);
    EXPECT_EQ(largestEmbeddedJPEGStream({}), std::nullopt);

    // An end marker without a start marker before it.
    const Bytes endOnly{1, 2, 0xFF, 0xD9, 3};
    EXPECT_TRUE(embeddedJPEGStreams(endOnly).empty());
    EXPECT_EQ(lastEmbeddedJPEGStream(endOnly), std::nullopt);

    // A start marker that is never closed ends the search; the streams before it are kept.
    const Bytes whole = makeJpeg(10, 10);
    Bytes cut = makeJpeg(20, 20);
    cut.resize(cut.size() - 2);
    EXPECT_EQ(embeddedJPEGStreams(concat({whole, cut})), std::vector<Bytes>{whole});
    EXPECT_EQ(lastEmbeddedJPEGStream(concat({whole, cut})), whole);
}

TEST(EmbeddedJPEGStreams, EqualSizesPickTheLaterStreamAndUnreadableFramesHaveNoSize) {
    const Bytes first = makeJpeg(100, 50);
    const Bytes second = makeJpeg(200, 80); // same byte count, other content
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(largestEmbeddedJPEGStream(concat({first, second})), second);

    // A stream whose segments are damaged still ends at the first end marker after the damage,
    // and has no size.
    const Bytes damaged{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 'x', 0xFF, 0xD9};
    EXPECT_EQ(embeddedJPEGStreams(concat({damaged, first})), (std::vector<Bytes>{damaged, first}));
    EXPECT_EQ(embeddedJPEGSizes(concat({damaged, first})), std::vector<Size>({{100, 50}}));
    EXPECT_EQ(jpegPixelSize(Bytes{0xFF, 0xD8, 0xFF, 0xD9}), std::nullopt);

    // The end marker is looked for after the whole start marker, so FF D8 FF D9 does not close.
    const Bytes overlapping{0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0xFF, 0xD9, 0x01};
    EXPECT_EQ(embeddedJPEGRanges(overlapping), std::vector<ByteRange>({{0, 7}}));
}
