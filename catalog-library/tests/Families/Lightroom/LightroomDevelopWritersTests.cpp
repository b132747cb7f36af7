/*
 * Checks the develop-settings text from two sides: writers that turn curves, colour mixes, labels
 * and picks into text or values, and fixed default texts chosen by catalog generation. Writer
 * output is compared character for character, since double spaces and line breaks belong to the
 * expected form. The gray mixer lines and the default texts are also parsed again, which holds
 * writing and reading to one layout. The process locale is the one state a helper changes, and it
 * is put back.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopWriters.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <cmath>
#include <limits>

using namespace quor;
using namespace quor::lightroom_develop;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Arguments run from red to magenta, but the expected mixer lines are sorted by key, so match them
// by colour: the cyan argument ends up in GrayMixerAqua, the first line.
ColorMix mix(double red, double orange, double yellow, double green, double cyan, double blue, double purple,
             double magenta) {
    ColorMix m;
    m.source = CatalogType::Lightroom;
    m.type = ColorMixType::FullColorMix;
    m.redValue = red;
    m.orangeValue = orange;
    m.yellowValue = yellow;
    m.greenValue = green;
    m.cyanValue = cyan;
    m.blueValue = blue;
    m.purpleValue = purple;
    m.magentaValue = magenta;
    return m;
}

// Runs the body under a locale whose decimal mark is a comma, when the machine has one.
template <class Body>
void underCommaLocale(Body body) {
    // Copied into a string because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale is not installed and leaves the current one in place; the
    // body still runs.
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    body();
    if (switched)
        std::setlocale(LC_ALL, previous.c_str());
}

} // namespace

TEST(LightroomDevelopWriters, curveTextGolden) {
    // Coordinates are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is written as 127,
    // 0.49 gives 124.95 and is written as 124. The -25 expected below, from -25.5, shows that the
    // cut goes toward zero.
    EXPECT_EQ(curveText("ToneCurvePV2012", {{0, 0, false}, {0.5, 0.49, false}, {1, 1, false}}),
              "ToneCurvePV2012 = { 0,\n0,\n127,\n124,\n255,\n255 }");
    // An empty curve still yields a complete entry, with two spaces between the braces.
    EXPECT_EQ(curveText("ToneCurvePV2012Red", {}), "ToneCurvePV2012Red = {  }");
    // x is limited to 255, y is not; x above 1.005 is skipped, and so is a repeated x.
    EXPECT_EQ(curveText("C", {{1.004, 1.1, false}, {1.006, 0.5, false}, {0.0, -0.1, false}}),
              "C = { 255,\n280,\n0,\n-25 }");
    EXPECT_EQ(curveText("C", {{0.2, 0.1, false}, {0.2, 0.3, false}}), "C = { 51,\n25 }");
    // The repeat is measured against the point before in the list, written or not.
    EXPECT_EQ(curveText("C", {{1.2, 0, false}, {1.2, 0, false}, {0.5, 0.5, false}}), "C = { 127,\n127 }");
    // Points that cannot be written are left out rather than converted.
    EXPECT_EQ(curveText("C", {{notANumber, 0, false},
                              {-inf, 0, false},
                              {0.1, inf, false},
                              {0.3, notANumber, false},
                              {0.5, -1e300, false},
                              {1, 1, false}}),
              "C = { 255,\n255 }");
    EXPECT_EQ(withoutRepeatedX({{0.2, 0.1, false}, {0.2, 0.3, false}, {0.4, 0, false}}),
              (std::vector<CurvePoint>{{0.2, 0.1, false}, {0.4, 0, false}}));
}

TEST(LightroomDevelopWriters, grayMixerTextGolden) {
    // Values are limited to -100..100 and rounded, with halves going to the even neighbour: 1.5
    // becomes 2, but 0.5 becomes 0 and -2.5 becomes -2. A small negative value keeps its sign, so
    // -0.3 is written as -0.
    const std::vector<std::string> expected = {
        "GrayMixerAqua =  100", "GrayMixerBlue =  -0",   "GrayMixerGreen =  0", "GrayMixerMagenta =  -100",
        "GrayMixerOrange =  2", "GrayMixerPurple =  -2", "GrayMixerRed =  12",  "GrayMixerYellow =  -8",
    };
    underCommaLocale([&] {
        // Minus infinity can still be ordered, so it is limited to -100; NaN cannot, and is
        // handled apart.
        EXPECT_EQ(grayMixerText(mix(12.4, 1.5, -7.6, 0.5, 150, -0.3, -2.5, -inf)), expected);
        // A value that is not a number leaves its line out.
        const auto lines = grayMixerText(mix(notANumber, 0, 0, 0, 0, 0, 0, 0));
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines.back(), "GrayMixerYellow =  0");
    });
    // The lines read back through the develop-settings text.
    std::string text =
        "s = { LensProfileEnable = 0,\nLensProfileSetup = \"LensDefaults\",\nProcessVersion = \"11.0\"";
    // The opening text has no closing brace yet, so each line can be appended after a comma; the
    // brace is added when the text is parsed.
    for (const auto& line : expected)
        text += ",\n" + line;
    const auto settings = asSettings(text + " }");
    EXPECT_EQ(settings.GrayMixerAqua, 100);
    EXPECT_EQ(settings.GrayMixerBlue, 0);
    EXPECT_EQ(settings.GrayMixerMagenta, -100);
}

TEST(LightroomDevelopWriters, labelsAndPicks) {
    // Five tags have a label. The other seven give an empty text rather than the nearest colour,
    // so orange becomes neither Red nor Yellow.
    const std::pair<PhotoColorTag, const char*> labels[] = {
        {PhotoColorTag::red, "Red"},   {PhotoColorTag::yellow, "Yellow"}, {PhotoColorTag::green, "Green"},
        {PhotoColorTag::blue, "Blue"}, {PhotoColorTag::purple, "Purple"}, {PhotoColorTag::orange, ""},
        {PhotoColorTag::unset, ""},    {PhotoColorTag::clear, ""},        {PhotoColorTag::grey, ""},
        {PhotoColorTag::pink, ""},     {PhotoColorTag::cyan, ""},         {PhotoColorTag::brown, ""},
    };
    for (const auto& [tag, label] : labels)
        EXPECT_EQ(lightroomColorLabel(tag), label) << static_cast<int>(tag);
    EXPECT_EQ(lightroomPickValue(PhotoStatusFlag::rejected), -1);
    EXPECT_EQ(lightroomPickValue(PhotoStatusFlag::none), 0);
    EXPECT_EQ(lightroomPickValue(PhotoStatusFlag::picked), 1);
}

TEST(LightroomDevelopDefaults, theThreeTextsByGeneration) {
    // Exact lengths catch a lost or added character, such as a space, that parsing might let
    // through.
    EXPECT_EQ(defaultBeforeSettingsText_11_3.size(), 2268u);
    EXPECT_EQ(defaultDevelopSettingsText_12_2.size(), 1603u);
    EXPECT_EQ(defaultDevelopSettingsText_13_1.size(), 1672u);

    EXPECT_EQ(defaultDevelopSettingsText(LRLibraryVersion::v10), defaultDevelopSettingsText_13_1);
    EXPECT_EQ(defaultDevelopSettingsText(LRLibraryVersion::v9), defaultDevelopSettingsText_12_2);
    EXPECT_EQ(defaultDevelopSettingsText(LRLibraryVersion::v8), defaultDevelopSettingsText_12_2);
    // v10 has no before text at all, so a caller must test the result before using it.
    EXPECT_FALSE(defaultBeforeSettingsText(LRLibraryVersion::v10));
    EXPECT_EQ(defaultBeforeSettingsText(LRLibraryVersion::v9), defaultBeforeSettingsText_11_3);
    EXPECT_EQ(defaultBeforeSettingsText(LRLibraryVersion::v8), defaultBeforeSettingsText_11_3);
    EXPECT_EQ(cameraRawVersion(LRLibraryVersion::v10), "13.1");
    EXPECT_EQ(cameraRawVersion(LRLibraryVersion::v9), "12.2");
    // A v8 version without adjustments carries "12.2" in its text; a converted one carries "11.3".
    EXPECT_EQ(cameraRawVersion(LRLibraryVersion::v8), "11.3");
    for (const auto version : {LRLibraryVersion::v10, LRLibraryVersion::v9, LRLibraryVersion::v8})
        EXPECT_EQ(processVersion(version), "11.0");

    // Each text is a develop-settings text of its own version, with the layout of the serializer.
    const std::tuple<std::string_view, const char*, std::size_t> texts[] = {
        {defaultBeforeSettingsText_11_3, "11.3", 63},
        {defaultDevelopSettingsText_12_2, "12.2", 62},
        {defaultDevelopSettingsText_13_1, "13.1", 67},
    };
    for (const auto& [text, version, entries] : texts) {
        SCOPED_TRACE(version);
        EXPECT_EQ(text.substr(0, 6), "s = { ");
        EXPECT_EQ(text.substr(text.size() - 2), " }");
        const auto object = parseDevelopText(text);
        EXPECT_EQ(object.size(), entries);
        const auto settings = asSettings(text);
        EXPECT_EQ(settings.Version, version);
        EXPECT_EQ(settings.ProcessVersion, "11.0");
        EXPECT_EQ(settings.WhiteBalance, WhiteBalance::asShot);
        // x and y alternate in one flat list: these are the points (0, 0) and (255, 255), a
        // straight line.
        EXPECT_EQ(settings.ToneCurvePV2012, (std::vector<std::int64_t>{0, 0, 255, 255}));
        // Keys in ascending byte order, one entry a line at the top level, nothing indented.
        std::vector<std::string> keys;
        for (const auto& [key, value] : object.items())
            keys.push_back(key);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        EXPECT_EQ(text.find("\n "), std::string_view::npos);
        EXPECT_EQ(text.find("\t"), std::string_view::npos);
    }
    const auto before = parseDevelopText(defaultBeforeSettingsText_11_3);
    EXPECT_EQ(before["Look"]["Group"]["x-default"], "Profiles");
    EXPECT_EQ(before["Look"]["Parameters"]["ToneCurveName2012"], "");
    EXPECT_EQ(before["Look"]["UUID"], "B952C231111CD8E0ECCF14B86BAA7077");
    // The hyphen keeps x-default from being a plain identifier, so the text writes it in brackets
    // and quotes; the parsed key has neither.
    EXPECT_NE(defaultBeforeSettingsText_11_3.find(
                  "Look = { Amount = 1,\nGroup = { [\"x-default\"] = \"Profiles\" },\n"),
              std::string_view::npos);
    EXPECT_NE(defaultDevelopSettingsText_12_2.find("RedEyeInfo = {  },\nRetouchInfo = {  },\n"),
              std::string_view::npos);
    EXPECT_NE(defaultDevelopSettingsText_13_1.find("ToneCurvePV2012 = { 0,\n0,\n255,\n255 },\n"),
              std::string_view::npos);
}
