/*
 * Checks the arc geometry and the progress controls built on it: a wedge that masks a picture, a
 * stroked ring, and a view that morphs between two pictures with two wedges and a ring. The
 * geometry tests compare points of the paths directly. The control tests open with a
 * ManualClockScope, set a value, move the clock by hand and compare the stored layer values with
 * what the running animations present at that moment. The last two tests compare rendered pixels
 * with golden images.
 */
#include "ui-controls/Foundation/Arc.h"
#include "ui-controls/ProgressBars/CircularProgressBar.h"
#include "ui-controls/ProgressBars/ImageMorphingView.h"
#include "ui-controls/ProgressBars/MaskProgressBar.h"
#include "ui-controls/tests/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace quor::uikit {
namespace {

using testing::ManualClockScope;
constexpr double pi = 3.14159265358979323846;

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "y";
}

// The last point an arc reaches (the wedge paths end with a move back to the centre).
QPointF arcEnd(const QPainterPath& wedge) {
    // The wedge needs at least two elements, because the index is counted back from the end; an
    // empty path would give -2.
    const auto e = wedge.elementAt(wedge.elementCount() - 2);
    return {e.x, e.y};
}

TEST(ArcTest, WedgeSweepsAndEndsPinnedForBothDirections) {
    struct Case {
        double fraction;
        bool inverted;
        double sweep; // radians, negative clockwise on screen
    };
    // An end angle alone is ambiguous by a full turn, so the table pins the limits. Clockwise,
    // fraction 1 ends 2π below the start and gives a whole turn; counterclockwise, fractions 0 and
    // 1 both give a sweep of 0.
    const Case cases[] = {
        {0, false, 0},
        {0.001, false, -0.002 * pi},
        {0.25, false, -pi / 2},
        {0.999, false, -1.998 * pi},
        {1, false, -2 * pi},
        {0, true, 0},
        {0.001, true, 0.002 * pi},
        {0.25, true, pi / 2},
        {0.999, true, 1.998 * pi},
        {1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fraction " << c.fraction << (c.inverted ? " inverted" : ""));
        // Inverted 0.25 gives π/2 + π/2 - 2π = -π, which counterclockwise from π/2 is a sweep of
        // +π/2. The plain case gives π/2 - π/2 = 0, a sweep of -π/2.
        const double end = c.inverted ? pi / 2 + c.fraction * 2 * pi - 2 * pi : pi / 2 - c.fraction * 2 * pi;
        EXPECT_NEAR(arcSweep(pi / 2, end, !c.inverted), c.sweep, 1e-9);
        QPainterPath path;
        addArc(path, QPointF(50, 50), 40, pi / 2, end, !c.inverted);
        expectNear(path.elementAt(0), QPointF(50, 10)); // starts at the top
        // A zero sweep must still leave a point in the path, or the element reads would have
        // nothing to index.
        const auto last = path.elementAt(path.elementCount() - 1);
        expectNear(QPointF(last.x, last.y), pointOnCircle(QPointF(50, 50), 40, pi / 2 + c.sweep), 0.01);
    }
}

TEST(ArcTest, AQuarterRingRunsFromTheTopToThreeOClock) {
    // π/2 to -3π/2 clockwise is a full turn, and the last two arguments pick the part from 0 to
    // 0.25 of it: from (100, 0) at the top to (150, 50) at the right, with its middle at angle
    // π/4.
    const QPainterPath quarter = arcSegment(QPointF(100, 50), 50, pi / 2, -3 * pi / 2, true, 0, 0.25);
    expectNear(quarter.elementAt(0), QPointF(100, 0));
    expectNear(quarter.pointAtPercent(1), QPointF(150, 50), 1e-3);
    expectNear(quarter.pointAtPercent(0.5), pointOnCircle(QPointF(100, 50), 50, pi / 4), 0.05);
    // A radius of 0, or a part that starts and ends at the same fraction, gives an empty path
    // rather than a single point.
    EXPECT_TRUE(arcSegment(QPointF(), 0, 0, 1, true, 0, 1).isEmpty());
    EXPECT_TRUE(arcSegment(QPointF(), 10, 0, 1, true, 0.5, 0.5).isEmpty());
}

TEST(MaskProgressBarTest, WedgesStartAtTheTopAndSweepEachWay) {
    ManualClockScope scope;
    MaskProgressBar bar(40, QPointF(45, 45), Qt::black, 20, false, 3);
    EXPECT_EQ(bar.mpPosition(), QPointF(-45, -45));              // the frame was still empty
    EXPECT_EQ(bar.maskLayer().value("lineWidth").toDouble(), 5); // the given width shows only when set later
    bar.setFrame(QRectF(0, 0, 100, 100));
    EXPECT_EQ(bar.progress(), 0);
    EXPECT_EQ(bar.maskLayer().value("path").value<QPainterPath>(), bar.wedgePath(0));

    // With animate off, setProgress stores the value and the final path at once, so the checks
    // need no clock step.
    bar.animate = false;
    bar.setProgress(0.25);
    EXPECT_EQ(bar.savedProgress(), 0.25);
    const QPainterPath wedge = bar.maskLayer().value("path").value<QPainterPath>();
    expectNear(wedge.elementAt(0), QPointF(50, 50));   // the centre
    // The centre is at 50 and the radius 100, so the top lies at 50 - 100 = -50. The corners of
    // the square are about 70.7 from the centre, so a full wedge of this radius covers them.
    expectNear(wedge.elementAt(1), QPointF(50, -50));  // radius = the full side, at the top
    expectNear(arcEnd(wedge), QPointF(150, 50), 1e-3); // three o'clock
    EXPECT_TRUE(bar.maskLayer().animationKeys().empty());

    MaskProgressBar inverted(40, QPointF(), Qt::black, 20, true, 3);
    inverted.setFrame(QRectF(0, 0, 100, 100));
    inverted.animate = false;
    inverted.setProgress(0.25);
    expectNear(arcEnd(inverted.maskLayer().value("path").value<QPainterPath>()), QPointF(-50, 50), 1e-3);

    // A new size redraws the wedge without an animation.
    bar.setFrame(QRectF(0, 0, 60, 40));
    // The expected path is asked from the bar again because wedgePath depends on the present
    // frame; the one read at the old size would not match.
    EXPECT_EQ(bar.maskLayer().value("path").value<QPainterPath>(), bar.wedgePath(0.25));
    EXPECT_TRUE(bar.maskLayer().animationKeys().empty());
    bar.setMpLineWidth(7);
    EXPECT_EQ(bar.maskLayer().value("lineWidth").toDouble(), 7);
}

TEST(MaskProgressBarTest, AnimatedChangesRunThroughTwentyFiveWedges) {
    ManualClockScope scope;
    MaskProgressBar bar(40, QPointF(), Qt::black, 20, false, 3);
    bar.setFrame(QRectF(0, 0, 100, 100));
    // The step is (0.5 - 0) / 25 = 0.02. The list leaves out the starting wedge and ends exactly
    // on the target, so the first entry is already one step along.
    const auto paths = bar.animationPaths(0, 0.5);
    ASSERT_EQ(paths.size(), 25u);
    EXPECT_EQ(paths.front(), bar.wedgePath(0.02));
    EXPECT_EQ(paths.back(), bar.wedgePath(0.5));

    bar.setProgress(0.5);
    const auto* group = dynamic_cast<const AnimationGroup*>(bar.maskLayer().animation("path"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->duration, 3);
    EXPECT_EQ(group->timingFunction, TimingFunction::easeInEaseOut());
    EXPECT_EQ(bar.savedProgress(), 0);
    // Half of the 3 seconds is also half of the way for this symmetric curve, so about 0.25 is
    // shown. It moves in wedge steps of 0.02, hence the wide tolerance.
    scope.clock.advance(1.5);
    const double halfway = bar.presentedProgress();
    EXPECT_NEAR(halfway, 0.25, 0.03);
    EXPECT_EQ(bar.savedProgress(), 0);

    // A change during the animation starts from what is shown, not from the saved 0.
    bar.setProgress(0.1);
    // One millisecond in, the first of the new 25 wedges is showing: from 0.25 that is 0.25 - 0.15
    // / 25 = 0.244. Starting from the saved 0 would show 0.004 instead.
    scope.clock.advance(0.001);
    EXPECT_NEAR(bar.presentedProgress(), halfway + (0.1 - halfway) / 25, 0.01);
    scope.clock.advance(3);
    // The saved value ends at 0.1 and not at 0.5, although the replaced animation's own 3 seconds
    // have passed as well.
    EXPECT_EQ(bar.savedProgress(), 0.1);
    EXPECT_NEAR(bar.presentedProgress(), 0.1, 1e-9);
}

TEST(CircularProgressBarTest, TheRingFollowsTheFrame) {
    ManualClockScope scope;
    CircularProgressBar bar(40, QPointF(45, 45), Qt::green, Qt::gray, 20, 3);
    EXPECT_EQ(bar.ringRadius(), 0);
    EXPECT_TRUE(bar.circlePath().isEmpty());
    bar.setFrame(QRectF(0, 0, 200, 100));
    // The radius is half of the smaller side, 100 / 2 = 50, and not the 40 passed to the
    // constructor; the centre is that of the whole 200 by 100 frame.
    EXPECT_EQ(bar.ringRadius(), 50);
    EXPECT_EQ(bar.ringCentre(), QPointF(100, 50));
    expectNear(bar.circlePath().elementAt(0), QPointF(100, 0));
    EXPECT_EQ(bar.outerTrackShapeLayer().value("path").value<QPainterPath>(), bar.circlePath());

    bar.setCpRadius(10); // recorded only
    EXPECT_EQ(bar.ringRadius(), 50);
    bar.setCpPosition(QPointF(7, 8));
    EXPECT_EQ(bar.innerTrackShapeLayer().value("position").toPointF(), QPointF(7, 8));
    EXPECT_EQ(bar.outerTrackShapeLayer().value("position").toPointF(), QPointF(7, 8));
}

TEST(CircularProgressBarTest, ProgressAnimatesFromWhatIsShown) {
    ManualClockScope scope;
    CircularProgressBar bar(40, QPointF(), Qt::green, Qt::gray, 20, 3);
    bar.setFrame(QRectF(0, 0, 100, 100));
    bar.setProgress(0.25);
    const auto* animation =
        dynamic_cast<const BasicAnimation*>(bar.innerTrackShapeLayer().animation("animateCircle"));
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->fromValue.toDouble(), 0);
    EXPECT_EQ(animation->toValue.toDouble(), 0.25);
    EXPECT_EQ(animation->duration, 3);
    EXPECT_EQ(animation->timingFunction, TimingFunction::easeInEaseOut());

    scope.clock.advance(1.5);
    // strokeEnd is interpolated continuously, unlike the stepped wedges, so the half-way value is
    // 0.25 / 2 up to rounding.
    const double shown = bar.innerTrackShapeLayer().presentationValue("strokeEnd").toDouble();
    EXPECT_NEAR(shown, 0.125, 1e-9);
    bar.setProgress(0.5); // before the first one ended: from 0.125, not from the saved 0
    EXPECT_EQ(bar.savedProgress(), 0);
    // Looked up again so that the check reads the animation now stored under the key and not the
    // pointer taken before the second change.
    animation = dynamic_cast<const BasicAnimation*>(bar.innerTrackShapeLayer().animation("animateCircle"));
    EXPECT_NEAR(animation->fromValue.toDouble(), shown, 1e-9);
    scope.clock.advance(3);
    EXPECT_EQ(bar.savedProgress(), 0.5);
}

QImage solid(QColor colour) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(ImageMorphingViewTest, ANewViewLaysOutItsLayersFromTheSmallerSide) {
    ManualClockScope scope;
    ImageMorphingView view(QRect(0, 0, 100, 100));
    // A margin of 23 on each side leaves 100 - 2 * 23 = 54. The margin stays the same after the
    // resize below, where the width becomes 200 - 46 = 154.
    EXPECT_EQ(view.fromLayer().value("frame").toRectF(), QRectF(23, 23, 54, 54));
    EXPECT_EQ(view.toLayer().value("frame").toRectF(), QRectF(23, 23, 54, 54));
    EXPECT_EQ(view.progressionLayer()->frame(), QRectF(5, 5, 90, 90));
    EXPECT_EQ(view.progressionLayer()->cpRadius(), 40);
    EXPECT_EQ(view.progressionLayer()->cpLineWidth(), 20);
    EXPECT_EQ(view.doubleValue(), 0);
    // The masks cover the pictures they mask.
    EXPECT_EQ(view.maskFromLayer()->frame(), QRectF(0, 0, 54, 54));
    EXPECT_EQ(view.maskToLayer()->frame(), QRectF(0, 0, 54, 54));
    // Value 0, not animated: the masks at 0.001 and 0.999, the "to" picture transparent.
    EXPECT_DOUBLE_EQ(view.maskFromLayer()->progress(), 0.001);
    EXPECT_DOUBLE_EQ(view.maskToLayer()->progress(), 0.999);
    EXPECT_EQ(view.toLayer().value("opacity").toDouble(), 0);
    // The starting value is set without animation, yet the flag is on afterwards, so later values
    // do animate.
    EXPECT_TRUE(view.maskFromLayer()->animate);

    // A widget that has not been shown receives its resize event when it is drawn, so the
    // rendering has to come before the frames are read.
    view.resize(200, 100);
    (void)testing::renderTransparent(view);
    EXPECT_EQ(view.fromLayer().value("frame").toRectF(), QRectF(23, 23, 154, 54));
    EXPECT_EQ(view.maskFromLayer()->frame(), QRectF(0, 0, 154, 54));
}

TEST(ImageMorphingViewTest, AnimatedValuesWithinHalfAPercentAreDropped) {
    ManualClockScope scope;
    ImageMorphingView view(QRect(0, 0, 100, 100));
    view.setDoubleValue(0.3);
    EXPECT_DOUBLE_EQ(view.doubleValue(), 0.3);
    view.setDoubleValue(0.302);
    EXPECT_DOUBLE_EQ(view.doubleValue(), 0.3);
    // The distance is measured from the last accepted value: 0.306 - 0.3 = 0.006 passes, while
    // 0.306 - 0.302 = 0.004 would have been dropped.
    view.setDoubleValue(0.306);
    EXPECT_DOUBLE_EQ(view.doubleValue(), 0.306);
    view.setProgressWithoutAnimation(0.307); // not animated: always applied
    EXPECT_DOUBLE_EQ(view.doubleValue(), 0.307);
}

TEST(ImageMorphingViewTest, OnePictureBreathesWhileTheValueIsBetweenTheEnds) {
    ManualClockScope scope;
    auto pulse = [](Layer& layer) {
        return dynamic_cast<const BasicAnimation*>(layer.animation("opacityAnimation"));
    };
    struct Case {
        double value;
        bool onFrom;
        double from, to;
    };
    // For a value v of 0.2 or 0.4 the "to" picture pulses from e^v - 1 to 1 - v; for 0.7 the
    // "from" picture pulses from 1 - v to e^v - 1. So 0.4 gives 0.492 to 0.6, and 0.7 gives 0.3 to
    // 1.014, slightly above full opacity.
    for (const Case& c : {Case{0.2, false, std::exp(0.2) - 1, 0.8}, Case{0.4, false, std::exp(0.4) - 1, 0.6},
                          Case{0.7, true, 0.3, std::exp(0.7) - 1}}) {
        SCOPED_TRACE(c.value);
        ImageMorphingView view(QRect(0, 0, 100, 100));
        view.setDoubleValue(c.value);
        Layer& target = c.onFrom ? view.fromLayer() : view.toLayer();
        Layer& other = c.onFrom ? view.toLayer() : view.fromLayer();
        const auto* animation = pulse(target);
        ASSERT_TRUE(animation);
        EXPECT_NEAR(animation->fromValue.toDouble(), c.from, 1e-6);
        EXPECT_NEAR(animation->toValue.toDouble(), c.to, 1e-6);
        EXPECT_TRUE(animation->autoreverses);
        EXPECT_TRUE(std::isinf(animation->repeatCount));
        EXPECT_EQ(animation->duration, 2);
        EXPECT_TRUE(other.animationKeys().empty());
        // The stored opacity stays at 1 while the endless pulse overrides what is shown, so the
        // breathing is visible in presented values alone.
        EXPECT_EQ(target.value("opacity").toDouble(), 1);
    }

    ImageMorphingView view(QRect(0, 0, 100, 100));
    view.setDoubleValue(0.4);
    ASSERT_TRUE(pulse(view.toLayer()));
    view.setDoubleValue(0.6); // the pulse moves to the "from" picture
    ASSERT_TRUE(pulse(view.fromLayer()));
    EXPECT_TRUE(view.toLayer().animationKeys().empty());
    // A second value on the same side keeps the running pulse.
    const double begin = pulse(view.fromLayer())->beginTime.value();
    // Moving the clock makes a restarted pulse detectable by a later begin time. The kept one
    // still runs from 1 - 0.6 = 0.4, not from the 0.2 that 0.8 would give.
    scope.clock.advance(1);
    view.setDoubleValue(0.8);
    EXPECT_EQ(pulse(view.fromLayer())->beginTime.value(), begin);
    EXPECT_NEAR(pulse(view.fromLayer())->fromValue.toDouble(), 0.4, 1e-6);

    view.setDoubleValue(1);
    // At the end value both pulses must go, since one left running would override the stored
    // opacity of 0 and keep the picture visible.
    EXPECT_TRUE(view.fromLayer().animationKeys().empty());
    EXPECT_TRUE(view.toLayer().animationKeys().empty());
    EXPECT_EQ(view.fromLayer().value("opacity").toDouble(), 0);
}

TEST(ImageMorphingViewTest, RingSettingsReachTheRing) {
    ManualClockScope scope;
    ImageMorphingView view(QRect(0, 0, 100, 100));
    // Set before the value, because the duration is read back from the animation that
    // setDoubleValue adds.
    view.setCircularProgressBarAnimationDuration(1);
    EXPECT_EQ(view.progressionLayer()->cpAnimationDuration(), 1);
    view.setDoubleValue(0.5);
    EXPECT_EQ(view.progressionLayer()->innerTrackShapeLayer().animation("animateCircle")->duration, 1);

    view.setCircularProgressBarOuterTrackColor(Qt::red);
    EXPECT_EQ(view.progressionLayer()->outerTrackShapeLayer().value("strokeColor").value<QColor>(),
              QColor(Qt::red));
    EXPECT_EQ(view.progressionLayer()->innerTrackShapeLayer().value("shadowColor").value<QColor>(),
              QColor(Qt::black));
    view.setCircularProgressBarInnerTrackColor(Qt::blue);
    EXPECT_EQ(view.progressionLayer()->innerTrackShapeLayer().value("strokeColor").value<QColor>(),
              QColor(Qt::blue));
    EXPECT_EQ(view.progressionLayer()->innerTrackShapeLayer().value("shadowColor").value<QColor>(),
              QColor(Qt::blue));
    view.setCircularProgressBarLineWidth(6);
    EXPECT_EQ(view.progressionLayer()->outerTrackShapeLayer().value("lineWidth").toDouble(), 6);
    EXPECT_EQ(view.progressionLayer()->innerTrackShapeLayer().value("lineWidth").toDouble(), 6);
    view.setIconMorphingAnimationDuration(2);
    EXPECT_EQ(view.maskFromLayer()->mpAnimationDuration(), 2);
    EXPECT_EQ(view.maskToLayer()->mpAnimationDuration(), 2);
}

TEST(ImageMorphingViewTest, ADrawingWithAnotherRectangleLeavesTheAnimationsAlone) {
    ManualClockScope scope;
    ImageMorphingView view(QRect(0, 0, 100, 100));
    view.setDoubleValue(0.4);
    (void)testing::renderTransparent(view);
    // The pointers serve as identities: if a partial drawing replaced an animation, the key would
    // hold another object and the pulse or the ring would start over.
    const Animation* pulse = view.toLayer().animation("opacityAnimation");
    const Animation* ring = view.progressionLayer()->innerTrackShapeLayer().animation("animateCircle");
    QImage part(40, 40, QImage::Format_ARGB32_Premultiplied);
    view.render(&part, QPoint(), QRegion(10, 10, 40, 40));
    EXPECT_EQ(view.toLayer().animation("opacityAnimation"), pulse);
    EXPECT_EQ(view.progressionLayer()->innerTrackShapeLayer().animation("animateCircle"), ring);
    EXPECT_DOUBLE_EQ(view.doubleValue(), 0.4);
}

TEST(ProgressGoldenTest, RingAtAQuarter) {
    ManualClockScope scope;
    CircularProgressBar bar(40, QPointF(), QColor(80, 200, 255), QColor(200, 200, 200), 10, 1);
    bar.setFrame(QRectF(0, 0, 100, 100));
    bar.setProgress(0.25);
    scope.clock.advance(1);
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // comparison. The shift of 10 leaves room for the stroke, which reaches 10 / 2 = 5 outside
        // the ring of radius 50.
        QPainter painter(&image);
        painter.translate(10, 10);
        bar.paint(painter);
    }
    EXPECT_TRUE(testing::matchesGolden(image, "golden/ring-quarter.png"));
}

TEST(ProgressGoldenTest, MorphAtAQuarter) {
    ManualClockScope scope;
    ImageMorphingView view(QRect(0, 0, 120, 120));
    view.setIconMorphingImageFrom(solid(QColor(230, 120, 40)));
    view.setIconMorphingImageTo(solid(QColor(40, 120, 230)));
    view.setCircularProgressBarInnerTrackColor(QColor(80, 200, 255));
    view.setCircularProgressBarOuterTrackColor(QColor(90, 90, 90));
    view.setCircularProgressBarLineWidth(8);
    view.setDoubleValue(0.25);
    // One way takes 2 seconds, so at 3 seconds the pulse is one second into its way back from 0.75
    // towards e^0.25 - 1, about 0.284.
    scope.clock.advance(3); // the wipe is over; the "to" picture is half-way through a breath
    EXPECT_TRUE(testing::matchesGolden(testing::renderTransparent(view), "golden/morph-quarter.png"));
}

} // namespace
} // namespace quor::uikit
