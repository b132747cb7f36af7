/*
 * Resizes, turns, masks and writes generated pictures, then checks sizes and a few sample pixels.
 * The pictures carry a red marker at the top left and, in some files, a solid blue embedded
 * thumbnail, so a single pixel tells how an image was turned and which source it came from. The
 * first group works on files through the thumbnail utilities, the later groups on decoded images.
 * Written files are opened again, by size or band count, instead of relying on the returned flag
 * alone.
 */
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImageSource.h"
#include "core/Imaging/ImageUtilities.h"
#include "core/tests/ImagingFixtures.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>

using namespace quor;
using quor::testing::ImagingFixtures;
namespace fs = std::filesystem;
using Method = CGImage::ResizeMethod;

namespace {

// The colour of one pixel (first three bands) of an image.
std::array<double, 3> pixel(const CGImage& image, int x, int y) {
    // libvips allocates the array and the caller frees it. If the read fails, nothing is filled in
    // and the result stays black, which passes neither colour test below.
    double* values = nullptr;
    int count = 0;
    std::array<double, 3> rgb{};
    if (vips_getpoint(image.vipsImage(), &values, &count, x, y, nullptr) == 0) {
        for (int i = 0; i < 3 && i < count; ++i)
            rgb[static_cast<std::size_t>(i)] = values[std::min(i, count - 1)];
        // With one or two bands the first is the grey level. A second band would be alpha, which
        // the loop has put into the green slot, so both other slots are overwritten.
        if (count == 1 || count == 2)
            rgb[1] = rgb[2] = rgb[0];
        g_free(values);
    }
    return rgb;
}

// The limits are wide because JPEG compression and resampling shift the colours of the marker.
bool isRed(const std::array<double, 3>& rgb) {
    return rgb[0] > 150 && rgb[1] < 90 && rgb[2] < 90;
}
bool isBlue(const std::array<double, 3>& rgb) {
    return rgb[2] > 150 && rgb[0] < 90;
}

// The stored top-left marker of ImagingFixtures::picture, after the EXIF orientation 6 turn, sits at
// the top right.
void expectUprightForOrientation6(const CGImage& image) {
    // The stored picture is wider than tall, so a taller result proves the turn. The marker must
    // be near the right edge and also gone from the left, which rules out an image that was only
    // stretched.
    EXPECT_GT(image.height(), image.width());
    EXPECT_TRUE(isRed(pixel(image, static_cast<int>(image.width()) - 3, 2))) << image.sizeDescription();
    EXPECT_FALSE(isRed(pixel(image, 2, 2)));
}

} // namespace

class Thumbnails : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so each one starts with its own set of
    // fixture files.
    ImagingFixtures fixtures;
};

TEST_F(Thumbnails, BothRoadsGiveUprightImagesOfTheAskedSizeNeverEnlarged) {
    const auto file = fixtures.jpeg("big.jpg", 6, true, 2048, 1536);
    for (Method method :
         {Method::coreGraphics, Method::imageIO, Method::vImage, Method::adaptative, Method::fastest}) {
        for (double maximum : {256.0, 1024.0}) {
            SCOPED_TRACE(fmt::format("{} {}", toString(method), maximum));
            const CGImage image = ImageUtilities::resizedImage(file, method, true, maximum);
            // The maximum applies to the longer edge after the turn: 2048 by 1536 with a limit of
            // 256 becomes 192 by 256.
            EXPECT_EQ(image.maxDimension(), maximum);
            expectUprightForOrientation6(image);
        }
        // Without the flag the pixels keep their stored orientation.
        const CGImage stored = ImageUtilities::resizedImage(file, method, false, 256);
        EXPECT_GT(stored.width(), stored.height());
        // Never enlarged.
        EXPECT_EQ(ImageUtilities::resizedImage(file, method, true, 4096).maxDimension(), 2048);
    }
}

// The blue thumbnail differs from the red-marked picture, so colour shows the source: at 160 the
// embedded one is used, at 1024 the full picture has to be decoded.
TEST_F(Thumbnails, TheEmbeddedThumbnailServesOnlyWhenLargeEnough) {
    const auto file = fixtures.jpeg("embedded.jpg", 1, true, 2048, 1536);
    const CGImage small = ImageUtilities::resizedImage(file, Method::imageIO, true, 160);
    EXPECT_EQ(small.maxDimension(), 160);
    EXPECT_TRUE(isBlue(pixel(small, 80, 60))); // the stored thumbnail is solid blue
    const CGImage large = ImageUtilities::resizedImage(file, Method::imageIO, true, 1024);
    EXPECT_EQ(large.maxDimension(), 1024);
    EXPECT_FALSE(isBlue(pixel(large, 512, 384)));
    EXPECT_TRUE(isRed(pixel(large, 5, 5)));

    // A stored thumbnail alone, when no create flag is given.
    auto source = ImageSource::make(file);
    // These options leave the create flags at their defaults, so only a thumbnail already in the
    // file can be returned. It is scaled down to 100, and a file without one gives nothing.
    ImageSource::ImageOptions storedOnly;
    storedOnly.thumbnailMaxPixelSize = 100;
    auto stored = source->thumbnail(0, storedOnly);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->maxDimension(), 100);
    EXPECT_FALSE(ImageSource::make(fixtures.jpeg("none.jpg", 1, false))->thumbnail(0, storedOnly));
}

TEST_F(Thumbnails, HEICAndDNGThumbnailsComeOutUpright) {
    const auto heic = fixtures.heic("turned.heic", 6);
    // Both methods are tried because they read the file in different ways, and each has to apply
    // the stored orientation exactly once; a second turn would make the image wide again.
    for (Method method : {Method::coreGraphics, Method::imageIO})
        expectUprightForOrientation6(ImageUtilities::resizedImage(heic, method, true, 256));

    const auto dng = fixtures.dng("turned.dng", 6);
    const CGImage raw = ImageUtilities::resizedImage(dng, Method::imageIO, true, 256);
    EXPECT_EQ(raw.maxDimension(), 256);
    EXPECT_GT(raw.height(), raw.width());
    // The same raw file is fetched by the other method. Its 4 to 3 frame stands upright, so a
    // limit of 400 gives 300 by 400.
    const CGImage developed = ImageUtilities::resizedImage(dng, Method::coreGraphics, true, 400);
    EXPECT_EQ(developed.width(), 300);
    EXPECT_EQ(developed.height(), 400);
}

TEST_F(Thumbnails, FailuresOfEachRoadAndTheOtherUtilities) {
    const auto garbage = fixtures.garbage("garbage.jpg");
    // Returns the error code of a failed resize. If nothing is thrown it returns
    // imageResizingFailed, a code that none of the checks below expects, so an unexpected success
    // fails the comparison.
    auto code = [&](const fs::path& path, Method method) {
        try {
            ImageUtilities::resizedImage(path, method, true, 100);
        } catch (const CGImage::ResizeError& error) {
            return error.code();
        }
        return CGImage::ResizeError::Code::imageResizingFailed;
    };
    // The file exists but cannot be decoded, and the two methods report that differently:
    // coreGraphics says noSuchFile and imageIO says imageReadingFailed. Callers that branch on the
    // code have to know both.
    EXPECT_EQ(code(garbage, Method::coreGraphics), CGImage::ResizeError::Code::noSuchFile);
    EXPECT_EQ(code(garbage, Method::imageIO), CGImage::ResizeError::Code::imageReadingFailed);
    // A PDF always takes the thumbnail road.
    const auto pdf = fixtures.garbage("document.PDF");
    // The content is garbage, so the choice can only come from the file name, and the capital
    // letters show that the case of the extension does not matter. The code returned is the one
    // imageIO gives, although coreGraphics was asked for.
    EXPECT_EQ(code(pdf, Method::coreGraphics), CGImage::ResizeError::Code::imageReadingFailed);

    // The argument is spelled out as an empty optional of bytes to select that overload; missing
    // data gives no size.
    EXPECT_EQ(ImageUtilities::imageSize(std::optional<Bytes>{}), std::nullopt);
    const auto turned = fixtures.jpeg("size.jpg", 6, false);
    // The size is the displayed one: orientation 6 swaps the stored edges, so it reads 300 by 400.
    EXPECT_EQ(ImageUtilities::imageSize(turned), (Size{300, 400}));
    auto exif = ImageUtilities::exifDictionary(turned);
    ASSERT_TRUE(exif);
    EXPECT_EQ(exif->at("FNumber"), PropertyValue(2.8));
    EXPECT_FALSE(ImageUtilities::exifDictionary(fixtures.path("missing.jpg")));
    EXPECT_TRUE(ImageUtilities::cgImage(turned));
}

TEST_F(Thumbnails, ResizingIntoAFileEnlargesToTheMaximum) {
    // Returns the success flag together with the error, so that the checks can look at either
    // half.
    auto write = [&](int width, int height, double maximum, std::string_view type, const std::string& name) {
        const CGImage image = ImagingFixtures::picture(width, height);
        return ImageUtilities::resizeImage(image, image.size(), maximum, fixtures.path(name), type);
    };
    EXPECT_EQ(write(100, 50, 200, kUTTypePNG, "wide.png"),
              (std::pair<bool, ImageUtilities::ResizeError>{true, ImageUtilities::ResizeError::noError}));
    // Unlike the thumbnails above, this function enlarges: 100 by 50 with a maximum of 200 doubles
    // to 200 by 100. The second picture shrinks by a quarter scale, from 300 by 400 to 75 by 100.
    EXPECT_EQ(ImageUtilities::imageSize(fixtures.path("wide.png")), (Size{200, 100}));
    EXPECT_TRUE(write(300, 400, 100, kUTTypeJPEG, "tall.jpg").first);
    EXPECT_EQ(ImageUtilities::imageSize(fixtures.path("tall.jpg")), (Size{75, 100}));
    // The size is fine here and the type is unknown, so the failure comes from creating the
    // destination. In the next call the type is fine and the zero width fails the resize instead.
    EXPECT_EQ(write(10, 10, 20, "com.example.nothing", "odd.xyz").second,
              ImageUtilities::ResizeError::CGImageDestinationCreationError);
    EXPECT_EQ(ImageUtilities::resizeImage(ImagingFixtures::picture(10, 10), Size{0, 10}, 20,
                                          fixtures.path("zero.png"), kUTTypePNG)
                  .second,
              ImageUtilities::ResizeError::failToResizeImage);

    // From a file: its displayed size.
    EXPECT_TRUE(ImageUtilities::resizeImage(fixtures.jpeg("source.jpg", 6, false), fixtures.path("out.png"),
                                            kUTTypePNG, 200));
    // The turned source displays as 300 by 400, so the longest edge of 200 gives 150 by 200.
    EXPECT_EQ(ImageUtilities::imageSize(fixtures.path("out.png")), (Size{150, 200}));

    auto source = ImageSource::make(fixtures.path("source.jpg"));
    // The callback captures this by reference and the count is read right after the call, so the
    // callback has to run exactly once and before writeThumbnail returns.
    int calls = 0;
    ImageUtilities::writeThumbnail(*source, fixtures.path("thumb.heic"), AVFileTypeHEIC, 128,
                                   [&](const std::variant<CGImage, ImageUtilities::ResizeError>& result) {
                                       ++calls;
                                       // A failing ASSERT leaves only the lambda, not the whole
                                       // test; the checks after the call still run.
                                       ASSERT_TRUE(std::holds_alternative<CGImage>(result));
                                       EXPECT_EQ(std::get<CGImage>(result).maxDimension(), 128);
                                   });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ImageUtilities::imageSize(fixtures.path("thumb.heic")), (Size{96, 128}));
}

// ---- Resizing and quarter turns of decoded images.

TEST(ImageResizing, SameSizeAndNoTurnGiveTheSameImage) {
    const CGImage image = ImagingFixtures::picture(40, 30);
    for (Method method :
         {Method::coreGraphics, Method::imageIO, Method::vImage, Method::adaptative, Method::fastest})
        EXPECT_TRUE(image.resized(Size{40, 30}, method).isSameObject(image));
    EXPECT_TRUE(image.resized(Method::coreGraphics, Rotation90::noRotation, 40).isSameObject(image));
    EXPECT_TRUE(image.rotated(Rotation90::noRotation).isSameObject(image));
    EXPECT_EQ(CGImage::resizeMethodFromRawValue(5), std::nullopt);
    EXPECT_EQ(CGImage::resizeMethodFromRawValue(2), Method::vImage);
}

TEST(ImageResizing, LongestEdgeRoundsUpAndTurnsSwapTheEdges) {
    const CGImage image = ImagingFixtures::picture(300, 200);
    const CGImage scaled = image.resized(Method::coreGraphics, Rotation90::noRotation, 100);
    // 200 · 100 / 300 is 66.7 and becomes 67; the short edge is not cut down to 66.
    EXPECT_EQ(scaled.size(), (Size{100, 67}));
    const CGImage exact =
        ImagingFixtures::picture(3000, 2000).resized(Method::vImage, Rotation90::rotation90, 1000);
    // The maximum limits the longest edge and the turn swaps the edges: 3000 by 2000 scales to
    // 1000 by 667 and ends as 667 by 1000.
    EXPECT_EQ(exact.size(), (Size{667, 1000}));
    EXPECT_EQ(image.rotated(Rotation90::rotation180).size(), (Size{300, 200}));
    EXPECT_EQ(image.rotated(Rotation90::rotation270).size(), (Size{200, 300}));
    EXPECT_EQ(ImagingFixtures::picture(1, 2).rotated(Rotation90::rotation90).size(), (Size{2, 1}));

    // rotation90 is a quarter turn clockwise as seen: the top-left marker goes to the top right.
    const CGImage clockwise = image.rotated(Rotation90::rotation90);
    // The turned image is 200 wide and 300 high, so x = 195 is close to the right edge. The
    // opposite turn takes the marker to the bottom left, sampled at y = 295.
    EXPECT_TRUE(isRed(pixel(clockwise, 195, 2)));
    const CGImage counter = image.rotated(Rotation90::rotation270);
    EXPECT_TRUE(isRed(pixel(counter, 2, 295)));

    // imageIO keeps the proportions.
    EXPECT_EQ(ImagingFixtures::picture(400, 200).resized(Size{100, 100}, Method::imageIO).size(),
              (Size{100, 50}));
    EXPECT_EQ(ImagingFixtures::picture(400, 200).resized(Size{100, 100}, Method::adaptative).size(),
              (Size{100, 100}));
    // A size without area and a maximum that is not a number raise an error instead of returning
    // an empty image.
    EXPECT_THROW(image.resized(Size{0, 10}, Method::coreGraphics), CGImage::ResizeError);
    EXPECT_THROW(image.resized(Size{0, 10}, Method::vImage), CGImage::ResizeError);
    EXPECT_THROW(image.resized(Method::coreGraphics, Rotation90::noRotation, std::nan("")),
                 CGImage::ResizeError);
}

// ---- Masks, placeholders, writers, pixel values.

TEST(ImageDrawing, MasksCoverOnlyWhatLiesOutsideTheRectangle) {
    const CGImage image = ImagingFixtures::picture(80, 60);
    const CGColor black = CGColor::sRGB(0, 0, 0, 1);
    // The rectangle is given in fractions of the image, so (0, 0, 1, 1) keeps the whole picture
    // and an empty rectangle, tried next, masks all of it.
    auto whole = image.masking(Rect(0, 0, 1, 1), black);
    ASSERT_TRUE(whole);
    EXPECT_EQ(pixel(*whole, 5, 5), pixel(image, 5, 5));
    EXPECT_EQ(pixel(*whole, 70, 50), pixel(image, 70, 50));
    auto none = image.masking(Rect(0, 0, 0, 0), black);
    ASSERT_TRUE(none);
    EXPECT_EQ(pixel(*none, 5, 5), (std::array<double, 3>{0, 0, 0}));
    // The left half kept: the rectangle's origin is at the bottom left.
    auto left = image.masking(Rect(0, 0.5, 0.5, 0.5), black);
    ASSERT_TRUE(left);
    EXPECT_TRUE(isRed(pixel(*left, 5, 5)));                           // top left kept
    EXPECT_EQ(pixel(*left, 5, 50), (std::array<double, 3>{0, 0, 0})); // bottom left masked
    EXPECT_EQ(pixel(*left, 70, 5), (std::array<double, 3>{0, 0, 0})); // top right masked
    // A translucent mask lets the picture show through.
    auto tinted = image.masking(Rect(0, 0, 0, 0), CGColor::sRGB(0, 0, 0, 0.5));
    // The marker has a red value of 230, and half-opaque black leaves half of it, 115. The margin
    // of 2 allows for rounding in the blend.
    EXPECT_NEAR(pixel(*tinted, 5, 5)[0], 115, 2);
}

TEST(ImageDrawing, PlaceholdersAndEveryWriterProduceReadableFiles) {
    ImagingFixtures fixtures;
    // A side that is zero, negative or infinite gives no image, so the result has to be tested
    // before use.
    EXPECT_FALSE(CGImage::placeholderImage(Size{0, 10}, "x", CGColor::gray(0.5)));
    EXPECT_FALSE(CGImage::placeholderImage(Size{10, -1}, "x", CGColor::gray(0.5)));
    EXPECT_FALSE(CGImage::placeholderImage(Size{INFINITY, 10}, "x", CGColor::gray(0.5)));
    // The text contains an angle bracket pair and an ampersand, which a renderer that reads markup
    // would take as syntax unless they are escaped.
    auto placeholder =
        CGImage::placeholderImage(Size{320, 200}, "No <preview> & more", CGColor::sRGB(1, 1, 1));
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->size(), (Size{320, 200}));
    EXPECT_EQ(pixel(*placeholder, 1, 1), (std::array<double, 3>{255, 255, 255}));
    // Scans the middle row over the central 120 pixels for the lowest red value. A plain white
    // background would leave it at 255, and no single glyph position has to be known.
    double darkest = 255;
    for (int x = 100; x < 220; ++x)
        darkest = std::min(darkest, pixel(*placeholder, x, 100)[0]);
    EXPECT_LT(darkest, 128); // the text is drawn in black across the middle
    auto covered =
        ImagingFixtures::picture(200, 100).maskingAndPlaceHolder(CGColor::sRGB(0, 0, 0, 0.7), "Offline");
    ASSERT_TRUE(covered);
    EXPECT_EQ(covered->size(), (Size{200, 100}));

    const CGImage image = ImagingFixtures::picture(64, 48);
    // Pairs each writer with the band count expected on reading back: four when alpha is kept,
    // three when it is dropped.
    struct Case {
        std::string name;
        std::function<bool(const fs::path&)> write;
        int bands;
    };
    // The lambdas refer to image and placeholder by reference, so both must outlive this list;
    // they run in the loop below.
    const std::vector<Case> cases{
        {"a.jpg", [&](const fs::path& p) { return image.writeJPEG(p, false, true, 0.8); }, 3},
        {"a.png", [&](const fs::path& p) { return image.writePNG(p, false); }, 4},
        {"a.tif", [&](const fs::path& p) { return image.writeTIFF(p, false, false, std::nullopt); }, 3},
        {"a.heic", [&](const fs::path& p) { return image.writeHEIC(p, false, false, 0.7); }, 3},
        {"b.heic", [&](const fs::path& p) { return image.write(p, ThumbnailFormat::HEIC, 0.5); }, 4},
        {"p.png", [&](const fs::path& p) { return placeholder->writePNG(p, false); }, 4},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto file = fixtures.path(item.name);
        ASSERT_TRUE(item.write(file));
        // Opened with libvips directly, so the file is judged by its content and not by the class
        // that wrote it.
        VipsImage* back = vips_image_new_from_file(file.c_str(), nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(vips_image_get_width(back), item.name == "p.png" ? 320 : 64);
        EXPECT_EQ(vips_image_get_bands(back), item.bands);
        g_object_unref(back);
    }
    EXPECT_FALSE(image.write(fixtures.path("x.bmp"), "com.microsoft.bmp", false, std::nullopt, false));
    // The last argument decides whether missing folders are created. This call has to come before
    // the next one, which creates them; in the other order it would find the folder and succeed.
    EXPECT_FALSE(image.writePNG(fixtures.path("missing/folder/a.png"), false));
    EXPECT_TRUE(image.writePNG(fixtures.path("missing/folder/a.png"), true));
    EXPECT_TRUE(image.encodedPNGData());
    auto jpeg = image.encodedJPEGData(0.5);
    ASSERT_TRUE(jpeg);
    // JPEG data starts with the byte 0xFF, so this tells an encoded file from raw pixels.
    EXPECT_EQ((*jpeg)[0], 0xFF);
}

TEST(ImageDrawing, PixelValuesAndColourTexts) {
    const CGImage image = ImagingFixtures::picture(16, 8);
    const auto grey = image.displayP3GrayValues();
    EXPECT_EQ(grey.size(), 16u * 8u);
    EXPECT_EQ(image.displayP3GrayBytes().size(), 16u * 8u);
    EXPECT_EQ(image.displayP3RGBABytes().size(), 16u * 8u * 4u);
    // Pure red in sRGB is less saturated in the wider Display P3.
    const auto rgba = image.displayP3RGBABytes();
    // The first pixel is the marker, red 230 in sRGB. Converted to Display P3 its red falls and
    // its green rises, so an unconverted copy would fail here.
    EXPECT_LT(rgba[0], 230);
    EXPECT_GT(rgba[1], 20);
    auto context = image.argbBitmapContext();
    ASSERT_TRUE(context);
    // Alpha comes first in this layout, so the red value moves to the second byte, still at its
    // sRGB level of 230.
    EXPECT_EQ(context->bytes[0], 255); // alpha first
    EXPECT_EQ(context->bytes[1], 230);
    auto buffer = image.pixelBuffer(0x42475241);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->bytesPerRow, 16 * 3);
    EXPECT_EQ(image.sizeDescription(), "\u2194\uFE0E:16 \u2195\uFE0E:8");

    const std::string red = CGColor::sRGB(1, 0, 0).hexString();
    // One # and two digits for each of red, green, blue and alpha make nine characters, with alpha
    // at index 7. Grey colours are widened to the same form.
    EXPECT_EQ(red.size(), 9u);
    EXPECT_EQ(red.substr(7), "FF");
    EXPECT_EQ(CGColor::sRGB(1, 1, 1).hexString(), "#FFFFFFFF");
    EXPECT_EQ(CGColor::gray(0.5, 0.5).hexString().size(), 9u);
    // An sRGB colour with too few components does not throw: its text is made of # signs without
    // any digits, so callers should not take the result for a parseable colour unchecked.
    const CGColor malformed{CGColor::ColorSpace::sRGB, {1, 0}};
    EXPECT_EQ(malformed.hexString(), "####");
    const CGColor empty{CGColor::ColorSpace::sRGB, {}};
    EXPECT_EQ(empty.hexString(), "#");
}
