// Luminar 4 states: encoding with sorted keys, strict decoding with the key path in the error, the
// limits on hostile files, the writable state's row values and the curve number arrays.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"
#include "core/Localization/Localized.h"
#include "platform/PropertyList/PropertyList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace quor;
using ::testing::HasSubstr;

namespace {

// Sets only the value, so the other fields keep their defaults. Tests can then add one optional
// field at a time and know that nothing else is filled in.
LuminarEffectParameter parameter(double value) {
    LuminarEffectParameter p;
    p.value = value;
    return p;
}

// Fills a fixed base set of fields and leaves the optional ones, such as effects, brushes and
// sub-layers, to the caller. The ampersand in the name is deliberate: the escaping test looks for
// it as "B&amp;W Conversion" in the written text.
LuminarLayerState layer(std::string identifier) {
    LuminarLayerState l;
    l.amount = 0.75;
    l.blendModeIdentifier = "Normal";
    l.effectsAmount = 1;
    l.enabled = true;
    l.identifier = std::move(identifier);
    l.name = "B&W Conversion";
    l.textureScaleMode = 2;
    return l;
}

// Positional initialisation, so the ten numbers must follow the member order of the struct. The
// value 0.1 has no exact binary form, so comparing a re-read crop with this one also checks that
// reals are written with enough digits.
LuminarStateCropInfo crop() {
    return {3.4028234663852886e38, 3.4028234663852886e38, 800, 1000, 0, 0, 0, 800, 1000, 0.1};
}

// Everything a state can hold, each optional field present somewhere.
Luminar4State fullState() {
    // This parameter carries the descriptive optional fields: gradient, normalised value, name,
    // discrete values, condition and visible range. The two that follow carry optional data
    // instead, since one parameter has a single data type.
    LuminarEffectParameter temperature = parameter(5000);
    temperature.gradient = LuminarGradient{2, {"#1B3882", "#50859D", "#9A9A9A", "#C59240", "#C3691E"}};
    temperature.normalizedValue = 0;
    temperature.name = "Temperature";
    temperature.discreteValues = std::vector<std::string>{"As Shot", "separator", "Daylight"};
    temperature.hiddenCondition = "RawMode == 0";
    temperature.visibleMin = -100;
    temperature.visibleMax = 100;
    LuminarEffectParameter curve = parameter(0);
    // Type 1 goes with an array of reals. The array has the curve layout: one leading number, then
    // x and y pairs, here (0, 0) and (1, 1).
    curve.optionalDataType = 1;
    curve.optionalDataAsDoubleArray = std::vector<double>{0.5, 0, 0, 1, 1};
    LuminarEffectParameter texture = parameter(1);
    // Type 6 goes with a dictionary of strings. It is the type whose dictionary is both read and
    // written back; a type 5 dictionary is read but not written, so it could not survive the
    // round-trip test.
    texture.optionalDataType = 6;
    texture.optionalDataAsStringDictionary =
        std::map<std::string, std::string>{{"MPParameterOptionalDataOrigFileNameKey", "sky.jpg"},
                                           {"MPCachedFileNameOptionalDataKey", "AB12.jpg"}};

    LuminarEffect effect;
    effect.Identifier = "MIPLDevelopCommonEffectID";
    effect.Parameters = {
        {"Temperature", temperature}, {"Curve", curve}, {"Texture", texture}, {"Exposure", parameter(0.1)}};
    // The group lists parameters by the keys they have in the Parameters map above.
    effect.Groups = std::vector<LuminarEffectParameterGroup>{{{"Exposure", "Temperature"}}};
    effect.Presets = std::vector<LuminarEffectPreset>{
        {"Warm", std::map<std::string, LuminarEffectPresetParameter>{{"Exposure", {0.3}}}}};
    // The first tab fills both optional fields and the second leaves them unset, so one list
    // covers a present and an absent value for each.
    effect.ExtendedTabGroups = std::vector<LuminarEffectTabGroupList>{
        {"Tabs", {{"#FF0000", "Red", {"hRed"}, true}, {std::nullopt, "Blue", {}, std::nullopt}}}};

    LuminarLayerState develop = layer("DevelopLayerState");
    develop.effectsArray = std::vector<LuminarEffect>{effect};
    // Only the number of brushes matters. They carry no content into the text and are written as
    // empty dictionaries, so two default brushes compare equal after a round trip.
    develop.historyBrushStack = std::vector<HistoryBrush>(2);
    develop.historyMaskName = "mask";
    develop.isEffectsLayerState = true;
    develop.layerIdentifier = "develop";
    develop.layerUUID = "5B1D";
    develop.preferredCanvasSize = "{1000, 800}";
    // Text that would close its own element and open a new key if it were written unescaped. The
    // escaping test searches for its escaped form, so the two must change together.
    develop.texturePath = "a</string><key>x";
    develop.subLayersStates = std::vector<LuminarLayerState>{layer("LensCorrectionLayerState")};

    Luminar4State state;
    state.activeLayerIndex = 0;
    state.creationInfo = LuminarStateCreationInfo{"4312", "Mac", "4.3.0"};
    state.cropDescription = crop();
    state.kMPHistoryDictionaryOrientationKey = 6;
    state.layers = std::vector<LuminarLayerState>{develop};
    return state;
}

// Goes through the writable state, the route that turns an unwritable value into a LuminarError,
// so tests of failing values can call this helper too. The state is copied and the caller's object
// stays unchanged.
std::string textOf(const Luminar4State& state) {
    Luminar4WritableState writable;
    writable.state = state;
    return writable.stateText();
}

// Writes a hand-made tree without passing through the state types. Decoding tests need this,
// because a state object cannot express a missing required key or a value of the wrong kind. The
// length is passed explicitly since the bytes are not a terminated string.
std::string textOfTree(const PropertyValue& tree) {
    const Bytes bytes = PropertyList::write(tree, PropertyList::Format::xml);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// libplist's reading of an XML text, as our own value, to check what we write independently.
PropertyValue fromLibplist(plist_t node) {
    // Recurses through arrays and dictionaries and turns each node into the matching PropertyValue
    // kind. Booleans, integers and reals stay distinct, so a real written as an integer would show
    // up as a difference in the comparison.
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyValue(value != 0);
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // libplist hands integers out as unsigned 64-bit values, while PropertyValue holds signed
        // ones, hence the cast.
        return PropertyValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyValue(value);
    }
    case PLIST_STRING: {
        // libplist allocates this string and leaves it to the caller, so it is copied into the
        // result first and then released with free.
        char* value = nullptr;
        plist_get_string_val(node, &value);
        PropertyValue result{std::string(value)};
        free(value);
        return result;
    }
    case PLIST_ARRAY: {
        PropertyValue::Array array;
        for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
            array.push_back(fromLibplist(plist_array_get_item(node, i)));
        return PropertyValue(std::move(array));
    }
    case PLIST_DICT: {
        PropertyValue::Dictionary dictionary;
        // The iterator and each key belong to the caller and are freed here. The value nodes still
        // belong to the dictionary and must not be freed; the plist_free on the root releases
        // them.
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        char* key = nullptr;
        plist_t value = nullptr;
        for (plist_dict_next_item(node, iter, &key, &value); key != nullptr;
             plist_dict_next_item(node, iter, &key, &value)) {
            dictionary.insert_or_assign(std::string(key), fromLibplist(value));
            free(key);
            // The loop ends on a null key, so the freed pointer must not be left in the variable
            // that the loop condition tests next.
            key = nullptr;
        }
        free(iter);
        return PropertyValue(std::move(dictionary));
    }
    default:
        // Stands in for kinds a state does not use, such as dates. No expected tree holds this
        // string, so such a node makes the comparison fail instead of passing unnoticed.
        return PropertyValue("unexpected kind");
    }
}

// Gives the encoder's result as a tree instead of text. Tests use it as the reference against
// which the written text is checked.
PropertyValue encodedTree(const Luminar4State& state) {
    PlistKeyedEncoder encoder;
    state.encode(encoder);
    return encoder.finish();
}

} // namespace

TEST(Luminar4State, RoundTripsThroughItsText) {
    // The four states cover a default state, one with everything but layers, the full one, and one
    // whose layers nest three levels: the develop layer, its lens correction sub-layer and a layer
    // "X" inside that.
    Luminar4State minimal;
    Luminar4State withoutLayers = fullState();
    withoutLayers.layers.reset();
    Luminar4State deep = fullState();
    deep.layers->front().subLayersStates->front().subLayersStates =
        std::vector<LuminarLayerState>{layer("X")};
    for (const Luminar4State& state : {minimal, withoutLayers, fullState(), deep}) {
        Luminar4State withId = state;
        // The state id is kept out of the text, so the decoded state cannot have it. That is why
        // the result is compared with the original state and not with the copy that carries the
        // id.
        withId.stateId = "B2C5A4E0-state-id";
        const std::string text = textOf(withId);
        EXPECT_THAT(text, ::testing::Not(HasSubstr("B2C5A4E0-state-id")));
        EXPECT_EQ(Luminar4State::fromText(text), state);
    }
}

TEST(Luminar4State, WritesKeysInByteOrderAndEscapesText) {
    // A default state writes a single key, the orientation, which is also the root key that
    // decoding insists on. Unset optional fields are left out altogether, not written as empty
    // values.
    EXPECT_EQ(encodedTree(Luminar4State{}).dictionaryValue().size(), 1u);

    const std::string text = textOf(fullState());
    // Returns the first position of the needle and records a failure when it is absent. A missing
    // key is therefore reported by name and cannot slip through an order check by way of npos.
    const auto at = [&](std::string_view needle) {
        const auto position = text.find(needle);
        EXPECT_NE(position, std::string::npos) << needle;
        return position;
    };
    // The orientation key sorts after every capitalised key, so it closes the root dictionary.
    EXPECT_LT(at("<key>Layers</key>"), at("<key>kMPHistoryDictionaryOrientationKey</key>"));
    // The last key in the whole text must be the orientation key, so nothing may follow it. Byte
    // order puts capitals before small letters: "L" is 0x4C and "k" is 0x6B.
    EXPECT_EQ(text.rfind("<key>"), at("<key>kMPHistoryDictionaryOrientationKey</key>"));
    EXPECT_LT(at("<key>Default</key>"), at("<key>RAWDefColorIdx</key>"));
    // A key that is a prefix of another sorts first.
    EXPECT_LT(at("<key>OptionalData</key>"), at("<key>OptionalDataType</key>"));
    EXPECT_LT(at("<key>aspectRatioHeight</key>"), at("<key>aspectRatioWidht</key>"));
    // These two calls are made only for the check inside the lambda; their returned positions are
    // not needed.
    at("<string>B&amp;W Conversion</string>");
    at("<string>a&lt;/string&gt;&lt;key&gt;x</string>");
}

TEST(Luminar4State, LibplistReadsTheTextAsTheTreeWeMeant) {
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // A comma-decimal locale must not change how reals are written or read.
        const bool set = std::setlocale(LC_ALL, locale) != nullptr;
        Luminar4State state = fullState();
        // A fractional amount gives the text a decimal separator, which the German locale would
        // print as a comma if the writer followed the locale.
        state.layers->front().amount = 0.1;
        const std::string text = textOf(state);
        // Back to "C" before libplist parses, so that only our writer runs under the tested locale
        // and libplist's own number parsing cannot affect the result.
        std::setlocale(LC_ALL, "C");
        plist_t node = nullptr;
        plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &node);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(fromLibplist(node), encodedTree(state)) << locale << (set ? "" : " (not installed)");
        plist_free(node);
        // The tested locale is set again for our decoder. When it is not installed, setlocale has
        // returned null and changed nothing, so the pass simply runs under "C" and the failure
        // message says so.
        if (set)
            std::setlocale(LC_ALL, locale);
        EXPECT_EQ(Luminar4State::fromText(text), state) << locale;
        // The locale belongs to the whole process, so it has to be restored or later tests would
        // run under it.
        std::setlocale(LC_ALL, "C");
    }
}

TEST(Luminar4State, DecodingFailsWholeWithTheKeyPath) {
    struct Case {
        const char* what;
        PropertyValue tree;
        StateCodingError::Kind kind;
        // An empty path means that the path is not compared for this case, only the kind of error.
        std::string path;
    };
    // Puts one layer into an otherwise valid state, so the faulty element is always found under
    // "Layers[0]".
    auto withLayer = [](PropertyValue::Dictionary layer) {
        return PropertyValue(test::luminar4StateTree({PropertyValue(std::move(layer))}));
    };
    // Takes the dictionary by value, so each case edits its own copy and the cases cannot
    // influence one another.
    auto without = [](PropertyValue::Dictionary dictionary, const char* key) {
        dictionary.erase(key);
        return dictionary;
    };
    auto with = [](PropertyValue::Dictionary dictionary, const char* key, PropertyValue value) {
        dictionary.insert_or_assign(key, std::move(value));
        return dictionary;
    };
    // Replaces the value of the "Exposure" parameter in the layer's first effect. This is the
    // deepest place used here, and its expected path mixes array indexes with dictionary keys.
    auto withValue = [&](PropertyValue value) {
        PropertyValue::Dictionary layer = test::luminar4LayerTree();
        auto& effect = layer["EffectsArray"].arrayValue()[0].dictionaryValue();
        effect["Parameters"].dictionaryValue()["Exposure"].dictionaryValue()["Value"] = std::move(value);
        return withLayer(layer);
    };
    auto nested = test::nestedLuminar4Layer(1);
    // Only the inner layer loses the key. The outer one stays complete, so the error must point at
    // the sub-layer and not at its parent.
    nested["SubLayersStates"].arrayValue()[0].dictionaryValue().erase("TextureScaleMode");
    const std::vector<Case> cases{
        {"no orientation", without(test::luminar4StateTree({}), "kMPHistoryDictionaryOrientationKey"),
         StateCodingError::Kind::keyNotFound, "kMPHistoryDictionaryOrientationKey"},
        {"layer without Identifier", withLayer(without(test::luminar4LayerTree(), "Identifier")),
         StateCodingError::Kind::keyNotFound, "Layers[0].Identifier"},
        {"sub-layer without TextureScaleMode", withLayer(nested), StateCodingError::Kind::keyNotFound,
         "Layers[0].SubLayersStates[0].TextureScaleMode"},
        {"text as a real", withValue("0.5"), StateCodingError::Kind::typeMismatch,
         "Layers[0].EffectsArray[0].Parameters.Exposure.Value"},
        {"boolean as a real", withValue(true), StateCodingError::Kind::typeMismatch,
         "Layers[0].EffectsArray[0].Parameters.Exposure.Value"},
        {"fractional integer", withLayer(with(test::luminar4LayerTree(), "TextureScaleMode", 1.5)),
         StateCodingError::Kind::typeMismatch, "Layers[0].TextureScaleMode"},
        {"integer as a boolean", withLayer(with(test::luminar4LayerTree(), "Enabled", std::int64_t{1})),
         StateCodingError::Kind::typeMismatch, "Layers[0].Enabled"},
        {"layer not a dictionary", PropertyValue(test::luminar4StateTree({PropertyValue("layer")})),
         StateCodingError::Kind::typeMismatch, "Layers[0]"},
        {"brush stack not an array", withLayer(with(test::luminar4LayerTree(), "HistoryBrushStack", "x")),
         StateCodingError::Kind::typeMismatch, "Layers[0].HistoryBrushStack"},
        {"gradient without Default",
         [&] {
             PropertyValue::Dictionary layer = test::luminar4LayerTree();
             auto& p = layer["EffectsArray"]
                           .arrayValue()[0]
                           .dictionaryValue()["Parameters"]
                           .dictionaryValue()["Exposure"]
                           .dictionaryValue();
             // The gradient is present but holds only one of its keys. An optional dictionary may
             // be absent as a whole, yet once present it must be complete.
             p.insert_or_assign("GradientColors",
                                PropertyValue::Dictionary{{"RAWDefColorIdx", std::int64_t{2}}});
             return withLayer(layer);
         }(),
         StateCodingError::Kind::keyNotFound,
         "Layers[0].EffectsArray[0].Parameters.Exposure.GradientColors.Default"},
        {"OptionalData of type 1 holding a dictionary",
         [&] {
             PropertyValue::Dictionary layer = test::luminar4LayerTree();
             auto& p = layer["EffectsArray"]
                           .arrayValue()[0]
                           .dictionaryValue()["Parameters"]
                           .dictionaryValue()["Exposure"]
                           .dictionaryValue();
             p["OptionalDataType"] = std::int64_t{1};
             // Type 1 makes the decoder expect an array of reals, so a dictionary under the same
             // key is a type mismatch. With type 5 or 6 a dictionary is what it reads.
             p.insert_or_assign("OptionalData", PropertyValue::Dictionary{{"a", 1.0}});
             return withLayer(layer);
         }(),
         StateCodingError::Kind::typeMismatch, "Layers[0].EffectsArray[0].Parameters.Exposure.OptionalData"},
        {"crop missing a key",
         PropertyValue(with(test::luminar4StateTree({}), "CropDescription",
                            PropertyValue::Dictionary{{"rotation", 0.0}})),
         StateCodingError::Kind::keyNotFound, "CropDescription.aspectRatioHeight"},
        {"sub-layers 17 deep", withLayer(test::nestedLuminar4Layer(17)),
         StateCodingError::Kind::limitExceeded, ""},
    };
    // Each tree must fail as a whole with a StateCodingError. Another exception type is not caught
    // here and fails the test, which keeps reader errors from passing as decoding errors.
    for (const Case& c : cases) {
        try {
            Luminar4State::fromText(textOfTree(c.tree));
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const StateCodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.what;
            if (!c.path.empty()) {
                EXPECT_EQ(error.codingPath(), c.path) << c.what << ": " << error.what();
            }
        }
    }
}

TEST(Luminar4State, TheFailureTextNamesTheWholePath) {
    PropertyValue::Dictionary noIdentifier = test::luminar4LayerTree();
    noIdentifier.erase("Identifier");
    PropertyValue::Dictionary textValue = test::luminar4LayerTree();
    textValue["EffectsArray"]
        .arrayValue()[0]
        .dictionaryValue()["Parameters"]
        .dictionaryValue()["Exposure"]
        .dictionaryValue()["Value"] = "0.5";
    // Builds the path of the refused level: "Layers[0]", then sixteen times ".SubLayersStates[0]",
    // then ".SubLayersStates" without an index. The limit is reported at the key that would open
    // level 17, not at an element inside it.
    std::string deepPath = "Layers[0]";
    for (int level = 0; level < 16; ++level)
        deepPath += ".SubLayersStates[0]";
    deepPath += ".SubLayersStates";
    const struct {
        const char* what;
        PropertyValue tree;
        std::string path;
        std::string text;
    } cases[] = {
        {"a missing key", PropertyValue(test::luminar4StateTree({PropertyValue(noIdentifier)})),
         "Layers[0].Identifier", "No value for the key \"Identifier\" at Layers[0].Identifier"},
        {"a value of another kind", PropertyValue(test::luminar4StateTree({PropertyValue(textValue)})),
         "Layers[0].EffectsArray[0].Parameters.Exposure.Value",
         "Expected real but found string at Layers[0].EffectsArray[0].Parameters.Exposure.Value"},
        {"sub-layers too deep",
         PropertyValue(test::luminar4StateTree({PropertyValue(test::nestedLuminar4Layer(17))})), deepPath,
         "Sub-layers nest deeper than 16 levels at " + deepPath},
        {"a root of another kind", PropertyValue(PropertyValue::Array{}), "",
         "Expected dictionary but found array at the root"},
    };
    // Path and message are compared exactly, so changing the wording of a decoding error means
    // changing these cases. An empty path is worded as "at the root".
    for (const auto& c : cases) {
        try {
            Luminar4State::fromText(textOfTree(c.tree));
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const StateCodingError& error) {
            EXPECT_EQ(error.codingPath(), c.path) << c.what;
            EXPECT_EQ(std::string(error.what()), c.text) << c.what;
        }
    }
}

TEST(Luminar4State, AcceptsTheLenientNumberFormsAndIgnoresUnknownKeys) {
    PropertyValue::Dictionary layerTree = test::luminar4LayerTree();
    layerTree["Amount"] = std::int64_t{1}; // an integer where a real is expected
    // 2.0 has no fractional part and becomes the integer 2, whereas 1.5 in the same field is a
    // type mismatch in the test above.
    layerTree["TextureScaleMode"] = 2.0;   // a whole real where an integer is expected
    layerTree.insert_or_assign("SomethingNew", "kept out");
    layerTree.insert_or_assign(
        "HistoryBrushStack",
        PropertyValue::Array{PropertyValue::Dictionary{{"Points", PropertyValue::Array{1.0}}}, "odd",
                             PropertyValue::Dictionary{}});
    // The layer itself adds one level to the fifteen nested inside its sub-layer, which makes
    // sixteen. That is exactly the accepted limit; seventeen is refused.
    layerTree.insert_or_assign("SubLayersStates", PropertyValue::Array{test::nestedLuminar4Layer(15)});
    const Luminar4State state = Luminar4State::fromText(textOfTree(test::luminar4StateTree({layerTree})));
    const LuminarLayerState& decoded = state.layers->at(0);
    EXPECT_EQ(decoded.amount, 1.0);
    EXPECT_EQ(decoded.textureScaleMode, 2);
    // All three entries count, even the plain string "odd". The stack has to be an array, but its
    // elements are not examined.
    EXPECT_EQ(decoded.historyBrushStack->size(), 3u);
    EXPECT_FALSE(state.stateId);
    EXPECT_FALSE(state.activeLayerIndex);

    const std::string text = textOf(state);
    EXPECT_THAT(text, ::testing::Not(HasSubstr("SomethingNew")));
    const PropertyValue tree = PropertyList::read(text);
    // The index is spelled as a size_t because a bare 0 is also a null pointer constant and could
    // be taken for a key.
    const PropertyValue& brushes = tree["Layers"][std::size_t{0}]["HistoryBrushStack"];
    // Writing keeps the number of brushes and drops their content, so "Points" is gone and three
    // empty dictionaries remain.
    EXPECT_EQ(brushes, PropertyValue(PropertyValue::Array(3, PropertyValue::Dictionary{})));
}

TEST(Luminar4State, OptionalDataFollowsItsType) {
    struct Case {
        std::int64_t type;
        PropertyValue data;
        bool readsReals;
        bool readsDictionary;
        bool writesData;
    };
    // The same dictionary serves types 5 and 6, so any difference between those two cases comes
    // from the type alone.
    const PropertyValue dictionary = PropertyValue::Dictionary{{"MPCachedFileNameOptionalDataKey", "A.jpg"}};
    // Type 1 reads and writes reals and accepts the integer among them. Type 6 reads and writes a
    // dictionary. Type 5 reads the dictionary but leaves it out when writing. Type 0 ignores the
    // data, so even an array of strings is no error there.
    const std::vector<Case> cases{
        {1, PropertyValue::Array{0.5, std::int64_t{1}}, true, false, true},
        {5, dictionary, false, true, false},
        {6, dictionary, false, true, true},
        {0, PropertyValue::Array{"ignored"}, false, false, false},
    };
    for (const Case& c : cases) {
        PropertyValue::Dictionary layerTree = test::luminar4LayerTree();
        auto& p = layerTree["EffectsArray"]
                      .arrayValue()[0]
                      .dictionaryValue()["Parameters"]
                      .dictionaryValue()["Exposure"]
                      .dictionaryValue();
        p["OptionalDataType"] = c.type;
        p.insert_or_assign("OptionalData", c.data);
        const Luminar4State state = Luminar4State::fromText(textOfTree(test::luminar4StateTree({layerTree})));
        const LuminarEffectParameter& decoded =
            state.layers->at(0).effectsArray->at(0).Parameters.at("Exposure");
        EXPECT_EQ(decoded.optionalDataAsDoubleArray.has_value(), c.readsReals) << c.type;
        EXPECT_EQ(decoded.optionalDataAsStringDictionary.has_value(), c.readsDictionary) << c.type;
        // The closing tag is part of the search so that "OptionalDataType", which is still
        // written, does not count as a match.
        EXPECT_EQ(textOf(state).find("<key>OptionalData</key>") != std::string::npos, c.writesData) << c.type;
    }
}

TEST(Luminar4State, HostileTextsAreRefusedWithoutHanging) {
    // Far deeper than the nesting limit: refused by the reader, not by recursion running out.
    EXPECT_ANY_THROW(Luminar4State::fromText(test::deeplyNestedLayersText(10000)));
    // 100 MiB of spaces. The error has to be the size limit, not a parse failure, which shows that
    // the length is what gets it refused.
    const std::string huge(100 * 1024 * 1024, ' ');
    try {
        Luminar4State::fromText(huge);
        ADD_FAILURE() << "a 100 MB text decoded";
    } catch (const StateCodingError& error) {
        EXPECT_EQ(error.kind(), StateCodingError::Kind::limitExceeded);
    }
    // Expanded, the value would be only 150 characters: three times "&b;", each five times ten
    // letters. The dictionary holds the required orientation key and an unknown key that would be
    // ignored, so it is the document type with its entities that causes the refusal, not size or
    // content.
    const std::string entity =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
        "<plist version=\"1.0\"><dict><key>kMPHistoryDictionaryOrientationKey</key><integer>1</integer>"
        "<key>x</key><string>&b;&b;&b;</string></dict></plist>";
    EXPECT_ANY_THROW(Luminar4State::fromText(entity));
    EXPECT_ANY_THROW(cropInfoFromText(std::string(65 * 1024, ' ')));
}

TEST(Luminar4State, UnwritableValuesFailWithCannotWriteStateHistory) {
    // An empty table keeps translations out of the error descriptions, which are compared with
    // English text below.
    setLocalizationTable({});
    struct Case {
        const char* what;
        Luminar4State state;
        std::string reason;
    };
    Luminar4State notFinite = fullState();
    notFinite.layers->front().effectsArray->front().Parameters["Exposure"].value = std::nan("");
    Luminar4State infinite = fullState();
    infinite.layers->front().amount = std::numeric_limits<double>::infinity();
    Luminar4State control = fullState();
    // XML 1.0 does not allow the character 0x07, not even as a character reference, so escaping
    // cannot rescue this name.
    control.layers->front().name = "bell\x07";
    Luminar4State badUTF8 = fullState();
    // 0xC3 starts a two-byte UTF-8 sequence, and the second byte is missing.
    badUTF8.layers->front().name = "\xC3";
    // A number that is not finite is reported with its key path. Unwritable text gives only the
    // general reason, without a path.
    const std::vector<Case> cases{
        {"NaN", notFinite, "Layers[0].EffectsArray[0].Parameters.Exposure.Value"},
        {"infinity", infinite, "Layers[0].Amount"},
        {"control character", control, "Cannot create the String representation of the State object"},
        {"invalid UTF-8", badUTF8, "Cannot create the String representation of the State object"},
    };
    for (const Case& c : cases) {
        try {
            textOf(c.state);
            ADD_FAILURE() << c.what << ": written";
        } catch (const LuminarError& error) {
            EXPECT_EQ(error.errorCode(), 1) << c.what;
            EXPECT_THAT(error.errorDescription(), HasSubstr(c.reason)) << c.what;
        }
    }
}

namespace {

// A minimal record for the encoder, which needs nothing more than an encode method taking it. The
// keys are put as "v" then "t", so the nested dictionaries have to be sorted as well.
struct EncodedLeaf {
    double value = 0;
    std::string text;
    void encode(PlistKeyedEncoder& encoder) const {
        encoder.encode("v", value);
        encoder.encode("t", text);
    }
};

// Every shape the records put into an encoder, with keys out of order and one key put twice.
struct EncodedShapes {
    void encode(PlistKeyedEncoder& encoder) const {
        // The smallest 64-bit integer is written as a subtraction because its magnitude does not
        // fit a signed literal.
        encoder.encode("zeta", std::int64_t{-9'223'372'036'854'775'807 - 1});
        // This value could not be written to XML, but the later "Alpha" replaces it. The encoder
        // must therefore not fail on text that is no longer part of the result.
        encoder.encode("Alpha", std::string("bell\x07"));
        encoder.encode("alpha", 0.1);
        encoder.encode("Alpha", std::string("\xC3\xA9 <&> \t\n ok"));
        encoder.encode("empty", std::vector<EncodedLeaf>{});
        encoder.encode("emptyMap", std::map<std::string, double>{});
        // Edge cases for printing reals: large values around a possible switch to exponent form,
        // negative zero, the smallest and the largest double, a whole number, and one that needs
        // seventeen digits to read back unchanged.
        encoder.encode("reals", std::vector<double>{1e16, 1e15, -0.0, 5e-324, 1.7976931348623157e308, 100,
                                                    0.30000000000000004, -2.5e-7});
        encoder.encode("leaves", std::vector<EncodedLeaf>{{1.5, "a"}, {2, "\xC3\xBC"}});
        encoder.encode("flags", std::vector<bool>{true, false});
        encoder.encode("Nested", EncodedLeaf{3, ""});
        encoder.encode("byName", std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}});
        // A key that is not ASCII. Its first byte, 0xC3, is above every ASCII letter, so in byte
        // order it comes last.
        encoder.encode("\xC3\xA4 key", true);
    }
};

} // namespace

// The state text is written straight from the encoder; it must stay the house writer's text of the
// tree the same encoding gives, including a key put twice (its first place, its last value, the
// earlier unwritable text gone).
TEST(Luminar4State, TheEncodersTextIsTheHouseWritersTextOfItsTree) {
    // First encoding goes to a tree, which the property list writer turns into the reference text.
    // The direct text route must then match it byte for byte.
    PlistKeyedEncoder treeEncoder;
    EncodedShapes{}.encode(treeEncoder);
    const PropertyValue tree = treeEncoder.finish();
    EXPECT_EQ(tree["Alpha"], PropertyValue("\xC3\xA9 <&> \t\n ok"));
    const std::string expected = textOfTree(tree);
    EXPECT_EQ(encodeLuminarStateText(EncodedShapes{}, "unwritable"), expected);

    // An encoding that fails half-way leaves nothing behind for the next one on the thread.
    Luminar4State notFinite = fullState();
    // The NaN sits deep inside a layer, so the encoder has already taken in part of the state when
    // it fails.
    notFinite.layers->front().effectsArray->front().Parameters["Exposure"].value = std::nan("");
    EXPECT_THROW(textOf(notFinite), LuminarError);
    EXPECT_EQ(encodeLuminarStateText(EncodedShapes{}, "unwritable"), expected);
    EXPECT_EQ(textOf(fullState()), textOfTree(encodedTree(fullState())));
}

TEST(Luminar4WritableState, RowValues) {
    Luminar4WritableState writable;
    // The sixteen bytes are printed in order as upper-case hex in groups of 8-4-4-4-12 digits: 0f
    // a1 opens the first group and bc closes the last.
    writable._fileUUID = {0x0f, 0xa1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xbc};
    EXPECT_EQ(writable.fileUUID(), "0FA10000-0000-0000-0000-0000000000BC");
    writable.debugName = "Develop";
    EXPECT_EQ(writable.fileUUID(), "Develop-0FA10000-0000-0000-0000-0000000000BC");
    // Only the last path component of the debug name is used, so "../x/Develop" gives the same
    // result as "Develop" and no separators get into the value.
    writable.debugName = "../x/Develop";
    EXPECT_EQ(writable.fileUUID(), "Develop-0FA10000-0000-0000-0000-0000000000BC");

    EXPECT_FALSE(writable.cropDescriptionXML());
    writable.state.cropDescription = crop();
    writable.state.kMPHistoryDictionaryOrientationKey = 8;
    EXPECT_EQ(writable.imageOrientation(), 8);
    const auto cropText = writable.cropDescriptionXML();
    // Stops the test here if there is no text, since the next lines dereference the optional.
    ASSERT_TRUE(cropText);
    EXPECT_EQ(PropertyList::read(*cropText).size(), 10u);
    EXPECT_EQ(cropInfoFromText(*cropText), crop());
    EXPECT_EQ(writable.cropInfoText(), cropText);

    // A crop that cannot be written leaves the row's crop text empty rather than failing the state row.
    writable.state.cropDescription->rotation = std::nan("");
    EXPECT_FALSE(writable.cropDescriptionXML());
}

TEST(LuminarCurves, PointsFromNumbers) {
    using Points = std::optional<std::vector<CurvePoint>>;
    using Values = std::optional<std::vector<double>>;
    // The first number is skipped and the rest are read as x and y pairs, so a valid array has an
    // odd count. {0.5} is valid and gives an empty list of points, while {0.5, 0} and an empty
    // array give no list at all.
    const std::vector<std::pair<Values, Points>> cases{
        {Values{{0.5, 0, 0, 1, 1}}, Points{{{0, 0}, {1, 1}}}},
        {Values{{0.5}}, Points{std::vector<CurvePoint>{}}},
        {Values{{0.5, 0}}, std::nullopt},
        {Values{std::vector<double>{}}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [values, points] : cases)
        EXPECT_EQ(curvePoints(values), points);
}

TEST(LuminarCurves, NumbersFromPoints) {
    using Points = std::vector<CurvePoint>;
    using Values = std::vector<double>;
    // The result starts with 0.5 and ends at x = 1. If the last point stops short, a closing point
    // with its height is added: (0.5, 0.6) is followed by 1, 0.6. Points with x below 0 or above 1
    // are dropped first, so in the last case the closing height is 0.5 from the remaining point,
    // not 1. An empty list gives the fixed pair 1, -1.
    const std::vector<std::pair<Points, Values>> cases{
        {{{0, 0}, {0.5, 0.6}, {1, 1}}, {0.5, 0, 0, 0.5, 0.6, 1, 1}},
        {{{0, 0}, {0.5, 0.6}}, {0.5, 0, 0, 0.5, 0.6, 1, 0.6}},
        // A lowered white point keeps its height.
        {{{0, 0}, {0.995, 0.7}}, {0.5, 0, 0, 1, 0.7}},
        {{}, {0.5, 1, -1}},
        // A neighbour close in both directions is the same point; a falling or rising one is not.
        {{{0.2, 0.3}, {0.205, 0.305}}, {0.5, 0.2, 0.3, 1, 0.3}},
        {{{0.2, 0.3}, {0.205, 0.1}}, {0.5, 0.2, 0.3, 0.205, 0.1, 1, 0.1}},
        {{{0.2, 0.3}, {0.205, 0.35}}, {0.5, 0.2, 0.3, 0.205, 0.35, 1, 0.35}},
        {{{-0.1, 0}, {0.5, 0.5}, {1.1, 1}}, {0.5, 0.5, 0.5, 1, 0.5}},
    };
    for (const auto& [points, values] : cases) {
        EXPECT_EQ(curveValues(points), values);
        // One leading number plus whole pairs is always an odd count. curvePoints refuses an even
        // one, so this keeps the output readable by its counterpart.
        EXPECT_EQ(curveValues(points)->size() % 2, 1u);
    }
    // An absent curve stays absent, unlike an empty list of points, which produces numbers.
    EXPECT_FALSE(curveValues(std::nullopt));
}
