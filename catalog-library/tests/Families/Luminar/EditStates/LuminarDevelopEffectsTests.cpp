/*
 * Checks how a stack's develop sliders become the single develop effect of a Luminar state, in its
 * raw and its common form. Values are taken from the develop adjustment, pass through the models
 * when a context is given, and are then scaled and stored as effect parameters. Temperature and
 * tint from a native white balance record bypass the models. The fake context records which models
 * are asked and gives a chosen answer, so mapped, failed and plain results can be compared. Most
 * tests reach the effect through onlyEffect, and the last one also builds effects without a stack.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarDevelopEffects.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarWriteTestKit.h"
#include "raw-bridge/CCT.h"

#include <gtest/gtest.h>

using namespace quor;
using namespace quor::testing;
namespace develop = quor::luminar_develop_effects;

namespace {

// By default there are no models, no CCT and no native records, so the plain conversion is what a
// test sees. The count check does not stop the test, but at() throws if the list is empty.
LuminarEffect onlyEffect(const ImageAdjustmentStack& stack, const MLModelContext* context = nullptr,
                         std::optional<CCT> cct = std::nullopt,
                         const std::optional<LuminarNativeRecords>& natives = std::nullopt) {
    const auto effects = develop::effects(stack, natives, context, cct);
    EXPECT_EQ(effects.size(), 1u);
    return effects.at(0);
}

// The names come out in the key order of the parameter container, which is why the expected lists
// are alphabetical and not in display order.
std::vector<std::string> keys(const LuminarEffect& effect) {
    std::vector<std::string> result;
    for (const auto& [key, parameter] : effect.Parameters)
        result.push_back(key);
    return result;
}

// Temperature and tint may be empty, which is different from zero: an empty temperature on an
// enabled white balance makes the effect fall back to 6500.
PhotoDevelopmentAdjustment withWhiteBalance(bool enabled, std::optional<double> temperature,
                                            std::optional<double> tint) {
    PhotoDevelopmentAdjustment d = luminarDevelop();
    d.color.wb.isEnabled = enabled;
    d.color.wb.whiteBalance = WhiteBalance::custom;
    d.color.wb.setTemperature(temperature);
    d.color.wb.setTint(tint);
    return d;
}

} // namespace

TEST(LuminarDevelopEffect, theRawAndCommonEffectsCarryTheirParameterSets) {
    // There is no develop adjustment here, so the values below are what the raw effect holds on
    // its own.
    const auto raw = onlyEffect(stackWith(std::nullopt, true));
    EXPECT_EQ(raw.Identifier, "MIPLRawDevelopCommonEffectID");
    EXPECT_EQ(keys(raw),
              (std::vector<std::string>{"Brightness", "Contrast", "Denoise_Boost", "Denoise_Color",
                                        "Denoise_Denoise", "Denoise_Luminosity", "Exposure", "Highlights",
                                        "Shadows", "Temperature", "Texture", "Tint"}));
    EXPECT_EQ(raw.Parameters.at("Brightness").value, 100.0);
    EXPECT_EQ(raw.Parameters.at("Denoise_Boost").value, 50.0);
    EXPECT_EQ(raw.Parameters.at("Denoise_Denoise").value, 16.0);
    EXPECT_EQ(raw.Parameters.at("Texture").hidden, true);
    EXPECT_EQ(raw.Parameters.at("Texture").skipUpdateLowResOnChange, true);
    EXPECT_EQ(raw.Parameters.at("Contrast").name, "Smart Contrast");
    ASSERT_TRUE(raw.AdvancedGroups);
    // Texture is hidden as a parameter but still listed in the advanced group, so the two places
    // have to be kept in step.
    EXPECT_EQ(raw.AdvancedGroups->at(0).Parameters, std::vector<std::string>{"Texture"});
    ASSERT_TRUE(raw.Groups);
    EXPECT_EQ(raw.Groups->size(), 2u);
    EXPECT_EQ(raw.Groups->at(1).Parameters,
              (std::vector<std::string>{"Exposure", "Contrast", "Highlights", "Shadows"}));
    // None of these parameters carries list data, so each must have the type 0.
    for (const auto& [key, parameter] : raw.Parameters)
        EXPECT_EQ(parameter.optionalDataType, 0) << key;

    // The second argument chooses between raw and common. The common effect has no brightness,
    // denoise or texture but adds "Smart Tone".
    const auto common = onlyEffect(stackWith(std::nullopt, false));
    EXPECT_EQ(common.Identifier, "MIPLDevelopCommonEffectID");
    EXPECT_EQ(keys(common), (std::vector<std::string>{"Contrast", "Exposure", "Highlights", "Shadows",
                                                      "Smart Tone", "Temperature", "Tint"}));
    EXPECT_EQ(common.Parameters.at("Smart Tone").hidden, true);
    ASSERT_TRUE(common.AdvancedGroups);
    // The advanced group is kept although it is empty, so a consumer finds one group in either
    // form.
    ASSERT_EQ(common.AdvancedGroups->size(), 1u);
    EXPECT_TRUE(common.AdvancedGroups->at(0).Parameters.empty());
}

TEST(LuminarDevelopEffect, whiteBalancePaths) {
    // This serves as the reference in the cases that pass a CCT: a temperature of 5000 equals it
    // and therefore normalises to 0.
    const CCT cct = CCT::withTemperature(5000, 10);
    struct Case {
        const char* what;
        std::optional<PhotoDevelopmentAdjustment> develop;
        bool raw;
        std::optional<CCT> cct;
        bool context;
        // An empty optional means that the parameter must have no value, which is checked
        // separately from zero.
        std::optional<double> temperature, normalized, tint;
        std::optional<bool> nonlinear;
    };
    // The triple is written last, so the white balance reads as Capture One's XYZ with a temperature.
    PhotoDevelopmentAdjustment xyz = withWhiteBalance(true, 4800, std::nullopt);
    xyz.color.wb.setXYZCaptureOneRAW(XYZTriple{0.9, 1, 0.8});
    // As shot means a normalised value of 0, with the CCT's own 5000 and 10 as values if there is
    // one. Otherwise the source values count: an absent temperature becomes 6500, and the models
    // add 1 to give 6501 and turn a tint of 5 into 6. Without a CCT there is nothing to normalise
    // against.
    const Case cases[] = {
        {"raw, nothing at all: as shot without value", std::nullopt, true, std::nullopt, false, std::nullopt,
         0.0, std::nullopt, true},
        {"raw, white balance off: as shot despite values", withWhiteBalance(false, 4000, 20), true, cct,
         false, 5000, 0.0, 10, true},
        {"raw, on, no temperature, no CCT: 6500 without normalisation",
         withWhiteBalance(true, std::nullopt, 5), true, std::nullopt, false, 6500, std::nullopt, 5, true},
        {"raw, on, predicted from 6500", withWhiteBalance(true, std::nullopt, 5), true, std::nullopt, true,
         6501, std::nullopt, 6, true},
        {"raw, on, CCT: normalised against it", withWhiteBalance(true, 5000, 10), true, cct, false, 5000, 0.0,
         10, true},
        {"raw, Capture One XYZ: not predicted", xyz, true, std::nullopt, true, 4800, std::nullopt, 0, true},
        {"not raw, no develop: as shot", std::nullopt, false, std::nullopt, false, std::nullopt, 0.0,
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh context, but it is handed over only when the case asks for one.
        FakeModelContext context(FakeAnswer::plusOne);
        const auto effect = onlyEffect(stackWith(c.develop, c.raw), c.context ? &context : nullptr, c.cct);
        const auto& temperature = effect.Parameters.at("Temperature");
        EXPECT_EQ(temperature.value, c.temperature);
        EXPECT_EQ(temperature.normalizedValue, c.normalized);
        EXPECT_EQ(temperature.nonlinearForRaw, c.nonlinear);
        // The raw default is written in every case, including the common effect and the cases
        // where the temperature itself has no value.
        EXPECT_EQ(temperature.defaultForNonlinearRaw, 6500);
        EXPECT_EQ(effect.Parameters.at("Tint").value, c.tint);
    }
}

TEST(LuminarDevelopEffect, aLuminarSourceKeepsItsOwnTemperatureAndTint) {
    LuminarWBTemperature wb;
    wb.isEnabled = false; // not consulted
    // All four numbers differ from each other and from the develop adjustment, so a mix-up between
    // value and normalised value, or between the sources, is visible.
    wb.temperature = 5100;
    wb.n_temperature = -7;
    wb.tint = 3;
    wb.n_tint = 2;
    const LuminarNativeRecords natives{{LayerStateIdentifier::DevelopAdjustmentSubLayer, &wb}};
    // These develop values must lose to the record: neither 4000 nor 20 may reach the effect.
    PhotoDevelopmentAdjustment d = withWhiteBalance(true, 4000, 20);
    d.light.exposure = 1;
    FakeModelContext context(FakeAnswer::plusOne);
    const auto effect = onlyEffect(stackWith(d, true), &context, std::nullopt, natives);
    EXPECT_EQ(effect.Parameters.at("Temperature").value, 5100.0);
    EXPECT_EQ(effect.Parameters.at("Temperature").normalizedValue, -7.0);
    EXPECT_EQ(effect.Parameters.at("Tint").value, 3.0);
    EXPECT_EQ(effect.Parameters.at("Tint").normalizedValue, 2.0);
    // The other sliders still go through the models.
    EXPECT_EQ(effect.Parameters.at("Exposure").value, 2 / 0.05);
    // Temperature and tint are missing from the calls, since the record already supplies them. The
    // exposure above shows that the model works before scaling: 1 plus 1 is 2, and dividing by
    // 0.05 gives 40.
    EXPECT_EQ(context.models->calls,
              (std::vector<std::string>{"exposure", "contrast", "highlights", "shadows"}));
}

TEST(LuminarDevelopEffect, modelsAreAskedInOrderAndTheirFailuresKeepTheSourceValues) {
    PhotoDevelopmentAdjustment d = withWhiteBalance(true, 5500, 4);
    d.light.exposure = 1;
    d.light.contrast = 10;
    d.light.highlights = -20;
    d.light.shadows = 30;
    d.light.brightness = 40; // never an input: the brightness is fixed at 100
    const auto stack = stackWith(d, true);
    // The result without models is the reference for the identity and failure runs below.
    const auto plain = onlyEffect(stack);
    EXPECT_EQ(plain.Parameters.at("Exposure").value, 20.0); // +1 EV in twentieths
    EXPECT_EQ(plain.Parameters.at("Temperature").value, 5500.0);

    FakeModelContext identity(FakeAnswer::identity);
    // Models that return their input must leave the effect exactly as it is without models, so
    // passing through them adds no rounding or extra fields.
    EXPECT_EQ(onlyEffect(stack, &identity), plain);
    EXPECT_EQ(identity.models->calls, (std::vector<std::string>{"temperature", "tint", "exposure", "contrast",
                                                                "highlights", "shadows"}));
    // The models are told the fixed brightness of 100, not the 40 set on the adjustment.
    EXPECT_EQ(identity.models->lastBrightness, 100);

    // An exception, an empty answer and a NaN are handled alike: the source value stays.
    for (const FakeAnswer answer : {FakeAnswer::throwing, FakeAnswer::nothing, FakeAnswer::notANumber}) {
        SCOPED_TRACE(static_cast<int>(answer));
        FakeModelContext failing(answer);
        EXPECT_EQ(onlyEffect(stack, &failing), plain);
        // All six calls are still made, so one failing model does not keep the following ones from
        // being asked.
        EXPECT_EQ(failing.models->calls.size(), 6u);
    }

    FakeModelContext plusOne(FakeAnswer::plusOne);
    const auto mapped = onlyEffect(stack, &plusOne);
    // Each value is its source plus 1, for example -20 becomes -19. Adding the same amount
    // everywhere shows that every slider takes its own model's answer.
    EXPECT_EQ(mapped.Parameters.at("Temperature").value, 5501.0);
    EXPECT_EQ(mapped.Parameters.at("Tint").value, 5.0);
    EXPECT_EQ(mapped.Parameters.at("Contrast").value, 11.0);
    EXPECT_EQ(mapped.Parameters.at("Highlights").value, -19.0);
    EXPECT_EQ(mapped.Parameters.at("Shadows").value, 31.0);
}

TEST(LuminarDevelopEffect, theCommonEffectUsesTheRelativeTemperatureAndTheRGBModels) {
    PhotoDevelopmentAdjustment d = luminarDevelop();
    // For a non-raw image the temperature is an offset, not a value in kelvin, so it has its own
    // setters: 12 becomes 13 and -3 becomes -2 through the models.
    d.color.wb.setRGBTemperature(12);
    d.color.wb.setRGBTint(-3);
    FakeModelContext context(FakeAnswer::plusOne);
    const auto effect = onlyEffect(stackWith(d, false), &context);
    EXPECT_EQ(effect.Parameters.at("Temperature").value, 13.0);
    // A relative temperature has no reference to be normalised against, so the field stays empty.
    EXPECT_EQ(effect.Parameters.at("Temperature").normalizedValue, std::nullopt);
    EXPECT_EQ(effect.Parameters.at("Tint").value, -2.0);
    EXPECT_EQ(context.models->calls.front(), "nRGBTemperature");
}

TEST(LuminarDevelopEffect, slidersThatAreNotFiniteCountAsAbsent) {
    // An infinite temperature is treated like a missing one and ends at the 6500 fallback, while
    // the NaN exposure and the infinite shadows end at 0. This keeps such numbers out of the
    // written state.
    PhotoDevelopmentAdjustment d = withWhiteBalance(true, std::numeric_limits<double>::infinity(), 5);
    d.light.exposure = std::numeric_limits<double>::quiet_NaN();
    d.light.shadows = -std::numeric_limits<double>::infinity();
    const auto effect = onlyEffect(stackWith(d, true));
    EXPECT_EQ(effect.Parameters.at("Exposure").value, 0.0);
    EXPECT_EQ(effect.Parameters.at("Shadows").value, 0.0);
    EXPECT_EQ(effect.Parameters.at("Temperature").value, 6500.0);
}

TEST(LuminarDevelopEffect, presetsAndTheSelectedPreset) {
    const auto raw = onlyEffect(stackWith(std::nullopt, true));
    ASSERT_TRUE(raw.Presets);
    std::vector<std::string> names;
    for (const auto& preset : *raw.Presets)
        names.push_back(preset.Name);
    // The separator is an entry in the same list, so it counts when presets are addressed by
    // index: position 5 is Tungsten.
    EXPECT_EQ(names, (std::vector<std::string>{"As Shot", "separator", "Daylight", "Cloudy", "Shade",
                                               "Tungsten", "Fluorescent", "Flash"}));
    // As Shot has no parameters of its own, so code that walks the presets must allow for their
    // absence.
    EXPECT_FALSE(raw.Presets->at(0).Parameters);
    EXPECT_EQ(raw.Presets->at(5).Parameters->at("Temperature").Value, -67.3014);
    EXPECT_EQ(raw.Presets->at(5).Parameters->at("Tint").Value, -0.000280494);
    EXPECT_EQ(raw.SelectedPresetId, "");

    // The balance kind alone determines the selected name; temperature and tint are the same in
    // all three rounds.
    for (const auto& [balance, text] : {std::pair{WhiteBalance::custom, "Custom"},
                                        {WhiteBalance::auto_, "Auto"},
                                        {WhiteBalance::shade, "Shade"}}) {
        PhotoDevelopmentAdjustment d = withWhiteBalance(true, 5000, 0);
        d.color.wb.whiteBalance = balance;
        const auto common = onlyEffect(stackWith(d, false));
        EXPECT_EQ(common.SelectedPresetId, text);
        ASSERT_TRUE(common.Presets);
        // The common effect offers just this one preset, so the selected name, such as "Shade",
        // need not appear in its list.
        ASSERT_EQ(common.Presets->size(), 1u);
        EXPECT_EQ(common.Presets->at(0).Name, "As Shot");
    }
    // Without a stack the fallback flag decides.
    const std::optional<LuminarNativeRecords> none;
    // Calls the builder for one given effect directly, since there is no stack from which to
    // choose between raw and common.
    EXPECT_EQ(
        develop::effect(develop::Effect::MIPLDevelopCommonEffect, nullptr, none, nullptr, std::nullopt, false)
            .SelectedPresetId,
        "As Shot");
    const auto rawFallback = develop::effect(develop::Effect::MIPLRawDevelopCommonEffect, nullptr, none,
                                             nullptr, std::nullopt, true);
    EXPECT_EQ(rawFallback.SelectedPresetId, "");
    // A raw effect built without a stack still carries the full list of eight presets, the
    // separator included.
    EXPECT_EQ(rawFallback.Presets->size(), 8u);
}
