/*
 * Checks the animation layer, its clocks, resource lookup and borderless window styling. Tests
 * that add animations to a layer first open a ManualClockScope, whose clock supplies begin times
 * and ticks and moves when the test calls advance. A layer gives two answers for a key: value
 * returns the model, and presentationValue returns what its animations make of that key at a given
 * time, falling back to the model when none applies. Many layer tests pass that time in directly,
 * so they check the time arithmetic with no tick; those that need removal or callbacks advance the
 * clock instead.
 */
#include "ui-controls/Foundation/AnimationClock.h"
#include "ui-controls/Foundation/AnimationContext.h"
#include "ui-controls/Foundation/Layer.h"
#include "ui-controls/Foundation/QuorUIViewHelper.h"
#include "ui-controls/Foundation/UIKitResources.h"
#include "ui-controls/tests/TestSupport.h"

#include <QPainterPath>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>

namespace quor::uikit {
namespace {

using testing::colorNear;
using testing::ManualClockScope;
namespace fs = std::filesystem;

// Inputs outside 0 to 1 are clamped, so -1 evaluates to 0 and 2 evaluates to 1, and the end points
// come out as 0 and 1 whatever the curve.
TEST(TimingFunctionTest, StandardCurvesAtChosenPoints) {
    struct Case {
        TimingFunction function;
        double x;
        double expected;
    };
    const Case cases[] = {
        {TimingFunction::linear(), 0.25, 0.25},
        {TimingFunction::linear(), 0.5, 0.5},
        {TimingFunction::easeInEaseOut(), 0.5, 0.5},
        // Values of the cubic-Bézier curves (0.42,0,1,1) and (0,0,0.58,1) at half time.
        {TimingFunction::easeIn(), 0.5, 0.31536},
        {TimingFunction::easeOut(), 0.5, 0.68464},
        {TimingFunction::easeIn(), 0, 0},
        {TimingFunction::easeOut(), 1, 1},
        {TimingFunction::easeIn(), -1, 0},
        {TimingFunction::easeIn(), 2, 1},
    };
    for (const auto& c : cases) {
        // The tolerance fits expected values written to five decimals; an exact comparison would
        // fail on the curve solver's rounding.
        EXPECT_NEAR(c.function.evaluate(c.x), c.expected, 1e-4) << c.x;
    }
    // Ease in starts slowly, ease out quickly; both keep rising.
    double previous = 0;
    // Steps of 0.05 from 0.05 to 1. Dividing by 20.0 keeps the fraction, where an integer division
    // would give 0 for all but the last step.
    for (int i = 1; i <= 20; ++i) {
        const double value = TimingFunction::easeInEaseOut().evaluate(i / 20.0);
        EXPECT_GE(value, previous);
        previous = value;
    }
}

// Before the begin time, backwards and both show fromValue; after the end, forwards and both hold
// toValue, provided the animation is not removed on completion. In between the fill mode plays no
// part: t = 1.5 is half of the one second run, so 0 to 10 gives 5. In the remaining cases the
// model value 100 shows through.
TEST(LayerTest, PresentationFollowsFillModesAroundTheAnimation) {
    ManualClockScope scope;
    struct Case {
        FillMode fill;
        bool removedOnCompletion;
        double time;
        double expected; // the model value is 100
    };
    // The animation runs from 0 to 10 between t = 1 and t = 2.
    const Case cases[] = {
        {FillMode::removed, false, 0.5, 100}, {FillMode::backwards, false, 0.5, 0},
        {FillMode::both, false, 0.5, 0},      {FillMode::forwards, false, 0.5, 100},
        {FillMode::removed, false, 1.5, 5},   {FillMode::removed, false, 2.5, 100},
        {FillMode::forwards, false, 2.5, 10}, {FillMode::both, false, 2.5, 10},
        {FillMode::forwards, true, 2.5, 100}, {FillMode::backwards, false, 2.5, 100},
    };
    for (const auto& c : cases) {
        Layer layer;
        layer.setValue("opacity", 100.0);
        BasicAnimation animation("opacity");
        animation.fromValue = 0.0;
        animation.toValue = 10.0;
        animation.beginTime = 1.0;
        animation.duration = 1.0;
        animation.fillMode = c.fill;
        animation.removedOnCompletion = c.removedOnCompletion;
        layer.addAnimation(animation, "fade");
        // The clock is never advanced here, so no tick can remove anything. The case with forwards
        // and removedOnCompletion still gives 100 at 2.5, which means the lookup itself ignores
        // the fill of an ended animation that is due for removal.
        EXPECT_DOUBLE_EQ(layer.presentationValue("opacity", c.time).toDouble(), c.expected)
            << int(c.fill) << " at " << c.time;
        // The model value never changes with time.
        EXPECT_DOUBLE_EQ(layer.value("opacity").toDouble(), 100);
    }
}

TEST(LayerTest, KeysReplaceAndRemovalOnCompletionIsDoneByTheClock) {
    ManualClockScope scope;
    Layer layer;
    int changes = 0;
    layer.setOnChange([&] { ++changes; });
    BasicAnimation first("x");
    first.fromValue = 0.0;
    first.toValue = 10.0;
    first.duration = 1;
    layer.addAnimation(first, "move");
    BasicAnimation second("x");
    second.fromValue = 100.0;
    second.toValue = 200.0;
    second.duration = 2;
    // Adding under a key in use replaces the animation there. Were the first one still in effect,
    // x would be 10 at t = 1 instead of 100 + 100 × 0.5 = 150.
    layer.addAnimation(second, "move");
    ASSERT_EQ(layer.animationKeys(), std::vector<QString>{"move"});
    EXPECT_DOUBLE_EQ(layer.presentationValue("x", 1.0).toDouble(), 150); // the second one, half way
    EXPECT_DOUBLE_EQ(layer.animation("move")->beginTime.value(), 0);     // stamped with the clock's time

    // One second is the whole duration of the replaced animation but half of the second, so being
    // still present here also shows which duration counts.
    scope.clock.advance(1.0);
    EXPECT_TRUE(layer.animation("move")); // still running
    // Taken after the first advance, so that the notifications from adding animations and from
    // earlier ticks do not count towards the check below.
    const int before = changes;
    // The clock is now at 2.5, past the end at 2, and this advance both reports a change and drops
    // the finished animation.
    scope.clock.advance(1.5);
    EXPECT_GT(changes, before); // ticks reach the owner
    EXPECT_EQ(layer.animation("move"), nullptr);
    EXPECT_FALSE(scope.clock.isRunning()); // nothing live: the clock rests
}

// Keyframes given without times are spread evenly: three values over 2 seconds sit at 0, 1 and 2.
// So 0.5 is half way up from 0 to 10, and 1.5 is half way down again.
TEST(LayerTest, KeyframesAndGroupsShareTheirTimeLine) {
    ManualClockScope scope;
    Layer layer;
    KeyframeAnimation keyframes("y");
    keyframes.values = {0.0, 10.0, 0.0};
    keyframes.duration = 2;
    layer.addAnimation(keyframes, "bounce");
    EXPECT_DOUBLE_EQ(layer.presentationValue("y", 0.5).toDouble(), 5);
    EXPECT_DOUBLE_EQ(layer.presentationValue("y", 1.0).toDouble(), 10);
    EXPECT_DOUBLE_EQ(layer.presentationValue("y", 1.5).toDouble(), 5);

    AnimationGroup group;
    group.duration = 4;
    auto late = std::make_unique<BasicAnimation>("z");
    late->fromValue = 0.0;
    late->toValue = 1.0;
    // A child's begin time counts from the start of its group. With the group at 10 the child runs
    // from 12 to 14, so at 13 it is (13 - 12) / 2 = 0.5 through.
    late->beginTime = 2; // inside the group
    late->duration = 2;
    // The group owns its children from here on and late is empty after the move, so the child's
    // fields have to be set before this line.
    group.animations.push_back(std::move(late));
    group.beginTime = 10;
    layer.setValue("z", -1.0);
    layer.addAnimation(group, "group");
    EXPECT_DOUBLE_EQ(layer.presentationValue("z", 11).toDouble(), -1); // before the child starts
    EXPECT_DOUBLE_EQ(layer.presentationValue("z", 13).toDouble(), 0.5);
}

// One pass lasts the duration, doubled by autoreverses, and the repeat count multiplies that; a
// count of 0 plays a single pass. Past the total the model value returns.
TEST(LayerTest, RepeatsAndReversalsFoldTheTimeLine) {
    ManualClockScope scope;
    struct Case {
        bool autoreverses;
        double repeatCount;
        double time;
        std::optional<double> expected; // nullopt: over, the model value shows
    };
    // With reversal and a count of 1.5 the total is 1 × 2 × 1.5 = 3 seconds, so 2.5 lies half a
    // second into the second pass, going forwards: 0.5. For the endless run, 1001.5 is 500 passes
    // of 2 seconds plus 1.5, half way through the return leg: also 0.5.
    const Case cases[] = {
        {false, 0, 0.25, 0.25},
        {false, 2, 1.25, 0.25},
        {false, 2, 2.5, std::nullopt},
        {true, 0, 1.25, 0.75},
        {true, 0, 2.5, std::nullopt},
        {true, 1.5, 2.5, 0.5},
        {true, std::numeric_limits<double>::infinity(), 1001.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.autoreverses << " " << c.repeatCount << " at " << c.time);
        Layer layer;
        // The model value lies outside the animated range of 0 to 1, so a result of -1 can only
        // mean that no animation applied.
        layer.setValue("x", -1.0);
        BasicAnimation animation("x");
        animation.fromValue = 0.0;
        animation.toValue = 1.0;
        animation.duration = 1;
        animation.beginTime = 0;
        animation.autoreverses = c.autoreverses;
        animation.repeatCount = c.repeatCount;
        layer.addAnimation(animation, "x");
        EXPECT_NEAR(layer.presentationValue("x", c.time).toDouble(), c.expected.value_or(-1.0), 1e-9);
    }
    // Kept after the end, a run ends where its last half ends: forwards 1, backwards 0.
    Layer kept;
    BasicAnimation held("x");
    held.fromValue = 0.0;
    held.toValue = 1.0;
    held.duration = 1;
    held.beginTime = 0;
    held.fillMode = FillMode::forwards;
    held.removedOnCompletion = false;
    held.autoreverses = true;
    kept.addAnimation(held, "x");
    // This run is over at t = 2, after one leg each way. The held value is therefore 0, where the
    // return leg stopped, and not toValue.
    EXPECT_DOUBLE_EQ(kept.presentationValue("x", 5).toDouble(), 0);
}

// Two paths blend only if their elements correspond. The second point goes from (10, 0) to (20,
// 10), which gives (15, 5) at one half. A line and an ellipse have no such pairing, so the result
// is the whole first path at 0.4 and the whole second one at 0.6.
TEST(LayerTest, PathsOfTheSameElementsInterpolatePointByPoint) {
    QPainterPath a, b, other;
    a.moveTo(0, 0);
    a.lineTo(10, 0);
    b.moveTo(0, 10);
    b.lineTo(20, 10);
    other.addEllipse(QRectF(0, 0, 5, 5));
    const auto mid = interpolate(QVariant::fromValue(a), QVariant::fromValue(b), 0.5).value<QPainterPath>();
    EXPECT_EQ(QPointF(mid.elementAt(1)), QPointF(15, 5));
    // Different shapes switch half-way.
    EXPECT_EQ(interpolate(QVariant::fromValue(a), QVariant::fromValue(other), 0.4).value<QPainterPath>(), a);
    EXPECT_EQ(interpolate(QVariant::fromValue(a), QVariant::fromValue(other), 0.6).value<QPainterPath>(),
              other);
}

TEST(LayerTest, ColorAnimationKeepsItsLastFrameAndSkipsTheCurrentColor) {
    ManualClockScope scope;
    Layer layer;
    layer.setValue("borderColor", QColor(Qt::white));
    // The target equals the model value, so no animation is added and no key appears.
    animateColor(layer, Qt::white, "borderColor", 0.1);
    EXPECT_TRUE(layer.animationKeys().empty());

    // The model takes the target at once while the animation covers the way from the old colour.
    // At 0.05 of 0.1 seconds white to black is at 127.5 per channel, hence the comparison with a
    // tolerance.
    animateColor(layer, Qt::black, "borderColor", 0.1);
    EXPECT_EQ(layer.value("borderColor").value<QColor>(), QColor(Qt::black)); // model = last frame
    ASSERT_NE(layer.animation("borderColor"), nullptr);
    EXPECT_TRUE(
        colorNear(layer.presentationValue("borderColor", 0.05).value<QColor>(), QColor(128, 128, 128)));
    scope.clock.advance(0.5);
    ASSERT_NE(layer.animation("borderColor"), nullptr); // not removed on completion
    EXPECT_EQ(layer.presentationValue("borderColor").value<QColor>(), QColor(Qt::black));
}

TEST(AnimationClockTest, TheQtClockTicksOnlyWhileSomethingIsLive) {
    QtAnimationClock clock;
    EXPECT_FALSE(clock.isRunning());
    {
        // The subscription is due to end 10 seconds ahead, so the clock cannot stop through expiry
        // in this test. It stops because the handle is destroyed at the closing brace, which means
        // a caller must keep the handle for as long as it wants ticks.
        auto subscription = clock.observeUntil(clock.now() + 10, [](double) {});
        EXPECT_TRUE(clock.isRunning());
    }
    EXPECT_FALSE(clock.isRunning());
}

TEST(AnimationClockTest, TimersFireOnceWhenDueAndNotAfterCancellation) {
    ManualAnimationClock clock;
    int fired = 0;
    auto timer = clock.schedule(1.0, [&] { ++fired; });
    clock.advance(0.9);
    EXPECT_EQ(fired, 0);
    // The deadline is inclusive: the timer fires when exactly 1.0 second has passed, not on the
    // first advance beyond it.
    clock.advance(0.1);
    EXPECT_EQ(fired, 1);
    clock.advance(5);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());

    auto cancelled = clock.schedule(1.0, [&] { ++fired; });
    // Resetting the handle cancels the timer, and the following advance of 2 seconds passes its
    // due time without a call.
    cancelled.reset();
    clock.advance(2);
    EXPECT_EQ(fired, 1);
}

// The body runs inside runAnimationGroup, and the start value is applied right away: value has
// left its initial -1 for 0 before any tick. Half of 0.2 seconds on a linear curve gives 5. The
// final tick delivers exactly 10 as well as the completion, which does not repeat on later ticks.
TEST(AnimationContextTest, GroupsMoveValuesAndCompleteOnceAfterTheirEnd) {
    ManualClockScope scope;
    QObject guard;
    double value = -1;
    int completions = 0;
    AnimationContext::runAnimationGroup(
        0.2, TimingFunction::linear(),
        [&](AnimationContext& context) { context.animate(&guard, 0, 10, [&](double v) { value = v; }); },
        [&] { ++completions; });
    EXPECT_DOUBLE_EQ(value, 0);
    scope.clock.advance(0.1);
    EXPECT_NEAR(value, 5, 1e-9);
    EXPECT_EQ(completions, 0);
    scope.clock.advance(0.1);
    EXPECT_DOUBLE_EQ(value, 10);
    EXPECT_EQ(completions, 1);
    scope.clock.advance(1);
    EXPECT_EQ(completions, 1);
}

TEST(ResourceBundleTest, TheFirstCandidateHoldingTheBundleWins) {
    QTemporaryDir root;
    const fs::path base = root.path().toStdString();
    // Both folders hold a bundle of the same name, so only the order of the candidates can decide
    // between them.
    for (const char* folder : {"resources", "main"}) {
        fs::create_directories(base / folder / "QuorUIKit_QuorUIKit.bundle");
    }
    fs::create_directories(base / "empty");
    EXPECT_EQ(locateResourceBundle({base / "resources", base / "main"}),
              base / "resources/QuorUIKit_QuorUIKit.bundle");
    // A place without a folder is skipped.
    EXPECT_EQ(locateResourceBundle({std::nullopt, base / "empty", base / "main"}),
              base / "main/QuorUIKit_QuorUIKit.bundle");
    // With every candidate used up the result is empty rather than a guessed path.
    EXPECT_EQ(locateResourceBundle({base / "empty", std::nullopt}), std::nullopt);
}

TEST(ResourceBundleDeathTest, AMissingBundleStopsTheProcessWithItsName) {
    // The threadsafe style runs the statement in a freshly started child process, so a bundle
    // already found by another test in this process cannot hide the failure. The environment
    // variable is set inside the statement and so changes only the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            qputenv("QUOR_RESOURCE_DIR", "/nonexistent-quor-resources");
            uiKitLocalized("AboutDialog.NoText", "");
        },
        "unable to find bundle named QuorUIKit_QuorUIKit");
}

// A key that is not in the table comes back as itself, or as the fallback when one is passed, so a
// missing text stays visible in the interface.
TEST(ResourceBundleTest, TextsComeFromTheLibrarysStringTable) {
    EXPECT_EQ(uiKitLocalized("AboutDialog.Version", ""), "Version %@ - %@");
    EXPECT_EQ(uiKitLocalized("No.Such.Key", ""), "No.Such.Key");
    EXPECT_EQ(uiKitLocalized("No.Such.Key", "", "fallback"), "fallback");
    EXPECT_EQ(uiKitLogger().identifier(), "UIKitLogger");
    EXPECT_FALSE(uiKitLogger().isEnabledFor(LogLevel::emergency)); // no destinations
}

// Single dots, hyphens and spaces within a name are fine. Slashes of either kind, a leading dot,
// two dots in a row and a colon are refused, so a name cannot lead to another folder.
TEST(ResourceNamesTest, OnlyPlainNamesReachTheResources) {
    for (const char* name : {"LineColor", "AboutBackground", "icon-1.v2", "Time Line"}) {
        EXPECT_TRUE(isPlainResourceName(name)) << name;
    }
    for (const char* name : {"", "../x", "a/b", "/etc/passwd", ".hidden", "a\\b", "x..y", "file:x"}) {
        EXPECT_FALSE(isPlainResourceName(name)) << name;
    }
    setNamedColor("TestColor", Qt::red);
    EXPECT_EQ(namedColor("TestColor"), QColor(Qt::red));
    // Setting an invalid colour removes the entry; the lookup then returns nothing instead of an
    // invalid colour.
    setNamedColor("TestColor", QColor());
    EXPECT_EQ(namedColor("TestColor"), std::nullopt);
    EXPECT_TRUE(namedImage("../../etc/passwd").isNull());
}

TEST(QuorUIViewHelperTest, StylesTheWindowThatHoldsTheView) {
    QWidget lonely;
    // A widget without a surrounding window yields null and keeps its flags.
    EXPECT_EQ(QuorUIViewHelper::styleBorderlessWindow(&lonely), nullptr);
    EXPECT_FALSE(lonely.windowFlags() & Qt::FramelessWindowHint);

    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    // The parent owns the view and deletes it, so the test must not.
    auto* view = new QWidget(&window);
    EXPECT_EQ(QuorUIViewHelper::styleBorderlessWindow(view), &window);
    // The comparison is exact because the flags are replaced, not extended: the title and button
    // hints set above must be gone.
    EXPECT_EQ(window.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
}

} // namespace
} // namespace quor::uikit
