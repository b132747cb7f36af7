// The tool-layer engine over all sixteen tables, and the tools' own rules: what is copied, what is
// fixed whatever the record holds, what a missing record gives, and the neutral values a state
// reader substitutes where they differ from what a layer writes.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AdvancedContrastAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/AugmentedSkyAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DenoiseAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DetailsEnhancerAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/DramaticEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FaceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FilmGrainAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/GlowEffectAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/LandscapeEnhancerAdjustmentSubLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkinAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkyReplacementAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/StructureAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SunLightRaysAdjustmentLayer.h"
#include "catalog-library/tests/Families/Luminar/Layers/ToolLayers/ToolLayerTestKit.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace quor;
using namespace quor::luminar_tool_layers;
using namespace quor::testing;

namespace {

// Checks the tool-layer engine from outside: it builds tool records, asks the layers for effects
// or single parameter sets, and compares the result with the layer tables or with literal values.
// One test walks the whole list from allToolLayers(), and the others pick layers that show one
// rule. Record supplies a view with chosen numbers and valueOf reads a written number back, while
// a null view stands for a layer without a record. Tests that count messages take the shared log
// capture before they call the layer and clear it between cases, because logged counts everything
// still held there.
std::size_t logged(const MemoryLogDestination& log, LogLevel level) {
    std::size_t count = 0;
    for (const LogRecord& record : log.records())
        count += record.level == level ? 1 : 0;
    return count;
}

// A record of the layer's kind with the given numbers at the given fields, the rest 0.
template <class Layer>
struct Record {
    // Builds a record of the right kind and length for Layer, so the engine accepts it. Fields
    // that are not named hold 0, which lets a test tell a copied number from a fixed one: a
    // non-zero result for an unnamed field cannot come from the record.
    explicit Record(std::initializer_list<std::pair<std::size_t, double>> values,
                    LuminarAppVersion version = LuminarAppVersion::luminarAI, std::string name = "Sky 12.jpg",
                    std::string path = "/a/b/Sky 12.jpg")
        : numbers(Layer::fieldCount, 0.0), textureName(std::move(name)), texturePath(std::move(path)) {
        // The index goes straight into a vector of fieldCount entries, so a field has to be one of
        // the layer's own constants. If a field is listed twice, the later value stays.
        for (const auto& [field, value] : values)
            numbers[field] = value;
        // The view is built over this object's own members, with the numbers passed as a span. The
        // Record therefore has to outlive every use of &record.view, and a copy of it would still
        // carry a view onto the original's numbers.
        view = {Layer::table().identifier, version, numbers, textureName, texturePath};
    }
    std::vector<double> numbers;
    std::string textureName;
    std::string texturePath;
    ToolRecordView view;
};

// A missing key records a failure that names the key and lets the test go on. The NaN given back
// for a missing key or an entry without a value equals nothing, so an EXPECT_EQ on the result
// fails as well, whatever number it expects.
double valueOf(const ToolParameterSet& set, const std::string& key) {
    const auto found = set.find(key);
    EXPECT_NE(found, set.end()) << key;
    return found != set.end() && found->second.value ? *found->second.value : std::nan("");
}

} // namespace

TEST(LuminarToolLayerEngine, EveryTableHasTheShapesLuminarExpects) {
    for (const ToolLayerUnderTest& layer : allToolLayers()) {
        const ToolLayerTable& table = layer.table;
        // The rows used with a record and the rows used without one are checked as separate lists.
        // The key set starts empty for each, so a key may occur in both lists but not twice for
        // one effect in the same list.
        for (const auto rows : {table.rows, table.defaultRows}) {
            std::set<std::pair<std::size_t, std::string_view>> keys;
            for (const ToolParameterRow& row : rows) {
                EXPECT_LT(row.effect, table.effects.size()) << layer.name << " " << row.key;
                // The effect index is part of the key because two effects of one tool may use the
                // same parameter name. Details Enhancer, for example, has a \"Masking\" in its
                // first effect and another in its second.
                EXPECT_TRUE(keys.emplace(row.effect, row.key).second) << layer.name << " repeats " << row.key;
                // The field index is checked just for the two sources that read a number from the
                // record. For rows with another source it says nothing here, so such a row may
                // hold any index.
                if (row.source == ToolValueSource::field || row.source == ToolValueSource::flag) {
                    EXPECT_LT(row.field, table.fieldCount) << layer.name << " " << row.key;
                }
            }
        }
        const CountingRecord record(table);
        // Each layer is run twice, with a record and without. The cast gives both list elements
        // the same pointer type; a bare nullptr would leave the loop's list without a common type
        // to deduce.
        for (const ToolRecordView* view : {&record.view, static_cast<const ToolRecordView*>(nullptr)}) {
            const std::vector<LuminarEffect> effects = layer.effects(view);
            // This has to stop the test on a mismatch, since the loop below uses one index for
            // both the effects and table.effects.
            ASSERT_EQ(effects.size(), table.effects.size()) << layer.name;
            for (std::size_t index = 0; index < effects.size(); ++index) {
                const LuminarEffect& effect = effects[index];
                EXPECT_EQ(effect.Identifier, table.effects[index]) << layer.name;
                EXPECT_EQ(effect.SelectedPresetId, "");
                EXPECT_FALSE(effect.AdvancedGroups || effect.Groups || effect.Presets ||
                             effect.ExtendedTabGroups);
                // The condition reads as (view or no default rows) ? rows : defaultRows. A table
                // without default rows of its own thus uses its normal rows even when the record
                // is missing.
                const auto rows = view || table.defaultRows.empty() ? table.rows : table.defaultRows;
                for (const ToolParameterRow& row : rows) {
                    if (row.effect != index)
                        continue;
                    const auto found = effect.Parameters.find(std::string(row.key));
                    // Tables marked emptySet write no parameters at all without a record, so the
                    // key must be absent. The continue is needed because the assertion below
                    // demands that it is present.
                    if (view == nullptr && table.missingRecord == ToolMissingRecord::emptySet) {
                        EXPECT_EQ(found, effect.Parameters.end());
                        continue;
                    }
                    ASSERT_NE(found, effect.Parameters.end()) << layer.name << " " << row.key;
                    const LuminarEffectParameter& parameter = found->second;
                    // Three shapes write an entry with neither a data type nor a value, and a
                    // plain entry carries data type 0 and a value. The remaining shapes have forms
                    // of their own and are not judged here; the sky texture, for instance, has
                    // data type 6.
                    switch (row.shape) {
                    case ToolEntryShape::hiddenOnly:
                    case ToolEntryShape::choice:
                    case ToolEntryShape::combobox:
                        EXPECT_FALSE(parameter.optionalDataType) << layer.name << " " << row.key;
                        EXPECT_FALSE(parameter.value) << layer.name << " " << row.key;
                        break;
                    case ToolEntryShape::plain:
                        // Comparing an optional with 0 also fails when it is empty, so this line
                        // demands that the data type is written and not merely left out.
                        EXPECT_EQ(parameter.optionalDataType, 0) << layer.name << " " << row.key;
                        EXPECT_TRUE(parameter.value) << layer.name << " " << row.key;
                        break;
                    default:
                        break;
                    }
                }
            }
        }
    }
}

TEST(LuminarToolLayerEngine, ARecordOfAnotherKindOrTooFewNumbersIsNoRecord) {
    const std::vector<LuminarEffect> neutral = AdvancedContrastAdjustmentLayer::effects(nullptr, nullptr);
    // The value 7 acts as a marker. If the engine read either of the two records below, 7s would
    // appear among the parameters and the comparison with the result for no record would fail.
    const std::vector<double> numbers(20, 7.0);
    const ToolRecordView otherTool{LayerStateIdentifier::HighKeyAdjustmentLayer, LuminarAppVersion::luminarAI,
                                   numbers};
    // The kind is right here, but five numbers are fewer than the table's fields. The length has
    // to be checked before any field is read, or the later fields would be read past the end of
    // the span.
    const ToolRecordView tooShort{LayerStateIdentifier::AdvancedContrastAdjustmentLayer,
                                  LuminarAppVersion::luminarAI, std::span(numbers).first(5)};
    EXPECT_EQ(AdvancedContrastAdjustmentLayer::effects(&otherTool, nullptr), neutral);
    EXPECT_EQ(AdvancedContrastAdjustmentLayer::effects(&tooShort, nullptr), neutral);
    EXPECT_EQ(neutral.front().Parameters.size(), 6u);
    // The same rejection has to hold when one effect's parameters are requested directly, where
    // the fallback is what defaultParameters returns.
    EXPECT_EQ(
        AdvancedContrastAdjustmentLayer::parameters(AdvancedContrastEffect::MIPLSmartContrastEffect,
                                                    &otherTool, nullptr),
        AdvancedContrastAdjustmentLayer::defaultParameters(AdvancedContrastEffect::MIPLSmartContrastEffect));
}

TEST(LuminarToolLayerEngine, RecordNumbersAreCopiedUnclamped) {
    using L = AdvancedContrastAdjustmentLayer;
    // A fraction, a negative number and a million cover rounding, sign and range. Each has to
    // arrive in the written value exactly as the record holds it.
    const Record<L> record({{L::highlights, 12.5}, {L::shadows, -40}, {L::midtones, 1e6}});
    const ToolParameterSet set =
        L::parameters(AdvancedContrastEffect::MIPLSmartContrastEffect, &record.view, nullptr);
    EXPECT_EQ(valueOf(set, "Highlights"), 12.5);
    EXPECT_EQ(valueOf(set, "Shadows"), -40);
    EXPECT_EQ(valueOf(set, "Midtones"), 1e6);
    for (const auto& [key, parameter] : set)
        EXPECT_FALSE(parameter.name) << key;
    // A record's -25 is written as -25, although a layer without a record writes 0.
    using D = DramaticEffectAdjustmentLayer;
    const Record<D> dramatic({{D::saturation, -25}});
    EXPECT_EQ(valueOf(D::parameters(DramaticEffect::MIPLComplexBleachEffect, &dramatic.view, nullptr),
                      "Saturation"),
              -25);
}

// A state cannot hold a non-finite number: such a field is written as the entry's written default,
// with one warning for the whole list, and the state still encodes.
TEST(LuminarToolLayerEngine, NonFiniteNumbersAreWrittenAsTheDefaultWithOneWarning) {
    using L = SunLightRaysAdjustmentLayer;
    // The capture is taken before the effects are built, since the warning is logged during that
    // call.
    const auto log = quor::testing::catalogLogCapture();
    // Three fields are not finite and two are unusual but finite. Negative zero and 1e308, which
    // is just below the largest double of about 1.8e308, have to pass through, so the test is for
    // finiteness and not for size.
    const Record<L> record({{L::look, std::nan("")},
                            {L::sunraysLength, std::numeric_limits<double>::infinity()},
                            {L::X, -std::numeric_limits<double>::infinity()},
                            {L::Y, -0.0},
                            {L::amount, 1e308}});
    const std::vector<LuminarEffect> effects = L::effects(&record.view, nullptr);
    const ToolParameterSet& set = effects.front().Parameters;
    // NaN becomes the entry's default 50, infinity becomes 65 and negative infinity becomes 0. The
    // replacement is looked up per entry and is not one common number.
    EXPECT_EQ(valueOf(set, "Look"), 50);
    EXPECT_EQ(valueOf(set, "Rays Length"), 65);
    EXPECT_EQ(valueOf(set, "X"), 0);
    // Negative zero compares equal to zero, so EXPECT_EQ could not tell whether the sign survived.
    // The sign bit can.
    EXPECT_TRUE(std::signbit(valueOf(set, "Y")));
    EXPECT_EQ(valueOf(set, "Rays Opacity"), 1e308);
    EXPECT_EQ(logged(*log, LogLevel::warning), 1u);
    // The single warning names the three replaced keys together, in this order and in quotes. The
    // two finite fields, \"Y\" and \"Rays Opacity\", do not belong in that list.
    EXPECT_NE(log->messages().back().find("\"Look\", \"Rays Length\", \"X\""), std::string::npos)
        << log->messages().back();
    EXPECT_NO_THROW(flattenedEffects(effects));
}

TEST(LuminarToolLayerEngine, TheSkyToolsWithoutARecordReportItAndWriteNoParameters) {
    struct Case {
        std::string_view tool;
        std::function<std::vector<LuminarEffect>()> effects;
        std::string_view message;
    };
    const Case cases[] = {
        {"AugmentedSky", [] { return AugmentedSkyAiAdjustmentLayer::effects(nullptr, nullptr); },
         "Could not access the LuminarAugmentedSkyAi object from the stack. It should have been present"},
        {"SkyReplacement", [] { return SkyReplacementAiAdjustmentLayer::effects(nullptr, nullptr); },
         "Could not access the LuminarSkyReplacementAi object from the stack. It should have been present"},
    };
    const auto log = quor::testing::catalogLogCapture();
    for (const Case& c : cases) {
        // Without this, the second tool would find the first tool's error in the log and the count
        // of one would fail.
        log->clear();
        const std::vector<LuminarEffect> effects = c.effects();
        // The lines below call front(), which needs an effect to be there. The effect itself is
        // still returned without a record; it is its parameter set that is empty.
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_TRUE(effects.front().Parameters.empty()) << c.tool;
        ASSERT_EQ(logged(*log, LogLevel::error), 1u) << c.tool;
        EXPECT_NE(log->messages().back().find(c.message), std::string::npos) << log->messages().back();
    }
    // Structure AI falls back silently to its zeros.
    log->clear();
    const std::vector<LuminarEffect> structure = StructureAiAdjustmentLayer::effects(nullptr, nullptr);
    EXPECT_EQ(valueOf(structure.front().Parameters, "Amount"), 0);
    EXPECT_EQ(valueOf(structure.front().Parameters, "Boost"), 0);
    EXPECT_EQ(structure.front().Parameters.size(), 4u);
    // This looks at the records of every level, so a warning or a debug line for the missing
    // record would fail it too.
    EXPECT_TRUE(log->records().empty());
}

// The name and path are varied separately to show which of them feeds the cached name. For Sky
// Replacement under Luminar 4, \"/x/y/Clouds 3.jpg\" ends up as \"Clouds 3.jpg\" behind the
// resource prefix, so it is the last path component and not the name \"Clouds\" that is used.
// Under Luminar AI the whole path is written unchanged, and an empty path stays empty without a
// prefix.
TEST(LuminarToolLayerEngine, SkyTexturesFollowTheRecordsGeneration) {
    struct Case {
        std::string_view tool;
        LuminarAppVersion version;
        std::string name;
        std::string path;
        std::function<ToolParameterSet(const ToolRecordView*)> parameters;
        std::string cachedName;
    };
    // The two lambdas bring different layer classes and effect enumerators under one signature, so
    // both tools can share the case table.
    const auto augmented = [](const ToolRecordView* record) {
        return AugmentedSkyAiAdjustmentLayer::parameters(AugmentedSkyAiEffect::MIPLAugmentedSkyEffect, record,
                                                         nullptr);
    };
    const auto replacement = [](const ToolRecordView* record) {
        return SkyReplacementAiAdjustmentLayer::parameters(SkyReplacementAiEffect::MIPLSkyReplacementEffect,
                                                           record, nullptr);
    };
    const Case cases[] = {
        {"AugmentedSky", LuminarAppVersion::luminar4, "Sky 12.jpg", "/a/b/Sky 12.jpg", augmented,
         "MIPLResource_%-%SkySFX%-%Screen%-%Sky 12.jpg"},
        {"AugmentedSky", LuminarAppVersion::luminarAI, "Sky 12.jpg", "/a/b/Sky 12.jpg", augmented,
         "/a/b/Sky 12.jpg"},
        {"AugmentedSky", LuminarAppVersion::luminarNeo, "Sky 12.jpg", "/a/b/Sky 12.jpg", augmented,
         "/a/b/Sky 12.jpg"},
        {"AugmentedSky", LuminarAppVersion::luminarAI, "", "", augmented, ""},
        {"SkyReplacement", LuminarAppVersion::luminar4, "Clouds", "/x/y/Clouds 3.jpg", replacement,
         "MIPLResource_%-%SkyTextures%-%Clouds 3.jpg"},
        {"SkyReplacement", LuminarAppVersion::luminarAI, "Clouds", "/x/y/Clouds 3.jpg", replacement,
         "/x/y/Clouds 3.jpg"},
        {"SkyReplacement", LuminarAppVersion::luminar4, "Clouds", "Clouds 3.jpg", replacement,
         "MIPLResource_%-%SkyTextures%-%Clouds 3.jpg"},
    };
    for (const Case& c : cases) {
        // Forty zeros have to cover the fields of both tools. With too few, the record would count
        // as missing, no parameters would be written and the at(\"Texture\") below would throw.
        const std::vector<double> numbers(40, 0.0);
        const ToolRecordView record{c.tool == "AugmentedSky"
                                        ? LayerStateIdentifier::AugmentedSkyAiAdjustmentLayer
                                        : LayerStateIdentifier::SkyReplacementAiAdjustmentLayer,
                                    c.version, numbers, c.name, c.path};
        const ToolParameterSet set = c.parameters(&record);
        const LuminarEffectParameter& texture = set.at("Texture");
        EXPECT_EQ(texture.optionalDataType, 6);
        // The numeric value is 0 for every texture, with or without a file. The choice of texture
        // is carried by the dictionary alone.
        EXPECT_EQ(texture.value, 0);
        // The whole dictionary is compared, so an extra key fails as well. The original file name
        // is the record's texture name in both tools and all generations; the cached name is the
        // part that varies.
        EXPECT_EQ(texture.optionalDataAsStringDictionary,
                  (std::map<std::string, std::string>{{"MPParameterOptionalDataOrigFileNameKey", c.name},
                                                      {"MPCachedFileNameOptionalDataKey", c.cachedName}}))
            << c.tool << " " << c.path;
    }
}

TEST(LuminarToolLayerEngine, FlagsAreWrittenAsTenOrZero) {
    using A = AugmentedSkyAiAdjustmentLayer;
    using S = SkinAiAdjustmentLayer;
    for (const bool on : {true, false}) {
        // The record holds a flag as 1 or 0 while the layer writes 10 or 0, so a flag copied like
        // an ordinary number would fail here with 1.
        const Record<A> sky({{A::flipH, on ? 1.0 : 0.0}});
        const LuminarEffectParameter flip =
            A::parameters(AugmentedSkyAiEffect::MIPLAugmentedSkyEffect, &sky.view, nullptr).at("FlipH");
        EXPECT_EQ(flip.value, on ? 10 : 0);
        EXPECT_EQ(flip.name, "Flip Object");
        EXPECT_EQ(flip.type, "Checkbox");
        EXPECT_FALSE(flip.hidden);

        const Record<S> skin(
            {{S::removeSkinDefects, on ? 1.0 : 0.0}, {S::amount, 45}, {S::shineRemoval, 12}});
        const std::vector<LuminarEffect> effects = S::effects(&skin.view, nullptr);
        // The skin tool spreads one record over two effects: the defect flag goes to the first and
        // the amounts to the second. Both are indexed below, hence the assertion.
        ASSERT_EQ(effects.size(), 2u);
        const LuminarEffectParameter& remove = effects[0].Parameters.at("RemoveDefects");
        EXPECT_EQ(remove.value, on ? 10 : 0);
        EXPECT_FALSE(remove.type); // a plain number, although it is read back as a checkbox
        EXPECT_EQ(valueOf(effects[1].Parameters, "Amount"), 45);
        EXPECT_EQ(valueOf(effects[1].Parameters, "ShineRemoval"), 12);
        // This record leaves every other field at 0, so the two 90s cannot have been copied from
        // it.
        EXPECT_EQ(valueOf(effects[1].Parameters, "Boost"), 90);
        EXPECT_EQ(valueOf(effects[1].Parameters, "Medium"), 90);
    }
}

// Values written fixed whatever the record holds.
TEST(LuminarToolLayerEngine, FixedSettingsOverruleTheRecord) {
    using R = SkyReplacementAiAdjustmentLayer;
    // The record's 80 and 10 differ from the 20 and 100 expected below, so copying either field
    // would be noticed.
    const Record<R> sky({{R::fixClouds, 80}, {R::preserveColor, 10}});
    const ToolParameterSet skySet =
        R::parameters(SkyReplacementAiEffect::MIPLSkyReplacementEffect, &sky.view, nullptr);
    EXPECT_EQ(valueOf(skySet, "FixClouds"), 20);
    EXPECT_EQ(valueOf(skySet, "PreserveColor"), 100);

    using F = FaceAiAdjustmentLayer;
    // The iris amount is explicitly 0 in the record and is still written as 100.
    const Record<F> face({{F::irisAmount, 0}});
    const ToolParameterSet faceSet = F::parameters(FaceAiEffect::MIPLFaceEnhancerEffect, &face.view, nullptr);
    EXPECT_EQ(valueOf(faceSet, "Iris Amount"), 100);
    EXPECT_EQ(faceSet.at("FaceSelector").discreteValues,
              (std::vector<std::string>{"#1", "#2", "#3", "#4", "#5"}));

    using D = DenoiseAdjustmentLayer;
    // Luminosity is 0, which is just when the written condition hides Boost. The layer does not
    // evaluate the condition: it writes the text and still copies the 35.
    const Record<D> denoise({{D::luminosityDenoise, 0}, {D::boost, 35}});
    const LuminarEffectParameter boost =
        D::parameters(DenoiseEffect::MIPLDenoiseLaplacianEffect, &denoise.view, nullptr).at("Boost");
    EXPECT_EQ(boost.value, 35);
    EXPECT_EQ(boost.hiddenCondition, "Luminosity.value = 0");

    using G = FilmGrainAdjustmentLayer;
    // The same rule for film grain: an amount of 0 meets the hiding condition, yet the size 55 is
    // written and not dropped.
    const Record<G> grain({{G::amount, 0}, {G::size, 55}});
    const LuminarEffectParameter size =
        G::parameters(FilmGrainEffect::MIPLGrainNewEffect, &grain.view, nullptr).at("Size");
    EXPECT_EQ(size.value, 55);
    EXPECT_EQ(size.hiddenCondition, "Amount.value = 0");
}

TEST(LuminarToolLayerEngine, DetailsEnhancerMaskingsAndParameterNames) {
    using L = DetailsEnhancerAdjustmentLayer;
    // Different numbers make a mix-up visible, because both values are written under the same key
    // and can be told apart by their effect alone.
    const Record<L> record({{L::detailsMasking, 10}, {L::sharpeningMasking, 80}});
    const std::vector<LuminarEffect> effects = L::effects(&record.view, nullptr);
    EXPECT_EQ(valueOf(effects[0].Parameters, "Masking"), 10);
    EXPECT_EQ(valueOf(effects[1].Parameters, "Masking"), 80);
    // Two enumerators share one name, so a name cannot be turned back into an enumerator without
    // knowing the effect.
    EXPECT_EQ(L::parameterName(DetailsEnhancerParameter::DetailsMasking), "Masking");
    EXPECT_EQ(L::parameterName(DetailsEnhancerParameter::SharpeningMasking), "Masking");
    EXPECT_EQ(L::parameterName(DetailsEnhancerParameter::HighlightsProtection), "HighlightsProtection");
    EXPECT_EQ(L::parameterName(DetailsEnhancerParameter::Shadows_Small_Detail), "Shadows_Small_Detail");
    EXPECT_EQ(L::parameterName(DetailsEnhancerParameter::Amount), "Amount");
    EXPECT_EQ(L::parameterName(DetailsEnhancerParameter::Radius), "Radius");
}

TEST(LuminarToolLayerEngine, LandscapeHasTwoLists) {
    using L = LandscapeEnhancerAdjustmentSubLayer;
    // effectIdentifiers() and effects() without a record agree on the parameters but not on the
    // groups: the third effect has its \"Shift\" group in the first list and none in the second.
    // Building one list from the other would lose that difference.
    const std::vector<LuminarEffect> fresh = L::effectIdentifiers();
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_FALSE(fresh[0].AdvancedGroups);
    EXPECT_FALSE(fresh[1].AdvancedGroups);
    ASSERT_TRUE(fresh[2].AdvancedGroups);
    EXPECT_EQ(*fresh[2].AdvancedGroups, (std::vector<LuminarEffectParameterGroup>{{{"Shift"}}}));
    EXPECT_EQ(fresh[2].Identifier, "MIPLFoliageEnhanceEffect");

    const std::vector<LuminarEffect> withoutRecord = L::effects(nullptr, nullptr);
    ASSERT_EQ(withoutRecord.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(withoutRecord[index].Parameters, fresh[index].Parameters);
        EXPECT_FALSE(withoutRecord[index].AdvancedGroups);
    }

    // The two fields lie in different effects, and their parameter keys differ from the field
    // names: dehaze is written as \"Amount\" of the first effect, the hue shift as \"Shift\" of
    // the third.
    const Record<L> record({{L::dehaze, 30}, {L::foilageHueShift, -12}});
    const std::vector<LuminarEffect> fromRecord = L::effects(&record.view, nullptr);
    EXPECT_EQ(valueOf(fromRecord[0].Parameters, "Amount"), 30);
    EXPECT_EQ(fromRecord[0].Parameters.at("Amount").name, "Dehaze");
    const LuminarEffectParameter& shift = fromRecord[2].Parameters.at("Shift");
    EXPECT_EQ(shift.value, -12);
    EXPECT_FALSE(shift.name || shift.gradient || shift.hidden);
    // The entry has to exist although it is equal to a default-constructed one. Since at() throws
    // for a missing key, leaving out the empty entry would fail the test.
    EXPECT_EQ(fromRecord[1].Parameters.at("FocusArea"), LuminarEffectParameter{});
}

// The neutral values a state reader substitutes are constants of their own: where they differ from
// what a layer without a record writes, both stay as they are.
TEST(LuminarToolLayerEngine, NeutralValuesAndWrittenDefaultsAreSeparateColumns) {
    struct Case {
        std::string_view key;
        double neutral;
        double written;
    };
    const ToolParameterSet dramatic =
        DramaticEffectAdjustmentLayer::defaultParameters(DramaticEffect::MIPLComplexBleachEffect);
    const ToolParameterSet grain =
        FilmGrainAdjustmentLayer::defaultParameters(FilmGrainEffect::MIPLGrainNewEffect);
    const ToolParameterSet rays =
        SunLightRaysAdjustmentLayer::defaultParameters(SunLightRaysEffect::MIPLSunLightRaysEffect);
    using N = SunLightRaysAdjustmentLayer;
    using D = DramaticEffectAdjustmentLayer;
    using G = FilmGrainAdjustmentLayer;
    // The rows are matched with the pairs in expected by position, so a row added or moved here
    // needs the same change there.
    const Case cases[] = {
        {"Saturation", D::neutral[D::saturation], valueOf(dramatic, "Saturation")},
        {"Size", G::neutral[G::size], valueOf(grain, "Size")},
        {"Sun Penetration", N::neutral[N::penetration], valueOf(rays, "Sun Penetration")},
        {"Sun Radius", N::neutral[N::sunRadius], valueOf(rays, "Sun Radius")},
        {"Sun Glow Radius", N::neutral[N::sunGlowRadius], valueOf(rays, "Sun Glow Radius")},
        {"Sun Glow Amount", N::neutral[N::sunGlowAmount], valueOf(rays, "Sun Glow Amount")},
        {"Sun Warmth", N::neutral[N::sunWarmth], valueOf(rays, "Sun Warmth")},
        {"Rays Warmth", N::neutral[N::sunraysWarmth], valueOf(rays, "Rays Warmth")},
    };
    // Each pair holds the neutral value first and the written default second. Film grain size, for
    // example, reads as 20 when a state lacks it but is written as 30, so replacing one column by
    // the other would change results.
    const double expected[][2] = {{-25, 0}, {20, 30}, {40, 0}, {40, 0}, {70, 0}, {60, 0}, {30, 0}, {40, 0}};
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        EXPECT_EQ(cases[index].neutral, expected[index][0]) << cases[index].key;
        EXPECT_EQ(cases[index].written, expected[index][1]) << cases[index].key;
    }
    EXPECT_EQ(FaceAiAdjustmentLayer::neutral[FaceAiAdjustmentLayer::irisAmount], 100);
    EXPECT_EQ(GlowEffectAdjustmentLayer::Neutral::contrast, 15);
    EXPECT_EQ(GlowEffectAdjustmentLayer::Neutral::softness, 15);
}
