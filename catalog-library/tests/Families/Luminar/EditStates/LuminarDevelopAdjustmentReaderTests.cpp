// The neutral develop adjustment read from a Luminar state: each group's fallbacks without a proxy or
// a layer, the raw and non-raw white balance, value × multiplier, the scaled sharpening radius, the
// curve lists, the black-and-white mix, and the fields no state names left alone.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopAdjustmentReader.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quor;
using namespace quor::test;

namespace {

using L = LuminarAILayerState;

// An adjustment whose every group holds something, to see what the reader leaves alone.
PhotoDevelopmentAdjustment filled() {
    // The numbers 3 to 6 below are all different, so a value that lands in the wrong field shows
    // up in the tests.
    PhotoDevelopmentAdjustment adjustment(CatalogType::Luminar4);
    adjustment.color.wb.isEnabled = true;
    adjustment.color.wb.whiteBalance = WhiteBalance::daylight;
    adjustment.color.wb.setTemperature(4100);
    adjustment.light.midcontrast = 3;
    adjustment.curves.isEnabled = true;
    adjustment.curves.rgbCurve = CurvePoints{{0, 0.1}, {1, 0.9}};
    // The luma curve differs from the RGB curve, so it can be seen to survive when a state
    // replaces the other one.
    adjustment.curves.lumaCurve = CurvePoints{{0, 0.2}, {1, 0.8}};
    adjustment.structure.isEnabled = true;
    adjustment.structure.definition = 4;
    adjustment.details.noiseReductionRadius = 5;
    adjustment.details.sharpeningRadius = 6;
    adjustment.bwChannelMixer.isEnabled = true;
    adjustment.bwChannelMixer.bwColorMix = ColorMix{};
    return adjustment;
}

// The reader returns the product of the two: 52 with a multiplier of 100 becomes 5200, and 20 with
// 0.05 becomes 1.
LuminarEffectParameter scaled(double value, double multiplier) {
    LuminarEffectParameter parameter = valued(value);
    parameter.numberMultiplier = multiplier;
    return parameter;
}

// Curve points travel in the optional number list, marked by data type 1, while the plain value
// stays zero. The list starts with one number that is not a point.
LuminarEffectParameter curve(std::vector<double> numbers) {
    LuminarEffectParameter parameter = valued(0);
    parameter.optionalDataType = 1;
    parameter.optionalDataAsDoubleArray = std::move(numbers);
    return parameter;
}

// Runs the reader over the filled adjustment, so each test sees both what was written and what was
// kept. A null proxy is allowed.
PhotoDevelopmentAdjustment read(const LuminarStateProxy* proxy) {
    PhotoDevelopmentAdjustment adjustment = filled();
    updateFromLuminarState(adjustment, proxy);
    return adjustment;
}

} // namespace

TEST(LuminarDevelopAdjustmentReader, WithoutAProxy) {
    // Both values start from the same filled adjustment, so a difference between them can come
    // only from the reader.
    const PhotoDevelopmentAdjustment before = filled();
    const PhotoDevelopmentAdjustment after = read(nullptr);
    EXPECT_EQ(after.color.wb, before.color.wb);
    EXPECT_EQ(after.curves, before.curves);
    // Without a proxy the groups fall back differently: light is switched on with seven sliders at
    // zero, colour is switched off with its sliders emptied, and effects are switched off with
    // theirs at zero.
    EXPECT_TRUE(after.light.isEnabled);
    for (const auto& value :
         {after.light.exposure, after.light.whites, after.light.blacks, after.light.brightness,
          after.light.contrast, after.light.highlights, after.light.shadows})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(after.light.midcontrast, 3);
    EXPECT_FALSE(after.color.isEnabled);
    EXPECT_EQ(after.color.saturation, std::nullopt);
    EXPECT_EQ(after.color.vibrance, std::nullopt);
    EXPECT_FALSE(after.effects.isEnabled);
    EXPECT_EQ(after.effects.dehaze, 0);
    EXPECT_EQ(after.effects.clarity, 0);
    EXPECT_EQ(after.effects.texture, 0);
    EXPECT_FALSE(after.details.isEnabled);
    EXPECT_EQ(after.details.sharpening, 0);
    // A sharpening of zero is marked as the application's default, while the radius keeps its
    // earlier value of 6.
    EXPECT_TRUE(after.details.isDefaultSharpeningForApp);
    EXPECT_EQ(after.details.sharpeningRadius, 6);
    EXPECT_FALSE(after.bwChannelMixer.isEnabled);
    // Only the switch of the mixer changes; the mix itself is kept, so switching off loses no
    // values.
    EXPECT_EQ(after.bwChannelMixer.bwColorMix, before.bwChannelMixer.bwColorMix);
    EXPECT_EQ(after.structure, before.structure);
}

TEST(LuminarDevelopAdjustmentReader, WhiteBalanceAndLight) {
    struct Case {
        std::string effect;
        std::map<std::string, LuminarEffectParameter> parameters;
        double temperature;
        WBModel model;
    };
    // The effect identifier selects the white balance model. Without a temperature the raw effect
    // falls back to 6500 and the common one to 0, since its temperature is relative.
    for (const Case& c :
         std::vector<Case>{{"MIPLRawDevelopCommonEffectID", {}, 6500, WBModel::TemperatureAndTint},
                           {"MIPLRawDevelopCommonEffectID",
                            {{"Temperature", scaled(52, 100)}},
                            5200,
                            WBModel::TemperatureAndTint},
                           {"MIPLDevelopCommonEffectID", {}, 0, WBModel::RGBTemperatureAndTint},
                           {"MIPLDevelopCommonEffectID",
                            {{"Temperature", valued(-20)}},
                            -20,
                            WBModel::RGBTemperatureAndTint}}) {
        // A copy is needed because the case is constant. The keys added below do not include the
        // temperature, so a case without one really tests the fallback.
        std::map<std::string, LuminarEffectParameter> parameters = c.parameters;
        parameters.insert({"Tint", valued(4)});
        parameters.insert({"Exposure", scaled(20, 0.05)});
        parameters.insert({"Highlights", valued(-30)});
        LuminarEffect develop = effect(c.effect, parameters);
        // The preset name decides the white balance kind and replaces the daylight setting of the
        // filled adjustment.
        develop.SelectedPresetId = "Shade";
        // Whites sit in a sub-layer of the develop layer, not in the develop effect, so the reader
        // has to gather the light group from two places.
        const auto proxy = aiProxy(
            {developLayer<L>({develop}, {layer<L>("BlacksWhitesEffectSubLayer",
                                                  {effect("MIPLBlacksWhites", {{"Whites", valued(9)}})})})});
        const PhotoDevelopmentAdjustment adjustment = read(proxy.get());
        const auto& wb = adjustment.color.wb;
        EXPECT_TRUE(wb.isEnabled);
        EXPECT_EQ(wb.wbModel(), c.model) << c.effect;
        EXPECT_EQ(wb.temperature(), c.temperature) << c.effect;
        EXPECT_EQ(wb.tint(), 4);
        EXPECT_EQ(wb.whiteBalance, WhiteBalance::shade);
        EXPECT_EQ(wb.skinWarmth(), std::nullopt);
        // The exposure is 20 times 0.05, a product of floating-point numbers, so it is compared
        // with a tolerance.
        EXPECT_DOUBLE_EQ(*adjustment.light.exposure, 1);
        EXPECT_EQ(adjustment.light.highlights, -30);
        EXPECT_EQ(adjustment.light.whites, 9);
        // Absent in the state: left as it was (0 from no earlier value).
        EXPECT_EQ(adjustment.light.shadows, std::nullopt);
        EXPECT_EQ(adjustment.light.brightness, 0);
        // The filled adjustment has 3 here. A state clears it, whereas a null proxy leaves it
        // alone.
        EXPECT_EQ(adjustment.light.midcontrast, std::nullopt);
        // Without an extended colour layer the colour group ends switched off.
        EXPECT_FALSE(adjustment.color.isEnabled);
    }
}

TEST(LuminarDevelopAdjustmentReader, SaturationVibranceAndEffects) {
    // Only saturation is named, so vibrance must come out as 0. With no proxy at all, both would
    // be empty.
    const auto colour = aiProxy({layer<L>("ExtendedColorAdjustmentLayer",
                                          {effect("MIPLSaturationEffect", {{"Saturation", valued(12)}})})});
    const PhotoDevelopmentAdjustment withColour = read(colour.get());
    EXPECT_TRUE(withColour.color.isEnabled);
    EXPECT_EQ(withColour.color.saturation, 12);
    EXPECT_EQ(withColour.color.vibrance, 0);

    struct Case {
        std::vector<L> tools;
        double dehaze;
        double clarity;
        bool enabled;
    };
    // Dehaze comes from the Landscape Enhancer layer and clarity from a sub-layer of the develop
    // layer, so the effects group has two independent sources.
    const L dehaze =
        layer<L>("LandscapeEnhancerAdjustmentLayer", {effect("MIPLDehazeEffect", {{"Amount", valued(25)}})});
    const L clarity = developLayer<L>(
        {effect("MIPLDevelopCommonEffectID", {})},
        {layer<L>("ClarityLayerSubLayer", {effect("MIPLClarity", {{"Clarity", valued(-10)}})})});
    // Either source alone switches the group on, and a negative clarity of -10 counts too. Only
    // when both are zero does the group end switched off.
    for (const Case& c : std::vector<Case>{{{dehaze}, 25, 0, true},
                                           {{clarity}, 0, -10, true},
                                           {{dehaze, clarity}, 25, -10, true},
                                           {{}, 0, 0, false}}) {
        // The temporary proxy lives until the whole expression has been evaluated, so its pointer
        // is valid throughout the read. The returned adjustment is a value of its own.
        const PhotoDevelopmentAdjustment adjustment = read(aiProxy(c.tools).get());
        EXPECT_EQ(adjustment.effects.dehaze, c.dehaze);
        EXPECT_EQ(adjustment.effects.clarity, c.clarity);
        EXPECT_EQ(adjustment.effects.isEnabled, c.enabled) << c.dehaze << " " << c.clarity;
        EXPECT_EQ(adjustment.effects.texture, 0);
    }
}

TEST(LuminarDevelopAdjustmentReader, Sharpening) {
    struct Case {
        std::map<std::string, LuminarEffectParameter> parameters;
        double sharpening;
        bool enabled;
        double radius;
    };
    // The radius is scaled by 0.3, so 50 becomes 15 and 100 becomes 30; without a radius the
    // earlier 6 remains. The group is on only for a positive amount, so -5 is stored but switched
    // off.
    for (const Case& c :
         std::vector<Case>{{{{"Amount", valued(0)}, {"Radius", valued(50)}}, 0, false, 15},
                           {{{"Amount", valued(40)}}, 40, true, 6},
                           {{{"Amount", valued(-5)}, {"Radius", valued(100)}}, -5, false, 30}}) {
        const auto proxy = aiProxy(
            {layer<L>("DetailsEnhancerAdjustmentLayer", {effect("MIPLSharpenEffect", c.parameters)})});
        const PhotoDevelopmentAdjustment adjustment = read(proxy.get());
        EXPECT_EQ(adjustment.details.sharpening, c.sharpening);
        EXPECT_EQ(adjustment.details.isEnabled, c.enabled);
        EXPECT_DOUBLE_EQ(*adjustment.details.sharpeningRadius, c.radius);
        // The default marker depends on the amount being exactly zero, not on the group being off:
        // with -5 the group is off, yet the marker is not set.
        EXPECT_EQ(adjustment.details.isDefaultSharpeningForApp, c.sharpening == 0);
        EXPECT_EQ(adjustment.details.noiseReductionRadius, 5);
    }
}

TEST(LuminarDevelopAdjustmentReader, Curves) {
    // The first number of each list is skipped and the rest are read in pairs. RGB therefore gives
    // (0,0) and (1,1), R has three numbers left and gives no curve, and G has none left and gives
    // an empty one.
    const auto proxy =
        aiProxy({developLayer<L>({effect("MIPLDevelopCommonEffectID", {})},
                                 {layer<L>("CurveLayer",
                                           {effect("MIPLCurveEffect", {{"RGB", curve({0.5, 0, 0, 1, 1})},
                                                                       {"R", curve({0.5, 0, 0, 1})},
                                                                       {"G", curve({0.5})}})},
                                           /*enabled=*/false)})});
    const PhotoDevelopmentAdjustment adjustment = read(proxy.get());
    // A disabled layer only switches the group off; its curves are still read.
    EXPECT_FALSE(adjustment.curves.isEnabled);
    EXPECT_EQ(adjustment.curves.rgbCurve, (CurvePoints{{0, 0}, {1, 1}}));
    EXPECT_EQ(adjustment.curves.redCurve, std::nullopt);
    EXPECT_EQ(adjustment.curves.greenCurve, CurvePoints{});
    // Blue is missing from the effect altogether, which gives no curve, unlike the empty curve
    // from the bare G list.
    EXPECT_EQ(adjustment.curves.blueCurve, std::nullopt);
    EXPECT_EQ(adjustment.curves.lumaCurve, (CurvePoints{{0, 0.2}, {1, 0.8}}));
}

TEST(LuminarDevelopAdjustmentReader, BlackAndWhiteMix) {
    // The channels are numbered 1 to 13 in the order listed, so every value in the expected mixes
    // can be traced back to one name. The last one, "Apply", is 13 and appears in neither mix.
    std::map<std::string, LuminarEffectParameter> channels;
    double value = 1;
    for (const char* name : {"lRed", "lYellow", "lGreen", "lCyan", "lBlue", "lViolet", "sRed", "sYellow",
                             "sGreen", "sCyan", "sBlue", "sViolet", "Apply"})
        channels.insert({name, valued(value++)});
    const auto proxy = aiProxy({layer<L>("BWChannels_v1_Effect",
                                         {effect("MIPLBWChannels_v1_Effect", channels)}, /*enabled=*/false)});
    const PhotoDevelopmentAdjustment adjustment = read(proxy.get());
    // As with the curves, a disabled layer turns the mixer off without discarding its values.
    EXPECT_FALSE(adjustment.bwChannelMixer.isEnabled);
    // The names starting with "l" fill the main mix and those starting with "s" the alternative
    // one. The target order differs from the source: cyan, 4 here, comes last after violet, 6, and
    // the two slots without a matching channel are 0.
    const ColorMix bw{CatalogType::Luminar4, ColorMixType::FullColorMix, 1, 0, 2, 3, 5, 0, 6, 4};
    const ColorMix alt{CatalogType::Luminar4, ColorMixType::FullColorMix, 7, 0, 8, 9, 11, 0, 12, 10};
    EXPECT_EQ(adjustment.bwChannelMixer.bwColorMix, bw);
    EXPECT_EQ(adjustment.bwChannelMixer.altColorMix, alt);
}
