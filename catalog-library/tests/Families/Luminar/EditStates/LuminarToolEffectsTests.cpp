/*
 * Checks the parameter records that the Luminar tool functions produce from a develop adjustment,
 * from no stack at all, and from native glow records. Most tests set values on luminarDevelop,
 * wrap them with stackWith, pass the stack's address with or without a FakeModelContext, and look
 * results up by key. The fake contexts show when a model's answer replaces the source value and
 * when the source value stays. The glow test takes another path: its input is a map of native
 * records, not a stack.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarOrtonGlow.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarToolEffects.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarWriteTestKit.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quor;
using namespace quor::testing;
namespace tools = quor::luminar_tool_effects;

namespace {

// A missing key and a parameter without a value both come back empty, so comparing with a number
// fails for either.
std::optional<double> valueOf(const tools::ParameterMap& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? std::nullopt : found->second.value;
}

// Orange and purple get the fixed values 77 and 88, which no expectation here contains, so a
// channel filled from one of them by mistake is noticed.
ColorMix mix(double red, double yellow, double green, double cyan, double blue, double magenta) {
    ColorMix m;
    m.redValue = red;
    m.yellowValue = yellow;
    m.greenValue = green;
    m.cyanValue = cyan;
    m.blueValue = blue;
    m.magentaValue = magenta;
    m.orangeValue = 77;
    m.purpleValue = 88;
    return m;
}

} // namespace

// A null stack still yields complete records at their neutral values. The black and white channels
// differ: they yield an empty map, not a map of zeros.
TEST(LuminarToolEffects, withoutAStackEveryToolIsNeutral) {
    EXPECT_EQ(valueOf(tools::blacksWhitesParameters(nullptr, nullptr), "Blacks"), 0.0);
    EXPECT_EQ(valueOf(tools::blacksWhitesParameters(nullptr, nullptr), "Whites"), 0.0);
    EXPECT_EQ(valueOf(tools::clarityEffects(nullptr).at(0).Parameters, "Clarity"), 0.0);
    // With no curve there is no point array at all and the data type is 0. An empty curve, tested
    // further down, does write an array.
    for (const auto& [key, parameter] : tools::curveParameters(nullptr)) {
        EXPECT_EQ(parameter.optionalDataType, 0) << key;
        EXPECT_FALSE(parameter.optionalDataAsDoubleArray) << key;
        EXPECT_EQ(parameter.value, 50.0);
        EXPECT_EQ(parameter.historySuffix, ": Curve Modified");
    }
    const auto colour = tools::extendedColorEffects(nullptr);
    // Fatal on purpose, since the lines below index into the list.
    ASSERT_EQ(colour.size(), 5u);
    EXPECT_EQ(valueOf(colour[0].Parameters, "Saturation"), 0.0);
    EXPECT_EQ(valueOf(colour[1].Parameters, "Vibrance"), 0.0);
    EXPECT_TRUE(tools::bwChannelsParameters(nullptr, nullptr).empty());
    // The lens correction is the same fixed descriptor for every version.
    const auto lens = tools::lensCorrectionParameters();
    EXPECT_EQ(lens.size(), 21u);
    for (const auto& [key, parameter] : lens)
        EXPECT_EQ(parameter.value, 0.0) << key;
    EXPECT_EQ(lens.at("AutoLensCorrectionOn").defaultValueRAW, 0);
    EXPECT_EQ(lens.at("AutoLensCorrectionOn").viewControllerType, "MPALCParameterViewController");
    EXPECT_EQ(lens.at("Vignette").name, "Devignette");
    EXPECT_EQ(tools::lensCorrectionEffect().Groups->size(), 3u);
}

// The source values pass unchanged without a context and go through the model with one: -10
// becomes -9 and 20 becomes 21 under plusOne.
TEST(LuminarToolEffects, blacksAndWhitesThroughTheDynamicRangeModel) {
    PhotoDevelopmentAdjustment d = luminarDevelop();
    d.light.blacks = -10;
    d.light.whites = 20;
    const auto stack = stackWith(d);
    EXPECT_EQ(valueOf(tools::blacksWhitesParameters(&stack, nullptr), "Blacks"), -10.0);

    FakeModelContext plusOne(FakeAnswer::plusOne);
    const auto mapped = tools::blacksWhitesParameters(&stack, &plusOne);
    EXPECT_EQ(valueOf(mapped, "Blacks"), -9.0);
    EXPECT_EQ(valueOf(mapped, "Whites"), 21.0);
    EXPECT_EQ(plusOne.models->lastBrightness, 100); // absent brightness is 100
    EXPECT_EQ(mapped.at("Separator").name, "separator");
    EXPECT_FALSE(mapped.at("Separator").value);

    // stackWith took a copy, so this change does not reach the earlier stack. A second stack is
    // needed, and the loop below still uses the first one.
    d.light.brightness = 30;
    const auto bright = stackWith(d);
    FakeModelContext identity(FakeAnswer::identity);
    // The result is dropped because the call matters here just for the brightness the fake model
    // records.
    tools::blacksWhitesParameters(&bright, &identity);
    EXPECT_EQ(identity.models->lastBrightness, 30);

    // An exception, an empty answer and a NaN are treated alike: the source values -10 and 20 are
    // kept and nothing is thrown to the caller.
    for (const FakeAnswer answer : {FakeAnswer::throwing, FakeAnswer::nothing, FakeAnswer::notANumber}) {
        FakeModelContext failing(answer);
        EXPECT_EQ(valueOf(tools::blacksWhitesParameters(&stack, &failing), "Blacks"), -10.0);
        EXPECT_EQ(valueOf(tools::blacksWhitesParameters(&stack, &failing), "Whites"), 20.0);
    }
}

// Covers four states of a curve: with points, present but empty, with an unusable point, and
// absent.
TEST(LuminarToolEffects, clarityAndCurves) {
    PhotoDevelopmentAdjustment d = luminarDevelop();
    d.effects.clarity = 35;
    d.curves.rgbCurve = CurvePoints{{0, 0.1}, {0.5, 0.6}, {1, 0.9}};
    d.curves.redCurve = CurvePoints(std::vector<CurvePoint>{});
    d.curves.greenCurve = CurvePoints{{std::numeric_limits<double>::quiet_NaN(), 0.5}, {0.25, 0.3}};
    const auto stack = stackWith(d);
    EXPECT_EQ(valueOf(tools::clarityEffects(&stack).at(0).Parameters, "Clarity"), 35.0);

    const auto curves = tools::curveParameters(&stack);
    EXPECT_EQ(curves.at("RGB").optionalDataType, 1);
    // The array starts with 0.5 and then lists x and y of each point in turn, so three points give
    // seven numbers.
    EXPECT_EQ(curves.at("RGB").optionalDataAsDoubleArray,
              (std::vector<double>{0.5, 0, 0.1, 0.5, 0.6, 1, 0.9}));
    // An empty curve still writes the list of no points.
    EXPECT_EQ(curves.at("R").optionalDataType, 0);
    // Present but empty is not the same as absent: red gets the array 0.5, 1, -1 with data type 0,
    // while blue below gets no array.
    EXPECT_EQ(curves.at("R").optionalDataAsDoubleArray, (std::vector<double>{0.5, 1, -1}));
    // A point Luminar could not store is left out.
    EXPECT_EQ(curves.at("G").optionalDataAsDoubleArray, (std::vector<double>{0.5, 0.25, 0.3, 1, 0.3}));
    EXPECT_FALSE(curves.at("B").optionalDataAsDoubleArray);
    EXPECT_EQ(curves.at("B").name, "Blue");
}

TEST(LuminarToolEffects, extendedColourCarriesSaturationAndVibranceOnly) {
    PhotoDevelopmentAdjustment d = luminarDevelop();
    d.color.saturation = 12;
    d.color.vibrance = -4;
    const auto stack = stackWith(d);
    const auto effects = tools::extendedColorEffects(&stack);
    std::vector<std::string> ids;
    for (const auto& e : effects)
        ids.push_back(e.Identifier);
    // The order is part of the expectation, and the lines below pick effects by their position in
    // it.
    EXPECT_EQ(ids, (std::vector<std::string>{"MIPLSaturationEffect", "MIPLVibranceEffect",
                                             "MIPLRemoveColorCastEffect", "MIPLChannelsEffect",
                                             "MIPLHueShiftEffect"}));
    EXPECT_EQ(valueOf(effects[0].Parameters, "Saturation"), 12.0);
    EXPECT_EQ(valueOf(effects[1].Parameters, "Vibrance"), -4.0);
    EXPECT_EQ(effects[2].Parameters.at("Color").hiddenCondition, "RemovalMethod.value != 20");
    // Eight colour tabs with three parameters each make 24; Aqua, for example, has hAqua, sAqua
    // and lAqua.
    EXPECT_EQ(effects[3].Parameters.size(), 24u);
    EXPECT_EQ(effects[3].Parameters.at("lAqua").historyPrefix, "Luminance");
    const auto& tabs = effects[3].ExtendedTabGroups->at(0).TabGroups;
    ASSERT_EQ(tabs.size(), 8u);
    EXPECT_EQ(tabs[0].SelectedByDefault, true);
    EXPECT_FALSE(tabs[1].SelectedByDefault);
    EXPECT_EQ(tabs[4].Name, "Aqua");
    EXPECT_EQ(tabs[4].Color, "#2dbfbf");
    EXPECT_EQ(tabs[4].Parameters, (std::vector<std::string>{"hAqua", "sAqua", "lAqua"}));
    EXPECT_EQ(effects[4].Parameters.at("Hue").name, "Hue Shift");
}

// The main mix fills the keys starting with l and the alternative mix those starting with s.
// Magenta is stored under lViolet although its shown name is Magenta.
TEST(LuminarToolEffects, blackAndWhiteChannels) {
    PhotoDevelopmentAdjustment d = luminarDevelop();
    d.light.exposure = 0.5;
    d.bwChannelMixer.bwColorMix = mix(10, 20, 30, 40, 50, 60);
    const auto noAlt = stackWith(d);
    const auto plain = tools::bwChannelsParameters(&noAlt, nullptr);
    ASSERT_EQ(plain.size(), 13u);
    EXPECT_EQ(valueOf(plain, "lRed"), 10.0);
    EXPECT_EQ(valueOf(plain, "lViolet"), 60.0);
    EXPECT_EQ(plain.at("lViolet").name, "Magenta");
    // There is no alternative mix yet, so its channels are present at 0 instead of being left out.
    EXPECT_EQ(valueOf(plain, "sYellow"), 0.0);
    EXPECT_EQ(plain.at("sYellow").visibleMax, 200.0);
    EXPECT_EQ(plain.at("Apply").value, 10.0);
    EXPECT_EQ(plain.at("Apply").type, "ToggleButton");

    d.bwChannelMixer.altColorMix = mix(1, 2, 3, 4, 5, 6);
    const auto stack = stackWith(d);
    FakeModelContext plusOne(FakeAnswer::plusOne);
    const auto mapped = tools::bwChannelsParameters(&stack, &plusOne);
    // Cyan is 40 in the main mix and plusOne makes it 41; the 4 of the alternative mix stays as it
    // is.
    EXPECT_EQ(valueOf(mapped, "lCyan"), 41.0);
    EXPECT_EQ(valueOf(mapped, "sCyan"), 4.0); // the alternative mix is not mapped
    // The adjustment also has an exposure of 0.5, yet the grey mix is the one requirement asked,
    // and it is asked once.
    EXPECT_EQ(plusOne.models->calls, std::vector<std::string>{"greyMix"});

    // A model that fails, answers nothing or answers no number keeps the source channels.
    for (const FakeAnswer answer : {FakeAnswer::throwing, FakeAnswer::nothing, FakeAnswer::notANumber}) {
        FakeModelContext failing(answer);
        SCOPED_TRACE(static_cast<int>(answer));
        const auto kept = tools::bwChannelsParameters(&stack, &failing);
        EXPECT_EQ(valueOf(kept, "lRed"), 10.0);
        EXPECT_EQ(valueOf(kept, "lBlue"), 50.0);
    }
    const auto effect = tools::bwChannelsEffects(&stack, nullptr).at(0);
    EXPECT_EQ(effect.Identifier, "MIPLBWChannels_v1_Effect");
    EXPECT_EQ(effect.ExtendedTabGroups->at(0).TabGroups.at(1).Parameters,
              (std::vector<std::string>{"sRed", "sYellow", "sGreen", "sCyan", "sBlue", "sViolet"}));
}

TEST(LuminarOrtonGlow, theGlowRecordOrTheFreshLayerValues) {
    // A std::map iterates in key order, which fixes the order of the expected lists. Each
    // parameter must hold a value, because it is dereferenced without a check.
    const auto values = [](const std::map<std::string, LuminarEffectParameter>& p) {
        std::vector<double> v;
        for (const auto& [key, parameter] : p)
            v.push_back(*parameter.value);
        return v;
    };
    // Amount, Brightness, Contrast, Softness, Type, Warmth
    EXPECT_EQ(values(luminar_orton_glow::ortonGlowParameters(std::nullopt)),
              (std::vector<double>{0, 0, 15, 15, 0, 0}));
    // A record that is present counts even when it is default-constructed: contrast and softness
    // become 0, not the 15 of a fresh layer.
    LuminarGlowEffect zero;
    EXPECT_EQ(values(luminar_orton_glow::ortonGlowParameters(
                  LuminarNativeRecords{{LayerStateIdentifier::GlowEffectAdjustmentLayer, &zero}})),
              (std::vector<double>{0, 0, 0, 0, 0, 0}));
    // A record of another type under the glow identifier is treated as no glow record, which
    // brings back the fresh layer values.
    LuminarFilmGrain grain;
    EXPECT_EQ(values(luminar_orton_glow::ortonGlowParameters(
                  LuminarNativeRecords{{LayerStateIdentifier::GlowEffectAdjustmentLayer, &grain}})),
              (std::vector<double>{0, 0, 15, 15, 0, 0}));
    // The disabled flag does not suppress the values, so amount 40, contrast 5 and type 2 arrive.
    // The infinite warmth is not a storable number and becomes 0.
    LuminarGlowEffect glow;
    glow.isEnabled = false;
    glow.amount = 40;
    glow.contrast = 5;
    glow.glowType = 2;
    glow.warmth = std::numeric_limits<double>::infinity();
    const auto effects = luminar_orton_glow::ortonGlowEffects(
        LuminarNativeRecords{{LayerStateIdentifier::GlowEffectAdjustmentLayer, &glow}});
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].Identifier, "MIPLOrtonGlowEffect");
    EXPECT_EQ(values(effects[0].Parameters), (std::vector<double>{40, 0, 5, 0, 2, 0}));
    EXPECT_FALSE(effects[0].Parameters.at("Amount").name);
    EXPECT_EQ(effects[0].Parameters.at("Amount").optionalDataType, 0);
}
