/*
 * Checks image resizing, tinting, the placing of an image inside bounds, and the view that draws
 * with that placing. The placing is tested first as plain rectangles, then through rendered
 * pixels, where the colour bands of a wide test image tell which part is visible.
 */
#include "ui-controls/ImageHelpers/AspectFillImageView.h"
#include "ui-controls/ImageHelpers/ImageUtils.h"
#include "ui-controls/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quor::uikit {
namespace {

using testing::colorNear;
using testing::renderTransparent;

// 200 × 100: red left half, blue right half, a green 100 × 100 square in the middle.
QImage wideImage() {
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    for (int y = 0; y < 100; ++y) {
        for (int x = 100; x < 200; ++x)
            image.setPixelColor(x, y, Qt::blue);
        // Painted after the blue half, so green covers columns 50 to 149 of both halves. Red
        // remains in 0 to 49 and blue in 150 to 199.
        for (int x = 50; x < 150; ++x)
            image.setPixelColor(x, y, Qt::green);
    }
    return image;
}

// The pixel size is cut to 64, while the device pixel ratio makes up the difference: 64 pixels at
// a ratio of about 0.989 still measure 64.7 points.
TEST(ImageUtilsTest, ResizeTruncatesPixelsButKeepsThePointSize) {
    const QImage resized = ImageUtils::resize(wideImage(), 64.7, 64.7);
    ASSERT_FALSE(resized.isNull());
    EXPECT_EQ(resized.size(), QSize(64, 64));
    EXPECT_NEAR(resized.deviceIndependentSize().width(), 64.7, 1e-9);
    EXPECT_NEAR(resized.deviceIndependentSize().height(), 64.7, 1e-9);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each pair has one side that gives no usable pixel count; 0.5, for example, truncates to 0.
    // One such side is enough for a null image.
    for (auto [w, h] : {std::pair{0.5, 10.0}, {10.0, 0.0}, {nan, 10.0}, {10.0, inf}, {-5.0, 5.0}}) {
        EXPECT_TRUE(ImageUtils::resize(wideImage(), w, h).isNull()) << w << " × " << h;
    }
}

TEST(ImageUtilsTest, TintedPaintsTheVisiblePixelsOnly) {
    const QImage tintedImage = tinted(testing::halfOpaqueImage(10), Qt::blue);
    // The opaque pixel takes the tint colour in full, while the transparent one stays transparent
    // instead of being filled.
    EXPECT_EQ(tintedImage.pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_EQ(tintedImage.pixelColor(8, 2).alpha(), 0);
    EXPECT_GT(ImageUtils::textSize("8888", QFont("DejaVu Sans", 12)).width(),
              ImageUtils::textSize("88", QFont("DejaVu Sans", 12)).width());
}

// Fill takes the larger scale, max(0.5, 1) = 1, and centres the excess: (100 - 200) / 2 = -50. Fit
// takes the smaller, 0.5, giving 100 × 50 with 25 left above and below. An image side of 0 or
// infinite bounds give an empty rectangle.
TEST(ContentsRectTest, FillCropsAndFitLetterBoxes) {
    const QRectF bounds(0, 0, 100, 100);
    EXPECT_EQ(contentsRect(ContentsGravity::resizeAspectFill, {200, 100}, bounds), QRectF(-50, 0, 200, 100));
    EXPECT_EQ(contentsRect(ContentsGravity::resizeAspect, {200, 100}, bounds), QRectF(0, 25, 100, 50));
    EXPECT_EQ(contentsRect(ContentsGravity::resize, {200, 100}, bounds), bounds);
    EXPECT_TRUE(contentsRect(ContentsGravity::resize, {0, 100}, bounds).isEmpty());
    EXPECT_TRUE(contentsRect(ContentsGravity::resizeAspect, {200, 100},
                             QRectF(0, 0, std::numeric_limits<double>::infinity(), 10))
                    .isEmpty());
}

TEST(AspectFillImageViewTest, GravityDecidesWhatIsShown) {
    AspectFillImageView view;
    view.resize(100, 100);
    view.setImage(wideImage());
    EXPECT_EQ(view.contentsGravity(), ContentsGravity::resize); // stretched until told
    QImage shown = renderTransparent(view);
    // Stretching halves the width, so view column 5 shows image column 10, which is red.
    EXPECT_TRUE(colorNear(shown.pixelColor(5, 50), Qt::red));

    view.aspectFill(); // the middle square: all green
    shown = renderTransparent(view);
    EXPECT_TRUE(colorNear(shown.pixelColor(2, 50), Qt::green));
    EXPECT_TRUE(colorNear(shown.pixelColor(97, 50), Qt::green));

    view.aspectFit(); // the whole image in 100 × 50, bands above and below
    shown = renderTransparent(view);
    EXPECT_EQ(shown.pixelColor(50, 10).alpha(), 0);
    EXPECT_TRUE(colorNear(shown.pixelColor(2, 50), Qt::red));
    EXPECT_TRUE(colorNear(shown.pixelColor(97, 50), Qt::blue));

    // A null image also clears the layer's contents, so the old picture is not drawn again.
    view.setImage(QImage());
    EXPECT_TRUE(view.image().isNull());
    EXPECT_FALSE(view.layer().value("contents").isValid());
    EXPECT_EQ(renderTransparent(view).pixelColor(50, 50).alpha(), 0);
}

} // namespace
} // namespace quor::uikit
