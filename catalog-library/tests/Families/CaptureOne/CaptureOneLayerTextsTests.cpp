// The layer texts (curves, tuples, levels, white point, vignetting) and the geometry read from
// ZROTATION, ZCROP and ZFLIP. Every number table runs twice: in the C locale and in a locale that
// writes decimal commas, which must change nothing.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

namespace quor {
namespace {

using Curve = std::vector<CurvePoint>;
using Quad = std::array<double, 4>;

// Runs the checks in the C locale, then again with decimal commas (when the machine has the locale).
void inEachLocale(const std::function<void()>& checks) {
    // The first run uses the locale the test process is in, which is the C locale unless something
    // has changed it.
    checks();
    // The name is copied into a string because a later `setlocale` call may overwrite the buffer
    // that the returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale is not installed. Nothing has changed then, and the second
    // run is left out without failing the test.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        // Marks failures of the second run, so that a failure with this line in its trace points
        // to the decimal comma.
        SCOPED_TRACE("de_DE.UTF-8");
        checks();
    }
    // The locale belongs to the whole process: if it were not put back, the tests that follow
    // would run with decimal commas.
    std::setlocale(LC_ALL, previous.c_str());
}

// Compares the whole message, not a part of it, and does not look at the level. Tests that care
// about the level read it from the records.
bool logged(const MemoryLogDestination& capture, std::string_view message) {
    for (const auto& line : capture.messages())
        if (line == message)
            return true;
    return false;
}

TEST(CaptureOneCurveText, readsPointsAndRefusesWhatIsNoCurve) {
    inEachLocale([] {
        // Empty parts between semicolons are skipped, but at least one point must remain, so ";"
        // is no curve. Blanks are refused, and so are "inf", "nan" and hexadecimal numbers, which
        // the C library's own number reader would accept. "0,5,0,5" has four numbers where a point
        // has two: a comma only ever separates x and y.
        const struct {
            std::string_view text;
            std::optional<Curve> points;
        } cases[] = {
            {"0,0;1,1", Curve{{0, 0}, {1, 1}}},
            {";0.5,0.25;", Curve{{0.5, 0.25}}},
            {"0.250,0.750", Curve{{0.25, 0.75}}},
            {"0.000,0.000;;1.000,1.000", Curve{{0, 0}, {1, 1}}},
            {"-1e-1,2E0;.5,5.", Curve{{-0.1, 2}, {0.5, 5}}},
            {"", std::nullopt},
            {";", std::nullopt},
            {"0.000, 0.000;1.000,1.000", std::nullopt},
            {"0.000,0.000 ;1.000,1.000", std::nullopt},
            {"0.1,0.2,0.3", std::nullopt},
            {"0.1;0.2", std::nullopt},
            {"0,5,0,5;1,1", std::nullopt},
            {"inf,0;1,1", std::nullopt},
            {"nan,0;1,1", std::nullopt},
            {"0x1p-1,0;1,1", std::nullopt},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.text));
            // The capture is asked for anew in each case. The refused text is part of the message,
            // which ties the line to its case.
            auto capture = testing::catalogLogCapture();
            EXPECT_EQ(_extractCurve(c.text), c.points);
            const std::string line =
                "Unable to extract TonalCurve because of corrupted data : " + std::string(c.text);
            // Checks both directions: a refused text must leave this line, and a text that was
            // read must not.
            EXPECT_EQ(logged(*capture, line), !c.points);
        }
    });
}

TEST(CaptureOneCurveText, gettersReadTheNeutralCurveForNullButNotForTheEmptyText) {
    // A value-initialised layer has its optional columns absent, which stands for NULL in the
    // catalog.
    ZVARIANTLAYER layer{};
    EXPECT_EQ(layer.rgbCurve(), (Curve{{0, 0}, {1, 1}}));
    EXPECT_EQ(layer.lumaCurve(), (Curve{{0, 0}, {1, 1}}));
    // An empty text is a stored value and is parsed like any other. It holds no point, so the
    // result is absent and not the neutral curve. The three channels are read apart: one
    // unreadable text does not affect the green curve.
    layer.ZGRADATIONCURVERED = "";
    layer.ZGRADATIONCURVEGREEN = "0,0;0.5,0.6;1,1";
    layer.ZGRADATIONCURVEBLUE = "garbage";
    EXPECT_EQ(layer.redCurve(), std::nullopt);
    EXPECT_EQ(layer.greenCurve(), (Curve{{0, 0}, {0.5, 0.6}, {1, 1}}));
    EXPECT_EQ(layer.blueCurve(), std::nullopt);
}

TEST(CaptureOneCurveText, writesThreeDecimalsAndDropsWhatCaptureOneRefuses) {
    inEachLocale([] {
        // The x may go slightly past 1: 1.005 is kept here, while the next test shows 1.01 being
        // dropped. A point with a NaN is left out and the points around it stay.
        const struct {
            Curve points;
            std::string text;
        } cases[] = {
            {{{0, 0}, {1, 1}}, "0.000,0.000;1.000,1.000"},
            // A second point at the same x (both above 0) is dropped, a repeated x of 0 is not.
            {{{0, 0}, {0.5, 0.2}, {0.5, 0.3}, {1, 1}}, "0.000,0.000;0.500,0.200;1.000,1.000"},
            {{{0, 0}, {0, 0.5}, {1, 1}}, "0.000,0.000;0.000,0.500;1.000,1.000"},
            {{{0, 0}, {1.005, 1}}, "0.000,0.000;1.005,1.000"},
            {{{0.12345, 0.5}, {1, 1}}, "0.123,0.500;1.000,1.000"},
            {{{0, 0}, {std::nan(""), 0.5}, {1, 1}}, "0.000,0.000;1.000,1.000"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(asCaptureOneString(c.points), c.text);
    });
}

TEST(CaptureOneCurveText, fewerThanTwoPointsWriteTheNeutralCurveAndSaySo) {
    auto capture = testing::catalogLogCapture();
    // The second point is dropped because of its x of 1.01. That leaves one point, too few for a
    // curve, so the neutral one is written in its place.
    const Curve onePoint{{0, 0}, {1.01, 1}};
    EXPECT_EQ(asCaptureOneString(onePoint), "0.000,0.000;1.000,1.000");
    // The message shows the curve as it was given and, after the colon, the text that was left of
    // it.
    EXPECT_TRUE(logged(*capture, "The C1 optimization of Curve:[ControlPoint[x=0.000,y=0.000], "
                                 "ControlPoint[x=1.010,y=1.000]] resulted in 1 point only:0.000,0.000. "
                                 "Replaced by default."));
    const auto records = capture->records();
    // `back()` on an empty list is undefined, so the test must stop here if nothing was logged.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().level, LogLevel::severe);

    // Removes the first message so that the next check can only match what the empty curve logs.
    capture->clear();
    // An empty curve takes the same path. The message still speaks of 1 point, with nothing after
    // the colon because no text was left.
    EXPECT_EQ(asCaptureOneString({}), "0.000,0.000;1.000,1.000");
    EXPECT_TRUE(
        logged(*capture, "The C1 optimization of Curve:[] resulted in 1 point only:. Replaced by default."));
}

TEST(CaptureOneTupleText, quadsWithBlanksAndOneTrailingSeparator) {
    inEachLocale([] {
        // The two readers differ in two ways. The double reader accepts one trailing semicolon and
        // the other does not. The other also reads in single precision and widens the result, so
        // "0.1" gives double(0.1f), which is not equal to 0.1. Both allow blanks, tabs and line
        // breaks around a number.
        const struct {
            std::optional<std::string> text;
            std::optional<Quad> doubles;
            std::optional<Quad> floats;
        } cases[] = {
            {"0.000000;0.000000;0.000000;0.000000", Quad{0, 0, 0, 0}, Quad{0, 0, 0, 0}},
            {" 1 ;\t2.5;\n-3e1 ; 4 \n", Quad{1, 2.5, -30, 4}, Quad{1, 2.5, -30, 4}},
            {"0.1;0.2;0.3;0.4", Quad{0.1, 0.2, 0.3, 0.4},
             Quad{double(0.1f), double(0.2f), double(0.3f), double(0.4f)}},
            // Our writer writes no trailing separator, but stored levels may carry one.
            {"0.000000;0.000000;0.000000;0.000000;", Quad{0, 0, 0, 0}, std::nullopt},
            {"1;2;3;4;;", std::nullopt, std::nullopt},
            {"1;2;3", std::nullopt, std::nullopt},
            {"1;2;3;4;5", std::nullopt, std::nullopt},
            {"1,5;2;3;4", std::nullopt, std::nullopt},
            {"1;2;3;inf", std::nullopt, std::nullopt},
            {"1;2;3;4x", std::nullopt, std::nullopt},
            {"", std::nullopt, std::nullopt},
            {std::nullopt, std::nullopt, std::nullopt},
        };
        for (const auto& c : cases) {
            // The "<nil>" only labels the trace of the NULL case; the readers get the optional
            // itself.
            SCOPED_TRACE(c.text.value_or("<nil>"));
            EXPECT_EQ(parseDoubleQuad(c.text), c.doubles);
            EXPECT_EQ(parseSemicolonQuad(c.text), c.floats);
        }
    });
}

TEST(CaptureOneTupleText, whitePointIsThreeSinglePrecisionNumbers) {
    inEachLocale([] {
        ZVARIANTLAYER layer{};
        EXPECT_EQ(layer.whiteBalanceXYZ(), std::nullopt);
        // Blanks around the numbers are allowed. The expected values are written as floats widened
        // to double because a comparison with plain 0.95 would fail; 1.0 is the same in both
        // precisions.
        layer.ZWHITEBALANCE = "0.950000; 1.000000 ;1.089000";
        EXPECT_EQ(layer.whiteBalanceXYZ(), (std::array<double, 3>{double(0.95f), 1.0, double(1.089f)}));
        layer.ZWHITEBALANCE = "0.95;1.0";
        EXPECT_EQ(layer.whiteBalanceXYZ(), std::nullopt);
        // Exactly three numbers are needed, and a trailing semicolon is refused, unlike in the
        // double reader of the levels.
        layer.ZWHITEBALANCE = "0.95;1.0;1.0;";
        EXPECT_EQ(layer.whiteBalanceXYZ(), std::nullopt);
    });
}

// Fills the five columns that the levels are read from. The two target columns default to their
// neutral texts, so a test names only what it changes; `std::nullopt` stands for NULL.
ZVARIANTLAYER
levelsLayer(std::optional<std::string> shadow, std::optional<std::string> highlight,
            std::optional<std::string> midtone,
            std::optional<std::string> targetShadow = "0.000000;0.000000;0.000000;0.000000",
            std::optional<std::string> targetHighlight = "1.000000;1.000000;1.000000;1.000000") {
    ZVARIANTLAYER layer{};
    layer.ZLEVELSSHADOW = std::move(shadow);
    layer.ZLEVELSHIGHLIGHT = std::move(highlight);
    layer.ZMIDTONE = std::move(midtone);
    layer.ZLEVELSTARGETSHADOW = std::move(targetShadow);
    layer.ZLEVELSTARGETHIGHLIGHT = std::move(targetHighlight);
    return layer;
}

// The neutral texts, spelled exactly as the code compares them. The midtone is neutral at `low`,
// like the shadow.
const std::string low = "0.000000;0.000000;0.000000;0.000000";
const std::string high = "1.000000;1.000000;1.000000;1.000000";

TEST(CaptureOneLevels, neutralTextsAreNoLevelsAndSayNothing) {
    auto capture = testing::catalogLogCapture();
    // Starts from an empty log, since the last check wants no message at all from the two calls.
    capture->clear();
    const auto layer = levelsLayer(low, high, low);
    EXPECT_FALSE(layer.hasLevelsAdjustment());
    EXPECT_EQ(layer.levelsAdjustment(), std::nullopt);
    EXPECT_TRUE(capture->messages().empty());
}

TEST(CaptureOneLevels, aMissingColumnIsLevelsWithoutData) {
    auto capture = testing::catalogLogCapture();
    // A NULL midtone is not the neutral text, so the layer counts as having levels. They cannot be
    // built without it, though, and the result is absent with a message.
    const auto layer = levelsLayer(low, high, std::nullopt);
    EXPECT_TRUE(layer.hasLevelsAdjustment());
    EXPECT_EQ(layer.levelsAdjustment(), std::nullopt);
    EXPECT_TRUE(logged(*capture, "Levels were detected in C1 but some of the data was nil"));
    // An error, while the replaced curve above is logged as severe.
    EXPECT_EQ(capture->records().back().level, LogLevel::error);
}

TEST(CaptureOneLevels, neutralValuesSpelledOtherwiseGiveTheIdentityLevelsSwitchedOff) {
    inEachLocale([] {
        // Neutral is decided by comparing text, not numbers: "0;0;0;0" differs from the
        // six-decimal spelling, so levels are detected and parsed. The trailing semicolon in the
        // last text is accepted here.
        const auto layer = levelsLayer("0;0;0;0", "1;1;1;1", "0;0;0;0", "0;0;0;0", "1;1;1;1;");
        EXPECT_TRUE(layer.hasLevelsAdjustment());
        const auto levels = layer.levelsAdjustment();
        ASSERT_TRUE(levels);
        // The parsed numbers are the identity, so the result equals a newly made adjustment and is
        // switched off. A caller must look at `isEnabled`, not only at whether there is a value.
        EXPECT_EQ(*levels, LevelsDevelopmentAdjustment(CatalogType::CaptureOne));
        EXPECT_FALSE(levels->isEnabled);
        EXPECT_FALSE(levels->hasActiveAdjustments());
    });
}

TEST(CaptureOneLevels, shadowHighlightAndMidtoneMoveTheFivePoints) {
    inEachLocale([] {
        // Only the first number of each text is changed, and that is the red channel. The others
        // keep shadow 0, highlight 1 and midtone 0 and so must stay the identity.
        const auto layer = levelsLayer("0.1;0;0;0", "0.9;1;1;1", "0.5;0;0;0");
        const auto M = layer.levelsMidtonePositions();
        ASSERT_TRUE(M);
        // The centre between 0.1 and 0.9 is 0.5. The midtone of 0.5 moves it half of the way to
        // the highlight, to 0.7. The next channel has midtone 0 between 0 and 1 and stays at 0.5.
        EXPECT_DOUBLE_EQ((*M)[0], 0.7);
        EXPECT_DOUBLE_EQ((*M)[1], 0.5);
        const auto levels = layer.levelsAdjustment();
        ASSERT_TRUE(levels);
        using Pair = LevelsDevelopmentAdjustment::Pair;
        const auto& red = levels->redChannel;
        // The positions come from sums and products of decimals that have no exact binary form, so
        // they are compared within a tolerance and not for equality.
        const auto near = [](Pair actual, Pair expected) {
            return std::fabs(actual.src - expected.src) < 1e-12 &&
                   std::fabs(actual.dest - expected.dest) < 1e-12;
        };
        EXPECT_TRUE(near(red.low(), {0.1, 0}));
        // The two points in between lie halfway: 0.4 between 0.1 and 0.7, and 0.8 between 0.7 and
        // 0.9. Their targets stay at 0.25 and 0.75.
        EXPECT_TRUE(near(red.shadow(), {0.4, 0.25}));
        EXPECT_TRUE(near(red.mid(), {0.7, 0.5}));
        EXPECT_TRUE(near(red.highlight(), {0.8, 0.75}));
        EXPECT_TRUE(near(red.high(), {0.9, 1}));
        EXPECT_TRUE(levels->greenChannel.isIdentity());
        EXPECT_TRUE(levels->blueChannel.isIdentity());
        EXPECT_TRUE(levels->luminanceChannel.isIdentity());
        EXPECT_EQ(levels->model, CatalogType::CaptureOne);
    });
}

TEST(CaptureOneVignetting, amountAndTypeFromTheBarText) {
    inEachLocale([] {
        // The amount is the first number times 25, so -2 gives -50 and 4 gives 100. A 1 in the
        // third place means circular, whatever the fourth says; with a 0 there, the fourth chooses
        // between elliptic (1) and circular (0) on the crop. The second number changes nothing
        // here, but it must be a whole number: 0.5 is refused. Exactly four parts are needed.
        const struct {
            std::optional<std::string> text;
            std::optional<double> amount;
            VignettingType type;
        } cases[] = {
            {"0.000000|0|0|1", 0.0, VignettingType::EllipticOnCrop},
            {"-2|0|1|0", -50.0, VignettingType::Circular},
            {"1.5|7|0|0", 37.5, VignettingType::CircularOnCrop},
            {" 4 | 0 | 1 | 1 ", 100.0, VignettingType::Circular},
            {"1|0|0", std::nullopt, {}},
            {"1|0|0|1|", std::nullopt, {}},
            {"1|0.5|0|1", std::nullopt, {}},
            {"", std::nullopt, {}},
            {std::nullopt, std::nullopt, {}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.value_or("<nil>"));
            ZVARIANTLAYER layer{};
            layer.ZLENSVIGNETTING = c.text;
            const auto vignetting = layer.creativeVignetting();
            // Refused texts go no further than the `continue` below, so the type in their cases is
            // only a filler. An amount of 0 still gives a vignetting that is enabled.
            ASSERT_EQ(vignetting.has_value(), c.amount.has_value());
            if (!vignetting)
                continue;
            EXPECT_TRUE(vignetting->isEnabled);
            EXPECT_EQ(vignetting->amount, c.amount);
            EXPECT_EQ(vignetting->type, c.type);
            // The text says nothing about these four settings, so they must stay absent and not
            // become 0.
            EXPECT_FALSE(vignetting->midpoint || vignetting->feather || vignetting->roundness ||
                         vignetting->highlights);
        }
    });
}

TEST(CaptureOneLayerGeometry, rotationSplitsIntoQuarterTurnAndStraighten) {
    const double infinity = std::numeric_limits<double>::infinity();
    // The angle is split into the nearest quarter turn and what remains: 92 is 90 and 2, 88 is 90
    // and -2. Halfway cases go to the even quarter: 45 stays at 0 with 45 left, 135 goes to 180
    // with -45. A remainder of zero is absent, not 0. At 360 there is no quarter turn left, yet
    // the layer still counts as rotated.
    const struct {
        std::optional<double> rotation;
        Rotation90 quarterTurn;
        std::optional<double> straighten;
        bool hasRotation;
    } cases[] = {
        {92, Rotation90::rotation90, 2, true},
        {88, Rotation90::rotation90, -2, true},
        {45, Rotation90::noRotation, 45, true},
        {135, Rotation90::rotation180, -45, true},
        {270, Rotation90::rotation270, std::nullopt, true},
        {360, Rotation90::noRotation, std::nullopt, true},
        {450, Rotation90::rotation90, std::nullopt, true},
        // A negative angle turns the other way, as the crop and the versions' orientation read it.
        {-90, Rotation90::rotation270, std::nullopt, true},
        {-92, Rotation90::rotation270, -2, true},
        {-180, Rotation90::rotation180, std::nullopt, true},
        {0, Rotation90::noRotation, std::nullopt, false},
        {std::nullopt, Rotation90::noRotation, std::nullopt, false},
        {infinity, Rotation90::noRotation, std::nullopt, false},
        {std::nan(""), Rotation90::noRotation, std::nullopt, false},
        {1e300, Rotation90::noRotation, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation ? std::to_string(*c.rotation) : "absent");
        ZVARIANTLAYER layer{};
        layer.ZROTATION = c.rotation;
        EXPECT_EQ(layer.quarterTurnRotation(), c.quarterTurn);
        EXPECT_EQ(layer.straightenAngle(), c.straighten);
        EXPECT_EQ(layer.hasStraighten(), c.straighten.has_value());
        EXPECT_EQ(layer.hasRotation(), c.hasRotation);
        // The layer has no crop, so this must agree with `hasStraighten` in each case.
        EXPECT_EQ(layer.isStraightenedWithoutCrop(), c.straighten.has_value());
    }
}

TEST(CaptureOneLayerGeometry, rotationRelativeToAnAngle) {
    ZVARIANTLAYER layer{};
    layer.ZROTATION = 95;
    // The stored angle less the given one: 95 - 90 is 5.
    EXPECT_EQ(layer.rotation(90), 5.0);
    EXPECT_EQ(layer.rotation(std::nullopt), std::nullopt);
    layer.ZROTATION = 10;
    // 10 - 270 is -260, which is brought into the full turn by adding 360 and gives 100. If either
    // angle is absent, so is the result.
    EXPECT_EQ(layer.rotation(270), 100.0);
    layer.ZROTATION = std::nullopt;
    EXPECT_EQ(layer.rotation(90), std::nullopt);
}

TEST(CaptureOneLayerGeometry, cropNeedsAReadableSizeOfAtLeastOneThousandth) {
    inEachLocale([] {
        // The last two numbers are the size, and each must be at least 0.001: that value itself
        // passes, and 0.0009 in either place does not. A text that is not exactly four numbers
        // counts as no crop, and so does one with a trailing semicolon.
        const struct {
            std::optional<std::string> crop;
            bool hasCrop;
        } cases[] = {
            {"0.000000;0.000000;0.000000;0.000000", false},
            {"0.1;0.1;0.001;0.001", true},
            {"0.1;0.1;0.0009;0.5", false},
            {"0.1;0.1;0.5;0.0009", false},
            {" 0.1 ; 0.2 ; 0.5 ; 0.6 ", true},
            {"0.1;0.2;0.5", false},
            {"0.1;0.2;0.5;0.6;", false},
            {std::nullopt, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.crop.value_or("<nil>"));
            ZVARIANTLAYER layer{};
            layer.ZCROP = c.crop;
            EXPECT_EQ(layer.hasCrop(), c.hasCrop);
            // An angle of 3 leaves 3 to straighten, so from here on the result depends on the crop
            // alone.
            layer.ZROTATION = 3;
            EXPECT_EQ(layer.isStraightenedWithoutCrop(), !c.hasCrop);
        }
    });
}

TEST(CaptureOneLayerGeometry, onlyAStoredZeroIsNotFlipped) {
    // The test is for "not 0", so NULL counts as flipped, and so does a number other than 1.
    const std::pair<std::optional<std::int64_t>, bool> cases[] = {
        {std::nullopt, true}, {0, false}, {1, true}, {2, true}};
    for (const auto& [flip, flipped] : cases) {
        ZVARIANTLAYER layer{};
        layer.ZFLIP = flip;
        EXPECT_EQ(layer.isFlipped(), flipped);
    }
}

TEST(CaptureOneNumberText, halvesRoundAwayFromZeroOnTheExactDigits) {
    inEachLocale([] {
        // 0.0625 is exact in binary, so it is a true half at three decimals and goes to 0.063;
        // rounding halves to even would give 0.062. The negative value goes to -0.063, away from
        // zero and not upwards.
        const struct {
            double value;
            double rounded;
        } cases[] = {
            {0.0625, 0.063},
            {0.1875, 0.188},
            {-0.0625, -0.063},
            {2.5, 2.5},
            // 1.0005 is stored just below the half and 0.9995 just above: their exact digits decide.
            {1.0005, 1.0},
            {0.0004, 0.0},
            {123.4565, 123.457},
            {0.9995, 1.0},
        };
        for (const auto& c : cases)
            EXPECT_EQ(capture_one_text::roundedHalfAwayFromZero(c.value, 3), c.rounded) << c.value;
        // A whole number keeps one decimal, "90.0", and an absent value is written as "nil". A
        // string that is present is wrapped and quoted.
        EXPECT_EQ(capture_one_text::doubleText(90), "90.0");
        EXPECT_EQ(capture_one_text::doubleText(0.5), "0.5");
        EXPECT_EQ(capture_one_text::optionalDoubleText(std::nullopt), "nil");
        EXPECT_EQ(capture_one_text::optionalText(std::string("x")), "Optional(\"x\")");
    });
}

} // namespace
} // namespace quor
