// Each tool's record written as effects into a minimal Luminar AI state, read by the state proxy and
// built into a record again: the same numbers come back, except what the tools write fixed and the
// two sky records, whose written texture key the record reader does not take.

#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/FaceAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SkinAiAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/SunLightRaysAdjustmentLayer.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerRecords.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "catalog-library/tests/Families/Luminar/Layers/ToolLayers/ToolLayerTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace quor;
using namespace quor::luminar_tool_layers;
using namespace quor::testing;

namespace {

using ReadBack = std::function<std::optional<ToolRecord>(const ToolLayerTable&, const LuminarStateProxy&)>;

// Makes the reader for one record type: it builds the record from the state proxy and turns it
// into a ToolRecord through the tool's table. All sixteen instances share the one signature of
// ReadBack, so the test can pick a reader by name at run time although each record is a type of
// its own.
template <class Record>
ReadBack readBack() {
    return [](const ToolLayerTable& table, const LuminarStateProxy& proxy) -> std::optional<ToolRecord> {
        const auto record = Record::make(proxy);
        // Some make functions give an optional-like result and others, such as the one of
        // LuminarFaceAi, the record itself. The test is resolved at compile time, so the branch
        // that does not fit the type is dropped; a plain if would fail to compile for records
        // without has_value.
        if constexpr (requires { record.has_value(); }) {
            // An empty result from make is passed on as "no record"; dereferencing it below would
            // be undefined.
            if (!record)
                return std::nullopt;
            return tool_layer_engine::toolRecord(table, &*record);
        } else {
            return tool_layer_engine::toolRecord(table, &record);
        }
    };
}

// The keys have to match the names given in allToolLayers letter for letter, since the round trip
// looks readers up with at(), which throws on a name that is not here. A tool added there needs an
// entry here too.
const std::map<std::string_view, ReadBack>& readers() {
    static const std::map<std::string_view, ReadBack> table{
        {"AdvancedContrast", readBack<LuminarAdvancedContrast>()},
        {"AugmentedSky", readBack<LuminarAugmentedSkyAi>()},
        {"Denoise", readBack<LuminarDenoise>()},
        {"DetailsEnhancer", readBack<LuminarDetailsEnhancer>()},
        {"Dramatic", readBack<LuminarDramaticEffect>()},
        {"EnhanceAi", readBack<LuminarEnhancementAi>()},
        {"FaceAi", readBack<LuminarFaceAi>()},
        {"FilmGrain", readBack<LuminarFilmGrain>()},
        {"HighKey", readBack<LuminarHighKey>()},
        {"Landscape", readBack<LuminarLandscape>()},
        {"MatteLook", readBack<LuminarMatteLook>()},
        {"Mystical", readBack<LuminarMystical>()},
        {"SkinAi", readBack<LuminarSkinAi>()},
        {"SkyReplacement", readBack<LuminarSkyReplacementAi>()},
        {"StructureAi", readBack<LuminarStructureAi>()},
        {"SunRays", readBack<LuminarSunRays>()},
    };
    return table;
}

// Wraps the effects in an AI state that holds a single layer, filed under the raw text of the
// table's own identifier. The effects are taken by value and moved in, so the caller keeps nothing
// that the state depends on.
std::unique_ptr<LuminarAIStateProxy> stateOf(const ToolLayerTable& table,
                                             std::vector<LuminarEffect> effects) {
    return test::aiProxy({test::layer<LuminarAILayerState>(
        std::string(layer_state_identifier::rawValue(table.identifier)), std::move(effects))});
}

} // namespace

TEST(LuminarToolLayerRoundTrip, EveryRecordComesBackThroughAState) {
    // What does not come back, and why: the values the tools write fixed, and the sky records, whose
    // texture is written under "MPCachedFileNameOptionalDataKey" while the reader asks for the path key.
    struct Exception {
        // An index into the record's numbers, not a number to be compared; the layers' own field
        // names, such as irisAmount, serve as such indices.
        std::size_t field;
        double comesBack;
    };
    // Keyed by the same tool names. Both entries replace a counted value: a field at index 4, say,
    // would go in as 104 but is expected back as the number given here.
    const std::map<std::string_view, std::vector<Exception>> exceptions{
        {"FaceAi", {{FaceAiAdjustmentLayer::irisAmount, 100}}},
        {"SkinAi", {{SkinAiAdjustmentLayer::removeSkinDefects, 1}}}, // a flag: on comes back as 1
    };
    const std::set<std::string_view> noRecord{"AugmentedSky", "SkyReplacement"};

    for (const ToolLayerUnderTest& layer : allToolLayers()) {
        const CountingRecord record(layer.table);
        const auto proxy = stateOf(layer.table, layer.effects(&record.view));
        // The record passes through its whole path here: numbers to effects, effects to state,
        // state to proxy, proxy to record and back to numbers.
        const std::optional<ToolRecord> back = readers().at(layer.name)(layer.table, *proxy);
        // The absence is itself checked, so a sky record that begins to come back fails the test.
        // The continue has to stand before the assertion below, which demands a record.
        if (noRecord.contains(layer.name)) {
            EXPECT_FALSE(back) << layer.name;
            continue;
        }
        // A failed ASSERT leaves the whole test, so the tools after this one go unchecked; it has
        // to stop here because back is dereferenced next.
        ASSERT_TRUE(back) << layer.name;
        // A copy, because the exceptions overwrite single entries. As each field holds a different
        // number, two swapped fields show up: if fields 3 and 4 changed places, 104 and 103 would
        // come back instead of 103 and 104.
        std::vector<double> expected = record.numbers;
        if (const auto found = exceptions.find(layer.name); found != exceptions.end())
            for (const Exception& exception : found->second)
                expected[exception.field] = exception.comesBack;
        // Comparing the whole vectors also catches a record with too many or too few numbers.
        EXPECT_EQ(back->numbers, expected) << layer.name;
        EXPECT_EQ(back->appVersion, LuminarAppVersion::luminarAI);
    }
}

// The input differs on purpose from what is expected: "#7" and 0 go in, and the five-face list and
// 100 come out. Had the tool passed its input through, both expectations would fail.
TEST(LuminarToolLayerRoundTrip, TheFaceListAndIrisAmountComeBackAsWritten) {
    LuminarFaceAi face;
    face.faceSelector = {"#7"};
    face.irisAmount = 0;
    const std::optional<ToolRecord> record =
        tool_layer_engine::toolRecord(FaceAiAdjustmentLayer::table(), &face);
    ASSERT_TRUE(record);
    // The view needs a name because effects takes its address, and the record it was taken from
    // stays in scope while the effects are built.
    const ToolRecordView view = record->view();
    const auto proxy =
        stateOf(FaceAiAdjustmentLayer::table(), FaceAiAdjustmentLayer::effects(&view, nullptr));
    const LuminarFaceAi back = LuminarFaceAi::make(*proxy);
    EXPECT_EQ(back.faceSelector, (std::vector<std::string>{"#1", "#2", "#3", "#4", "#5"}));
    EXPECT_EQ(back.irisAmount, 100);
    // A record of another tool's kind is no record for a tool.
    EXPECT_FALSE(tool_layer_engine::toolRecord(SunLightRaysAdjustmentLayer::table(), &face));
    // A null record gives an empty result as well, the same answer as for a record of the wrong
    // kind.
    EXPECT_FALSE(tool_layer_engine::toolRecord(SunLightRaysAdjustmentLayer::table(), nullptr));
}

// The keys a tool writes are the names the state proxies read its parameters by, case for case.
TEST(LuminarToolLayerRoundTrip, EveryKeyIsTheReadersNameOfItsCase) {
    // Pairs a tool with the parameter names of its reader, listed in case order.
    struct Case {
        std::string_view tool;
        std::span<const std::string_view> names;
        std::size_t firstCase; // Sunrays writes its enumeration from case 5 on
    };
    // Row i of a tool's table is held against name i + firstCase, so the order of the rows matters
    // as much as their spelling.
    const Case cases[] = {
        {"AdvancedContrast", LuminarVocabularyTexts<LuminarAdvancedContrast::Parameter>::rawValues, 0},
        {"AugmentedSky", LuminarVocabularyTexts<LuminarAugmentedSkyAi::Parameter>::rawValues, 0},
        {"Denoise", LuminarVocabularyTexts<LuminarDenoise::Parameter>::rawValues, 0},
        {"DetailsEnhancer", LuminarVocabularyTexts<LuminarDetailsEnhancer::Parameter>::rawValues, 0},
        {"Dramatic", LuminarVocabularyTexts<LuminarDramaticEffect::Parameter>::rawValues, 0},
        {"EnhanceAi", LuminarVocabularyTexts<LuminarEnhancementAi::Parameter>::rawValues, 0},
        {"FaceAi", LuminarVocabularyTexts<LuminarFaceAi::Parameter>::rawValues, 0},
        {"FilmGrain", LuminarVocabularyTexts<LuminarFilmGrain::Parameter>::rawValues, 0},
        {"HighKey", LuminarVocabularyTexts<LuminarHighKey::Parameter>::rawValues, 0},
        {"Landscape", LuminarVocabularyTexts<LuminarLandscape::Parameter>::rawValues, 0},
        {"MatteLook", LuminarVocabularyTexts<LuminarMatteLook::Parameter>::rawValues, 0},
        {"Mystical", LuminarVocabularyTexts<LuminarMystical::Parameter>::rawValues, 0},
        {"SkinAi", LuminarVocabularyTexts<LuminarSkinAi::Parameter>::rawValues, 0},
        {"SkyReplacement", LuminarVocabularyTexts<LuminarSkyReplacementAi::Parameter>::rawValues, 0},
        {"StructureAi", LuminarVocabularyTexts<LuminarStructureAi::Parameter>::rawValues, 0},
        {"SunRays", LuminarVocabularyTexts<LuminarSunRays::Parameter>::rawValues, 5},
    };
    for (const Case& c : cases) {
        // Both calls return the same static vector, so the iterators form a valid range and the
        // result can be compared with end() below.
        const auto layer = std::find_if(allToolLayers().begin(), allToolLayers().end(),
                                        [&](const ToolLayerUnderTest& l) { return l.name == c.tool; });
        ASSERT_NE(layer, allToolLayers().end()) << c.tool;
        const auto rows = layer->table.rows;
        // Besides the count, this keeps the index below within the names. For SunRays, row 0 is
        // compared with name 5 and the last row with the last name; the five names before them
        // have no row.
        ASSERT_EQ(rows.size() + c.firstCase, c.names.size()) << c.tool;
        for (std::size_t index = 0; index < rows.size(); ++index) {
            std::string_view name = c.names[index + c.firstCase];
            if (name == "SkinSoftenerModel") // the softener's "Model", told apart by its case
                name = "Model";
            EXPECT_EQ(rows[index].key, name) << c.tool << " case " << index + c.firstCase;
        }
        // Default rows are optional. Where a table has them, they must repeat the keys of the
        // ordinary rows in the same order, and the size check keeps the index valid in both lists.
        if (!layer->table.defaultRows.empty()) {
            ASSERT_EQ(layer->table.defaultRows.size(), rows.size());
            for (std::size_t index = 0; index < rows.size(); ++index)
                EXPECT_EQ(layer->table.defaultRows[index].key, rows[index].key) << c.tool;
        }
    }
}
