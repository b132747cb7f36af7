/*
 * Drives a tool tip through show, delay, hide and paint on a hand-driven clock, so no test waits
 * in real time. The fixture installs the clock, sets the background colour, configures the tip and
 * hides it. The tests then advance the clock and read the model values, the text runs or painted
 * pixels. Two tests build their own tip because they need it unconfigured or configured twice.
 */
#include "ui-controls/Foundation/UIKitResources.h"
#include "ui-controls/ToolTip/ToolTip.h"
#include "ui-controls/tests/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace quor::uikit {
namespace {

using testing::ManualClockScope;

// An opacity that was never set reads as 1, so a fresh tip counts as visible until it is hidden.
double opacity(const ToolTip& tip) {
    return tip.value("opacity").isValid() ? tip.value("opacity").toDouble() : 1.0;
}

struct ConfiguredToolTip : ::testing::Test {
    // Declared before the tip: the clock is installed before the tip is built and outlives it,
    // since members are destroyed in reverse order.
    ManualClockScope scope;
    ToolTip tip;
    void SetUp() override {
        setNamedColor("TimeLineTooltipBackground", QColor(40, 40, 40));
        tip.configure(QPointF(0, 30), QRectF(0, 0, 200, 30));
        // Gives the tests their starting opacity of 0.
        tip.hideToolTip();
    }
    void TearDown() override { setNamedColor("TimeLineTooltipBackground", QColor()); }
};

TEST_F(ConfiguredToolTip, ShowsAfterItsDelayAboveItsSiblings) {
    tip.showToolTipAtLocation(QPointF(-110, 15), 1.0, "Catalog", "12 photos");
    EXPECT_EQ(tip.value("position").toPointF(), QPointF(-110, 15)); // text and place at once
    EXPECT_EQ(tip.text().text, "Catalog\n12 photos");
    EXPECT_EQ(opacity(tip), 0);
    scope.clock.advance(0.99);
    EXPECT_EQ(opacity(tip), 0);
    scope.clock.advance(0.01);
    EXPECT_EQ(opacity(tip), 1);
    EXPECT_EQ(tip.value("zPosition").toDouble(), 2000);
    EXPECT_FALSE(tip.hasPendingShow());
    // The position is the centre of the frame: -110 - 200/2 = -210 and 15 - 30/2 = 0.
    EXPECT_EQ(tip.frameInOwner(), QRectF(-210, 0, 200, 30));

    tip.hideToolTip();
    EXPECT_EQ(opacity(tip), 0);
    EXPECT_EQ(tip.value("zPosition").toDouble(), 2000); // kept
}

TEST_F(ConfiguredToolTip, HidingBeforeTheDelayCancelsTheShow) {
    tip.showToolTipAtLocation(QPointF(0, 0), 0.1, "A", "B");
    scope.clock.advance(0.05);
    tip.hideToolTip();
    scope.clock.advance(1);
    EXPECT_EQ(opacity(tip), 0);
}

TEST_F(ConfiguredToolTip, EachShowRestartsTheOneTimer) {
    tip.showToolTipAtLocation(QPointF(0, 0), 1.0, "first", "");
    scope.clock.advance(0.5);
    tip.showToolTipAtLocation(QPointF(5, 5), 1.0, "second", "");
    // Now at 1.1: past the first deadline of 1.0, short of the second at 0.5 + 1.0 = 1.5.
    scope.clock.advance(0.6); // the first call's delay has passed
    EXPECT_EQ(opacity(tip), 0);
    scope.clock.advance(0.4);
    EXPECT_EQ(opacity(tip), 1);
    EXPECT_EQ(tip.text().text, "second\n"); // an empty subtitle still ends the text with a line feed
    EXPECT_EQ(tip.value("position").toPointF(), QPointF(5, 5));
}

TEST_F(ConfiguredToolTip, TheBubbleDrawsItsBackgroundAndTwoLines) {
    tip.showToolTipAtLocation(QPointF(0, 0), 0, "Title", "Subtitle");
    scope.clock.advance(0);
    EXPECT_EQ(opacity(tip), 1);                                                 // the model at once,
    EXPECT_NEAR(tip.presentationValue("opacity", 0.125).toDouble(), 0.5, 1e-9); // the screen fades in
    scope.clock.advance(0.25);
    // The 200 by 30 bubble plus a margin of 12 on each side.
    QImage image(224, 54, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        tip.paint(painter, QPointF(12, 12), scope.clock.now());
    }
    EXPECT_TRUE(testing::colorNear(image.pixelColor(14, 14), QColor(40, 40, 40)));
    // Asserts, since the lines below index both runs.
    ASSERT_EQ(tip.text().runs.size(), 2u);
    EXPECT_EQ(tip.text().runs[0].font->pointSizeF(), 12);
    EXPECT_EQ(tip.text().runs[1].font->pointSizeF(), 10);
    EXPECT_EQ(tip.text().runs[1].color, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1));
}

TEST(ToolTipTest, AnUnconfiguredTipShowsNothing) {
    ManualClockScope scope;
    ToolTip tip;
    tip.showToolTipAtLocation(QPointF(0, 0), 0.1, "x", "y");
    scope.clock.advance(1);
    // The model does turn opaque here, so the blank image comes from having nothing to draw.
    EXPECT_EQ(opacity(tip), 1);
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        tip.paint(painter, QPointF(0, 0), scope.clock.now());
    }
    EXPECT_EQ(image, [] {
        QImage empty(50, 50, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }());
}

TEST(ToolTipTest, ASecondSetUpKeepsTheFirstTextLayer) {
    ManualClockScope scope;
    ToolTip tip;
    tip.configure(QPointF(0, 0), QRectF(0, 0, 200, 30));
    tip.configure(QPointF(0, 0), QRectF(0, 0, 200, 30));
    EXPECT_EQ(tip.sublayers().size(), 2u);
}

} // namespace
} // namespace quor::uikit
