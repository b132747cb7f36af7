// Luminar Neo states: the shape of the document is strict and fails the whole state with its key
// path, the texts inside are lenient, and only a layer's edits can fail on their own.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoState.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

using namespace quor;
using Json = nlohmann::json;

namespace {

// Dumps the document and decodes the text, so the tests go through the real byte parser and not
// through a ready JSON tree.
LuminarNeoState decode(const Json& document) {
    return LuminarNeoState::fromJSON(document.dump());
}

// The first parameter of the first effect of the first tool, from a document holding only it.
LuminarNeoEffectParameter decodeParameter(const Json& parameter) {
    Json document = test::luminarNeoDocument();
    // The whole list is replaced, so the lookup by name at the end can't find one of the builder's
    // own parameters by accident.
    document["layers_array"][0]["edits_array"][0]["effects_array"][0]["params_array"] =
        Json::array({parameter});
    const LuminarNeoState state = decode(document);
    const auto& edits = state.layersArray->at(0).editsArray;
    EXPECT_TRUE(edits.has_value());
    // A fatal assertion can't be used in a function that returns a value, so the failure is
    // recorded above and an empty parameter is returned, which avoids dereferencing missing edits.
    if (!edits)
        return {};
    return edits->at(0).effectsDictionary.at("Develop").paramsDictionary.at(parameter.value("name", ""));
}

} // namespace

TEST(LuminarNeoText, RealsIntegersAndFlags) {
    // NaN marks the texts that must be refused. It can't clash with a real expectation, because
    // the texts that spell NaN are refused as well.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // Hexadecimal reals are accepted: 0x1p3 is 1 * 2^3 = 8, and -0X1.8p1 is -(1 + 8/16) * 2 = -3.
    // The two ends of the range differ: 1e-400 is too small for a double and reads as 0, while
    // 1e400 is too large and is refused. The whole text has to be a number, so a space on either
    // side or an unfinished exponent such as 1e gives no value.
    const std::vector<std::pair<std::string, double>> reals{
        {"1.5", 1.5},     {"-2", -2},    {"+.5", 0.5},     {"5.", 5},           {"1e3", 1000},
        {"1E-2", 0.01},   {"0x1p3", 8},  {"-0X1.8p1", -3}, {"0x10", 16},        {"1e-400", 0},
        {"1e400", none},  {" 1", none},  {"\t1", none},    {"1 ", none},        {"", none},
        {"+-1", none},    {"--1", none}, {"inf", none},    {"-infinity", none}, {"nan", none},
        {"NAN(1)", none}, {"1,5", none}, {"abc", none},    {"0x", none},        {"0xp1", none},
        {"1e", none},     {"+", none},   {".", none}};
    for (const auto& [text, expected] : reals) {
        SCOPED_TRACE("real text \"" + text + "\"");
        const std::optional<double> value = luminarNeoDouble(text);
        if (std::isnan(expected))
            EXPECT_FALSE(value.has_value());
        else
            EXPECT_EQ(value, expected);
    }

    // The limits are those of a signed 64-bit integer: its minimum still reads, while one more
    // than its maximum gives no value instead of wrapping round or being clamped. Unlike reals,
    // integers take no fraction, exponent or hexadecimal form, so 6000.0 is refused although it is
    // a whole number.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> integers{
        {"6000", 6000},
        {"-10", -10},
        {"+7", 7},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"6000.0", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"", std::nullopt},
        {"+-1", std::nullopt},
        {"-", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt}};
    for (const auto& [text, expected] : integers)
        EXPECT_EQ(luminarNeoInteger(text), expected) << "integer text \"" << text << "\"";

    // A flag is true for the exact lower-case text and false for everything else tried here. There
    // is no third answer for unreadable text, so a misspelt flag looks the same as one that is
    // off.
    for (const char* text : {"True", "TRUE", "1", "", " true", "true ", "yes"})
        EXPECT_FALSE(luminarNeoBoolean(text)) << text;
    EXPECT_TRUE(luminarNeoBoolean("true"));
}

// In a locale with a decimal comma, a reader that follows the locale would stop at the point in
// 1.5 and accept 1,5. The tiny number is there so that the underflow to 0 is covered under that
// locale too.
TEST(LuminarNeoText, RealsIgnoreTheProcessLocale) {
    const bool set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const std::optional<double> point = luminarNeoDouble("1.5");
    const std::optional<double> comma = luminarNeoDouble("1,5");
    const std::optional<double> tiny = luminarNeoDouble("2.5e-400");
    // The locale belongs to the whole process, so it is put back before any check and before the
    // skip, which leaves the function. Otherwise later tests would run with the German settings.
    std::setlocale(LC_ALL, "C");
    if (!set)
        GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ(point, 1.5);
    EXPECT_FALSE(comma.has_value());
    EXPECT_EQ(tiny, 0.0);
}

TEST(LuminarNeoState, DecodesAWholeDocument) {
    const LuminarNeoState state = decode(test::luminarNeoDocument());
    // This has to be a fatal check, because the lines below dereference the crop.
    ASSERT_TRUE(state.cropCanvas.has_value());
    // Rotation stays the text found in the document, and turning it into a number is left to
    // whoever uses it. The rectangle and sizes also hold texts, but convert them when asked
    // through rect() and size().
    EXPECT_EQ(state.cropCanvas->cropRotation, "0.25");
    EXPECT_EQ(state.cropCanvas->cropRect.rect(), Rect(10, 20, 600, 400));
    EXPECT_EQ(state.cropCanvas->cropRatio.size(), (Size{3, 2}));
    EXPECT_TRUE(state.cropCanvas->cropFlipH);
    EXPECT_FALSE(state.cropCanvas->cropFlipV); // missing, which is false rather than absent
    EXPECT_EQ(state.canvasSize->size(), (Size{6000, 4000}));
    EXPECT_EQ(state.creationInfo.appName, "Luminar Neo");
    EXPECT_EQ(state.creationInfo.stateVersion, "3");
    // Optional texts that the document lacks stay empty optionals, in contrast to missing flags,
    // which become false.
    EXPECT_FALSE(state.creationInfo.miplVersion.has_value());
    EXPECT_FALSE(state.stateId.has_value());
    EXPECT_FALSE(state.imagePath.has_value());

    ASSERT_EQ(state.layersArray->size(), 1u);
    const LuminarNeoLayer& layer = state.layersArray->front();
    EXPECT_TRUE(layer.enabled);
    EXPECT_EQ(layer.currEditInedx, "0");
    EXPECT_EQ(layer.transformation, (std::vector<std::string>{"1", "0", "0", "1"}));
    ASSERT_TRUE(layer.editsArray.has_value());
    const LuminarNeoToolEffectList& tool = layer.editsArray->front();
    EXPECT_EQ(tool.toolName, "DefaultEffectsRAW");
    EXPECT_TRUE(tool.enabled);
    EXPECT_FALSE(tool.permanent);
    const LuminarNeoEffectParameter& contrast =
        tool.effectsDictionary.at("Develop").paramsDictionary.at("contrast");
    // Parameters are the place where decoding itself turns texts into numbers, so these are
    // compared as numbers and not as strings.
    EXPECT_EQ(contrast.value, -12);
    EXPECT_EQ(contrast.min, -100);
    EXPECT_EQ(contrast.optDataType, 0);
}

TEST(LuminarNeoState, OnlyCreationInfoIsRequired) {
    // An empty creation info is enough. The result equals a default-constructed state, so decoding
    // must not invent values for keys that are missing.
    const LuminarNeoState state = LuminarNeoState::fromJSON(R"({"creation_info": {}})");
    EXPECT_EQ(state, LuminarNeoState{});

    Json flags = test::luminarNeoDocument();
    // The value is a text and so has the right shape. Its unexpected spelling makes the flag false
    // and does not fail the document, whereas a JSON boolean in the same place would.
    flags["crop_canvas"]["crop_flip_h"] = "True";
    flags["layers_array"][0] = {{"enabled", "true"}};
    const LuminarNeoState lenient = decode(flags);
    EXPECT_FALSE(lenient.cropCanvas->cropFlipH);
    EXPECT_TRUE(lenient.layersArray->front().enabled);
    EXPECT_FALSE(lenient.layersArray->front().alive);
    // A layer without the edits key has no edits list at all, the same answer as for a layer whose
    // edits could not be decoded.
    EXPECT_FALSE(lenient.layersArray->front().editsArray.has_value());
}

TEST(LuminarNeoState, ShapeFaultsFailTheWholeDocumentWithTheirPath) {
    struct Case {
        const char* what;
        std::string bytes;
        StateCodingError::Kind kind;
        // Keys are joined by dots and array positions stand in brackets, counted from 0. An empty
        // path means the fault concerns the document as a whole.
        std::string path;
    };
    // Applies one change to a fresh valid document, so each case holds a single fault and the
    // reported kind and path can't come from anything else.
    const auto changed = [](auto change) {
        Json document = test::luminarNeoDocument();
        change(document);
        return document.dump();
    };
    using Kind = StateCodingError::Kind;
    // A missing key, a null and a value of the wrong type are reported as three different kinds,
    // while bytes that can't be parsed count as corrupted data. The invalid UTF-8 case is written
    // as raw bytes because dumping such a string would itself throw. The null layer is appended
    // after the builder's single layer, which is why its path says index 1.
    const std::vector<Case> cases{
        {"not JSON", "{\"creation_info\": {", Kind::dataCorrupted, ""},
        {"invalid UTF-8", "{\"creation_info\": {\"app_name\": \"\xff\"}}", Kind::dataCorrupted, ""},
        {"an array at the top", "[]", Kind::typeMismatch, ""},
        {"no creation info", changed([](Json& d) { d.erase("creation_info"); }), Kind::keyNotFound,
         "creation_info"},
        {"null creation info", changed([](Json& d) { d["creation_info"] = nullptr; }), Kind::valueNotFound,
         "creation_info"},
        {"creation info as text", changed([](Json& d) { d["creation_info"] = "x"; }), Kind::typeMismatch,
         "creation_info"},
        {"a flip as a JSON boolean", changed([](Json& d) { d["crop_canvas"]["crop_flip_h"] = true; }),
         Kind::typeMismatch, "crop_canvas.crop_flip_h"},
        {"a crop without its ratio", changed([](Json& d) { d["crop_canvas"].erase("crop_ratio"); }),
         Kind::keyNotFound, "crop_canvas.crop_ratio"},
        {"a crop rectangle without h", changed([](Json& d) { d["crop_canvas"]["crop_rect"].erase("h"); }),
         Kind::keyNotFound, "crop_canvas.crop_rect.h"},
        {"a canvas size without w", changed([](Json& d) { d["canvas_size"].erase("w"); }), Kind::keyNotFound,
         "canvas_size.w"},
        {"layers as an object", changed([](Json& d) { d["layers_array"] = Json::object(); }),
         Kind::typeMismatch, "layers_array"},
        {"a null layer", changed([](Json& d) { d["layers_array"].push_back(nullptr); }), Kind::valueNotFound,
         "layers_array[1]"},
        {"a null transformation entry",
         changed([](Json& d) { d["layers_array"][0]["transformation"][2] = nullptr; }), Kind::valueNotFound,
         "layers_array[0].transformation[2]"},
        {"a number in the transformation",
         changed([](Json& d) { d["layers_array"][0]["transformation"][0] = 1; }), Kind::typeMismatch,
         "layers_array[0].transformation[0]"},
        {"an opacity as a number", changed([](Json& d) { d["layers_array"][0]["opacity"] = 1; }),
         Kind::typeMismatch, "layers_array[0].opacity"},
        {"a layer flag as a JSON boolean", changed([](Json& d) { d["layers_array"][0]["enabled"] = true; }),
         Kind::typeMismatch, "layers_array[0].enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            LuminarNeoState::fromJSON(c.bytes);
            // Reached when nothing was thrown. Without it, a document that decodes by mistake
            // would pass unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const StateCodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.errorDescription();
            EXPECT_EQ(error.codingPath(), c.path);
        }
    }
}

TEST(LuminarNeoState, FaultsInsideEditsDropOnlyThatLayersEdits) {
    const Json good = test::luminarNeoDocument()["layers_array"][0];
    // Appends the faulty parameter to the valid ones, so the test shows that a single bad
    // parameter costs the layer its whole edits list and is not just skipped.
    const auto withParameter = [&](Json parameter) {
        Json layer = good;
        layer["edits_array"][0]["effects_array"][0]["params_array"].push_back(std::move(parameter));
        return layer;
    };
    const auto withEdits = [&](Json edits) {
        Json layer = good;
        layer["edits_array"] = std::move(edits);
        return layer;
    };
    // These are faults of shape, not of content. A list of type 1 holding the JSON number 2 is a
    // fault, whereas the text x in the same place would just read as 0. The last case names no
    // type, and since a missing type counts as 0, which expects a text, its array doesn't fit.
    const std::vector<std::pair<const char*, Json>> faults{
        {"edits as a string", withEdits("tools")},
        {"a null tool", withEdits(Json::array({nullptr}))},
        {"a tool whose effects are an object", withEdits(Json::array({{{"effects_array", Json::object()}}}))},
        {"an effect without id",
         withEdits(Json::array({{{"effects_array", Json::array({Json::object()})}}}))},
        {"a parameter without name", withParameter({{"value", "1"}})},
        {"a value as a JSON number", withParameter({{"name", "n"}, {"value", 1}})},
        {"type 1 with a single string",
         withParameter({{"name", "n"}, {"opt_data_type", "1"}, {"opt_data_value", "1"}})},
        {"type 1 with a number inside",
         withParameter({{"name", "n"}, {"opt_data_type", "1"}, {"opt_data_value", Json::array({"1", 2})}})},
        {"type 0 with an array", withParameter({{"name", "n"}, {"opt_data_value", Json::array({"1"})}})},
    };
    for (const auto& [what, faulty] : faults) {
        SCOPED_TRACE(what);
        Json document = test::luminarNeoDocument();
        // The loop's entries are const, so a copy is needed before the opacity can be set.
        Json broken = faulty;
        broken["opacity"] = "0.5";
        // The broken layer comes first, so decoding has to carry on past the fault to reach the
        // good one.
        document["layers_array"] = Json::array({broken, good});
        const LuminarNeoState state = decode(document);
        ASSERT_EQ(state.layersArray->size(), 2u);
        // The edits are gone, but the opacity, the switch and the transformation beside them
        // survive, and the neighbouring layer keeps its edits.
        EXPECT_FALSE(state.layersArray->at(0).editsArray.has_value());
        EXPECT_EQ(state.layersArray->at(0).opacity, "0.5");
        EXPECT_TRUE(state.layersArray->at(0).enabled);
        EXPECT_EQ(state.layersArray->at(0).transformation->size(), 4u);
        EXPECT_TRUE(state.layersArray->at(1).editsArray.has_value());
    }
}

TEST(LuminarNeoState, ArraysFoldIntoMapsWhereTheLaterEntryWins) {
    Json document = test::luminarNeoDocument();
    Json& tool = document["layers_array"][0]["edits_array"][0];
    Json& parameters = tool["effects_array"][0]["params_array"];
    // The statements here have to keep their order. Both references point into JSON arrays, and
    // appending to an array may move its elements. The parameters are therefore extended before
    // the effects list grows, and the tool is no longer used once the edits list grows.
    parameters.push_back(test::luminarNeoParameter("exposure", "0.75"));
    // A second effect with the same id replaces the first one completely. Its empty parameter list
    // wins, and the two lists are not merged, so even the exposure appended above is gone.
    tool["effects_array"].push_back({{"id", "Develop"}, {"params_array", Json::array()}});
    tool["effects_array"].push_back({{"id", "Other"},
                                     {"params_array", Json::array({test::luminarNeoParameter("a", "1"),
                                                                   test::luminarNeoParameter("a", "2")})}});
    document["layers_array"][0]["edits_array"].push_back({{"tool_name", "Bare"}});
    document["layers_array"][0]["edits_array"].push_back(
        {{"effects_array", Json::array({{{"id", "NoParameters"}}})}});

    const LuminarNeoState state = decode(document);
    const auto& edits = *state.layersArray->front().editsArray;
    // The tools themselves are not folded into a map. They stay a list in document order, so tools
    // that share a name, or have none, all remain.
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_TRUE(edits[0].effectsDictionary.at("Develop").paramsDictionary.empty());
    EXPECT_EQ(edits[0].effectsDictionary.at("Other").paramsDictionary.at("a").value, 2);
    // A tool without an effects list has an empty map, and an effect without parameters is
    // likewise kept with an empty map. Neither omission counts as a fault.
    EXPECT_TRUE(edits[1].effectsDictionary.empty());
    EXPECT_FALSE(edits[1].enabled);
    EXPECT_TRUE(edits[2].effectsDictionary.at("NoParameters").paramsDictionary.empty());
}

TEST(LuminarNeoState, ParameterTextsAndOptionalDataTypes) {
    // The expected fields follow different fallbacks. A value that is missing, null or unreadable
    // becomes 0. A default becomes 0 when missing or null, but has no value when its text is
    // unreadable. A minimum has no value in all three situations.
    struct Case {
        const char* what;
        Json parameter;
        double value;
        std::optional<double> valueDefault;
        std::optional<double> min;
        std::optional<std::int64_t> type;
        std::optional<std::string> one;
        std::optional<std::vector<double>> array;
    };
    // The type decides how the optional data is read: 0 takes a text, 1 takes a list of number
    // texts, and with 2 the data is not looked at, so even a JSON number there does no harm. In a
    // list an unreadable entry becomes 0 and keeps its place: 0.5, x, 2 gives 0.5, 0, 2. An empty
    // list stays distinct from missing data. A type text that is no integer, such as 1.0, leaves
    // the type without a value and the data unread.
    const std::vector<Case> cases{
        {"only a name", {{"name", "n"}}, 0, 0, std::nullopt, 0, std::nullopt, std::nullopt},
        {"nulls",
         {{"name", "n"},
          {"value", nullptr},
          {"default", nullptr},
          {"min", nullptr},
          {"opt_data_type", nullptr}},
         0,
         0,
         std::nullopt,
         0,
         std::nullopt,
         std::nullopt},
        {"texts that are not numbers",
         {{"name", "n"}, {"value", "abc"}, {"default", "abc"}, {"min", ""}},
         0,
         std::nullopt,
         std::nullopt,
         0,
         std::nullopt,
         std::nullopt},
        {"a leading space",
         {{"name", "n"}, {"value", " 1"}},
         0,
         0,
         std::nullopt,
         0,
         std::nullopt,
         std::nullopt},
        {"an exponent",
         {{"name", "n"}, {"value", "1e3"}, {"min", "-1.5"}},
         1000,
         0,
         -1.5,
         0,
         std::nullopt,
         std::nullopt},
        {"type 0 with text",
         {{"name", "n"}, {"opt_data_type", "0"}, {"opt_data_value", "tex.png"}},
         0,
         0,
         std::nullopt,
         0,
         "tex.png",
         std::nullopt},
        {"type 1",
         {{"name", "n"}, {"opt_data_type", "1"}, {"opt_data_value", Json::array({"0.5", "x", "2"})}},
         0,
         0,
         std::nullopt,
         1,
         std::nullopt,
         std::vector<double>{0.5, 0, 2}},
        {"type 1 empty",
         {{"name", "n"}, {"opt_data_type", "1"}, {"opt_data_value", Json::array()}},
         0,
         0,
         std::nullopt,
         1,
         std::nullopt,
         std::vector<double>{}},
        {"type 1 without data",
         {{"name", "n"}, {"opt_data_type", "1"}},
         0,
         0,
         std::nullopt,
         1,
         std::nullopt,
         std::nullopt},
        {"type 2 ignores its data",
         {{"name", "n"}, {"opt_data_type", "2"}, {"opt_data_value", 7}},
         0,
         0,
         std::nullopt,
         2,
         std::nullopt,
         std::nullopt},
        {"an empty type",
         {{"name", "n"}, {"opt_data_type", ""}, {"opt_data_value", Json::array({"1"})}},
         0,
         0,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"a real type",
         {{"name", "n"}, {"opt_data_type", "1.0"}, {"opt_data_value", Json::array({"1"})}},
         0,
         0,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LuminarNeoEffectParameter parameter = decodeParameter(c.parameter);
        EXPECT_EQ(parameter.value, c.value);
        EXPECT_EQ(parameter.valueDefault, c.valueDefault);
        EXPECT_EQ(parameter.min, c.min);
        // No case sets a maximum, so it has to be absent throughout and must not fall back to 0.
        EXPECT_FALSE(parameter.max.has_value());
        EXPECT_EQ(parameter.optDataType, c.type);
        EXPECT_EQ(parameter.optDataValueOne, c.one);
        EXPECT_EQ(parameter.optDataValueArray, c.array);
    }
}

TEST(LuminarNeoState, SizesRectsAndTheParameterAnswer) {
    EXPECT_EQ((LuminarSize{"6000", "4000"}.size()), (Size{6000, 4000}));
    // Sizes use the strict integer reading, so 6000.0 becomes 0. Each side is converted on its
    // own, and the readable height is kept.
    EXPECT_EQ((LuminarSize{"6000.0", "4000"}.size()), (Size{0, 4000}));
    EXPECT_EQ((LuminarRect{"-10", "x", "+5", ""}.rect()), Rect(-10, 0, 5, 0));

    // The two leading numbers differ on purpose, 0.0 and 0.5, so the expected value of 0.5 below
    // shows which of them the answer passes on.
    LuminarNeoEffectParameter curve{
        "curve", 0.0, 0.5, -1.0, 1.0, 1, std::nullopt, std::vector<double>{0.5, 0, 0}, "Curve"};
    const LuminarEffectParameter answer = curve.effectParameter();
    LuminarEffectParameter expected;
    expected.name = "curve";
    expected.optionalDataType = 1;
    expected.optionalDataAsDoubleArray = std::vector<double>{0.5, 0, 0};
    expected.value = 0.5;
    expected.visibleMin = -1.0;
    expected.visibleMax = 1.0;
    EXPECT_EQ(answer, expected);

    // The copy still holds its list of numbers. With type 0 or no type the answer leaves the list
    // out, so it is the type that decides, not whether data is there.
    LuminarNeoEffectParameter plain = curve;
    plain.optDataType = 0;
    EXPECT_FALSE(plain.effectParameter().optionalDataAsDoubleArray.has_value());
    plain.optDataType.reset();
    EXPECT_FALSE(plain.effectParameter().optionalDataType.has_value());
    EXPECT_FALSE(plain.effectParameter().optionalDataAsDoubleArray.has_value());
}

TEST(LuminarNeoState, HostileDocumentsAreRefusedByTheirLimits) {
    // The brackets are balanced, so the text is valid JSON and its depth is what gets it refused.
    // The decoder has to stop at its limit instead of recursing through all 10,000 levels.
    std::string deep = "{\"creation_info\": {}, \"layers_array\": ";
    for (int i = 0; i < 10'000; ++i)
        deep += '[';
    for (int i = 0; i < 10'000; ++i)
        deep += ']';
    deep += '}';
    std::string large = "{\"creation_info\": {}, \"pad\": \"";
    // The padding alone is as long as the size limit, so the JSON around it pushes the document
    // over.
    large.append(LuminarNeoLimits::maxStateSize, 'a');
    large += "\"}";
    for (const std::string* bytes : {&deep, &large}) {
        try {
            LuminarNeoState::fromJSON(*bytes);
            ADD_FAILURE() << "decoded";
        } catch (const StateCodingError& error) {
            EXPECT_EQ(error.kind(), StateCodingError::Kind::limitExceeded) << error.errorDescription();
        }
    }
    // Exactly at the nesting limit still decodes: the format's own seven levels are far below it.
    std::string atLimit = "{\"creation_info\": {}, \"x\": ";
    // Counting starts at 1 because the surrounding object already takes up one level. With a limit
    // of 10, for example, 9 arrays inside the object would reach exactly 10.
    for (std::size_t i = 1; i < LuminarNeoLimits::maxNesting; ++i)
        atLimit += '[';
    for (std::size_t i = 1; i < LuminarNeoLimits::maxNesting; ++i)
        atLimit += ']';
    atLimit += '}';
    // The key x is unknown to the format and is ignored, so the odd content under it doesn't
    // matter and the depth is all that is tested.
    EXPECT_NO_THROW(LuminarNeoState::fromJSON(atLimit));
}

TEST(LuminarNeoText, RealsAgreeWithStrtodInTheClassicLocale) {
    // Short texts over the characters of number syntax, from a fixed seed: whenever strtod in the C
    // locale reads a whole text to a finite number (leading white space aside), ours reads the same
    // bits, and ours reads nothing else.
    const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // Besides digits and signs, this holds the letters needed for hexadecimal numbers and for
    // spelling inf and nan, so the random texts can hit those forms too.
    const std::string alphabet = "0123456789+-.eEpPxXaAfFinINFty \t";
    std::uint64_t seed = 0x9E3779B97F4A7C15u;
    // Each call advances the shared seed by shifts and exclusive ors, so each run tests the same
    // texts and a failure can be repeated. The start value must not be 0, because these steps
    // would turn 0 into 0 forever.
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int round = 0; round < 20'000; ++round) {
        std::string text;
        // The length lies between 1 and 10, so the first character that is inspected below does
        // exist.
        const std::size_t length = 1 + next() % 10;
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[next() % alphabet.size()];
        char* end = nullptr;
        const double theirs = strtod_l(text.c_str(), &end, classic);
        // Says whether our reader should accept the text. The end pointer must have reached the
        // end of the text, which rules out leftovers such as the space in "1 ". The finite check
        // rules out inf, nan and overflow. Leading white space is excluded by hand, because strtod
        // skips it and our reader refuses it.
        const bool accepted =
            end == text.c_str() + text.size() && std::isfinite(theirs) && text[0] != ' ' && text[0] != '\t';
        const std::optional<double> ours = luminarNeoDouble(text);
        ASSERT_EQ(ours.has_value(), accepted) << "\"" << text << "\"";
        if (ours) {
            // Comparing the bytes is stricter than ==, which holds 0.0 and -0.0 to be equal. A
            // text such as -0 has to keep its sign.
            ASSERT_EQ(std::memcmp(&*ours, &theirs, sizeof theirs), 0) << "\"" << text << "\"";
        }
    }
    freelocale(classic);
}
