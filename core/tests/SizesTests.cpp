/*
 * Pins the edge lengths, names, order and fitting rule of the thumbnail and preview sizes, and the
 * file extensions of three image formats. The tests are driven by tables and share no state. The
 * first checks which thumbnail size is chosen for a width and height, the second walks the list of
 * thumbnail sizes beside a table in the same order, and the third converts preview sizes to raw
 * values and back.
 */
#include "core/Sizes/PreviewsSize.h"
#include "core/Sizes/ThumbnailFormat.h"
#include "core/Sizes/ThumbnailsSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

namespace quor {
namespace {

TEST(SizesTests, ThumbnailSizesFitTheLongerSide) {
    struct Case {
        double width, height;
        ThumbnailsSize fits;
    };
    // The longer side picks the largest edge length that does not exceed it: 2047 x 100 gives
    // large (1024), as 2047 falls just short of 2048. A longer side under 64, zero and negative
    // ones included, gives tiny.
    const Case cases[] = {
        {2048, 1536, ThumbnailsSize::huge},   {1536, 2048, ThumbnailsSize::huge},
        {5000, 10, ThumbnailsSize::huge},     {2047, 100, ThumbnailsSize::large},
        {100, 1024, ThumbnailsSize::large},   {600, 600, ThumbnailsSize::mediumLarge},
        {256, 255.9, ThumbnailsSize::medium}, {127.9, 0, ThumbnailsSize::mini},
        {64, 64, ThumbnailsSize::mini},       {63, 20, ThumbnailsSize::tiny},
        {32, 20, ThumbnailsSize::tiny},       {10, 10, ThumbnailsSize::tiny},
        {0, 0, ThumbnailsSize::tiny},         {-5, -1, ThumbnailsSize::tiny},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnailsSizeFitting(c.width, c.height), c.fits) << c.width << " x " << c.height;
}

TEST(SizesTests, ThumbnailSizesHaveTheirEdgeLengthsNamesAndOrder) {
    const std::pair<ThumbnailsSize, std::pair<double, std::string_view>> table[] = {
        {ThumbnailsSize::tiny, {32, "tiny"}},
        {ThumbnailsSize::mini, {64, "mini"}},
        {ThumbnailsSize::small, {128, "small"}},
        {ThumbnailsSize::medium, {256, "medium"}},
        {ThumbnailsSize::mediumLarge, {512, "mediumLarge"}},
        {ThumbnailsSize::large, {1024, "large"}},
        {ThumbnailsSize::huge, {2048, "huge"}},
    };
    // Must stop the test on a mismatch, since the loop reads both lists with one index.
    ASSERT_EQ(allThumbnailsSizes.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const auto [size, expected] = table[i];
        EXPECT_EQ(allThumbnailsSizes[i], size);
        EXPECT_EQ(rawValue(size), expected.first);
        EXPECT_EQ(toString(size), expected.second);
        EXPECT_EQ(thumbnailsSizeFromRawValue(expected.first), size);
    }
    // Only exact edge lengths convert back: 100 lies between mini and small, and 32.5 is not
    // rounded to 32.
    EXPECT_FALSE(thumbnailsSizeFromRawValue(100));
    EXPECT_FALSE(thumbnailsSizeFromRawValue(32.5));

    EXPECT_TRUE(std::is_sorted(allThumbnailsSizes.begin(), allThumbnailsSizes.end()));
    EXPECT_LT(ThumbnailsSize::medium, ThumbnailsSize::mediumLarge);
    EXPECT_LT(ThumbnailsSize::mediumLarge, ThumbnailsSize::large);
    EXPECT_EQ(*std::min_element(allThumbnailsSizes.begin(), allThumbnailsSizes.end()), ThumbnailsSize::tiny);
    EXPECT_EQ(*std::max_element(allThumbnailsSizes.begin(), allThumbnailsSizes.end()), ThumbnailsSize::huge);
    // A set drops duplicates, so seven entries remain only if no size is listed twice.
    EXPECT_EQ(std::unordered_set<ThumbnailsSize>(allThumbnailsSizes.begin(), allThumbnailsSizes.end()).size(),
              7u);
}

TEST(SizesTests, PreviewSizesAndThumbnailFormats) {
    EXPECT_EQ(allPreviewsSizes.size(), 4u);
    for (const auto& [size, edge] :
         {std::pair{PreviewsSize::tiny, 120.0}, std::pair{PreviewsSize::mini, 240.0},
          std::pair{PreviewsSize::small, 640.0}, std::pair{PreviewsSize::large, 1280.0}}) {
        EXPECT_EQ(rawValue(size), edge);
        EXPECT_EQ(previewsSizeFromRawValue(edge), size);
    }
    EXPECT_FALSE(previewsSizeFromRawValue(256)) << "there is no medium preview size";

    EXPECT_EQ(fileExtension(ThumbnailFormat::JPEG), "jpg");
    EXPECT_EQ(fileExtension(ThumbnailFormat::PNG), "png");
    EXPECT_EQ(fileExtension(ThumbnailFormat::HEIC), "heic");
}

} // namespace
} // namespace quor
