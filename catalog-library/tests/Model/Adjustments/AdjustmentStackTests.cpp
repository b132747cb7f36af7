/*
 * Checks how an adjustment stack sums up its parts: whether it changes the image at all, whether
 * it does so by geometry alone, how far it is rotated, and where its crop lies as fractions of the
 * frame. Table rows fill a fresh stack through its public fields, then the derived queries are
 * compared with the expected results. The geometry tests cover the pieces those queries build on,
 * such as converting crop edges to an origin and size, comparing crops, and finding the bounds of
 * a straightened image. Crop origins are measured from the bottom left, which explains many of the
 * expected numbers.
 */
#include "catalog-library/Catalogs/Model/Adjustments/EmptyImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>

using namespace quor;
using quor::testing::StoredAdjustmentStack;

namespace {

using Stack = StoredAdjustmentStack;

// The helper takes the origin before the size, as the rows read best, while the constructor wants
// the new size before the origin. Swapping them in the call would turn origins into sizes. The
// fixed arguments are the synthetic mark, false, and the constraint, 0.
CropAdjustment crop(Size original, Point origin, Size size, bool enabled = true) {
    return CropAdjustment(CatalogType::Lightroom, enabled, false, original, size, origin, 0);
}

// An absent rectangle ends this helper at the ASSERT, before the optional is dereferenced, and the
// caller's loop goes on with the next row. The small tolerance absorbs rounding such as that in 1
// - 0.3 - 0.5, and the name tells which row failed.
void expectRect(const std::optional<Rect>& actual, const Rect& expected, const char* name) {
    ASSERT_TRUE(actual) << name;
    EXPECT_NEAR(actual->x(), expected.x(), 1e-12) << name;
    EXPECT_NEAR(actual->y(), expected.y(), 1e-12) << name;
    EXPECT_NEAR(actual->width(), expected.width(), 1e-12) << name;
    EXPECT_NEAR(actual->height(), expected.height(), 1e-12) << name;
}

} // namespace

// The two answers are independent. hasOnlyGeometryAdjustments is true for an untouched stack,
// because it means that nothing outside geometry is in effect, not that some geometry exists.
// Unsupported adjustments make both answers false.
TEST(AdjustmentStack, whatCountsAsAnAdjustment) {
    struct Case {
        const char* name;
        std::function<void(Stack&)> change;
        bool any;
        bool onlyGeometry;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Stack&) {}, false, true},
        {"rotation only", [](Stack& s) { s._combinedRotation = 90; }, true, true},
        {"disabled crop",
         [](Stack& s) {
             s._cropAdjustment = crop({4000, 3000}, {0, 0}, {2000, 1500}, false);
         },
         false, true},
        {"enabled crop",
         [](Stack& s) {
             s._cropAdjustment = crop({4000, 3000}, {0, 0}, {2000, 1500});
         },
         true, true},
        {"crop made from a rotation",
         [](Stack& s) {
             s._cropAdjustment = crop({4000, 3000}, {0, 0}, {2000, 1500});
             // The synthetic mark is set on an otherwise active and enabled crop, so the false
             // result can come from nothing else.
             s._cropAdjustment->isSyntheticFromRotation = true;
         },
         false, true},
        {"straighten of 0",
         [](Stack& s) { s._straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, 0); },
         false, true},
        {"flip of no flip",
         [](Stack& s) { s._flipAdjustment = FlipAdjustment(CatalogType::Lightroom, true, FlipType::noFlip); },
         false, true},
        {"vertical flip",
         [](Stack& s) {
             s._flipAdjustment = FlipAdjustment(CatalogType::Lightroom, true, FlipType::FlipVertical);
         },
         true, true},
        {"red-eye only",
         [](Stack& s) {
             s._redEyeAdjustment = RedEyeDevelopmentAdjustment(CatalogType::Lightroom);
             s._redEyeAdjustment->isEnabled = true;
             // Even enabled and with 4 spots, red-eye affects neither answer: it does not count as
             // an adjustment, nor as something beyond geometry.
             s._redEyeAdjustment->spotCount = 4;
         },
         false, true},
        {"raw decoding only",
         [](Stack& s) {
             // Raw decoding settings are left out of both answers in the same way, even with
             // non-default numbers.
             s._rawDecodeAdjustment = RawDecodeAdjustment{1, 2};
         },
         false, true},
        {"active develop settings",
         [](Stack& s) {
             s._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::Lightroom);
             // A new develop object has its light group enabled, so a contrast of 10 alone makes
             // the settings active.
             s._developAdjustment->light.contrast = 10;
         },
         true, false},
        {"develop settings with every listed group off",
         [](Stack& s) {
             s._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::Lightroom);
             s._developAdjustment->light.contrast = 10;
             // Light and colour are the two groups a new develop object starts with enabled. Once
             // both are off, the contrast of 10 is still stored but no longer counts.
             s._developAdjustment->light.isEnabled = false;
             s._developAdjustment->color.isEnabled = false;
         },
         false, true},
        {"local adjustment",
         [](Stack& s) {
             s._localAdjustment = LocalDevelopmentAdjustment(CatalogType::Lightroom);
             s._localAdjustment->isEnabled = true;
             s._localAdjustment->_hasActiveAdjustments = true;
         },
         true, false},
        {"disabled gradients",
         [](Stack& s) {
             s._gradientBasedCorrections = GradientBasedCorrections(CatalogType::Lightroom);
             // A count of 2 is not enough on its own; the group is never enabled here, so the
             // stack ignores it.
             s._gradientBasedCorrections->gradientCount = 2;
         },
         false, true},
        {"paint",
         [](Stack& s) {
             s._paintBasedCorrections = PaintBasedCorrections(CatalogType::Lightroom);
             s._paintBasedCorrections->isEnabled = true;
             s._paintBasedCorrections->areaCount = 1;
         },
         true, false},
        {"active native adjustment",
         [](Stack& s) {
             s._hasNativeAdjustments = true;
             s._hasActiveNativeAdjustments = true;
         },
         true, false},
        {"unsupported adjustments", [](Stack& s) { s._hasNonSupportedAdjustments = true; }, false, false},
    };
    for (const auto& c : cases) {
        Stack stack;
        c.change(stack);
        EXPECT_EQ(stack.hasAnyAdjustment(), c.any) << c.name;
        EXPECT_EQ(stack.hasOnlyGeometryAdjustments(), c.onlyGeometry) << c.name;
    }
}

// The relative angle goes from the original rotation to the combined one, and the rows fit
// (combined - original + 360) % 360. From 270 to 0 that is 90, and from 0 to -90 it is 270. One
// added turn does not lift every input above zero: from 450 to 0 the sum is -90, and the remainder
// stays -90.
TEST(AdjustmentStack, rotations) {
    struct Case {
        std::int64_t original;
        std::int64_t combined;
        std::int64_t relative;
        // Depends on the original rotation alone. It is matched exactly and not reduced first, so
        // 450 gives noRotation instead of a quarter turn, as does 45.
        Rotation90 quarterTurns;
    };
    const Case cases[] = {
        {0, 90, 90, Rotation90::noRotation},
        {270, 0, 90, Rotation90::rotation270},
        {90, 270, 180, Rotation90::rotation90},
        {180, 180, 0, Rotation90::rotation180},
        {0, -90, 270, Rotation90::noRotation},
        {450, 0, -90, Rotation90::noRotation}, // remainder keeps the sign
        {45, 45, 0, Rotation90::noRotation},
    };
    for (const auto& c : cases) {
        Stack stack;
        stack._originalImageRotation = c.original;
        stack._combinedRotation = c.combined;
        stack._originalImageSize = {4000, 3000};
        EXPECT_EQ(stack.relativeRotation(), c.relative) << c.original << " " << c.combined;
        EXPECT_EQ(stack.rotationQuarterTurns(), c.quarterTurns) << c.original;
        EXPECT_EQ(stack.isRotated(), c.original != c.combined);
        // The stored size is the one before turning; the oriented size applies the original
        // quarter turns and ignores the combined rotation.
        EXPECT_EQ(stack.orientedImageSize(), stack._originalImageSize.rotated(c.quarterTurns));
    }
    Stack turned;
    turned._originalImageSize = {4000, 3000};
    turned._originalImageRotation = 90;
    // A quarter turn swaps the sides, which fixes the result with plain numbers instead of
    // repeating the calculation used in the loop.
    EXPECT_EQ(turned.orientedImageSize(), (Size{3000, 4000}));
}

// The result is the crop as fractions of its frame, turned back by the original rotation. It does
// not depend on the crop or straighten being enabled, and it is absent when there is neither, or
// when the numbers give no finite, non-empty frame.
TEST(AdjustmentStack, normalizedCropRect) {
    // Static storage lets the lambdas below use these constants without capturing them.
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void(Stack&)> change;
        std::optional<Rect> expected;
    };
    // Shared by the plain row and the three turned ones. In fractions the crop is 0.1, 0.3, 0.8,
    // 0.5, which leaves margins of 0.3 below, 0.2 above and 0.1 on either side. The unequal
    // vertical margins are what tell the turns apart.
    const auto cropOf = [](Stack& s) {
        s._cropAdjustment = crop({1000, 1000}, {100, 300}, {800, 500}, false);
    };
    const std::vector<Case> cases = {
        {"no crop and no straighten", [](Stack&) {}, std::nullopt},
        {"whole image",
         [](Stack& s) {
             s._cropAdjustment = crop({4000, 3000}, {0, 0}, {4000, 3000});
         },
         Rect(0, 0, 1, 1)},
        {"disabled crop", cropOf, Rect(0.1, 0.3, 0.8, 0.5)},
        {"turned 90",
         [&](Stack& s) {
             cropOf(s);
             // At 90 the old y of 0.3 becomes x, and width and height trade places.
             s._originalImageRotation = 90;
         },
         Rect(0.3, 0.1, 0.5, 0.8)},
        {"turned 180",
         [&](Stack& s) {
             cropOf(s);
             // A half turn keeps the sides and swaps the margins, so y becomes 1 - 0.3 - 0.5 =
             // 0.2.
             s._originalImageRotation = 180;
         },
         Rect(0.1, 0.2, 0.8, 0.5)},
        {"turned 270",
         [&](Stack& s) {
             cropOf(s);
             // At 270 the upper margin of 0.2 becomes x, where 90 gave the lower one of 0.3.
             s._originalImageRotation = 270;
         },
         Rect(0.2, 0.1, 0.5, 0.8)},
        {"straighten of 0 alone",
         [](Stack& s) {
             // Without a crop the frame comes from the stack's own image size, so the straighten
             // rows have to set it.
             s._originalImageSize = {4000, 3000};
             s._straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, false, 0);
         },
         Rect(0, 0, 1, 1)},
        {"straighten of 10 alone",
         [](Stack& s) {
             s._originalImageSize = {4000, 3000};
             // Turning 4000 × 3000 by 10 degrees needs a frame of about 4460.18 × 3649.02. The
             // largest 4:3 rectangle without empty corners is about 3288.6 × 2466.4 and sits in
             // the centre, so the result is about 0.737 × 0.676 with equal margins of 0.131 and
             // 0.162.
             s._straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, 10);
         },
         Rect(0.13134210905987523, 0.162043358405621, 0.7373157818802496, 0.675913283188758)},
        {"crop inside a straightened frame",
         [](Stack& s) {
             s._straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, 10);
             // The crop is given in pixels of the enlarged frame, about 4460.18 × 3649.02, not of
             // the 4000 × 3000 image. 446.02 and 364.90 are a tenth of its sides and 2230.09 and
             // 1824.51 are half, hence the round fractions.
             s._cropAdjustment = crop({4000, 3000}, {446.0175545049623, 364.90159697043455},
                                      {2230.0877725248115, 1824.5079848521728});
         },
         Rect(0.1, 0.1, 0.5, 0.5)},
        // A frame of 0 × 0 (a stack read without the master's size) gives nothing rather than a division by
        // it.
        {"crop in a zero frame",
         [](Stack& s) {
             s._cropAdjustment = crop({0, 0}, {0, 0}, {100, 100});
         },
         std::nullopt},
        {"straighten of a zero image",
         [](Stack& s) { s._straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, 5); },
         std::nullopt},
        {"infinite frame",
         [](Stack& s) {
             // Dividing 10 by infinity would give a harmless-looking 0, so the frame itself has to
             // be rejected for not being finite.
             s._cropAdjustment = crop({inf, 100}, {0, 0}, {10, 10});
         },
         std::nullopt},
        {"NaN origin",
         [](Stack& s) {
             // NaN compares false with everything, so a check such as width <= 0 would let it
             // through; it has to be tested for explicitly.
             s._cropAdjustment = crop({100, 100}, {nan, 0}, {10, 10});
         },
         std::nullopt},
        {"NaN straighten",
         [](Stack& s) {
             s._originalImageSize = {4000, 3000};
             s._straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, nan);
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        Stack stack;
        c.change(stack);
        // An expected absence is checked as strictly as an expected rectangle.
        if (c.expected)
            expectRect(stack.normalizedCropRect(), *c.expected, c.name);
        else
            EXPECT_FALSE(stack.normalizedCropRect()) << c.name;
    }
}

// The develop, local, red-eye, raw and paint parts are absent here, and so are native adjustments.
// What remains to change are the geometry fields and the unsupported mark, which the second half
// edits in sequence.
TEST(AdjustmentStack, theEmptyStackCarriesGeometryOnly) {
    EmptyImageAdjustmentStack stack;
    EXPECT_FALSE(stack.hasAnyAdjustment());
    EXPECT_TRUE(stack.hasOnlyGeometryAdjustments());
    EXPECT_EQ(stack.origin(), DataOrigin::unspecified);
    EXPECT_EQ(stack.description(), "EmptyImageAdjustmentStack");
    EXPECT_EQ(stack.debugDescription(), "EmptyImageAdjustmentStack");
    EXPECT_FALSE(stack.developAdjustment() || stack.localAdjustment() || stack.redEyeAdjustment() ||
                 stack.rawDecodeAdjustment() || stack.paintBasedCorrections());
    EXPECT_FALSE(stack.hasNativeAdjustments() || stack.hasActiveNativeAdjustments());

    stack._originalImageRotation = 90;
    stack._combinedRotation = 90;
    stack._cropAdjustment = crop({4000, 3000}, {0, 0}, {2000, 1500}, false);
    stack._flipAdjustment = FlipAdjustment(CatalogType::Lightroom, true, FlipType::noFlip);
    EXPECT_FALSE(stack.hasActiveGeometryAdjustments());
    stack._cropAdjustment->isEnabled = true;
    EXPECT_TRUE(stack.hasAnyAdjustment());
    EXPECT_TRUE(stack.hasOnlyGeometryAdjustments());
    // The crop is unchanged, yet the answer flips: content that cannot be represented means the
    // stack may no longer be treated as geometry alone.
    stack._hasNonSupportedAdjustments = true;
    EXPECT_FALSE(stack.hasOnlyGeometryAdjustments());
}

// applyEdges turns four crop edges into an origin at the bottom left and a size. With 1000 × 1000
// and edges 0.1, 0.2, 0.9, 0.7 from the top, y is 1000 - 700 = 300 and the size is 800 × 500.
TEST(GeometryAdjustments, applyEdges) {
    struct Case {
        const char* name;
        // In radians. For 0.1 the top-left crop corner is turned about the image centre and placed
        // in the enlarged frame of about 4279.5 × 3384.3, landing near 667.6, 3045.9. Taking off
        // the given height of 2000 and rounding yields 668, 1046.
        std::optional<double> angle;
        // keepWhenAngled leaves the origin alone and the crop disabled once there is an angle.
        // fractions says whether edges are shares of the image or pixels, and fromTop whether top
        // and bottom are measured downwards.
        bool keepWhenAngled, fractions, fromTop;
        // A given size of zero means the size is worked out from the edges. Otherwise it is taken
        // as it is, even where the edges span something else, such as 800 × 500 against a given
        // 500 × 400.
        Size original, given;
        double left, top, right, bottom;
        Point origin;
        Size size;
        bool enabled;
    };
    // Edges are rounded first and subtracted afterwards. In the 1001 row the left edge 500.5
    // becomes 501, so the width is 1001 - 501 = 500, while the top edge lies 500.5 above the
    // bottom, becomes 501 and makes the height 501.
    const Case cases[] = {
        {"whole image",
         std::nullopt,
         false,
         true,
         true,
         {4000, 3000},
         {0, 0},
         0,
         0,
         1,
         1,
         {0, 0},
         {4000, 3000},
         true},
        {"fractions from the top",
         std::nullopt,
         false,
         true,
         true,
         {1000, 1000},
         {0, 0},
         0.1,
         0.2,
         0.9,
         0.7,
         {100, 300},
         {800, 500},
         true},
        {"pixels from the top",
         std::nullopt,
         false,
         false,
         true,
         {1000, 1000},
         {0, 0},
         100,
         200,
         900,
         700,
         {100, 300},
         {800, 500},
         true},
        {"fractions from the bottom",
         std::nullopt,
         false,
         true,
         false,
         {1000, 1000},
         {0, 0},
         0.1,
         0.8,
         0.9,
         0.3,
         {100, 300},
         {800, 500},
         true},
        {"a given size is kept",
         std::nullopt,
         false,
         true,
         true,
         {1000, 1000},
         {500, 400},
         0.1,
         0.2,
         0.9,
         0.7,
         {100, 300},
         {500, 400},
         true},
        {"halves round away from zero",
         std::nullopt,
         false,
         true,
         true,
         {1001, 1001},
         {0, 0},
         0.5,
         0.5,
         1,
         1,
         {501, 0},
         {500, 501},
         true},
        {"angled and kept",
         0.1,
         true,
         true,
         true,
         {4000, 3000},
         {3000, 2000},
         0.1,
         0.1,
         0.9,
         0.9,
         {7, 7},
         {3000, 2000},
         false},
        {"positive angle",
         0.1,
         false,
         true,
         true,
         {4000, 3000},
         {3000, 2000},
         0.1,
         0.1,
         0.9,
         0.9,
         {668, 1046},
         {3000, 2000},
         true},
        {"negative angle",
         -0.1,
         false,
         true,
         true,
         {4000, 3000},
         {3000, 2000},
         0.1,
         0.1,
         0.9,
         0.9,
         {428, 726},
         {3000, 2000},
         true},
    };
    for (const auto& c : cases) {
        CropAdjustment adjustment(CatalogType::Lightroom);
        // A recognisable starting origin shows whether applyEdges wrote to it; the row that keeps
        // an angled crop expects to find 7, 7 again.
        adjustment.origin = {7, 7};
        adjustment.applyEdges(c.angle, c.keepWhenAngled, c.fractions, c.fromTop, c.original, c.given, c.left,
                              c.top, c.right, c.bottom);
        EXPECT_EQ(adjustment.originalSize, c.original) << c.name;
        EXPECT_EQ(adjustment.origin, c.origin) << c.name;
        EXPECT_EQ(adjustment.newSize, c.size) << c.name;
        EXPECT_EQ(adjustment.isEnabled, c.enabled) << c.name;
    }
}

TEST(GeometryAdjustments, cropsStraightensAndFlips) {
    auto adjustment = crop({4000, 3000}, {0, 0}, {4000, 3000});
    EXPECT_FALSE(adjustment.hasActiveAdjustments());
    // A crop with an empty side differs from the image but selects nothing, so it is not active
    // either.
    adjustment.newSize = {4000, 0};
    EXPECT_FALSE(adjustment.hasActiveAdjustments());
    adjustment.newSize = {3000, 2000};
    EXPECT_TRUE(adjustment.hasActiveAdjustments());
    EXPECT_EQ(adjustment.cropRect(), Rect(0, 0, 3000, 2000));

    adjustment.origin = {10, 20};
    EXPECT_TRUE(adjustment.isSameCrop(Size{4000, 3000}, Rect(10, 20, 3000, 2000), 0));
    EXPECT_FALSE(adjustment.isSameCrop(Size{4000, 3000}, Rect(10.5, 20, 3000, 2000), 0));
    // The tolerance is inclusive: an offset of exactly 0.5 passes with 0.5.
    EXPECT_TRUE(adjustment.isSameCrop(Size{4000, 3000}, Rect(10.5, 20, 3000, 2000), 0.5));
    // The tolerance applies to the rectangle alone. The original sizes must match, so 3000 against
    // 3001 fails even with 10.
    EXPECT_FALSE(adjustment.isSameCrop(Size{4000, 3001}, Rect(10, 20, 3000, 2000), 10));
    EXPECT_FALSE(adjustment.isSameCrop(Size{4000, 3000}, std::nullopt, 10));
    EXPECT_FALSE(adjustment.isSameCrop(std::nullopt, Rect(10, 20, 3000, 2000), 10));
    // A NaN coordinate must never count as the same crop, however wide the tolerance.
    EXPECT_FALSE(adjustment.isSameCrop(Size{4000, 3000}, Rect(std::nan(""), 20, 3000, 2000), 10));

    // Negative zero equals zero and stays inactive, while 0.01 is active even when disabled:
    // activity looks at the angle, not at the flag.
    EXPECT_FALSE(StraightenAdjustment(CatalogType::Lightroom, true, -0.0).hasActiveAdjustments());
    EXPECT_TRUE(StraightenAdjustment(CatalogType::Lightroom, false, 0.01).hasActiveAdjustments());
    const StraightenAdjustment straighten(CatalogType::Lightroom, true, 90);
    const Rect bounds = straighten.boundingRect(Rect(0, 0, 4000, 3000));
    EXPECT_EQ(bounds.origin, Point::zero());
    // The cosine of a right angle is not exactly 0 in floating point, so the swapped sides are
    // compared with a tolerance.
    EXPECT_NEAR(bounds.width(), 3000, 1e-9);
    EXPECT_NEAR(bounds.height(), 4000, 1e-9);
    const Rect inscribed =
        StraightenAdjustment(CatalogType::Lightroom, true, 0).croppedRect(Rect(0, 0, 4000, 3000));
    EXPECT_EQ(inscribed, Rect(0, 0, 4000, 3000));

    EXPECT_FALSE(flip_type::fromRawValue(4));
    EXPECT_FALSE(flip_type::fromRawValue(-1));
    EXPECT_EQ(flip_type::fromRawValue(3), FlipType::FlipBoth);
    EXPECT_EQ(nlohmann::json(FlipType::FlipVertical), 2);
    EXPECT_EQ(nlohmann::json(1).get<FlipType>(), FlipType::FlipHorizontal);
    // Reading JSON throws for an unknown number, where fromRawValue returns an empty optional.
    EXPECT_THROW(nlohmann::json(4).get<FlipType>(), nlohmann::json::exception);
    EXPECT_EQ(FlipAdjustment(CatalogType::Lightroom, false, FlipType::FlipBoth).description(), "Both");
    EXPECT_EQ(FlipAdjustment(CatalogType::Lightroom).description(), "None");
    EXPECT_TRUE(
        FlipAdjustment(CatalogType::Lightroom, false, FlipType::FlipHorizontal).hasActiveAdjustments());
}

// Whole numbers keep one decimal, other values are written as briefly as they allow, the sign of
// -0.0 survives and 1e20 switches to exponent form. The strings are compared in full, so changing
// the number format breaks them.
TEST(GeometryAdjustments, texts) {
    EXPECT_EQ(crop({4000, 3000}, {0, 0}, {4000, 3000}).description(),
              "Crop [↔︎:4000.0 ↕︎:3000.0] -> [x:0.0 y:0.0 ↔︎:4000.0 ↕︎:3000.0]");
    EXPECT_EQ(crop({4000.5, 3000}, {12.25, -0.0}, {0.1, 1e20}).description(),
              "Crop [↔︎:4000.5 ↕︎:3000.0] -> [x:12.25 y:-0.0 ↔︎:0.1 ↕︎:1e+20]");
    EXPECT_EQ(StraightenAdjustment(CatalogType::Lightroom, true, 1.5).description(), "Straighten [∡:1.5]");
    EXPECT_EQ(StraightenAdjustment(CatalogType::Lightroom, true, -2).description(), "Straighten [∡:-2.0]");
}
