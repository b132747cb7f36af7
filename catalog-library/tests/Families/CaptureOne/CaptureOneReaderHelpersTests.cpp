// The reader's small helpers and the value texts the writer fills columns with: catalog database
// paths, number quadruples, log texts, format names, colour codes and number triples.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneValueTexts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>

namespace quor {
namespace {

using Quad = std::array<double, 4>;

// Runs the checks in the current locale and again in a German one, where the decimal sign is a
// comma, to show that number reading and writing ignore the locale. The second run is skipped
// where that locale is not installed. The old locale name is copied first, as setlocale may reuse
// its buffer, and is restored for the tests that follow.
void inEachLocale(const std::function<void()>& checks) {
    checks();
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        SCOPED_TRACE("de_DE.UTF-8");
        checks();
    }
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(CaptureOneReaderHelpers, catalogDatabasePath) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"/x/Trip.cocatalogdb", "/x/Trip.cocatalogdb"},
        {"/x/Trip.cocatalog", "/x/Trip.cocatalog/Trip.cocatalogdb"},
        {"/x/Trip.cocatalog/", "/x/Trip.cocatalog/Trip.cocatalogdb"},
        {"Trip.cocatalog", "Trip.cocatalog/Trip.cocatalogdb"},
        {"/x/Trip.COCATALOG", std::nullopt},
        {"/x/Trip.cosessiondb", std::nullopt},
        {"/x/Trip", std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(catalogDatabasePath(path), expected) << path;
}

// Empty parts are dropped before counting, and any count other than four gives four zeros:
// "1;;2;3;4" is read, "1;2;3" is not. With four parts, one that is unreadable or infinite becomes
// 0 by itself. "0,5" counts as unreadable even in the German locale.
TEST(CaptureOneReaderHelpers, numberQuadNeverFails) {
    inEachLocale([] {
        const std::pair<std::string_view, Quad> cases[] = {
            {"1;2;3;4", {1, 2, 3, 4}},           {"1;2;3", {0, 0, 0, 0}},
            {"1;;2;3;4", {1, 2, 3, 4}},          {"1;x;3;4", {1, 0, 3, 4}},
            {"0.5;1.25;3;4", {0.5, 1.25, 3, 4}}, {"1;2;3;4;5", {0, 0, 0, 0}},
            {"0,5;1;2;3", {0, 1, 2, 3}},         {"", {0, 0, 0, 0}},
            {"1;2;3;inf", {1, 2, 3, 0}},
        };
        for (const auto& [text, expected] : cases)
            EXPECT_EQ(parseNumberQuad(text), expected) << text;
    });
}

// The catalog's name is the last path component without its extension, also when the path ends in
// a slash. An optional rotation is logged as "Optional(90.0)" or "nil". The texts are compared
// whole, so spelling and spacing are part of the check.
TEST(CaptureOneReaderHelpers, logTextsNameTheCatalogWithoutItsExtension) {
    using namespace capture_one_log;
    EXPECT_EQ(catalogError(volumes, "/x/Trip 2.cocatalog", "disk I/O error"),
              "Error while retrieving the Volumes of the C1 catalog 'Trip 2' : disk I/O error");
    EXPECT_EQ(plainError(masters, "no such table"), "Error while retrieving the C1 masters: no such table");
    EXPECT_EQ(catalogErrorWithSeparator(videos, "/x/Trip.cocatalog/", videosSeparator, "boom"),
              "Error while getting the videos of C1 catalog Trip : boom");
    EXPECT_EQ(numbered(noVariantPK, 42), "Failed to find the Variant PK for the master 42");
    EXPECT_EQ(unknownFileFormat("XYZ"), "Some unknow fileFormat=XYZ combination reached in CaptureOne");
    EXPECT_EQ(combinedRotation(90.0, "7"), "Processing combined rotation Optional(90.0) for layer 7");
    EXPECT_EQ(intrinsicRotation(std::nullopt, "7"), "Processing intrinsic rotation nil for layer 7");
    EXPECT_EQ(rejectedVideoVersion("v1"),
              "Rejecting version for videoId v1 as it does not appear to be valid");
}

TEST(CaptureOneReaderHelpers, versionsAreFiledInOrderAfterTheirAdjustments) {
    CaptureOneVersionsMap map;
    int built = 0;
    // Counts its calls and marks the version, which shows that the adjustments are built once for
    // each version that is given a builder. V3 passes nullptr instead and is still filed, so two
    // calls are expected for three versions.
    const auto build = [&](CaptureOneVersionDefinition& version) {
        ++built;
        version.hasAdjustments = true;
    };
    const auto version = [](const char* uuid, const char* master) {
        return std::make_shared<CaptureOneVersionDefinition>(uuid, master);
    };
    const auto second = version("V2", "M");
    appendVersion(version("V1", "M"), "M", map, build);
    appendVersion(second, "M", map, build);
    appendVersion(version("V3", "N"), "N", map, nullptr);
    ASSERT_EQ(map.at("M").size(), 2u);
    EXPECT_EQ(map.at("M")[0]->_uuid, "V1");
    EXPECT_EQ(map.at("M")[1]->_uuid, "V2");
    EXPECT_TRUE(map.at("M")[1]->hasAdjustments);
    EXPECT_EQ(map.at("M")[1], second) << "filed as it is, not copied";
    EXPECT_EQ(map.at("N").size(), 1u);
    EXPECT_EQ(built, 2);
}

// The part of the reader base the progress helpers use.
struct ProgressReader {
    // The map holds one progress object per scope, and reports records the completed count at each
    // report. A scope that was not begun yields null, and reporting it adds nothing.
    std::map<ProgressScope, std::shared_ptr<Progress>> scopes;
    std::vector<std::pair<ProgressScope, std::int64_t>> reports;
    std::shared_ptr<Progress> progress(ProgressScope scope) const {
        const auto found = scopes.find(scope);
        return found == scopes.end() ? nullptr : found->second;
    }
    void setProgress(ProgressScope scope, std::shared_ptr<Progress> value) {
        scopes[scope] = std::move(value);
    }
    void reportProgress(ProgressScope scope) {
        if (const auto current = progress(scope))
            reports.emplace_back(scope, current->completedUnitCount());
    }
};

// Master and video passes count two units per row, so 10 rows make 20; version passes, and video
// passes with false as last argument, count one.
TEST(CaptureOneReaderHelpers, progressOfTheReadingPasses) {
    ProgressReader reader;
    finishReadProgress(reader, ProgressScope::versionScanning);
    EXPECT_TRUE(reader.reports.empty()) << "a pass that never started reports nothing";

    EXPECT_EQ(beginMasterReadProgress(reader, 10)->totalUnitCount(), 20);
    EXPECT_EQ(beginVersionReadProgress(reader, 10)->totalUnitCount(), 10);
    EXPECT_EQ(beginVideoReadProgress(reader, 10)->totalUnitCount(), 20);
    EXPECT_EQ(beginVideoReadProgress(reader, 10, false)->totalUnitCount(), 10);
    // Holding the first object keeps it alive, so the new one cannot be placed at the same address
    // and the comparison below is reliable.
    const auto first = reader.progress(ProgressScope::masterScanning);
    beginMasterReadProgress(reader, 3);
    EXPECT_NE(reader.progress(ProgressScope::masterScanning), first) << "a new pass replaces the old object";
    finishReadProgress(reader, ProgressScope::masterScanning);
    // Finishing sets the completed count to the total: 3 masters at two units each make 6.
    EXPECT_EQ(reader.progress(ProgressScope::masterScanning)->completedUnitCount(), 6);
    EXPECT_EQ(reader.reports.back(), std::make_pair(ProgressScope::masterScanning, std::int64_t(6)));
    // Five begin calls and one finish each report once; the finish before any pass began added
    // nothing.
    EXPECT_EQ(reader.reports.size(), 6u);
}

TEST(CaptureOneValueTexts, formatNamesAndColourCodes) {
    // Types without a name of their own here, PDF and Unknown, both map to "unset", and JPG is
    // written as "JPEG".
    const std::pair<ImageType, std::string_view> formats[] = {
        {ImageType::DNG, "DNG"},   {ImageType::RAW, "RAW"}, {ImageType::JPG, "JPEG"},
        {ImageType::TIFF, "TIFF"}, {ImageType::PNG, "PNG"}, {ImageType::HEIC, "HEIC"},
        {ImageType::GIF, "GIF"},   {ImageType::BMP, "BMP"}, {ImageType::WEBP, "WEBP"},
        {ImageType::PDF, "unset"}, {ImageType::PSD, "PSD"}, {ImageType::Unknown, "unset"},
    };
    for (const auto& [type, name] : formats)
        EXPECT_EQ(captureOneFormatName(type), name);
    // The codes do not follow one simple order: pink is 6 and purple 7. Grey, cyan and brown have
    // no code and share 0 with unset and clear, so these tags cannot be told apart from the
    // number.
    const std::pair<PhotoColorTag, int> colours[] = {
        {PhotoColorTag::unset, 0},  {PhotoColorTag::clear, 0},  {PhotoColorTag::red, 1},
        {PhotoColorTag::orange, 2}, {PhotoColorTag::yellow, 3}, {PhotoColorTag::green, 4},
        {PhotoColorTag::blue, 5},   {PhotoColorTag::purple, 7}, {PhotoColorTag::grey, 0},
        {PhotoColorTag::pink, 6},   {PhotoColorTag::cyan, 0},   {PhotoColorTag::brown, 0},
    };
    for (const auto& [tag, code] : colours)
        EXPECT_EQ(captureOneColorCode(tag), code) << static_cast<int>(tag);
}

TEST(CaptureOneValueTexts, triplesRoundHalvesAwayFromZeroToThreeDecimals) {
    inEachLocale([] {
        EXPECT_EQ(tripletText(std::vector<float>{0.1875f, 1, 2.5f}), "0.188000;1.000000;2.500000");
        // 0.0625 is exact in binary, so 62.5 thousandths is a true half: it goes to 63, where
        // rounding to even would give 62. The text still shows six decimals. A fourth number, the
        // 9, is ignored, but two or five numbers give no text.
        EXPECT_EQ(tripletText(std::vector<float>{0.0625f, -0.0625f, 1, 9}), "0.063000;-0.063000;1.000000");
        EXPECT_EQ(tripletText(std::vector<float>{1, 2}), std::nullopt);
        EXPECT_EQ(tripletText(std::vector<float>{1, 2, 3, 4, 5}), std::nullopt);
        EXPECT_EQ(tripletText(std::nullopt), std::nullopt);
        // Each number is divided by the middle one: 2, 4, 1 over 4 gives 0.5, 1 and 0.25. A zero
        // in the middle gives no text instead of a division by zero. Rounding to three decimals
        // comes after the division, so 2/3 ends as 0.667000.
        EXPECT_EQ(normalizedTripletText({2, 4, 1}), "0.500000;1.000000;0.250000");
        EXPECT_EQ(normalizedTripletText({1, 0, 1}), std::nullopt);
        EXPECT_EQ(normalizedTripletText({1, 3, 2}), "0.333000;1.000000;0.667000");
    });
}

} // namespace
} // namespace quor
