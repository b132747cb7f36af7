// The crop description built from a version's geometry (straighten only, straighten and crop, crop
// only), the synthetic-crop test that reads it back, and the two descriptions.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarStateInfo.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace quor;
using ::testing::HasSubstr;

namespace {

// `info()` stores one number in both aspect fields, so an expected record carries either this
// constant, when the crop has the image's proportions or their inverse, or 0 when it has neither.
constexpr double keeps = LuminarStateCropInfo::keepsImageAspect;

// Builds the edit stack each case starts from. The crop can arrive switched on or off through
// `crop()`, but a straightening made here is switched on, so a test that needs a disabled one has
// to replace `_straightenAdjustment` afterwards.
quor::testing::StoredAdjustmentStack stack(std::int64_t rotation, std::optional<CropAdjustment> crop,
                                           std::optional<double> straightenDegrees) {
    quor::testing::StoredAdjustmentStack result;
    // The expected rectangles are worked out from this 1000 by 800 size, a ratio of 1.25, and
    // `crop()` repeats it. Changing one without the other makes the two disagree about the image.
    result._originalImageSize = {1000, 800};
    result._originalImageRotation = rotation;
    result._cropAdjustment = std::move(crop);
    // This asks whether an angle was given, not whether it is non-zero: 0.0 still stores a
    // straightening, which is how the "straightened by 0 degrees" cases differ from those passing
    // `std::nullopt`.
    if (straightenDegrees)
        result._straightenAdjustment = StraightenAdjustment(CatalogType::Unknown, true, *straightenDegrees);
    return result;
}

// The default origin and the enabled flag let most cases name just the size. A zero side is passed
// on unchanged, which the cases that expect no description rely on.
CropAdjustment crop(Size newSize, Point origin = {100, 50}, bool enabled = true) {
    return CropAdjustment(CatalogType::Unknown, enabled, false, {1000, 800}, newSize, origin, 0);
}

// Makes an expected record by hand. `guidesType` is left at its default, and `rotation` is in
// radians, so callers convert from degrees first.
LuminarStateCropInfo info(double x, double y, double w, double h, double imageW, double imageH,
                          double rotation, double aspect) {
    LuminarStateCropInfo result;
    result.cropRectX = x;
    result.cropRectY = y;
    result.cropRectWidht = w;
    result.cropRectHeight = h;
    result.imageSizeWidht = imageW;
    result.imageSizeHeight = imageH;
    result.rotation = rotation;
    // Both aspect fields get the same value, so a record with two different ones cannot be built
    // through this helper.
    result.aspectRatioWidht = result.aspectRatioHeight = aspect;
    return result;
}

} // namespace

TEST(LuminarStateCropInfo, BuiltFromTheVersionsGeometry) {
    // The straightened origins agree with measuring the crop's centre from the middle of the
    // turned image's bounding box. At 10 degrees that box is about 1123.7 by 961.5, so centre
    // (300, 200) lies (-261.9, -280.7) from its middle. Turning this by 10 degrees gives about
    // (-209.1, -321.9); adding the image centre (500, 400) and taking off half of 400 by 300 gives
    // (90.9, -71.9), rounded to (91, -72). A negative origin is therefore a normal result.
    const double ten = 10 * M_PI / 180;
    struct Case {
        const char* what;
        quor::testing::StoredAdjustmentStack stack;
        LuminarStateCropInfo expected;
    };
    // A quarter turn swaps the sides and moves the origin: x becomes the old y, 50, and y becomes
    // 1000 - 100 - 400 = 500. For the aspect, 500/400 equals 1000/800 and 400/500 equals its
    // inverse, so both get the constant, while 400/300 gets 0. Straightening by 0 degrees without
    // a crop describes the full image; with a crop it gives the same record as the plain crop.
    const std::vector<Case> cases{
        {"a plain crop", stack(0, crop({400, 300}), std::nullopt), info(100, 50, 400, 300, 1000, 800, 0, 0)},
        {"a plain crop turned", stack(90, crop({400, 300}), std::nullopt),
         info(50, 500, 300, 400, 800, 1000, 0, 0)},
        {"the image's proportions", stack(0, crop({500, 400}), std::nullopt),
         info(100, 50, 500, 400, 1000, 800, 0, keeps)},
        {"the inverse proportions", stack(0, crop({400, 500}), std::nullopt),
         info(100, 50, 400, 500, 1000, 800, 0, keeps)},
        {"straightened by 0 degrees", stack(0, std::nullopt, 0.0),
         info(0, 0, 1000, 800, 1000, 800, 0, keeps)},
        {"a crop straightened by 0 degrees", stack(0, crop({400, 300}), 0.0),
         info(100, 50, 400, 300, 1000, 800, 0, 0)},
        {"a crop straightened by 10 degrees", stack(0, crop({400, 300}), 10.0),
         info(91, -72, 400, 300, 1000, 800, ten, 0)},
        {"a crop straightened by -10 degrees", stack(0, crop({400, 300}), -10.0),
         info(-7, 19, 400, 300, 1000, 800, -ten, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<LuminarStateCropInfo> built = LuminarStateCropInfo::from(c.stack);
        // Stops the test before the optional is dereferenced, since reading an empty one is
        // undefined behaviour.
        ASSERT_TRUE(built.has_value());
        EXPECT_EQ(*built, c.expected) << built->description();
        // The expected record never sets this field, so its value is pinned here on its own.
        EXPECT_EQ(built->guidesType, 0);
    }
}

// With a straightening and no crop, `from()` makes up a crop that fits the turned image.
// `isSynthetic()` has to recognise that crop from the record's numbers, so the two must agree on
// the same geometry.
TEST(LuminarStateCropInfo, StraightenOnlyGivesTheSyntheticCropReadBackAsSuch) {
    // The angles cover both signs, one just under 45 degrees and one far beyond a quarter turn.
    // Each is tried with an unturned and a quarter-turned image, eight records in all.
    for (const double degrees : {5.0, -3.5, 44.0, 300.0}) {
        for (const std::int64_t rotation : {0, 90}) {
            const auto built = LuminarStateCropInfo::from(stack(rotation, std::nullopt, degrees));
            ASSERT_TRUE(built.has_value());
            // The image side stays as stored, not turned by the quarter turns.
            EXPECT_EQ(built->imageSizeWidht, 1000);
            EXPECT_EQ(built->imageSizeHeight, 800);
            // The angle is stored as given, converted but not reduced: 300 degrees stays about
            // 5.236 radians instead of becoming -60 degrees. The image's quarter turn is not added
            // to it either.
            EXPECT_DOUBLE_EQ(built->rotation, degrees * M_PI / 180);
            // None of these angles is a multiple of 90 degrees, so the crop has to be narrower
            // than the stored image width.
            EXPECT_LT(built->cropRectWidht, 1000);
            EXPECT_TRUE(built->isSynthetic()) << built->description();
        }
    }
    // A hand-made crop well inside the straightened image is not synthetic; nor is any crop without
    // a rotation, or one with a zero side.
    LuminarStateCropInfo manual = *LuminarStateCropInfo::from(stack(0, std::nullopt, 5.0));
    // The angle stays at 5 degrees and the height is untouched, so the 40 missing from the width
    // is the one thing that can turn the answer to no.
    manual.cropRectWidht -= 40;
    EXPECT_FALSE(manual.isSynthetic());
    EXPECT_FALSE(info(0, 0, 1000, 800, 1000, 800, 0, keeps).isSynthetic());
    // The rotation is 0.1 here, so the zero sides, not a missing rotation, have to give the
    // refusal.
    EXPECT_FALSE(info(0, 0, 0, 0, 1000, 800, 0.1, keeps).isSynthetic());
    LuminarStateCropInfo turned = *LuminarStateCropInfo::from(stack(0, std::nullopt, 5.0));
    turned.rotation += 2 * M_PI; // the angle read back is reduced, the stored one is not
    // A full extra turn leaves the picture in the same place, so about 6.370 radians must match
    // the same crop as 0.087.
    EXPECT_TRUE(turned.isSynthetic());
}

// `from()` has two ways to return nothing: quietly, when there is nothing to describe, or with one
// severe log record, when a zero side makes the geometry impossible. Each case states which of the
// two it expects.
TEST(LuminarStateCropInfo, NothingWithoutACropToDescribe) {
    // The capture has to exist before the first `from()` call, because the cases below judge the
    // log as well as the result.
    const auto log = quor::testing::catalogLogCapture();
    quor::testing::StoredAdjustmentStack disabledStraighten = stack(0, std::nullopt, std::nullopt);
    disabledStraighten._straightenAdjustment = StraightenAdjustment(CatalogType::Unknown, false, 5);
    quor::testing::StoredAdjustmentStack noImage = stack(0, crop({400, 300}), std::nullopt);
    // One image side is zeroed while the crop itself stays valid, so the failure can come from the
    // image size alone. The straightened variant below zeroes the other side.
    noImage._originalImageSize = {0, 800};
    quor::testing::StoredAdjustmentStack noImageStraightened = stack(0, crop({400, 300}), 5.0);
    noImageStraightened._originalImageSize = {1000, 0};
    struct Case {
        const char* what;
        quor::testing::StoredAdjustmentStack stack;
        // Holds the name the message gives to the size or rectangle with the zero side;
        // `std::nullopt` means the log must stay empty.
        std::optional<std::string> logged;
    };
    // Width and height are not treated alike: a crop of 0 by 300 is dropped quietly, while 400 by
    // 0 is logged. The logged name also depends on the path taken, `rotatedSize` for a plain crop
    // and `rotatedNewRect` for a straightened one.
    const std::vector<Case> cases{
        {"no crop, no straighten", stack(0, std::nullopt, std::nullopt), std::nullopt},
        {"both switched off", disabledStraighten, std::nullopt},
        {"a crop switched off", stack(0, crop({400, 300}, {100, 50}, false), std::nullopt), std::nullopt},
        {"a crop of zero width", stack(0, crop({0, 300}), std::nullopt), std::nullopt},
        {"a straightened crop of zero width", stack(0, crop({0, 300}), 5.0), std::nullopt},
        {"a zero image side", noImage, "rotatedImageSize"},
        {"a zero crop height", stack(0, crop({400, 0}), std::nullopt), "rotatedSize"},
        {"a zero image side, straightened", noImageStraightened, "originalSizeWithRotation"},
        {"a zero crop height, straightened", stack(0, crop({400, 0}), 5.0), "rotatedNewRect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One capture serves every case, so records left by an earlier case would break the count
        // of exactly one below.
        log->clear();
        EXPECT_FALSE(LuminarStateCropInfo::from(c.stack).has_value());
        if (!c.logged) {
            EXPECT_TRUE(log->records().empty());
            continue;
        }
        // Guards the `[0]` accesses that follow, and also fails if one bad crop is reported twice.
        ASSERT_EQ(log->records().size(), 1u);
        EXPECT_EQ(log->records()[0].level, LogLevel::severe);
        // The text is matched letter for letter, the spelling "accross" included, so correcting
        // the message means changing this test too.
        EXPECT_THAT(log->messages()[0],
                    HasSubstr("Came accross a minDimension=0.0 for " + *c.logged + " in cropInfo "));
        EXPECT_THAT(log->messages()[0], HasSubstr(". Ignoring crop."));
    }
}

TEST(LuminarStateCropInfo, DescriptionsAndTheCropText) {
    const LuminarStateCropInfo plain = info(100, 50, 400, 300, 1000, 800, 0, 0);
    // Numbers are written with six decimals, the arrows mark width and height, and U+FE0E asks for
    // their plain text form instead of an emoji. Two spaces separate the last parts.
    EXPECT_EQ(plain.description(),
              "Crop [\u2194\uFE0E:1000.000000 \u2195\uFE0E:800.000000] -> [x:100.000000 y:50.000000 "
              "\u2194\uFE0E:400.000000 \u2195\uFE0E:300.000000]  Rotation:0.000000  Synthetic:no");
    // 5 degrees is 5 * pi / 180 = 0.0872665 radians, shown as 0.087266; with no crop in the stack
    // the record counts as synthetic.
    EXPECT_THAT(LuminarStateCropInfo::from(stack(0, std::nullopt, 5.0))->description(),
                HasSubstr("  Rotation:0.087266  Synthetic:yes"));
    EXPECT_EQ((LuminarStateCreationInfo{"1234", "Mac", "1.5.1"}.description()),
              "Build: 1234 - Platform: Mac - Version: 1.5.1");

    // The crop column's text reads back as the same record, the aspect constant included.
    const LuminarStateCropInfo kept = *LuminarStateCropInfo::from(stack(0, crop({500, 400}), std::nullopt));
    EXPECT_EQ(cropInfoFromText(xmlRepresentation(kept)), kept);
    // Compares the plain numbers exactly, so the text has to carry enough of the constant to
    // restore the same double.
    EXPECT_EQ(cropInfoFromText(xmlRepresentation(kept)).aspectRatioWidht, keeps);
}
