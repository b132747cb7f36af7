/*
 * Hashes generated pictures and checks how far apart the hashes are, how they behave on failure
 * and that the different ways in agree. The pictures are computed in memory, so no image files
 * have to be supplied, and a picture saved as a smaller JPEG and read back stands for a near copy.
 * The tests use the shared hashing object through a fixture that first starts the imaging
 * libraries, because the helpers also call libvips directly.
 */
#include "core/ImageHashing/ImageHashing.h"

#include "core/Imaging/ImagingLibraries.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cmath>
#include <fstream>
#include <random>

namespace quor {
namespace {

namespace fs = std::filesystem;

// A deterministic picture: a diagonal gradient with a bright disc and a dark bar; `variant` moves
// the shapes so that two variants look different.
RGBAImage picture(int width, int height, int variant = 0) {
    // Four bytes per pixel, in rows without padding. The cast comes first so that the product is
    // computed as size_t and not as int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // Positions and the radius are fractions of the size, so the same variant shows the same scene
    // at any resolution.
    const double cx = width * (variant ? 0.7 : 0.3), cy = height * (variant ? 0.65 : 0.4),
                 radius = height * 0.25;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // x and y stay below the width and height, so the gradients stay below 255 and fit the
            // byte casts below.
            double r = 255.0 * x / width, g = 255.0 * y / height, b = 128;
            if (std::hypot(x - cx, y - cy) < radius)
                r = g = b = 240;
            const bool bar =
                variant ? (x > width * 0.1 && x < width * 0.25) : (y > height * 0.75 && y < height * 0.9);
            // Drawn after the disc, so the bar wins wherever both cover a pixel.
            if (bar)
                r = g = b = 20;
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
            p[3] = 255;
        }
    }
    return RGBAImage(width, height, std::move(pixels));
}

RGBAImage noise(int width, int height, unsigned seed) {
    // The standard fixes the output sequence of mt19937 for a given seed, so each run hashes the
    // same pixels.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(random() & 0xFF);
    return RGBAImage(width, height, std::move(pixels));
}

// The image shrunk and saved as a JPEG, then decoded again.
RGBAImage reencodedJPEG(const RGBAImage& image, int width, int height) {
    const auto small = image.resized(width, height);
    EXPECT_TRUE(small);
    // libvips does not copy this memory. The pixels in small must stay alive until the save below
    // has read them.
    VipsImage* source = vips_image_new_from_memory(small->pixels.data(), small->pixels.size(), width, height,
                                                   4, VIPS_FORMAT_UCHAR);
    VipsImage* rgb = nullptr;
    // Only the three colour bands are kept, as JPEG has no alpha channel.
    vips_extract_band(source, &rgb, 0, "n", 3, nullptr);
    void* buffer = nullptr;
    std::size_t length = 0;
    vips_jpegsave_buffer(rgb, &buffer, &length, "Q", 80, nullptr);
    // The bytes are copied before g_free releases the buffer that the save call allocated.
    const Bytes jpeg(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    g_object_unref(rgb);
    g_object_unref(source);
    const auto decoded = RGBAImage::decode(jpeg);
    EXPECT_TRUE(decoded);
    return *decoded;
}

class ImageHashingTest : public ::testing::Test {
protected:
    void SetUp() override { imaging::initializeImagingLibraries(); }
    // Bound while the fixture is constructed, which is before SetUp runs, so the shared object is
    // obtained before the libraries are started.
    ImageHashing& hashing = ImageHashing::shared();
};

// Out of 64 bits a copy may differ in at most 6 and a different scene must differ in at least 12.
// The gap leaves room for resampling and JPEG noise without letting the two cases meet.
TEST_F(ImageHashingTest, ResizedReencodedCopiesStayNear) {
    const RGBAImage original = picture(256, 192);
    const RGBAImage copy = reencodedJPEG(original, 160, 120);
    const RGBAImage other = picture(256, 192, 1);
    for (ImageHashKind kind : {ImageHashKind::aHash, ImageHashKind::dHash, ImageHashKind::pHash}) {
        const auto a = hashing.hash(original, kind), b = hashing.hash(copy, kind),
                   c = hashing.hash(other, kind);
        ASSERT_TRUE(a && b && c);
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_LE(ImageHashing::hashDistance(*a, *b), 6);
        EXPECT_GE(ImageHashing::hashDistance(*a, *c), 12);
    }
    const auto a = hashing.dctHash(original), b = hashing.dctHash(copy), c = hashing.dctHash(other);
    EXPECT_LE(ImageHashing::hashDistance(*a, *b), 6);
    EXPECT_GE(ImageHashing::hashDistance(*a, *c), 12);

    // Kinds combine as bit flags, and a kind that was not asked for stays empty in the result.
    const auto standard = hashing.hashes(original, ImageHashKind::aHash | ImageHashKind::pHash);
    ASSERT_TRUE(standard);
    EXPECT_TRUE(standard->aHash());
    EXPECT_FALSE(standard->dHash());
    EXPECT_EQ(standard->pHash(), a); // the own DCT hash of the image passed in
}

TEST_F(ImageHashingTest, DCTHashNeverSetsTheFirstRowOrColumn) {
    // The low byte covers one row, and the lowest bit of each other byte covers the column. That
    // is 8 + 7 = 15 bits, which leaves 64 - 15 = 49 as the highest possible count of set bits.
    constexpr std::uint64_t firstRowAndColumn = 0x01010101010101FFull;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::uint64_t hash =
            hashing.dctHash(noise(40 + static_cast<int>(seed), 33, seed), TypeDCT::CBLAST);
        // The failure value has all bits set, so it cannot collide with a real hash as long as the
        // masked bits stay zero.
        EXPECT_NE(hash, ImageHashing::dctFailure);
        EXPECT_EQ(hash & firstRowAndColumn, 0u) << seed;
        EXPECT_LE(std::popcount(hash), 49);
    }
    // The failure value is the unsigned integer with all 64 bits set.
    EXPECT_EQ(hashing.dctHash(RGBAImage(), TypeDCT::CBLAST), 0xFFFFFFFFFFFFFFFFull);
    // The form without a DCT type returns a signed number, where the same 64 set bits read as -1.
    EXPECT_EQ(hashing.dctHash(RGBAImage()), -1);
}

TEST_F(ImageHashingTest, TheThreeDCTsAgree) {
    std::array<double, 1024> gray{};
    std::mt19937 random(7);
    for (double& value : gray)
        value = random() % 256;
    const auto blas = ImageHashing::dct(gray, TypeDCT::CBLAST);
    const auto matrix = ImageHashing::dct(gray, TypeDCT::mat_vDST);
    const auto single = ImageHashing::dct(gray, TypeDCT::trans1D_vDST);
    for (std::size_t i = 0; i < gray.size(); ++i) {
        EXPECT_NEAR(matrix[i], blas[i], 1e-9);
        // This variant gets a looser bound, a fixed 0.01 plus a relative part: a coefficient of
        // 8000 may be off by 0.01 + 0.08 = 0.09.
        EXPECT_NEAR(single[i], blas[i], 1e-2 + std::abs(blas[i]) * 1e-5);
    }
    // A flat image has only the DC coefficient: 0.125 · ½ · Σ.
    std::array<double, 1024> flat{};
    flat.fill(100);
    const auto dc = ImageHashing::dct(flat, TypeDCT::CBLAST);
    // 0.0625 · 1024 · 100 = 6400. The next two checks take the neighbour in the same row and the
    // first entry of the second row, which must vanish.
    EXPECT_NEAR(dc[0], 0.0625 * 1024 * 100, 1e-9);
    EXPECT_NEAR(dc[1], 0, 1e-9);
    EXPECT_NEAR(dc[32], 0, 1e-9);
    const RGBAImage image = picture(64, 48);
    // Tiny differences between the coefficients must not flip a bit, so these hashes are compared
    // exactly.
    EXPECT_EQ(hashing.dctHash(image, TypeDCT::CBLAST), hashing.dctHash(image, TypeDCT::mat_vDST));
}

TEST_F(ImageHashingTest, StandardHashingAndTexts) {
    // A 32 × 32 image is hashed as it is: the facility sees exactly its PNG.
    const RGBAImage small = picture(32, 32);
    const auto resized = small.resized(32, 32);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->pixels, small.pixels);
    const auto hashes = hashing.hashes(small, ImageHashKind::aHash | ImageHashKind::dHash);
    ASSERT_TRUE(hashes);
    EXPECT_EQ(hashes->aHash(), hashing.hash(*small.encodedPNG(), ImageHashKind::aHash));
    EXPECT_EQ(hashes->dHash(), hashing.hash(*small.encodedPNG(), ImageHashKind::dHash));

    // Asking for no kinds succeeds with an empty set of hashes, which is not the same as the
    // missing result an empty image gives below.
    const auto none = hashing.hashes(small, 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(none->description(), "aHash=- - dHash=- - pHash=-");
    EXPECT_EQ(PradixHashes(12, std::nullopt, -3).description(), "aHash=12 - dHash=- - pHash=-3");
    const auto all = hashing.hashes(picture(100, 80));
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->aHash() && all->dHash() && all->pHash());
    EXPECT_FALSE(hashing.hashes(RGBAImage(), 7));

    EXPECT_EQ(ImageHashing::hashDistance(12345, 12345), 0);
    EXPECT_EQ(ImageHashing::hashDistance(0, -1), 64);
}

TEST_F(ImageHashingTest, FilesAndBytesThatAreNoImages) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("quor-hash-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path text = folder / "note.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(text) << "not an image";
    EXPECT_FALSE(hashing.dctHash(text));
    EXPECT_FALSE(hashing.pHash(folder / "missing.png"));
    EXPECT_FALSE(hashing.aHash(text)); // undecodable: no hash at all
    EXPECT_FALSE(hashing.hash(Bytes{}, ImageHashKind::dHash));

    const fs::path png = folder / "picture.png";
    const Bytes bytes = *picture(64, 48).encodedPNG();
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(hashing.pHash(png), hashing.hash(bytes, ImageHashKind::pHash));
    // PNG is lossless, so the file must hash exactly like the pixels it was made from.
    EXPECT_EQ(hashing.dctHash(png), hashing.dctHash(picture(64, 48)));
    fs::remove_all(folder);
}

} // namespace
} // namespace quor
