/*
 * Checks the small value types that stacks are made of: when levels, corrections and vignetting
 * count as active, how enumerations convert to and from stored values, and what text each type
 * prints. Activity is mostly tested apart from the enabled flag, since the objects judge just
 * their own values. The colour mix tests use distinct numbers per channel to reveal which
 * constructor argument ends up under which letter.
 */
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/Adjustments/ColorMix.h"
#include "catalog-library/Catalogs/Model/Adjustments/LevelsDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/Adjustments/LocalCorrections.h"
#include "catalog-library/Catalogs/Model/Adjustments/RawDecodeAndVignetting.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

using namespace quor;

namespace {
using Levels = LevelsDevelopmentAdjustment;
using Pair = Levels::Pair;

// Builds a channel whose four other points keep their identity values, so a difference can come
// from the middle point alone.
Levels::Channel changedMid(Pair mid) {
    return Levels::Channel({0, 0}, {0.25, 0.25}, mid, {0.75, 0.75}, {1, 1});
}
} // namespace

TEST(LevelsAndCorrections, levelsAreActiveWhenAnyPointMoves) {
    Levels levels(CatalogType::Aperture);
    EXPECT_FALSE(levels.hasActiveAdjustments());
    // Enabling untouched levels does not make them active; some point has to move.
    levels.isEnabled = true;
    EXPECT_FALSE(levels.hasActiveAdjustments());

    // Pointers to members let one loop move the middle of each channel in turn on a fresh object,
    // so a channel left out of the activity check would show up.
    for (Levels::Channel Levels::*channel :
         {&Levels::redChannel, &Levels::greenChannel, &Levels::blueChannel, &Levels::luminanceChannel}) {
        Levels changed(CatalogType::Aperture);
        changed.*channel = changedMid({0.5, 0.6});
        EXPECT_TRUE(changed.hasActiveAdjustments());
    }
    Levels slightly(CatalogType::Aperture);
    // Just the source side of one point moves, by 0.0000001. It still counts, so points are
    // compared exactly and on both sides, even though the text with its three decimals would look
    // unchanged.
    slightly.greenChannel = Levels::Channel({0, 0}, {0.2500001, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1});
    EXPECT_TRUE(slightly.hasActiveAdjustments());
}

TEST(LevelsAndCorrections, texts) {
    const Levels levels(CatalogType::Aperture);
    const std::string identity = "0%: 0.000 -> 0.000 - 25%: 0.250 -> 0.250 - 50%: 0.500 -> 0.500 - 75%: "
                                 "0.750 -> 0.750 - 100%: 1.000 -> 1.000";
    EXPECT_EQ(Levels::Channel().description(), identity);
    EXPECT_EQ(levels.description(), "LevelsAdjustments[Off]\n  🟥: " + identity + "\n  🟩: " + identity +
                                        "\n  🟦: " + identity + "\n  🌈: " + identity);
    Levels on(CatalogType::Aperture);
    on.isEnabled = true;
    // Three decimals are printed, so 0.6125 appears as 0.613.
    on.blueChannel = changedMid({0.5, 0.6125});
    // 22 is the length of the heading including its line break.
    EXPECT_EQ(on.description().substr(0, 22), "LevelsAdjustments[On]\n");
    EXPECT_NE(on.description().find("🟦: 0%: 0.000 -> 0.000 - 25%: 0.250 -> 0.250 - 50%: 0.500 -> 0.613"),
              std::string::npos);

    RedEyeDevelopmentAdjustment redEye(CatalogType::Lightroom);
    redEye.isEnabled = true;
    EXPECT_FALSE(redEye.hasActiveAdjustments());
    EXPECT_EQ(redEye.description(), "Red-Eyes[On] spots=0");
    // A negative count is treated like zero, not as a non-zero value.
    redEye.spotCount = -2;
    EXPECT_FALSE(redEye.hasActiveAdjustments());

    PaintBasedCorrections paint(CatalogType::Lightroom);
    paint.areaCount = 3;
    // Three areas are active while the flag is still off, as the text below shows; combining the
    // two is left to the stack.
    EXPECT_TRUE(paint.hasActiveAdjustments());
    EXPECT_EQ(paint.description(), "PaintDevelopmentAdjustment[Off] areas=3");

    GradientBasedCorrections gradients(CatalogType::Lightroom);
    gradients.gradientCount = 12;
    gradients.isEnabled = true;
    EXPECT_TRUE(gradients.hasActiveAdjustments());
    EXPECT_EQ(gradients.description(), "GradientAdjustments[On] gradients=12");
    CircularGradientBasedCorrections circles(CatalogType::Lightroom);
    circles.gradientCount = 1;
    EXPECT_EQ(circles.description(), "CircularGradientAdjustments[Off] gradients=1");

    LocalDevelopmentAdjustment local(CatalogType::Lightroom);
    // Local adjustments have no count to derive their state from, so activity is whatever this
    // field was set to.
    local._hasActiveAdjustments = true;
    EXPECT_TRUE(local.hasActiveAdjustments());
    EXPECT_EQ(local.description(), "LocalAdjustments[Off]");
    local.isEnabled = true;
    EXPECT_EQ(local.description(), "LocalAdjustments[On]");
}

// The grades can be compared by how faithful the conversion is, from unknown at -1 up to original
// at 3. Reordering them would change each comparison that asks for at least a certain grade.
TEST(ConversionQuality, gradesAreOrderedAndNamed) {
    using Q = AdjustmentConversionQuality;
    namespace acq = adjustment_conversion_quality;
    // 4 and -2 lie directly outside the range, while -1 is a real grade and must not be taken for
    // a failed lookup.
    EXPECT_FALSE(acq::fromRawValue(4));
    EXPECT_FALSE(acq::fromRawValue(-2));
    EXPECT_EQ(acq::fromRawValue(-1), Q::unknown);
    EXPECT_EQ(acq::rawValue(Q::original), 3);
    EXPECT_GT(Q::exact, Q::approximate);
    EXPECT_GT(Q::withLosses, Q::unknown);
    EXPECT_LE(Q::exact, Q::exact);
    for (const Q grade : {Q::unknown, Q::withLosses, Q::approximate, Q::exact})
        EXPECT_LT(grade, Q::original);
    EXPECT_EQ(acq::description(Q::withLosses), "With losses");
    EXPECT_EQ(acq::description(Q::unknown), "Unknown");
    EXPECT_EQ(acq::description(Q::original), "Original");
    EXPECT_EQ(acq::gradedSourceTypes().size(), 5u);
    EXPECT_TRUE(acq::gradedSourceTypes().count(CatalogType::LuminarAI));
    EXPECT_FALSE(acq::gradedSourceTypes().count(CatalogType::Lightroom));
    // The duplicate collapses, so two entries remain; this also requires a hash for the
    // enumeration.
    EXPECT_EQ(std::unordered_set<Q>({Q::exact, Q::exact, Q::original}).size(), 2u);

    // The stored text has to match exactly, with its space and capitals. It differs from the
    // enumerator's name, so renaming the enumerator must not touch the text.
    EXPECT_EQ(data_origin::fromRawValue("original OK"), DataOrigin::originalOK);
    for (const char* other : {"Original OK", "originalOK", "original ok", ""})
        EXPECT_FALSE(data_origin::fromRawValue(other)) << other;
    EXPECT_EQ(nlohmann::json(DataOrigin::conversionPartial), "conversion Partial");
    EXPECT_EQ(nlohmann::json("unspecified").get<DataOrigin>(), DataOrigin::unspecified);
    // The lower-case p is enough to be refused, and here a mismatch throws instead of giving an
    // empty result.
    EXPECT_THROW(nlohmann::json("conversion partial").get<DataOrigin>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json(1).get<DataOrigin>(), nlohmann::json::exception);
    EXPECT_NE(WBAdjustmentType::incremental, WBAdjustmentType::absolute);
}

TEST(ColorMixes, kindsChannelsAndTexts) {
    EXPECT_FALSE(color_mix_type::fromRawValue(3));
    EXPECT_EQ(color_mix_type::fromRawValue(2), ColorMixType::CaptureOneBWColorSensitivityMix);
    EXPECT_EQ(color_mix_type::description(ColorMixType::CaptureOneBWColorSensitivityMix), "COBWCSM");
    EXPECT_FALSE(color_mix_color::fromRawValue("Red"));
    // The channel is looked up as cyan, although the mix exposes its value as aquaValue.
    EXPECT_FALSE(color_mix_color::fromRawValue("aqua"));
    EXPECT_EQ(color_mix_color::fromRawValue("magenta"), ColorMixColor::magenta);
    const auto& colors = color_mix_color::allCases();
    ASSERT_EQ(colors.size(), 8u);
    EXPECT_EQ(colors.front(), ColorMixColor::red);
    // Cyan sits between the warm and the blue colours in the list, not at the end where the
    // ColorMix constructor expects its value.
    EXPECT_EQ(colors[4], ColorMixColor::cyan);
    EXPECT_EQ(colors.back(), ColorMixColor::magenta);

    const std::string lightroom = catalog_type::description(CatalogType::Lightroom);
    ColorMix full{CatalogType::Lightroom, ColorMixType::FullColorMix, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(full.description(),
              "Source:" + lightroom + " Type:ROYGABPM R=0.0 O=0.0 Y=0.0 G=0.0 C=0.0 B=0.0 P=0.0 M=0.0");
    // Aqua is the last constructor argument but is printed as C, right after green. Passing 5 last
    // therefore makes the text count from 1 to 8.
    full = ColorMix{CatalogType::Lightroom, ColorMixType::FullColorMix, 1, 2, 3, 4, 6, 7, 8, 5};
    EXPECT_EQ(full.description(),
              "Source:" + lightroom + " Type:ROYGABPM R=1.0 O=2.0 Y=3.0 G=4.0 C=5.0 B=6.0 P=7.0 M=8.0");
    EXPECT_EQ(full.aquaValue(), 5);
    // The 99s fill channels that this kind does not use; none of them may appear in the text.
    const ColorMix rgb{CatalogType::Lightroom, ColorMixType::RGBMix, 30, 99, 99, -12.5, 100, 99, 99, 99};
    EXPECT_EQ(rgb.description(), "Source:" + lightroom + " Type:RGB R=30.0 G=-12.5 B=100.0");
    // This kind prints six channels in the order R, G, B, C, M, Y. The arguments are arranged so
    // that the text counts from 1 to 6, and the two 99s, orange and purple, stay out.
    const ColorMix sensitivity{
        CatalogType::Lightroom, ColorMixType::CaptureOneBWColorSensitivityMix, 1, 99, 6, 2, 3, 99, 5, 4};
    EXPECT_EQ(sensitivity.description(),
              "Source:" + lightroom + " Type:COBWCSM R=1.0 G=2.0 B=3.0 C=4.0 M=5.0 Y=6.0");

    // Arguments and text follow different orders: the numbers passed are tone, grain, strength,
    // gamma and colour, while the text starts with colour and ends with grain.
    const ApplePhotosColorMix apple{CatalogType::NewApplePhotos, 0.25, 0.5, 0.75, 1, 0.125};
    EXPECT_EQ(apple.description(), "Source:" + catalog_type::description(CatalogType::NewApplePhotos) +
                                       " Color:0.125 Tone:0.25 Strength:0.75 Gamma:1.0 Grain:0.5");
}

// The amount alone decides whether vignetting is active. A midpoint of 50 does not help while the
// amount is 0, and -0.0 equals 0.
TEST(RawDecodeAndVignetting, activityAndTexts) {
    CreativeVignetting vignette;
    EXPECT_FALSE(vignette.hasActiveAdjustments());
    vignette.amount = 0.0;
    vignette.midpoint = 50;
    EXPECT_FALSE(vignette.hasActiveAdjustments());
    vignette.amount = -0.0;
    EXPECT_FALSE(vignette.hasActiveAdjustments());
    vignette.amount = 0.5;
    // The flag is still off when the vignette reports itself active, so callers have to check
    // both.
    EXPECT_FALSE(vignette.isEnabled);
    EXPECT_TRUE(vignette.hasActiveAdjustments());
    Devignetting devignetting;
    devignetting.amount = 30;
    EXPECT_TRUE(devignetting.hasActiveAdjustments());

    // Type names must match the stored spelling in full; unknown ones give an empty result and do
    // not fall back to AppDefault.
    EXPECT_FALSE(vignetting_type::fromRawValue("exposure"));
    EXPECT_FALSE(vignetting_type::fromRawValue("Elliptic"));
    EXPECT_EQ(vignetting_type::fromRawValue("AppDefault"), VignettingType::AppDefault);
    EXPECT_EQ(vignetting_type::fromRawValue("CircularOnCrop"), VignettingType::CircularOnCrop);
    EXPECT_EQ(vignetting_type::rawValue(VignettingType::HighlightPriority), "HighlightPriority");

    EXPECT_EQ(RawDecodeAdjustment{}.description(), "Raw Decode Settings:\n");
    // The text contains the heading and no values, so different settings print alike and must be
    // compared with ==, not through their descriptions.
    EXPECT_EQ((RawDecodeAdjustment{1, 2}).description(), (RawDecodeAdjustment{3, 4}).description());
}
