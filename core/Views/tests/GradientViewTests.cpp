/*
 * Drives a gradient view through its setters and Qt properties, then checks both the state its
 * layer stores and the pixels it paints. New points and a new corner radius wait in the view until
 * a layout pass copies them to the layer, whereas a resize changes the layer's frame at once. The
 * tests therefore read the layer before and after layoutIfNeeded(), and then grab an image to
 * sample.
 */
#include "core/Views/GradientView.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quor {
namespace {

// Colours of a drawn gradient are blends; compare channel by channel with some room.
::testing::AssertionResult isNear(const QColor& actual, const QColor& expected, int tolerance = 8) {
    // Alpha is not compared. A difference equal to the tolerance still passes: with 8, a green of
    // 247 passes for 255 and 246 does not.
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got " << actual.name().toStdString() << ", expected " << expected.name().toStdString();
}

// grab() renders the widget even while it is hidden, so most tests need no show().
QImage drawn(GradientView& view) {
    return view.grab().toImage();
}

TEST(GradientViewTest, DefaultsRunFromRedOnTheLeftToYellowOnTheRight) {
    GradientView view;
    view.resize(100, 40);
    EXPECT_EQ(view.topColor(), QColor(Qt::red));
    EXPECT_EQ(view.bottomColor(), QColor(Qt::yellow));
    EXPECT_EQ(view.startPointX(), 0);
    EXPECT_EQ(view.startPointY(), 0.5);
    EXPECT_EQ(view.endPointX(), 1);
    EXPECT_EQ(view.endPointY(), 0.5);

    const QImage image = drawn(view);
    EXPECT_TRUE(isNear(image.pixelColor(0, 20), Qt::red));
    EXPECT_TRUE(isNear(image.pixelColor(99, 20), Qt::yellow));
    // The middle of red to yellow has a green of about 127, far beyond the tolerance of 8, so a
    // view filled with plain red fails here.
    EXPECT_FALSE(isNear(image.pixelColor(50, 20), Qt::red));
    // Along the horizontal axis only: every column is one colour from top to bottom.
    for (int x : {0, 30, 70, 99}) {
        EXPECT_EQ(image.pixelColor(x, 0), image.pixelColor(x, 39)) << x;
    }
    EXPECT_EQ(view.gradientLayer().colors, (QList<QColor>{Qt::red, Qt::yellow}));
    EXPECT_EQ(view.gradientLayer().shadowOpacity, 1.0);
}

TEST(GradientViewTest, NewPointsApplyAtTheNextLayoutPassOnly) {
    GradientView view;
    view.resize(40, 100);
    view.layoutIfNeeded();
    EXPECT_FALSE(view.needsLayout());

    view.setStartPointX(0.5);
    view.setEndPointX(0.5);
    view.setStartPointY(0);
    // setProperty() returns true only for a property declared in the meta-object; an undeclared
    // name would become a dynamic property and return false.
    EXPECT_TRUE(view.setProperty("endPointY", 1.0));
    EXPECT_TRUE(view.needsLayout());
    EXPECT_EQ(view.gradientLayer().startPoint, QPointF(0, 0.5)) << "not before layout";
    EXPECT_EQ(view.gradientLayer().endPoint, QPointF(1, 0.5));

    view.layoutIfNeeded();
    EXPECT_EQ(view.gradientLayer().startPoint, QPointF(0.5, 0));
    EXPECT_EQ(view.gradientLayer().endPoint, QPointF(0.5, 1));

    // Vertical now; unit y grows upwards, so the start colour is at the bottom.
    const QImage image = drawn(view);
    EXPECT_TRUE(isNear(image.pixelColor(20, 99), Qt::red));
    EXPECT_TRUE(isNear(image.pixelColor(20, 0), Qt::yellow));
    for (int y : {0, 50, 99}) {
        EXPECT_EQ(image.pixelColor(0, y), image.pixelColor(39, y)) << y;
    }
}

TEST(GradientViewTest, ColoursAreProperties) {
    GradientView view;
    view.resize(50, 10);
    EXPECT_TRUE(view.setProperty("topColor", QColor(Qt::blue)));
    EXPECT_TRUE(view.setProperty("bottomColor", QColor(Qt::green)));
    EXPECT_EQ(view.property("topColor").value<QColor>(), QColor(Qt::blue));
    const QImage image = drawn(view);
    EXPECT_TRUE(isNear(image.pixelColor(0, 5), Qt::blue));
    EXPECT_TRUE(isNear(image.pixelColor(49, 5), Qt::green));
}

TEST(GradientViewTest, ResizingResizesTheGradientAtOnce) {
    GradientView view;
    view.resize(60, 30);
    // Qt delivers a resize event immediately only to a visible widget and puts it off for a hidden
    // one, so the view has to be shown before the second resize().
    view.show();
    view.layoutIfNeeded();
    view.resize(200, 50);
    EXPECT_EQ(view.gradientLayer().frame, QRectF(0, 0, 200, 50));
    EXPECT_FALSE(view.needsLayout()) << "a resize needs no layout pass";
    const QImage image = drawn(view);
    EXPECT_TRUE(isNear(image.pixelColor(199, 25), Qt::yellow));
}

TEST(GradientViewTest, GradientTakesTheViewsCornerRadiusAtLayout) {
    GradientView view;
    view.resize(80, 80);
    view.layoutIfNeeded();
    EXPECT_EQ(view.gradientLayer().cornerRadius, 0);
    view.setCornerRadius(12);
    EXPECT_EQ(view.gradientLayer().cornerRadius, 0);
    view.layoutIfNeeded();
    EXPECT_EQ(view.gradientLayer().cornerRadius, 12);
    // The rounded-off corner shows what lies behind the gradient, not its start colour.
    const QImage image = drawn(view);
    // With a radius of 12 the pixel at (0, 0) lies about 16 from the arc's centre at (12, 12),
    // hence outside it. The pixel at (1, 40) is on the straight part of the left edge and keeps
    // the start colour.
    EXPECT_FALSE(isNear(image.pixelColor(0, 0), Qt::red, 40));
    EXPECT_TRUE(isNear(image.pixelColor(1, 40), Qt::red));
}

} // namespace
} // namespace quor
