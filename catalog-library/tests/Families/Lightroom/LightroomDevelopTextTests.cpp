/*
 * Checks how Lightroom develop settings, stored as a Lua table text, are turned into JSON, typed
 * settings and tone curves. Small builders wrap entries in the `s = { ... }` envelope, and stored
 * sample texts supply real input. parseDevelopText is held against a regex-based oracle where the
 * two should agree and against explicit expectations where they differ. Failures are caught as
 * LightroomError values, so their code and detail can be compared. Tests that look at logging
 * share one captured log, which has to be cleared before the calls being observed.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LightroomDevelopRegexOracle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quor;
using namespace quor::lightroom_develop;
using nlohmann::json;

namespace {

// Binary mode keeps the line breaks exactly as stored. A file that cannot be opened does not throw
// here; it yields an empty string, so a caller that needs the content has to check for that.
std::string readDevelopText(const std::string& name) {
    std::ifstream file(std::filesystem::path(QUOR_TEST_DATA_DIR) / "lightroom-develop" / name,
                       std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The list is built once and handed out by reference, so the decoding test and the oracle
// comparison run over the same samples.
const std::vector<std::string>& realTextNames() {
    static const std::vector<std::string> names = {
        "lr5-image21-settings.lua",       "lr5-image40-settings.lua",       "lr5-image63-settings.lua",
        "lr5-image78-settings.lua",       "lr5-image21-history-import.lua", "lr5-image40-history-import.lua",
        "lr5-image63-history-import.lua", "lr5-image78-history-import.lua",
    };
    return names;
}

// The error of an operation, or a test failure when it succeeds.
template <class Operation>
LightroomError lightroomFailure(Operation operation) {
    // Only LightroomError is caught; any other exception leaves the helper and fails the calling
    // test.
    try {
        operation();
    } catch (const LightroomError& error) {
        return error;
    }
    // ADD_FAILURE does not stop the test, so a value must still be returned. The test fails even
    // when the caller happens to expect noAdjustmentsInDB.
    ADD_FAILURE() << "no error";
    return LightroomError::noAdjustmentsInDB();
}

// asSettings is given these entries in each built text that is meant to decode. The string has no
// trailing comma, so it goes last and the entries before it bring their own ",\n".
const std::string requiredEntries =
    "LensProfileEnable = 0,\nLensProfileSetup = \"LensDefaults\",\nProcessVersion = \"11.0\"";

// The spacing of the opening matters: the reader insists on "s = {", and "s={" is rejected in
// malformedTexts.
std::string text(const std::string& entries) {
    return "s = { " + entries + " }";
}

// A mask text of the kind current Lightroom Classic writes, with lists of tables nested three deep.
std::string maskText() {
    return text(
        "Exposure2012 = -0.35,\n"
        "Look = { Amount = 1,\nGroup = { [\"x-default\"] = \"Profiles\" },\nName = \"Adobe Color\" },\n"
        "MaskGroupBasedCorrections = { { CorrectionActive = true,\nCorrectionAmount = 1,\n"
        "CorrectionMasks = { { Dabs = { \"d 0.418 0.5\",\n\"d 0.42 0.51\" },\nMaskActive = true,\n"
        "MaskValue = 1,\nWhat = \"Mask/Paint\" },\n{ MaskActive = false,\nMaskBlendMode = 0,\nWhat = "
        "\"Mask/Image\" } },\nCorrectionName = \"Mask 1\",\nLocalExposure2012 = "
        "-0.25,\nLocalCurveRefineSaturation "
        "= 100,\nWhat = \"Correction\" } },\n"
        "PaintBasedCorrections = { { CorrectionActive = true,\nWhat = \"Correction\" },\n"
        "{ CorrectionActive = false } },\n" +
        requiredEntries);
}

} // namespace

TEST(LightroomDevelopText, theRealLightroom5TextsDecode) {
    for (const auto& name : realTextNames()) {
        SCOPED_TRACE(name);
        const std::string developText = readDevelopText(name);
        // An unreadable sample shows up as an empty string, so this stops with a clear message
        // before decoding is tried.
        ASSERT_FALSE(developText.empty());
        const auto settings = asSettings(developText, name);
        EXPECT_EQ(settings.ProcessVersion, "6.7");
        EXPECT_EQ(settings.WhiteBalance, WhiteBalance::asShot);
        EXPECT_EQ(settings.LensProfileSetup, "LensDefaults");
        EXPECT_EQ(settings.ToneCurvePV2012, (std::vector<std::int64_t>{0, 0, 255, 255}));
        // The fixed keys keep their values, whatever the text says (UprightVersion = 134217728).
        EXPECT_EQ(settings.UprightVersion, 0);
    }
    const auto raw = asSettings(readDevelopText("lr5-image21-settings.lua"));
    EXPECT_EQ(raw.ToneCurve, (std::vector<std::int64_t>{0, 0, 32, 22, 64, 56, 128, 128, 192, 196, 255, 255}));
    EXPECT_EQ(raw.ToneCurveName, "Medium Contrast");
    EXPECT_EQ(raw.Temperature, 2900);
    EXPECT_EQ(raw.Tint, 4);
    EXPECT_EQ(raw.AutoGrayscaleMix, true);
    EXPECT_EQ(raw.Version, "8.2");
    // An empty table is not the same as a missing entry: the optional is set and holds an empty
    // list.
    ASSERT_TRUE(raw.RedEyeInfo);
    EXPECT_TRUE(raw.RedEyeInfo->empty());
    const auto jpeg = asSettings(readDevelopText("lr5-image63-settings.lua"));
    EXPECT_EQ(jpeg.ToneCurve, (std::vector<std::int64_t>{0, 0, 255, 255}));
    // This sample carries the incremental temperature instead of the absolute one, so Temperature
    // must stay unset rather than fall back to a number.
    EXPECT_EQ(jpeg.IncrementalTemperature, 0);
    EXPECT_FALSE(jpeg.Temperature);
    const auto curve = toneCurvePoints(readDevelopText("lr5-image21-settings.lua"));
    ASSERT_TRUE(curve);
    // The flat list is read in x, y pairs and scaled by 255, so 0, 0, 255, 255 becomes (0, 0) and
    // (1, 1).
    EXPECT_EQ(curve->points(), (std::vector<CurvePoint>{{0, 0, false}, {1, 1, false}}));
}

// Runs both readers over the same texts and compares the JSON. Only texts the regex steps can
// handle belong here; those they lose are covered by the next test.
TEST(LightroomDevelopText, theParserAgreesWithTheReplacementSteps) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& name : realTextNames())
        texts.emplace_back(name, readDevelopText(name));
    texts.emplace_back("before settings", std::string(defaultBeforeSettingsText_11_3));
    texts.emplace_back("12.2", std::string(defaultDevelopSettingsText_12_2));
    texts.emplace_back("13.1", std::string(defaultDevelopSettingsText_13_1));
    texts.emplace_back("required", text(requiredEntries));
    texts.emplace_back(
        "exponents and escapes",
        text("Exposure2012 = 1.5e-3,\nCropAngle = -2E2,\nCameraProfile = \"a \\\"b\\\" \\\\ c\\nd\",\n"
             "RedEyeInfo = {  },\nToneCurvePV2012Red = { 0,\n0,\n255,\n255 },\n" +
             requiredEntries));
    texts.emplace_back("lists of tables",
                       text("RedEyeInfo = { { pupilSize = 0.25,\nx = 1 },\n{ pupilSize = 0.5 } },\n"
                            "RetouchInfo = { { spotType = \"heal\" } },\n" +
                            requiredEntries));
    // An empty table is a list under a name, a keyed table elsewhere; numbered keys keep their brackets.
    texts.emplace_back("empty tables and numbered keys",
                       text("RedEyeInfo = { {  } },\nT = { [1] = 1,\n[4] = {  } },\nRetouchInfo = {  },\n" +
                            requiredEntries));
    texts.emplace_back(
        "a grouped look",
        text("Look = { Group = { [\"x-default\"] = \"Profiles\" },\nName = \"L\" },\n" + requiredEntries));
    for (const auto& [name, developText] : texts) {
        SCOPED_TRACE(name);
        const auto expected = quor::testing::regexLuaTextToObject(developText);
        // The oracle can fail to give an object. Its intermediate JSON is printed then, which
        // shows whether the replacements or the JSON parse went wrong.
        ASSERT_TRUE(expected) << quor::testing::regexLuaTextToJSON(developText).value_or("no JSON");
        // Group entries are removed from both sides, so this comparison says nothing about them;
        // the next test checks a Group value directly.
        EXPECT_EQ(quor::testing::withoutGroupEntries(parseDevelopText(developText)),
                  quor::testing::withoutGroupEntries(*expected));
    }
}

TEST(LightroomDevelopText, textsTheReplacementStepsLoseAreRead) {
    struct Case {
        const char* name;
        std::string text;
        // Looks at the parsed JSON only. The loop below applies the decoding and JSON text checks
        // to each case as well.
        std::function<void(const json&)> check;
    };
    const Case cases[] = {
        {"negative numbers in a list", text("ToneCurvePV2012 = { -1,\n2 },\n" + requiredEntries),
         [](const json& o) {
             EXPECT_EQ(o["ToneCurvePV2012"], json::array({-1, 2}));
         }},
        {"' = ' inside a string", text("CameraProfile = \"a = b\",\n" + requiredEntries),
         [](const json& o) { EXPECT_EQ(o["CameraProfile"], "a = b"); }},
        {"a group as the last entry of its table",
         text("Look = { Name = \"L\",\nGroup = { [\"x-default\"] = \"Profiles\" } },\n" + requiredEntries),
         [](const json& o) { EXPECT_EQ(o["Look"]["Group"]["x-default"], "Profiles"); }},
        {"lists of tables nested in lists of tables", maskText(),
         [](const json& o) {
             const json& masks = o["MaskGroupBasedCorrections"][0]["CorrectionMasks"];
             // Guards the indexing below, because reading past the end of a const JSON array is
             // undefined. A failed ASSERT leaves only this lambda, and the loop goes on.
             ASSERT_EQ(masks.size(), 2u);
             EXPECT_EQ(masks[0]["Dabs"][1], "d 0.42 0.51");
             EXPECT_EQ(masks[1]["What"], "Mask/Image");
             EXPECT_EQ(o["MaskGroupBasedCorrections"][0]["LocalExposure2012"], -0.25);
         }},
        {"numbered keys and a repeated key",
         text("T = { [1] = \"a\",\n[2] = \"b\" },\nK = 1,\nK = 2,\n" + requiredEntries),
         [](const json& o) {
             // A numbered key is stored as a string with its brackets, so [2] is found under "[2]"
             // and the table stays an object. For a repeated key the last value wins.
             EXPECT_EQ(o["T"]["[2]"], "b");
             EXPECT_EQ(o["K"], 2);
         }},
        {"Lua's escapes",
         text("S = \"\\65\\x42\\u{43}\\t\\\n\\z   end\",\nU = \"caf\xC3\xA9 \xFF\",\n" + requiredEntries),
         [](const json& o) {
             EXPECT_EQ(o["S"], "ABC\t\nend");
             // The valid two-byte character passes through, while the lone byte FF is not UTF-8
             // and becomes the replacement character U+FFFD.
             EXPECT_EQ(o["U"], "caf\xC3\xA9 \xEF\xBF\xBD");
         }},
        {"integers keep their form",
         text("A = -0,\nB = 18446744073709551615,\nC = 18446744073709551616,\nD = 1e-400,\n" +
              requiredEntries),
         [](const json& o) {
             EXPECT_TRUE(o["A"].is_number_integer());
             // 18446744073709551615 is the largest unsigned 64-bit value and stays exact; one more
             // no longer fits and becomes a floating-point number. 1e-400 underflows quietly to 0,
             // whereas 1e400 is an error in malformedTexts.
             EXPECT_EQ(o["B"].get<std::uint64_t>(), UINT64_MAX);
             EXPECT_TRUE(o["C"].is_number_float());
             EXPECT_EQ(o["D"], 0.0);
         }},
        {"nil is absent", text("Exposure2012 = nil,\n" + requiredEntries),
         [](const json& o) { EXPECT_TRUE(o["Exposure2012"].is_null()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json object = parseDevelopText(c.text);
        c.check(object);
        // Names such as T, K or S, which are not settings, must not make decoding fail.
        EXPECT_NO_THROW(asSettings(c.text));
        // The JSON text has to parse back to the same object, which ties luaTextToJSON to
        // parseDevelopText, including escapes and large integers.
        EXPECT_EQ(json::parse(luaTextToJSON(c.text)), object);
    }
    const auto masks = asSettings(maskText());
    ASSERT_TRUE(masks.PaintBasedCorrections);
    EXPECT_EQ(masks.PaintBasedCorrections->size(), 2u);
    EXPECT_EQ(masks.Exposure2012, -0.35);
}

TEST(LightroomDevelopText, malformedTexts) {
    // No text at all has its own error code, distinct from a text that is present but malformed.
    EXPECT_EQ(lightroomFailure([] { luaTextToJSON(std::nullopt); }).code(),
              LightroomError::Code::noAdjustmentsInDB);
    const auto prefix = lightroomFailure([] { luaTextToJSON("s={ ProcessVersion = \"11.0\" }"); });
    EXPECT_EQ(prefix,
              LightroomError::malformedAdjustmentsInDB("The adjustment text did not start with s = {"));

    // 300 nested tables with balanced braces, so only the depth can be the reason for rejection.
    const std::string deep = "s = { A = " + std::string(300, '{') + std::string(300, '}') + " }";
    std::string huge = "s = { A = \"";
    // The string alone fills the limit, and the 14 characters around it push the text over. The
    // syntax is otherwise valid.
    huge.append(maximumTextSize, 'x');
    huge += "\" }";
    const std::pair<const char*, std::string> cases[] = {
        {"unterminated table", "s = { A = 1,\n"},
        {"unterminated string", "s = { A = \"abc }"},
        {"line break in a string", "s = { A = \"a\nb\" }"},
        {"text after the table", "s = { A = 1 } x"},
        {"a bare name as a value", "s = { A = inf }"},
        {"a number out of range", "s = { A = 1e400 }"},
        {"a decimal escape above 255", "s = { A = \"\\256\" }"},
        {"an unknown escape", "s = { A = \"\\q\" }"},
        {"a missing separator", "s = { A = 1 B = 2 }"},
        {"a hexadecimal number", "s = { A = 0x10 }"},
        {"nested too deeply", deep},
        {"too large", huge},
    };
    for (const auto& [name, malformed] : cases) {
        // A lambda cannot portably capture a structured binding, so the text gets an ordinary
        // reference first.
        const std::string& developText = malformed;
        const auto error = lightroomFailure([&] { parseDevelopText(developText); });
        EXPECT_EQ(error.code(), LightroomError::Code::malformedAdjustmentsInDB) << name;
        ASSERT_TRUE(error.detail()) << name;
    }
}

TEST(LightroomDevelopText, decodingFailuresBecomeUnableToConvert) {
    auto log = quor::testing::catalogLogCapture();
    log->clear();

    const auto missing = lightroomFailure([] { asSettings(text("Exposure2012 = 0.35")); });
    EXPECT_EQ(missing.code(), LightroomError::Code::unableToConvertAdjustmentToJSON);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the
    // detail starts with this text.
    EXPECT_EQ(missing.detail()->rfind(
                  "Unable to convert to JSON because of expected XMP key that was absent : ", 0),
              0u);
    EXPECT_NE(missing.detail()->find("LensProfileEnable"), std::string::npos);
    EXPECT_NE(
        missing.detail()->find(". This probably means that the settings object should have that attribute as "
                               "optional or that the attribute is missing."),
        std::string::npos);

    // Temperature is a whole number, so 5500.5 cannot be stored without loss and counts as
    // corrupted data.
    const auto corrupted =
        lightroomFailure([] { asSettings(text("Temperature = 5500.5,\n" + requiredEntries)); });
    EXPECT_EQ(corrupted.detail()->rfind("Unable to convert to JSON because of corrupted data : ", 0), 0u);
    // Neither a missing key nor corrupted data writes to the log; only the remaining kind of
    // failure, below, does.
    EXPECT_TRUE(log->records().empty());

    const auto other =
        lightroomFailure([] { asSettings(text("AutoLateralCA = true,\n" + requiredEntries), "V-1"); });
    EXPECT_EQ(other.detail()->rfind("Unable to convert to JSON because of error : ", 0), 0u);
    // The returned error is ignored because this call is made for its log record: without a
    // version argument the message shows "-" in its place.
    lightroomFailure([] { asSettings(text("AutoLateralCA = \"x\",\n" + requiredEntries)); });
    const auto records = log->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LogLevel::severe);
    EXPECT_EQ(records[0].function, "asSettings(forVersion:)");
    EXPECT_EQ(
        records[0].message.rfind("Some Adjustements could not be read for version V-1 from LR because of a "
                                 "decoding error: ",
                                 0),
        0u);
    EXPECT_EQ(records[1].message.rfind("Some Adjustements could not be read for version - from LR", 0), 0u);
}

TEST(LightroomDevelopText, toneCurvesAreReadFromTheText) {
    auto log = quor::testing::catalogLogCapture();
    log->clear();
    struct Case {
        const char* name;
        std::string text;
        // An empty vector means a curve without points, while nullopt means no curve could be
        // read.
        std::optional<std::vector<CurvePoint>> points;
        bool logged;
    };
    const auto curve = [](const std::string& numbers) {
        // No required entries are needed, since the curve functions read the text without decoding
        // the full settings.
        return text("ToneCurvePV2012Red = { " + numbers + " }");
    };
    // Failures come in two kinds. An odd count, a decimal point or a missing entry gives no curve
    // silently; a leading zero, an empty element or a number beyond 64 bits is also logged.
    const Case cases[] = {
        {"two points", curve("0,\n0,\n255,\n255"), std::vector<CurvePoint>{{0, 0, false}, {1, 1, false}},
         false},
        {"an empty table", curve(""), std::vector<CurvePoint>{}, false},
        {"three numbers", curve("0,\n0,\n255"), std::nullopt, false},
        {"a decimal point", curve("0,\n0.5"), std::nullopt, false},
        {"a leading zero", curve("0,\n07"), std::nullopt, true},
        {"an empty element", curve("0,,\n1"), std::nullopt, true},
        {"beyond 64 bits", curve("0,\n99999999999999999999"), std::nullopt, true},
        {"no entry", text(requiredEntries), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a record from an earlier case would make a silent one look logged.
        log->clear();
        const auto points = redToneCurvePoints(c.text);
        EXPECT_EQ(points.has_value(), c.points.has_value());
        if (points && c.points) {
            EXPECT_EQ(points->points(), *c.points);
        }
        EXPECT_EQ(!log->records().empty(), c.logged);
        if (c.logged) {
            EXPECT_EQ(log->records()[0].message, "Failed to decode LR Curve from text");
            EXPECT_EQ(log->records()[0].level, LogLevel::error);
        }
    }
    EXPECT_FALSE(toneCurvePoints(std::nullopt));

    // A top-level curve after a look's curve of the same name wins; so does the later of two.
    const std::string withLook =
        text("Look = { Parameters = { ToneCurvePV2012 = { 0,\n0,\n22,\n16,\n255,\n255 } } },\n"
             "ToneCurvePV2012 = { 0,\n0,\n128,\n140,\n255,\n255 }");
    const auto top = toneCurvePoints(withLook);
    ASSERT_TRUE(top);
    ASSERT_EQ(top->size(), 3u);
    // Both curves have three points, so the size cannot tell them apart. The middle point does:
    // 128 and 140 come from the top level, 22 and 16 from the look.
    EXPECT_DOUBLE_EQ((*top)[1].x, 128.0 / 255.0);
    EXPECT_DOUBLE_EQ((*top)[1].y, 140.0 / 255.0);
    // The companions do not match the plain name, nor the plain name its companions.
    EXPECT_FALSE(toneCurvePoints(text("ToneCurvePV2012Red = { 0,\n0 }")));
    EXPECT_FALSE(blueToneCurvePoints(withLook));
    EXPECT_TRUE(greenToneCurvePoints(text("ToneCurvePV2012Green = { 1,\n2 }")));
}
