// The per-tool readers of the Luminar 4 and Luminar AI proxies: every case of every reader reads its
// own key from the effect its ordinal chooses, never from another effect of the layer, and each
// generation reads only its own glow.

#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quor;
using namespace quor::test;

namespace {

// Every tool layer of `rows`, led by an effect of another identifier that holds every key: a reader
// that took the first effect, or searched keys across effects, answers "decoy".
template <class Layer>
std::vector<Layer> labelledTools(const std::vector<ToolReaderRow>& rows) {
    std::vector<Layer> tools;
    for (const ToolReaderRow& row : rows) {
        // Each parameter is named after its effect and key, so an answer tells by its name alone
        // where it was read.
        Layer tool = filledToolLayer<Layer>(row, [&row](std::size_t ordinal) {
            return named(row.effectOf(ordinal) + "/" + keyOf(row, ordinal));
        });
        LuminarEffect decoy = effect("MIPLDecoyEffect", {});
        // Ordinals of one row may share a key, as several landscape cases share "Amount";
        // insert_or_assign then writes the same entry again.
        for (std::size_t ordinal = 0; ordinal < row.caseCount; ++ordinal)
            decoy.Parameters.insert_or_assign(keyOf(row, ordinal), named("decoy"));
        // The decoy has to come first to catch a reader that takes the front effect. The effect
        // list must already exist here, since it is dereferenced without a check.
        tool.effectsArray->insert(tool.effectsArray->begin(), decoy);
        tools.push_back(std::move(tool));
    }
    return tools;
}

// Takes the rows to be read separately from the layers in the proxy, so a state may hold more
// layers than are expected to answer.
void expectEveryCase(const LuminarStateProxy& proxy, const std::vector<ToolReaderRow>& rows) {
    for (const ToolReaderRow& row : rows)
        for (std::size_t ordinal = 0; ordinal < row.caseCount; ++ordinal) {
            const auto answer = row.read(proxy, ordinal);
            // A failure leaves this helper at once, which protects the dereference below; the
            // calling test still goes on to its next statement.
            ASSERT_TRUE(answer.has_value()) << row.name << " " << ordinal;
            EXPECT_EQ(answer->name, row.effectOf(ordinal) + "/" + keyOf(row, ordinal))
                << row.name << " " << ordinal;
        }
}

// Meaningful when the proxy does hold the row's layer: the silence then comes from the reader and
// not from missing data.
void expectNothing(const LuminarStateProxy& proxy, const ToolReaderRow& row) {
    for (std::size_t ordinal = 0; ordinal < row.caseCount; ++ordinal)
        EXPECT_FALSE(row.read(proxy, ordinal).has_value()) << row.name << " " << ordinal;
}

} // namespace

// Builds two lists per generation: the readers that must answer, and the layers put into the
// state, which add the other generation's glow.
TEST(LuminarToolReaders, EveryCaseReadsItsKeyFromTheEffectItsOrdinalChooses) {
    std::vector<ToolReaderRow> luminar4 = sharedToolReaders();
    luminar4.push_back(luminar4GlowReader());
    std::vector<ToolReaderRow> ai = sharedToolReaders();
    ai.push_back(luminarAIGlowReader());

    // Each generation's state also carries the other's glow layer, which its own readers ignore.
    std::vector<ToolReaderRow> luminar4Layers = luminar4;
    // The copy was taken after the own glow had been added, so these layers hold both glows while
    // the list of readers holds one.
    luminar4Layers.push_back(luminarAIGlowReader());
    std::vector<ToolReaderRow> aiLayers = ai;
    aiLayers.push_back(luminar4GlowReader());

    const auto luminar4State = luminar4Proxy(labelledTools<LuminarLayerState>(luminar4Layers));
    expectEveryCase(*luminar4State, luminar4);
    // The Luminar AI glow layer is in this state and filled with named parameters, so an empty
    // answer shows that it was passed over.
    expectNothing(*luminar4State, luminarAIGlowReader());

    const auto aiState = aiProxy(labelledTools<LuminarAILayerState>(aiLayers));
    expectEveryCase(*aiState, ai);
    expectNothing(*aiState, luminar4GlowReader());
}

// The test above takes its keys from keyOf both for filling and for checking, so a wrong key could
// agree with itself. Here the keys are written out as literals.
TEST(LuminarToolReaders, TheKeysThatRepeatOrDifferFromTheirCase) {
    struct Case {
        std::string reader;
        std::size_t ordinal;
        std::string key;
    };
    const std::vector<ToolReaderRow> rows = sharedToolReaders();
    // The return type is spelt out because a lambda would otherwise return a copy of the row. An
    // unknown name throws, so a misspelt entry in the table fails the test.
    const auto rowNamed = [&rows](const std::string& name) -> const ToolReaderRow& {
        for (const ToolReaderRow& row : rows)
            if (row.name == name)
                return row;
        throw std::runtime_error(name);
    };
    // Landscape ordinals 0, 2 and 5 all read "Amount", so the key alone cannot tell them apart and
    // the effect chosen by the ordinal must.
    for (const Case& c : std::vector<Case>{{"landscape", 0, "Amount"},
                                           {"landscape", 2, "Amount"},
                                           {"landscape", 3, "Color correction"},
                                           {"landscape", 5, "Amount"},
                                           {"detailsEnhancer", 4, "Masking"},
                                           {"detailsEnhancer", 13, "Masking"},
                                           {"skinAi", 1, "Model"},
                                           {"skinAi", 14, "Model"},
                                           {"faceAi", 15, "Teeth whitening"},
                                           {"sunRays", 9, "Rays Opacity"},
                                           {"augmentedSkyAi", 37, "try"},
                                           {"mystical", 2, "Shadows Repair"}})
        EXPECT_EQ(keyOf(rowNamed(c.reader), c.ordinal), c.key) << c.reader << " " << c.ordinal;
}

// Each case comes close to holding the dehaze amount but misses by one thing: the list, the
// effect, the position or the spelling.
TEST(LuminarToolReaders, ShortfallsAnswerNothing) {
    using P = LuminarLandscape::Parameter;
    struct Case {
        std::string what;
        LuminarAILayerState tool;
    };
    const LuminarAILayerState withoutEffects = layer<LuminarAILayerState>("LandscapeEnhancerAdjustmentLayer");
    // A present but empty list is a separate case from a list that is absent, and both must be
    // read without failing.
    LuminarAILayerState emptyEffects = withoutEffects;
    emptyEffects.effectsArray = std::vector<LuminarEffect>{};
    // The lookup settles on the first effect with the identifier. When that one holds just "Mode",
    // the "Amount" of 5 in a second effect of the same identifier is not reached.
    for (const Case& c : std::vector<Case>{
             {"no effects", withoutEffects},
             {"an empty effect list", emptyEffects},
             {"the key only in another effect",
              layer<LuminarAILayerState>("LandscapeEnhancerAdjustmentLayer",
                                         {effect("MIPLFoliageEnhanceEffect", {{"Amount", valued(5)}})})},
             {"the key only in the second effect of the identifier",
              layer<LuminarAILayerState>("LandscapeEnhancerAdjustmentLayer",
                                         {effect("MIPLDehazeEffect", {{"Mode", valued(1)}}),
                                          effect("MIPLDehazeEffect", {{"Amount", valued(5)}})})},
             {"a key differing in letter case",
              layer<LuminarAILayerState>("LandscapeEnhancerAdjustmentLayer",
                                         {effect("MIPLDehazeEffect", {{"amount", valued(5)}})})},
         })
        EXPECT_FALSE(aiProxy({c.tool})->landscapeParameter(P::DehazeAmount).has_value()) << c.what;

    // A softener effect holding "SkinSoftenerModel" but no "Model" answers nothing for the softener's
    // model case.
    const auto skin = aiProxy({layer<LuminarAILayerState>(
        "SkinSoftenerNNEffect", {effect("MIPLSkinSoftenerNNEffect", {{"SkinSoftenerModel", valued(3)}})})});
    EXPECT_FALSE(skin->skinAiParameter(LuminarSkinAi::Parameter::SkinSoftenerModel).has_value());
}

// The whole record is compared, not just its number: a stored 2 with multiplier 0.5 comes back as
// 2, not as 1, and not as the normalized 7.
TEST(LuminarToolReaders, AnswerTheStoredRecordUnscaledWhateverTheLayerFlags) {
    LuminarEffectParameter stored = valued(2);
    stored.numberMultiplier = 0.5;
    stored.normalizedValue = 7;
    LuminarEffectParameter withoutValue = valued(0);
    // The record stays in the effect but its value is gone, which a reader must keep apart from a
    // missing key.
    withoutValue.value.reset();
    LuminarAILayerState tool = layer<LuminarAILayerState>(
        "GrainNewAdjustmentLayer",
        {effect("MIPLGrainNewEffect", {{"Amount", stored}, {"Size", withoutValue}})},
        /*enabled=*/false);
    // Disabled, hidden and masked all at once, so a reader that looked at one of these flags
    // before answering would fail below.
    tool.hidden = true;
    tool.maskEnabled = true;
    const auto proxy = aiProxy({tool});
    EXPECT_EQ(proxy->filmGrainParameter(LuminarFilmGrain::Parameter::Amount), stored);
    // A parameter stored without a value is answered all the same.
    EXPECT_EQ(proxy->filmGrainParameter(LuminarFilmGrain::Parameter::Size), withoutValue);
    // Presence and status are separate questions: the layer is found although it is switched off.
    EXPECT_TRUE(proxy->hasFilmGrainLayer());
    EXPECT_EQ(proxy->isLayerEnabled(LayerStateIdentifier::FilmGrainAdjustmentLayer),
              (LuminarLayerStatus{false, false}));
}

// A text that names two cases names none: those selectors have no construction from text.
static_assert(!luminar_vocabulary::HasUniqueTexts<LuminarLandscape::Parameter>);
static_assert(!luminar_vocabulary::HasUniqueTexts<LuminarDetailsEnhancer::Parameter>);
// Unique texts do not imply unique keys. Ordinals 1 and 14 of the skinAi reader both read "Model",
// yet the selector texts differ. The assertion works at compile time, so two cases given the same
// text would stop the build.
static_assert(luminar_vocabulary::HasUniqueTexts<LuminarSkinAi::Parameter>);

// The text "try" belongs to the enumerator try_, because try is a C++ keyword. A text that matches
// no case, here "rgb", gives an empty optional.
TEST(LuminarToolReaders, SelectorsWithUniqueTextsAreMadeFromThem) {
    EXPECT_EQ(luminar_vocabulary::fromRawValue<LuminarSkinAi::Parameter>("Model"),
              LuminarSkinAi::Parameter::Model);
    EXPECT_EQ(luminar_vocabulary::fromRawValue<LuminarAugmentedSkyAi::Parameter>("try"),
              LuminarAugmentedSkyAi::Parameter::try_);
    EXPECT_EQ(luminar_vocabulary::fromRawValue<CurveLayerChannel>("rgb"), std::nullopt);
}
