/*
 * Checks the animated spinners, the arrow-to-close mark and the scene graph they draw with. The
 * tests build a view or layer on a manual clock, start or tap it, and read presented layer values
 * at absolute times, so one run can be sampled in several phases. The scene tests cover repeating
 * animations, rotation, tap delivery and layouts, which the later view tests build on through
 * their groups, shapes and clickable drawings. Two golden tests compare frames rendered at a fixed
 * moment.
 */
#include "ui-controls/ArrowToClose/ArrowToClose.h"
#include "ui-controls/Scene/Scene.h"
#include "ui-controls/Spinners/BarGaugeSpinnerSceneView.h"
#include "ui-controls/Spinners/SpinnerSceneView.h"
#include "ui-controls/Spinners/TeardownSpinner.h"
#include "ui-controls/tests/TestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>

namespace quor::uikit {
namespace {

using namespace scene;
using testing::ManualClockScope;
constexpr double pi = 3.14159265358979323846;

// Teardown spinner.

TEST(TeardownSpinnerTest, TheRingLeavesRoomForTheStrokeAndItsGlow) {
    ManualClockScope scope;
    struct Case {
        QSizeF size;
        double width;
        double radius;
    };
    // The radius is half the smaller side less half the stroke less 4: 125 - 2.5 - 4 = 118.5, then
    // 100 - 10 - 4 = 86, and for an empty frame 0 - 2.5 - 4 = -6.5.
    for (const Case& c : {Case{{250, 250}, 5, 118.5}, Case{{300, 200}, 20, 86}, Case{{0, 0}, 5, -6.5}}) {
        TeardownSpinner spinner(Qt::white, c.width, Qt::RoundCap, 2, false);
        spinner.setFrame(QRectF(QPointF(), c.size));
        EXPECT_DOUBLE_EQ(spinner.ringRadius(), c.radius);
        // A radius below zero draws nothing.
        EXPECT_EQ(spinner.makePath().isEmpty(), c.radius <= 0);
        EXPECT_EQ(spinner.value("path").value<QPainterPath>().isEmpty(), c.radius <= 0);
    }
}

TEST(TeardownSpinnerTest, AnimationsFollowTheSpeed) {
    ManualClockScope scope;
    TeardownSpinner plain(Qt::white, 5, Qt::RoundCap, 2, false);
    EXPECT_EQ(plain.animationKeys(), (std::vector<QString>{"strokeEnd", "strokeStart", "rotation"}));
    TeardownSpinner pulsing(Qt::white, 5, Qt::RoundCap, 1, true);
    EXPECT_EQ(pulsing.animationKeys(),
              (std::vector<QString>{"strokeEnd", "strokeStart", "rotation", "opacity"}));
    EXPECT_EQ(pulsing.strokeEndAnimation()->duration, 1.5); // the arc cycle
    EXPECT_EQ(pulsing.rotationAnimation()->duration, 2);    // one turn
    EXPECT_EQ(pulsing.alphaAnimation()->duration, 1);       // half a pulse
    EXPECT_TRUE(pulsing.alphaAnimation()->autoreverses);

    // S = 1: the end runs 0 → 1 in the first second, the start follows half a second later.
    struct Sample {
        double t, end, start;
    };
    // The cycle is 1.5 seconds. At 1.25 the start is 1.25 - 0.5 = 0.75 into its own second, eased;
    // 2.0 is 0.5 into the next cycle and repeats the first sample.
    for (const Sample& s :
         {Sample{0.5, 0.5, 0}, Sample{1.0, 1, 0.5},
          Sample{1.25, 1, TimingFunction::easeInEaseOut().evaluate(0.75)}, Sample{2.0, 0.5, 0}}) {
        SCOPED_TRACE(s.t);
        EXPECT_NEAR(pulsing.presentationValue("strokeEnd", s.t).toDouble(), s.end, 1e-6);
        EXPECT_NEAR(pulsing.presentationValue("strokeStart", s.t).toDouble(), s.start, 1e-6);
    }
    EXPECT_NEAR(pulsing.presentationValue("transform.rotation.z", 0.5).toDouble(), 1.5 * pi, 1e-9);
    // The pulse runs 1 second out and 1 second back, so 1.5 is the middle of the way back.
    EXPECT_NEAR(pulsing.presentationValue("opacity", 1.5).toDouble(), 0.75, 1e-9);
}

TEST(TeardownSpinnerViewTest, EveryWriteMakesAFreshSpinner) {
    ManualClockScope scope;
    TeardownSpinnerView view(QRect(0, 0, 250, 250));
    EXPECT_EQ(view.strokeWidth(), 20);
    EXPECT_EQ(view.speed(), 2);
    EXPECT_EQ(view.captionSize(), 28);
    // Kept for comparing addresses; it is read before the first setter and not afterwards, because
    // a write replaces the layer it points to.
    const TeardownSpinner* first = view.teardownSpinner();
    EXPECT_EQ(first->frame(), QRectF(0, 0, 250, 250));
    view.setSpeed(2); // the same value still replaces the layer
    EXPECT_NE(view.teardownSpinner(), first);
    view.setStrokeWidth(5);
    EXPECT_DOUBLE_EQ(view.teardownSpinner()->ringRadius(), 118.5);

    view.setCaption("Waiting");
    view.setCaptionSize(40);
    EXPECT_EQ(view.textField()->text(), "Waiting");
    EXPECT_EQ(view.textField()->font().pixelSize(), 40);
    const QRect caption = view.textField()->geometry();
    EXPECT_NEAR(caption.center().x(), 125, 1);
    EXPECT_NEAR(caption.center().y(), 125, 1);
    // The resize of a widget that is not shown reaches it with the drawing, hence the rendering
    // before the frame is read.
    view.resize(100, 100);
    (void)testing::renderTransparent(view);
    EXPECT_EQ(view.teardownSpinner()->frame(), QRectF(0, 0, 100, 100));
}

// The scene.

TEST(SceneTest, AnimationsRepeatAndReverseOnTheLayerClock) {
    ManualClockScope scope;
    auto shape = Shape::make(Rect{0, 0, 10, 10}, Paint(QColor(Qt::red)));
    shape->setOpacity(0);
    // The last two numbers are the duration and the delay. cycle repeats the whole run, so the
    // delay comes round again too.
    SceneAnimation::combine({SceneAnimation::opacity(shape, 0, 1, 1.0, 0.5).autoreversed()}).cycle().play();
    struct Sample {
        double t, opacity;
    };
    // One cycle lasts 2.5 s: 0.5 s waiting, 1 s up, 1 s down.
    for (const Sample& s : {Sample{0.25, 0}, Sample{1.0, 0.5}, Sample{1.5, 1}, Sample{2.0, 0.5},
                            Sample{2.75, 0}, Sample{3.5, 0.5}}) {
        SCOPED_TRACE(s.t);
        // 2.75 is 0.25 into the second cycle, still within its wait, and 3.5 is 1.0 into it,
        // half-way up.
        EXPECT_NEAR(shape->layer().presentationValue("opacity", s.t).toDouble(), s.opacity, 1e-9);
    }
}

TEST(SceneTest, PlacementTurnsAboutTheDrawingsCentre) {
    ManualClockScope scope;
    auto ring = Shape::make(Circle{100, 50, 40}, std::nullopt, Stroke{});
    QTransform quarter;
    // QTransform applies a newly added step before the earlier ones, so a point is first moved by
    // (-100, -50), then turned, then moved back. The centre therefore stays where it is.
    quarter.translate(100, 50);
    quarter.rotateRadians(pi / 2);
    quarter.translate(-100, -50);
    SceneAnimation::placement(ring, quarter, 2).play();
    // Half-way has to mean half the angle. Blending the two matrices entry by entry would give a
    // scale of cos 45°, about 0.707, and put the point 28.3 from the centre instead of 40.
    const QTransform half = ring->layer().presentationValue("placement", 1).value<QTransform>();
    const QPointF centre = half.map(QPointF(100, 50));
    EXPECT_NEAR(centre.x(), 100, 1e-9);
    EXPECT_NEAR(centre.y(), 50, 1e-9);
    const QPointF top = half.map(QPointF(100, 10)); // turned by π/4, still on the circle
    EXPECT_NEAR(std::hypot(top.x() - 100, top.y() - 50), 40, 1e-9);
    // The point starts straight above the centre at -π/2, since y grows downwards, and π/4 further
    // is -π/4.
    EXPECT_NEAR(std::atan2(top.y() - 50, top.x() - 100), -pi / 4, 1e-9);
}

TEST(SceneTest, TapsReachTheNodeDrawnThereAndItsGroups) {
    ManualClockScope scope;
    auto left = Shape::make(Rect{0, 0, 50, 50}, Paint(QColor(Qt::red)));
    // The line lies at y = 25. The tap at y = 26 still counts as on it, while the one at y = 45
    // misses.
    auto right = Shape::make(Line{60, 25, 100, 25}, std::nullopt, Stroke{});
    auto group = Group::make({left, right});
    SceneView view(QRect(0, 0, 100, 50), group);
    std::vector<std::string> heard;
    left->onTapGesture(1, [&](const TapEvent&) { heard.push_back("left"); });
    right->onTapGesture(1, [&](const TapEvent&) { heard.push_back("right"); });
    // The group hears a tap after the node that was hit, and e.node still names that node. A tap
    // that hits no child does not reach the group either.
    group->onTapGesture(
        1, [&](const TapEvent& e) { heard.push_back(e.node == left.get() ? "group:left" : "group"); });
    view.tap(QPointF(10, 10));
    view.tap(QPointF(80, 26));
    view.tap(QPointF(80, 45)); // nothing drawn there
    EXPECT_EQ(heard, (std::vector<std::string>{"left", "group:left", "right", "group"}));
}

TEST(SceneTest, AspectFitAndMyLayoutPlaceTheScene) {
    AspectFitLayout fit;
    // The scale is min(200 / 200, 100 / 200) = 0.5. The scene becomes 100 wide and is centred with
    // (200 - 100) / 2 = 50 on the left, and its top at y = -50 lands on 0.
    const QTransform t = fit.transform(QRectF(0, -50, 200, 200), QSizeF(200, 100));
    EXPECT_EQ(t.map(QPointF(0, -50)), QPointF(50, 0));
    EXPECT_EQ(t.map(QPointF(200, 150)), QPointF(150, 100));

    MyLayout layout;
    const QTransform m = layout.transform(QRectF(0, 0, 100, 50), QSizeF(200, 200));
    // Turned by π about (50, 25), then scaled by (2, 4).
    const QPointF origin = m.map(QPointF(0, 0));
    // The half turn takes (0, 0) to (100, 50), and the separate scales 200 / 100 and 200 / 50 take
    // that to (200, 200). The proportions are not kept, unlike with the aspect fit.
    EXPECT_NEAR(origin.x(), 200, 1e-9);
    EXPECT_NEAR(origin.y(), 200, 1e-9);
    const QPointF centre = m.map(QPointF(50, 25));
    EXPECT_NEAR(centre.x(), 100, 1e-9);
    EXPECT_NEAR(centre.y(), 100, 1e-9);
}

// Arrow-to-close.

std::vector<Line> linesOf(const std::vector<std::shared_ptr<Node>>& nodes) {
    std::vector<Line> lines;
    for (const auto& node : nodes) {
        // Expects shapes that hold lines: another form makes std::get throw, and a node that is no
        // Shape gives a null pointer here.
        lines.push_back(std::get<Line>(std::dynamic_pointer_cast<Shape>(node)->form));
    }
    return lines;
}

TEST(ArrowToCloseTest, LinesForASixtyByFortyMark) {
    ManualClockScope scope;
    ArrowToClose mark(QRect(0, 0, 60, 40));
    struct Expected {
        double x1, y1, x2, y2;
    };
    // The arrow is two lines, each listed twice, that meet at (33, 20), so both drawings have four
    // entries. The lines of the other drawing lie at y = 20 and meet in the middle of the view,
    // (30, 20).
    const std::vector<Expected> arrow = {
        {11, 8, 33, 20}, {11, 32, 33, 20}, {11, 8, 33, 20}, {11, 32, 33, 20}};
    const std::vector<Expected> cross = {
        {20, 20, 30, 20}, {20, 20, 30, 20}, {40, 20, 30, 20}, {40, 20, 30, 20}};
    for (const auto& [key, expected] : {std::pair{0, arrow}, std::pair{1, cross}}) {
        const auto lines = linesOf(mark.contents().at(key));
        ASSERT_EQ(lines.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(::testing::Message() << "drawing " << key << " line " << i);
            EXPECT_DOUBLE_EQ(lines[i].x1, expected[i].x1);
            EXPECT_DOUBLE_EQ(lines[i].y1, expected[i].y1);
            EXPECT_DOUBLE_EQ(lines[i].x2, expected[i].x2);
            EXPECT_DOUBLE_EQ(lines[i].y2, expected[i].y2);
        }
    }
    const auto widthOf = [&](int key) {
        return std::dynamic_pointer_cast<Shape>(mark.contents().at(key)[0])->stroke->width;
    };
    EXPECT_EQ(widthOf(0), 3);
    EXPECT_EQ(widthOf(1), 2);
    EXPECT_EQ(mark.test()->contents(), mark.contents().at(0));
    EXPECT_EQ(mark.backgroundColor().alpha(), 0);
}

TEST(ArrowToCloseTest, ClicksToggleAndTheOwnerSetsTheOtherFlag) {
    ManualClockScope scope;
    ArrowToClose mark(QRect(0, 0, 60, 40));
    // The middle of the upper line, which runs from (11, 8) to (33, 20).
    const QPointF onTheChevron(22, 14);
    mark.tap(onTheChevron);
    EXPECT_EQ(mark.switched, ArrowToClose::shape::cross);
    EXPECT_EQ(mark.test()->contents(), mark.contents().at(1));
    EXPECT_EQ(mark.test()->layer().animation("contents")->duration, 1);
    scope.clock.advance(1);
    mark.tap(QPointF(30, 20)); // on the cross
    EXPECT_EQ(mark.switched, ArrowToClose::shape::arrow);
    EXPECT_EQ(mark.test()->contents(), mark.contents().at(0));
    scope.clock.advance(1);

    // animateShape(true) shows drawing 1 but sets the flag to arrow, whereas a click that shows
    // drawing 1 sets it to cross. The next tap therefore turns the flag to cross and selects the
    // drawing that is already on view.
    mark.animateShape(true);
    EXPECT_EQ(mark.switched, ArrowToClose::shape::arrow); // names the other drawing
    EXPECT_EQ(mark.test()->contents(), mark.contents().at(1));
    EXPECT_DOUBLE_EQ(mark.test()->layer().animation("contents")->duration, 0.3);
    scope.clock.advance(0.3);
    mark.tap(QPointF(30, 20)); // to the cross again: no visible change
    EXPECT_EQ(mark.switched, ArrowToClose::shape::cross);
    EXPECT_EQ(mark.test()->contents(), mark.contents().at(1));
}

// Bar gauge.

TEST(BarGaugeSpinnerTest, BuildsTheRowCentredOnTheFirstStart) {
    ManualClockScope scope;
    BarGaugeSpinnerSceneView view(QRect(0, 0, 0, 400));
    // Level 0 lights no segment, so the layout can be checked with no animation present.
    view.setLevelGenerator([] { return 0; });
    EXPECT_FALSE(view.isBuilt());
    view.startAnimating();
    ASSERT_TRUE(view.isBuilt());
    // The row is placed at half the view less half its own size: 0 / 2 - 140 = -140 and 400 / 2 -
    // 110 = 90.
    EXPECT_EQ(view.barsGroup()->place(), QTransform::fromTranslate(-140, 90)); // width 0: partly outside
    ASSERT_EQ(view.barsGroup()->contents().size(), 5u);
    auto bar = std::dynamic_pointer_cast<Group>(view.barsGroup()->contents()[1]);
    EXPECT_EQ(bar->place(), QTransform::fromTranslate(60, 0));
    ASSERT_EQ(bar->contents().size(), 10u);
    auto bottom = std::dynamic_pointer_cast<Shape>(bar->contents()[0]);
    const auto outline = std::get<RoundRect>(bottom->form);
    EXPECT_EQ(outline.rect.y, 180); // the bottom segment comes first
    EXPECT_EQ(std::get<QColor>(*bottom->fill), colorFromHex(0xE42479));
    EXPECT_EQ(bottom->opacity(), 0);
    auto root = std::dynamic_pointer_cast<Group>(view.node());
    ASSERT_EQ(root->contents().size(), 2u);
    EXPECT_EQ(root->contents()[0], view.barsGroup()); // the outlines are drawn over the colours
    EXPECT_TRUE(view.animations().empty());
}

TEST(BarGaugeSpinnerTest, PulsesLightTheSegmentsBarAfterBar) {
    ManualClockScope scope;
    BarGaugeSpinnerSceneView view(QRect(0, 0, 400, 400));
    // Levels per pass and bar: pass 0 lights two segments of bar 0 and one of bar 4; pass 1 nothing;
    // pass 2 one segment of bar 1.
    std::vector<int> levels = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    std::size_t next = 0;
    // One number is drawn per bar and pass, 3 * 5 = 15 for a start. The modulo hands out the same
    // levels again for the second start further down, so the same segments get a second pulse.
    view.setLevelGenerator([&] { return levels[next++ % levels.size()]; });
    view.startAnimating();
    ASSERT_EQ(view.animations().size(), 4u);
    // L after pass 0: bar 4, segment 0 → 0.4 + 1 = 1.4; B grows by 2.8 after pass 0 and again after
    // the empty pass 1 (L kept), so pass 2 starts at 5.6.
    auto segment = [&](int barIndex, int k) {
        return std::dynamic_pointer_cast<Group>(view.barsGroup()->contents()[std::size_t(barIndex)])
            ->contents()[std::size_t(k)];
    };
    struct Pulse {
        int bar, segment;
        double delay;
    };
    // Within a pass a bar starts 0.1 after the one before it, and a segment 0.05 after the one
    // below. Bar 4 gives 4 * 0.1 = 0.4, and bar 1 in the last pass 5.6 + 0.1 = 5.7.
    for (const Pulse& p : {Pulse{0, 0, 0}, Pulse{0, 1, 0.05}, Pulse{4, 0, 0.4}, Pulse{1, 0, 5.7}}) {
        SCOPED_TRACE(::testing::Message() << "bar " << p.bar << " segment " << p.segment);
        const Layer& layer = segment(p.bar, p.segment)->layer();
        // Dark before its delay, fully lit one second later, dark again after two.
        EXPECT_NEAR(layer.presentationValue("opacity", p.delay - 0.01).toDouble(), 0, 1e-9);
        EXPECT_NEAR(layer.presentationValue("opacity", p.delay + 1).toDouble(), 1, 1e-9);
        EXPECT_NEAR(layer.presentationValue("opacity", p.delay + 2).toDouble(), 0, 1e-9);
    }
    // The joint animation repeats: its cycle ends with the last pulse, 5.7 + 2 s.
    const Layer& first = segment(0, 0)->layer();
    // The second round starts at 5.7 + 2 = 7.7, not when this segment's own 2 seconds are over.
    EXPECT_NEAR(first.presentationValue("opacity", 7.7 + 1).toDouble(), 1, 1e-9);
    EXPECT_NEAR(segment(0, 2)->layer().presentationValue("opacity", 1).toDouble(), 0, 1e-9);

    // A second start keeps the scene and adds a second set of animations.
    auto bars = view.barsGroup();
    view.startAnimating();
    EXPECT_EQ(view.barsGroup(), bars);
    // Two keys, because the new pulse is added beside the old one instead of replacing it.
    EXPECT_EQ(segment(0, 0)->layer().animationKeys().size(), 2u);
}

TEST(SpinnerSceneViewTest, RingsUseTheLargerHalfAndTurnBothWays) {
    ManualClockScope scope;
    SpinnerSceneView view(QRect(0, 0, 200, 100));
    view.startAnimating();
    EXPECT_EQ(view.contentMode(), ContentMode::aspectFit);
    auto root = std::dynamic_pointer_cast<Group>(view.node());
    ASSERT_EQ(root->contents().size(), 5u);
    auto circle = [&](std::size_t i) {
        return std::get<Circle>(std::dynamic_pointer_cast<Shape>(root->contents()[i])->form);
    };
    // The larger half is 200 / 2 = 100, and the inner rings are 30 smaller. For the 40 by 40 view
    // below, 20 - 30 is negative and the radius is held at 0.
    EXPECT_EQ(circle(0).r, 100); // B
    EXPECT_EQ(circle(1).r, 100); // A
    EXPECT_EQ(circle(2).r, 70);  // C
    EXPECT_EQ(circle(3).r, 70);  // D
    auto b = std::dynamic_pointer_cast<Shape>(root->contents()[0]);
    EXPECT_EQ(b->stroke->dashes, (std::vector<double>{5, 20}));
    const auto& gradient = std::get<LinearGradient>(b->stroke->fill);
    EXPECT_EQ(gradient.angle, 90);
    EXPECT_EQ(gradient.stops.front().second, colorFromHex(0xFCC07C));
    auto text = std::dynamic_pointer_cast<Text>(root->contents()[4]);
    EXPECT_EQ(text->text, "loading...");
    EXPECT_EQ(text->place(), QTransform::fromTranslate(100, 50));

    // Ring A turns by +5π/8 (the last of its simultaneous turns wins) and B the other way, about the
    // centre, and back.
    auto angleAt = [&](std::size_t i, double t) {
        const QTransform place =
            root->contents()[i]->layer().presentationValue("placement", t).value<QTransform>();
        // For a rotation m11 is the cosine and m12 the sine, so this recovers the angle. The
        // largest turn, 5π/8, is below π, so the result does not wrap round.
        return std::atan2(place.m12(), place.m11());
    };
    // Half-way through the eased forward half, and again on the way back.
    EXPECT_NEAR(angleAt(1, 1.5), 5 * pi / 16, 1e-9);
    EXPECT_NEAR(angleAt(0, 1.5), -5 * pi / 16, 1e-9);
    EXPECT_NEAR(angleAt(2, 1.5), -5 * pi / 16, 1e-9);
    EXPECT_NEAR(angleAt(3, 1.5), 5 * pi / 16, 1e-9);
    EXPECT_NEAR(angleAt(1, 4.5), 5 * pi / 16, 1e-9);
    EXPECT_NEAR(angleAt(1, 2.9), 5 * pi / 8, 0.01);
    EXPECT_NEAR(angleAt(1, 6.5), angleAt(1, 0.5), 1e-9);

    SpinnerSceneView small(QRect(0, 0, 40, 40));
    small.startAnimating();
    auto inner =
        std::dynamic_pointer_cast<Shape>(std::dynamic_pointer_cast<Group>(small.node())->contents()[2]);
    EXPECT_EQ(std::get<Circle>(inner->form).r, 0); // would be −10: nothing is drawn
}

// Goldens.

TEST(SpinnerGoldenTest, TeardownAfterOneSecond) {
    ManualClockScope scope;
    TeardownSpinnerView view(QRect(0, 0, 120, 120));
    view.setStrokeColor(QColor(80, 170, 255));
    view.setStrokeWidth(5);
    // The setters come first because a write makes a new spinner; one made after the clock moved
    // would begin its animations then and draw another phase.
    scope.clock.advance(1);
    EXPECT_TRUE(testing::matchesGolden(testing::renderTransparent(view), "golden/teardown-1s.png"));
}

TEST(SpinnerGoldenTest, ArrowHalfWayToTheCross) {
    ManualClockScope scope;
    ArrowToClose mark(QRect(0, 0, 80, 60));
    mark.tap(QPointF(30, 18));
    scope.clock.advance(0.5);
    QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
    // The mark's own background is transparent and a new QImage has undefined pixels, so the
    // ground is filled before the mark is drawn over it.
    image.fill(QColor(40, 40, 40));
    mark.render(&image);
    EXPECT_TRUE(testing::matchesGolden(image, "golden/arrow-halfway.png"));
}

} // namespace
} // namespace quor::uikit
