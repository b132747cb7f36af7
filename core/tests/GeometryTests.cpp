/*
 * Calls points, sizes and rectangles with small literal inputs and compares the answers with
 * values worked out by hand or rebuilt from sines and cosines. Rotated rectangles are compared
 * within a tolerance, while rounded coordinates and parsed text must match exactly. The
 * straightening test ties three functions together: the crop takes its size from the
 * inner-rectangle function and its centre from the rotated bounds. The tests share no state, so
 * they can run in any order.
 */
#include "core/Geometry/Point.h"
#include "core/Geometry/Rect.h"
#include "core/Geometry/Size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace quor;

namespace {
// The tolerance is absolute and applies to each of the four numbers. It is needed because the
// cosine of a double near π/2 is about 6e-17 rather than 0, so a quarter turn rarely lands on
// whole numbers. The checks are non-fatal, so one failure still reports the other fields.
void expectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}
constexpr double pi = std::numbers::pi;
} // namespace

// Each input pairs a value with its negative, because rules that agree on positive numbers part on
// negative ones: 2.9 and -2.9 become 2 and -3 with down, but 2 and -2 with towardZero.
TEST(PointOperations, RoundingRulesDistanceAndFlooring) {
    EXPECT_EQ((Point{2.5, -2.5}).rounded(RoundingRule::toNearestOrAwayFromZero), (Point{3, -3}));
    // Exact halves go to the even neighbour, so 2.5 falls to 2 while 3.5 in the next check rises
    // to 4.
    EXPECT_EQ((Point{2.5, -2.5}).rounded(RoundingRule::toNearestOrEven), (Point{2, -2}));
    EXPECT_EQ((Point{3.5, -3.5}).rounded(RoundingRule::toNearestOrEven), (Point{4, -4}));
    EXPECT_EQ((Point{2.1, -2.1}).rounded(RoundingRule::up), (Point{3, -2}));
    EXPECT_EQ((Point{2.9, -2.9}).rounded(RoundingRule::down), (Point{2, -3}));
    EXPECT_EQ((Point{2.9, -2.9}).rounded(RoundingRule::towardZero), (Point{2, -2}));
    EXPECT_EQ((Point{2.1, -2.1}).rounded(RoundingRule::awayFromZero), (Point{3, -3}));
    EXPECT_DOUBLE_EQ((Point{0, 0}).distance(Point{3, 4}), 5.0);
    // Flooring goes towards negative infinity, so -0.2 becomes -1; plain truncation would give 0.
    EXPECT_EQ((Point{1.7, -0.2}).flooredPair(), (Point{1, -1}));
    EXPECT_EQ((Size{1.7, 2.2}).flooredPair(), (Size{1, 2}));
    EXPECT_EQ(maxDouble(1, 2), 2);
    EXPECT_EQ(maxDouble(3, 2), 3);
}

// The centre of the 100 by 50 rectangle is (50, 25). With sides swapped to 50 by 100, the origin
// is 50 - 25 = 25 and 25 - 50 = -25. About (0, 0) a point (x, y) goes to (-y, x), so y from 0 to
// 50 becomes x from -50 to 0.
TEST(RectFreeRotation, CentreAndRotationAboutACentre) {
    EXPECT_EQ(Rect(10, 20, 30, 40).center(), (Point{25, 40}));
    // A quarter turn about its own centre keeps the centre and swaps the sides.
    expectNear(Rect(0, 0, 100, 50).rotatedByDegrees(90), Rect(25, -25, 50, 100));
    // About the origin instead.
    expectNear(Rect(0, 0, 100, 50).rotatedByDegrees(90, Point{0, 0}), Rect(-50, 0, 50, 100));
}

TEST(RectFreeRotation, BoundsAtTheOrigin) {
    expectNear(Rect(0, 0, 100, 50).rotatedBoundsAtOrigin(pi / 2), Rect(0, 0, 50, 100));
    // At 30° the sine is 0.5 and the cosine about 0.866, giving a box of about 111.6 by 93.3. The
    // input starts at (5, 5), which shows that the rectangle's own position does not reach the
    // result.
    const double s = std::sin(pi / 6), c = std::cos(pi / 6);
    expectNear(Rect(5, 5, 100, 50).rotatedBoundsAtOrigin(pi / 6),
               Rect(0, 0, 100 * c + 50 * s, 100 * s + 50 * c));
}

TEST(RectFreeRotation, RotatedPointLandsInsideTheRotatedBoundingBox) {
    const Rect rect(0, 0, 100, 50);
    // The corner (0, 50) turns to (−50 sin a, 50 cos a) and is moved right by 50 sin a.
    const double a = pi / 6;
    // The result is rounded to whole units, which is why exact equality works here: 50 · cos 30°
    // is about 43.3 and becomes 43, while x is -25 + 25 = 0.
    EXPECT_EQ(rect.rotatedPoint(Point{0, 50}, a), (Point{0, std::round(50 * std::cos(a))}));
    // Negative angles move down instead: the corner (100, 0) goes to y = 0.
    EXPECT_EQ(rect.rotatedPoint(Point{100, 0}, -a), (Point{std::round(100 * std::cos(a)), 0}));
    // Without a turn only the rounding is left: 10.4 falls to 10 and the half in 20.5 goes up to
    // 21.
    EXPECT_EQ(rect.rotatedPoint(Point{10.4, 20.5}, 0), (Point{10, 21}));
}

TEST(RectFreeRotation, StraightenCropIsTheLargestInnerRectangleCentred) {
    expectNear(Rect(0, 0, 400, 300).straightenCropRect(0), Rect(0, 0, 400, 300));
    // The rectangle methods take radians and largestRectInsideRotatedRect takes degrees, so the
    // same angle is passed once as a and once as 5. Mixing them up would still compile.
    const double a = 5 * pi / 180;
    const Rect crop = Rect(0, 0, 400, 300).straightenCropRect(a);
    const Size inner = largestRectInsideRotatedRect(5, 400, 300);
    const Rect bounds = Rect(0, 0, 400, 300).rotatedBoundsAtOrigin(a);
    EXPECT_NEAR(crop.width(), inner.width, 1e-9);
    // The crop keeps the proportions of the source, here 0.75, instead of taking the inner
    // rectangle of greatest area with free proportions.
    EXPECT_NEAR(crop.height() / crop.width(), 300.0 / 400.0, 1e-12);
    EXPECT_NEAR(crop.midX(), bounds.midX(), 1e-9);
    EXPECT_NEAR(crop.midY(), bounds.midY(), 1e-9);
    EXPECT_LT(crop.width(), 400);
}

// Angles beyond 45° either way count as 45°. A width of zero or below returns the size untouched,
// even the negative -5, so callers can get a non-positive side back.
TEST(LargestInnerRect, AngleIsClampedAndDegenerateSizesPassThrough) {
    EXPECT_EQ(largestRectInsideRotatedRect(60, 400, 300), largestRectInsideRotatedRect(45, 400, 300));
    EXPECT_EQ(largestRectInsideRotatedRect(-90, 400, 300), largestRectInsideRotatedRect(-45, 400, 300));
    EXPECT_EQ(largestRectInsideRotatedRect(10, 0, 300), (Size{0, 300}));
    EXPECT_EQ(largestRectInsideRotatedRect(10, -5, 300), (Size{-5, 300}));
    EXPECT_EQ(largestRectInsideRotatedRect(0, 400, 300), (Size{400, 300}));
    // Portrait uses the other formula: a square turned by 45° holds a square of side s/√2.
    const Size portrait = largestRectInsideRotatedRect(45, 100, 200);
    EXPECT_NEAR(portrait.height / portrait.width, 2.0, 1e-12);
    const Size square = largestRectInsideRotatedRect(45, 100, 100);
    EXPECT_NEAR(square.width, 100 / std::sqrt(2.0), 1e-9);
}

// IEEE division would make 0/0 a NaN, but an empty size must report 0. A zero height with a real
// width does give infinity, and the last three checks carry those ratios on: 10 · 0 = 0, 10 / 0 is
// infinite and 10 / infinity = 0.
TEST(SizeOperations, AspectRatiosAndTheirZeroCases) {
    EXPECT_EQ((Size{0, 0}).aspectRatio(), 0);
    EXPECT_EQ((Size{4, 0}).aspectRatio(), std::numeric_limits<double>::infinity());
    EXPECT_EQ((Size{4, 2}).aspectRatio(), 2);
    EXPECT_EQ((Size{4, 2}).widthForHeight(10), 20);
    EXPECT_EQ((Size{4, 2}).heightForWidth(10), 5);
    EXPECT_EQ((Size{0, 2}).widthForHeight(10), 0);
    EXPECT_EQ((Size{0, 2}).heightForWidth(10), std::numeric_limits<double>::infinity());
    EXPECT_EQ((Size{4, 0}).heightForWidth(10), 0);
}

TEST(SizeOperations, FittingScalesUpOrDownKeepingTheAspect) {
    EXPECT_EQ((Size{400, 300}).fitting(100.0), (Size{100, 75}));
    EXPECT_EQ((Size{30, 40}).fitting(400.0), (Size{300, 400}));
    // With a box, the smaller of the two scales wins: 200/400 is 0.5 and 100/300 is a third, so
    // the height fills the box and the width becomes 133.3.
    const Size fitted = (Size{400, 300}).fitting(Size{200, 100});
    EXPECT_DOUBLE_EQ(fitted.width, 400.0 / 3.0);
    EXPECT_DOUBLE_EQ(fitted.height, 100);
    EXPECT_EQ((Size{0, 0}).fitting(100.0), (Size{0, 0}));
}

TEST(SizeOperations, BoundingSizeMarginsAndOffsetUnderRotation) {
    EXPECT_EQ((Size{400, 300}).rotationMargins(0), (Size{0, 0}));
    const double a = 0.1;
    // The angle goes in negative while the expected values use the positive one: the box does not
    // depend on the direction of the turn.
    const Size bounding = Size{400, 300}.boundingSize(-a);
    EXPECT_NEAR(bounding.width, std::cos(a) * 400 + std::sin(a) * 300, 1e-9);
    EXPECT_NEAR(bounding.height, std::sin(a) * 400 + std::cos(a) * 300, 1e-9);
    const Size margins = Size{400, 300}.rotationMargins(a);
    // A margin is what one side gains, so half of the total growth.
    EXPECT_NEAR(margins.width, (bounding.width - 400) * 0.5, 1e-9);
    EXPECT_NEAR(margins.height, (bounding.height - 300) * 0.5, 1e-9);
    // The sign of the angle decides which axis is shifted: a positive turn moves down by width ·
    // sin a, about 39.9, and a negative one moves right by height · sin a, about 29.95.
    EXPECT_EQ((Size{400, 300}).rotationOffset(a), (Size{0, 400 * std::sin(a)}));
    EXPECT_EQ((Size{400, 300}).rotationOffset(-a), (Size{300 * std::sin(a), 0}));
}

TEST(RectBasics, StandardizedAccessorsAndIntersection) {
    // Negative sides are legal and reach back from the origin: x runs from 10 to 6 and y from 10
    // to 4. The accessors report the true edges without the caller standardizing first.
    const Rect flipped(10, 10, -4, -6);
    EXPECT_EQ(flipped.minX(), 6);
    EXPECT_EQ(flipped.maxY(), 10);
    EXPECT_EQ(flipped.standardized(), Rect(6, 4, 4, 6));
    EXPECT_EQ(Rect(0, 0, 10, 10).intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
    EXPECT_EQ(Rect(0, 0, 10, 10).intersection(Rect(20, 20, 1, 1)), std::nullopt);
}

TEST(GeometryTextForms, ShortDescriptionsUseDecimalsFromThePrecision) {
    EXPECT_EQ((Point{1.234, 5}).shortDescription(0.01), "x:1.23 y:5.00");
    EXPECT_EQ((Point{1.234, 5}).shortDescription(0.001), "x:1.234 y:5.000");
    // A precision of 0.5 or coarser still shows one decimal. 1.25 is exact in binary, so it is a
    // real tie, and it prints as 1.2, the even digit.
    for (const double coarse : {0.5, 1.0, 100.0})
        EXPECT_EQ((Point{1.25, 5}).shortDescription(coarse), "x:1.2 y:5.0") << coarse;
    EXPECT_EQ((Size{4, 3}).shortDescription(0.01), "\u2194\uFE0E:4.00 \u2195\uFE0E:3.00");
    EXPECT_EQ(Rect(1, 2, 3, 4).shortDescription(0.1), "x:1.0 y:2.0 \u2194\uFE0E:3.0 \u2195\uFE0E:4.0");
    // Not a usable precision: one decimal rather than a failure.
    EXPECT_EQ((Point{1, 2}).shortDescription(0), "x:1.0 y:2.0");
    EXPECT_EQ((Point{1, 2}).shortDescription(std::nan("")), "x:1.0 y:2.0");
}

// Zero decimals is a valid request and drops the point altogether. A count that is negative or as
// large as 20 is not clamped to the nearest limit but replaced by six.
TEST(GeometryTextForms, ColonStringWritesFixedDecimalsAndFallsBackToSix) {
    EXPECT_EQ(Rect(1, 2, 3, 4).colonString(2), "1.00:2.00:3.00:4.00");
    EXPECT_EQ(Rect(1, 2, 3, 4).colonString(0), "1:2:3:4");
    EXPECT_EQ(Rect(1, 2, 3, 4).colonString(-1), "1.000000:2.000000:3.000000:4.000000");
    EXPECT_EQ(Rect(1, 2, 3, 4).colonString(20), "1.000000:2.000000:3.000000:4.000000");
}

// Spaces around a number and exponents are accepted, so 3e1 reads as 30, but the whole text must
// be used up: a missing field or a trailing character gives nothing instead of a partial
// rectangle.
TEST(GeometryTextForms, ColonAndBraceFormsAreReadStrictly) {
    EXPECT_EQ(Rect::fromColonString("1.5:2:3:4"), Rect(1.5, 2, 3, 4));
    EXPECT_EQ(Rect::fromColonString(" 1 : -2 :3e1:4 "), Rect(1, -2, 30, 4));
    EXPECT_EQ(Rect::fromColonString("1:2:3"), std::nullopt);
    EXPECT_EQ(Rect::fromColonString("1:2:3:4x"), std::nullopt);
    EXPECT_EQ(Rect::fromColonString(""), std::nullopt);
    // Numbers are read in single precision.
    EXPECT_EQ(Rect::fromColonString("0.1:0:0:0")->x(), static_cast<double>(0.1f));
    EXPECT_EQ(Size::fromBraceString("{3, 4}"), (Size{3, 4}));
    EXPECT_EQ(Size::fromBraceString("{3,4} x"), std::nullopt);
    EXPECT_EQ(Size::fromBraceString("3, 4"), std::nullopt);
    EXPECT_EQ(Size::fromBraceString("{3 4}"), std::nullopt);
}
