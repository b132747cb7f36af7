// Luminar AI states: the two keys AI layers add are required at every depth, so a Luminar 4 layer
// never passes for an AI one; the writable state answers the row from the state it holds.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"
#include "platform/PropertyList/PropertyList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quor;
using ::testing::HasSubstr;

namespace {

// Writes a hand-built tree as XML text, so that malformed layers reach fromText in the same form
// as stored ones.
std::string textOfTree(const PropertyValue& tree) {
    const Bytes bytes = PropertyList::write(tree, PropertyList::Format::xml);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The layers differ only in their plain index, so the equality check after a round trip notices a
// lost or swapped layer.
LuminarAILayerState aiLayer(std::int64_t plainIndex) {
    LuminarAILayerState layer;
    layer.amount = 1;
    layer.blendModeIdentifier = "Normal";
    layer.identifier = "7D1C8E2A";
    layer.name = "Enhance AI";
    layer.localAdjustment = true;
    layer.plainIndex = plainIndex;
    layer.layerIdentifier = "DevelopAdjustmentLayer";
    return layer;
}

} // namespace

TEST(LuminarAIState, RoundTripsWithItsLayerKeys) {
    LuminarAIState state;
    // This identifier exists only in memory: it must not appear in the text, and has to be cleared
    // before comparing with a decoded state.
    state.stateId = "in-memory-only";
    state.kMPHistoryDictionaryOrientationKey = 3;
    state.cropDescription = LuminarStateCropInfo{0, 0, 800, 1000, 0, 0, 0, 800, 1000, 0};
    LuminarAILayerState top = aiLayer(0);
    top.subLayersStates = std::vector<LuminarAILayerState>{aiLayer(1), aiLayer(2)};
    top.subLayersStates->back().subLayersStates = std::vector<LuminarAILayerState>{aiLayer(3)};
    state.layers = std::vector<LuminarAILayerState>{top};

    // An empty layer list and an absent one are different states, and decoding must not turn one
    // into the other.
    LuminarAIState empty;
    empty.layers = std::vector<LuminarAILayerState>{};
    // The loop variable is a copy, so resetting its identifier leaves the state used after the
    // loop untouched.
    for (LuminarAIState original : {state, empty, LuminarAIState{}}) {
        const std::string text = original.stringRepresentation();
        EXPECT_THAT(text, ::testing::Not(HasSubstr("in-memory-only")));
        original.stateId.reset();
        const LuminarAIState decoded = LuminarAIState::fromText(text);
        EXPECT_EQ(decoded, original);
        EXPECT_EQ(decoded.layers.has_value(), original.layers.has_value());
    }
    const std::string text = state.stringRepresentation();
    // The keys added for AI layers must be sorted in among the others, not appended after them.
    EXPECT_LT(text.find("<key>LayerIdentifier</key>"), text.find("<key>LocalAdjustment</key>"));
    EXPECT_LT(text.find("<key>Name</key>"), text.find("<key>PlainIndex</key>"));
}

TEST(LuminarAIState, LayersWithoutTheAIKeysFailTheWholeState) {
    struct Case {
        const char* what;
        PropertyValue::Dictionary layer;
        std::string path;
    };
    PropertyValue::Dictionary withoutPlainIndex = test::luminarAILayerTree();
    withoutPlainIndex.erase("PlainIndex");
    PropertyValue::Dictionary nestedLuminar4 = test::luminarAILayerTree();
    // The valid AI layer at index 0 shows that decoding goes on to its sibling, so the reported
    // path has to end in index 1.
    nestedLuminar4.insert_or_assign(
        "SubLayersStates", PropertyValue::Array{test::luminarAILayerTree(1), test::luminar4LayerTree()});
    PropertyValue::Dictionary localAsInteger = test::luminarAILayerTree();
    // An integer zero is not accepted as a boolean, so the key counts as wrong even though it is
    // present.
    localAsInteger["LocalAdjustment"] = std::int64_t{0};
    const std::vector<Case> cases{
        {"a Luminar 4 layer", test::luminar4LayerTree(), "Layers[0].LocalAdjustment"},
        {"no PlainIndex", withoutPlainIndex, "Layers[0].PlainIndex"},
        {"a nested Luminar 4 layer", nestedLuminar4, "Layers[0].SubLayersStates[1].LocalAdjustment"},
        {"LocalAdjustment as an integer", localAsInteger, "Layers[0].LocalAdjustment"},
    };
    for (const Case& c : cases) {
        const std::string text = textOfTree(test::luminar4StateTree({PropertyValue(c.layer)}));
        try {
            LuminarAIState::fromText(text);
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const StateCodingError& error) {
            // The path pins the failure to the exact layer and key; an error raised for some other
            // reason would not match.
            EXPECT_EQ(error.codingPath(), c.path) << c.what;
        }
    }
    // The same Luminar 4 layer is a valid Luminar 4 state: the generations differ only in the layers.
    EXPECT_NO_THROW(
        Luminar4State::fromText(textOfTree(test::luminar4StateTree({test::luminar4LayerTree()}))));
}

TEST(LuminarAIWritableState, AnswersTheRowFromItsState) {
    LuminarAIWritableState writable;
    writable._fileUUID = {0xde, 0xad, 0xbe, 0xef};
    writable.state.kMPHistoryDictionaryOrientationKey = 6;
    // Sixteen bytes give 32 hexadecimal digits and four hyphens, so 36 characters. Bytes that are
    // not set stay zero.
    EXPECT_EQ(writable.fileUUID().size(), 36u);
    EXPECT_EQ(writable.fileUUID(), "DEADBEEF-0000-0000-0000-000000000000");
    // A debug name is put in front of the identifier, so the result is then no longer a plain
    // UUID.
    writable.debugName = "Original";
    EXPECT_EQ(writable.fileUUID(), "Original-DEADBEEF-0000-0000-0000-000000000000");
    // No crop description was set on the state, so there is no crop text to give.
    EXPECT_FALSE(writable.cropInfoText());
    const PropertyValue tree = PropertyList::read(writable.stateText());
    // Reading the written text back shows that the row's orientation and the one inside the text
    // agree.
    EXPECT_EQ(tree["kMPHistoryDictionaryOrientationKey"].intValue(), writable.imageOrientation());
}
