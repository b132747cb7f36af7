// The fixed lens-correction effect: one effect, 24 zero parameters, a fresh copy on every call.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarLensCorrection.h"

#include <gtest/gtest.h>

using namespace quor;

TEST(LuminarLensCorrection, OneEffectOfTwentyFourZeroParameters) {
    // The list is not const because its first effect is altered at the end of the test.
    std::vector<LuminarEffect> effects = lensCorrectionEffects();
    ASSERT_EQ(effects.size(), 1u);
    const LuminarEffect& effect = effects.front();
    EXPECT_EQ(effect.Identifier, "MIPLLensCorrectionEffect");
    EXPECT_EQ(effect.SelectedPresetId, "");
    EXPECT_FALSE(effect.Groups || effect.AdvancedGroups || effect.Presets || effect.ExtendedTabGroups);
    // The count catches a surplus parameter, and the loop below catches a missing one by looking
    // up every key of the vocabulary.
    ASSERT_EQ(effect.Parameters.size(), 24u);
    for (const auto& key : luminar_vocabulary::allCases<LensCorrectionParameterKey>()) {
        const auto found = effect.Parameters.find(std::string(luminar_vocabulary::rawValue(key)));
        ASSERT_NE(found, effect.Parameters.end()) << luminar_vocabulary::rawValue(key);
        EXPECT_EQ(found->second.value, 0);
        EXPECT_EQ(found->second.optionalDataType, 0);
        // A fill and a gradient come together or not at all.
        EXPECT_EQ(found->second.valueFill.has_value(), found->second.gradient.has_value());
    }

    const LuminarEffectParameter& autoLens = effect.Parameters.at("AutoLensCorrectionOn");
    EXPECT_EQ(autoLens.name, "Auto Distortion Corrections");
    EXPECT_EQ(autoLens.type, "Checkbox");
    EXPECT_EQ(autoLens.viewControllerType, "MPALCParameterViewController");
    EXPECT_EQ(autoLens.hidden, false);
    EXPECT_EQ(autoLens.skipUpdateLowResOnChange, false);
    EXPECT_EQ(autoLens.defaultValueRAW, 0);
    EXPECT_EQ(autoLens.discreteValues, (std::vector<std::string>{"No", "Yes"}));
    EXPECT_EQ(autoLens.discreteValuesMultiplier, 100);
    // Unlike the checkbox above, this one is a hidden toggle button with no view controller of its
    // own.
    const LuminarEffectParameter& upright = effect.Parameters.at("AutoCameraTransformCorrectionOn");
    EXPECT_EQ(upright.type, "ToggleButton");
    EXPECT_FALSE(upright.viewControllerType.has_value());
    EXPECT_EQ(upright.hidden, true);
    EXPECT_EQ(effect.Parameters.at("ChromaticAberrationR").gradient->colors,
              (std::vector<std::string>{"#FF3737", "#009DC5"}));
    EXPECT_EQ(effect.Parameters.at("Fisheye").hidden, true);
    EXPECT_FALSE(effect.Parameters.at("Fisheye").name.has_value());
    // The displayed name differs from the key, so lookups have to go by the key.
    EXPECT_EQ(effect.Parameters.at("Vignette Midpoint").name, "Devignette Midpoint");
    // Comparing with a parameter that has just these two fields set proves that every other field
    // of this one is empty.
    LuminarEffectParameter bare;
    bare.optionalDataType = 0;
    bare.value = 0.0;
    EXPECT_EQ(effect.Parameters.at("Abdomen Area"), bare);

    // The effect writes and reads back whole; changing a copy leaves the next call's list alone.
    EXPECT_EQ(decodeLuminarStateText<LuminarEffect>(encodeLuminarStateText(effect, "unwritable")), effect);
    // This also changes what the reference effect shows, since it points into the same list, so it
    // has to come after the checks above. The second call must still give 0, which a list shared
    // between calls would not.
    effects.front().Parameters.at("Distortion").value = 30;
    EXPECT_EQ(lensCorrectionEffects().front().Parameters.at("Distortion").value, 0);
}
