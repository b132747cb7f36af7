// The fixed Luminar texts: layer identifiers and the sub-layer vocabularies match only their exact
// stored texts, and the gradient tables hold the colours letter for letter.

#include "catalog-library/Catalogs/Families/Luminar/Layers/LayerStateIdentifier.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace quor;
namespace vocabulary = luminar_vocabulary;

// Stored texts and enumerator names are separate things here: the round trip covers every
// identifier, and the picked examples pin texts that cannot be worked out from the names.
TEST(LayerStateIdentifier, RawTextsAndDisplayNames) {
    using L = LayerStateIdentifier;
    const std::vector<L> all = vocabulary::allCases<L>();
    // Adding or removing an identifier means changing this count and the one for distinct texts
    // below.
    ASSERT_EQ(all.size(), 29u);
    // The set compares the characters the views refer to, not their addresses, so two identifiers
    // sharing a text would collapse into one entry.
    std::set<std::string_view> texts;
    for (L identifier : all) {
        texts.insert(layer_state_identifier::rawValue(identifier));
        // Text and identifier must lead back to each other; if two identifiers shared a text, at
        // least one of them would come back as the other.
        EXPECT_EQ(layer_state_identifier::fromRawValue(layer_state_identifier::rawValue(identifier)),
                  identifier);
    }
    EXPECT_EQ(texts.size(), 29u);

    // The stored text, not the enumerator's name, is the key; the first rejected text below is
    // that very name.
    EXPECT_EQ(layer_state_identifier::fromRawValue("BWChannels_v1_Effect"), L::BWChannelsAdjustmentLayer);
    // Each text is a near miss: the enumerator name, the wrong case, a leading space, a trailing
    // space and nothing at all. The lookup therefore neither trims nor folds case, and it answers
    // with an empty optional.
    for (const char* text :
         {"BWChannelsAdjustmentLayer", "bwchannels_v1_effect", " BWChannels_v1_Effect", "FadeEffect ", ""})
        EXPECT_FALSE(layer_state_identifier::fromRawValue(text).has_value()) << "\"" << text << "\"";
    // The stored text uses another name than the enumerator, so building one from the other would
    // fail to find such layers.
    EXPECT_EQ(layer_state_identifier::rawValue(L::MysticalEffectAdjustmentLayer),
              "ImageRadianceAdjustmentLayer");
    EXPECT_EQ(layer_state_identifier::rawValue(L::NEO_DefaultEffectsRAW), "DefaultEffectsRAW");
    EXPECT_EQ(layer_state_identifier::rawValue(L::MateLookAdjustmentLayer), "FadeEffect");

    // An empty optional means the identifier has no display name, which is not the same as an
    // empty one. Both glow identifiers show "Glow", so a display name cannot be turned back into a
    // single identifier.
    const std::vector<std::pair<L, std::optional<std::string_view>>> names{
        {L::DevelopAdjustmentLayer, std::nullopt},
        {L::DevelopAdjustmentSubLayer, std::nullopt},
        {L::BlacksWhitesEffectSubLayer, std::nullopt},
        {L::LandscapeEnhancerAdjustmentLayer, "Landscape"},
        {L::BWChannelsAdjustmentLayer, "Black & White"},
        {L::MateLookAdjustmentLayer, "Matte Look"},
        {L::GlowEffectAdjustmentLayer, "Glow"},
        {L::GlowOrtonEffectAdjustmentLayer, "Glow"},
        {L::AdvancedContrastAdjustmentLayer, "Supercontrast"},
        {L::AugmentedSkyAiAdjustmentLayer, "Augmented Sky AI"},
        {L::NEO_DefaultEffectsRAW, "Develop (RAW)"}};
    for (const auto& [identifier, name] : names)
        EXPECT_EQ(layer_state_identifier::toolDisplayName(identifier), name)
            << layer_state_identifier::rawValue(identifier);
}

// The generic `vocabulary` functions work on any of these enums, so the checks sample several of
// them and look at the texts where spelling, spacing or case is easy to get wrong.
TEST(LuminarVocabulary, TextsMatchExactly) {
    using Presets = DevelopAdjustmentSubLayer::WBPresets;
    EXPECT_EQ(vocabulary::fromRawValue<Presets>("As Shot"), Presets::AsShot);
    // This text is lower case while "As Shot" has capitals, so no single case rule would produce
    // both.
    EXPECT_EQ(vocabulary::fromRawValue<Presets>("separator"), Presets::Separator);
    EXPECT_FALSE(vocabulary::fromRawValue<Presets>("as shot").has_value());
    EXPECT_FALSE(vocabulary::fromRawValue<Presets>("Separator").has_value());
    // The separator is counted among the eight, so code that lists the presets has to expect an
    // entry that is not a white balance choice.
    EXPECT_EQ(vocabulary::allCases<Presets>().size(), 8u);
    EXPECT_EQ(vocabulary::rawValue(DevelopAdjustmentSubLayer::Parameter::SmartTone), "Smart Tone");
    // The text ends in "ID", which the enumerator's name does not.
    EXPECT_EQ(vocabulary::rawValue(DevelopAdjustmentSubLayer::Effect::MIPLRawDevelopCommonEffect),
              "MIPLRawDevelopCommonEffectID");
    EXPECT_EQ(vocabulary::rawValue(LensCorrectionAdjustmentSubLayer::Parameter::VignetteMidpoint),
              "Vignette Midpoint");
    EXPECT_EQ(vocabulary::allCases<LensCorrectionAdjustmentSubLayer::Parameter>().size(), 21u);

    using Colour = ExtendedColorAdjustmentSubLayer::ColorChannelColors;
    using ExtendedParameter = ExtendedColorAdjustmentSubLayer::Parameter;
    EXPECT_EQ(vocabulary::allCases<ExtendedParameter>().size(), 31u);
    // The first letter is a lower-case l, not a capital I; that prefix, followed by the colour's
    // name, is how these parameters are formed.
    EXPECT_EQ(vocabulary::rawValue(ExtendedParameter::lAqua), "lAqua");
    EXPECT_EQ(vocabulary::rawValue(ExtendedParameter::sYellow), "sYellow");
    // The order is part of the result: hue, saturation, luminance.
    EXPECT_EQ(ExtendedColorAdjustmentSubLayer::parameterNames(Colour::Red),
              (std::array<std::string, 3>{"hRed", "sRed", "lRed"}));
    // Every name a colour makes is one of the effect's parameter names.
    for (Colour colour : vocabulary::allCases<Colour>())
        for (const std::string& name : ExtendedColorAdjustmentSubLayer::parameterNames(colour))
            EXPECT_TRUE(vocabulary::fromRawValue<ExtendedParameter>(name).has_value()) << name;

    using BW = BWChannelsAdjustmentSubLayer;
    // This parameter belongs to no colour channel, so the answer is empty instead of some default
    // colour.
    EXPECT_FALSE(BW::channelColor(BW::Parameter::Apply).has_value());
    EXPECT_EQ(BW::channelColor(BW::Parameter::lBlue), BW::BWChannelColors::Blue);
    EXPECT_EQ(BW::channelColor(BW::Parameter::sViolet), BW::BWChannelColors::Violet);
    // Going through all parameters checks `channelColor()` against the texts themselves, so a
    // parameter mapped to the wrong colour fails without being listed here.
    for (BW::Parameter parameter : vocabulary::allCases<BW::Parameter>()) {
        const std::string_view text = vocabulary::rawValue(parameter);
        // Parameters without a colour are skipped, because their texts have no prefix to cut off.
        if (const auto colour = BW::channelColor(parameter)) {
            // Dropping the one-letter prefix must leave the colour's own text: "sViolet" becomes
            // "Violet".
            EXPECT_EQ(text.substr(1), vocabulary::rawValue(*colour));
        }
    }
}

TEST(LuminarVocabulary, GradientTables) {
    EXPECT_EQ(LuminarGradient::temperatureColors().size(), 5u);
    // The middle of the five stops is a neutral grey, with red, green and blue all at 9A.
    EXPECT_EQ(LuminarGradient::temperatureColors()[2], "#9A9A9A");
    // The hue scale closes on itself, so both ends must be the same colour.
    EXPECT_EQ(LuminarGradient::hueColors().front(), LuminarGradient::hueColors().back());
    using Colour = ExtendedColorAdjustmentSubLayer::ColorChannelColors;
    using Component = ExtendedColorAdjustmentSubLayer::ColorChannelComponent;
    const auto& table = ExtendedColorAdjustmentSubLayer::channelGradients();
    // Stops the test if a colour is missing, before the picked entries are read further down.
    ASSERT_EQ(table.size(), 8u);
    for (const auto& [colour, components] : table) {
        ASSERT_EQ(components.size(), 3u);
        for (const auto& [component, gradient] : components) {
            EXPECT_EQ(gradient.colors.size(), 3u);
            // No gradient in this table names a default colour index, so users of the table must
            // cope with an empty one.
            EXPECT_FALSE(gradient.rawDefColorIdx.has_value());
        }
    }
    // Both cases of one colour are kept as written.
    EXPECT_EQ(table.at(Colour::Blue).at(Component::Saturation).colors[2], "#243EC1");
    // Together with the line above this fixes the case of the hex digits. The two texts also
    // differ in their last digit, 1 and 0, so they are not one colour written twice.
    EXPECT_EQ(table.at(Colour::Blue).at(Component::Luminance).colors[1], "#243ec0");
    // Comparing the whole list fixes the order of the stops as well as their texts.
    EXPECT_EQ(table.at(Colour::Magenta).at(Component::Hue).colors,
              (std::vector<std::string>{"#643e6b", "#9a3851", "#c02923"}));
}
