/*
 * Looks texts up in string tables that the tests write as JSON into a private folder.
 * setLocalizationTable installs a table for the whole process, and localized and localizedPlural
 * then read from it. A test must therefore install its table before a lookup, and TearDown
 * replaces it so that its texts don't reach the next test.
 */
#include "core/Localization/Localized.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quor {
namespace {

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        _folder = PrivateTemporaryDirectory::shared().makeUniqueDirectory("LocalizationTest.");
    }
    void TearDown() override {
        setLocalizationTable({});
        std::filesystem::remove_all(_folder);
    }
    // The temporary stream closes at the end of its statement, so the JSON is complete on disk
    // before the table is loaded. A second call in one test overwrites the first table.
    std::filesystem::path writeTable(const std::string& json) {
        auto path = _folder / "en.strings.json";
        std::ofstream(path) << json;
        return path;
    }
    std::filesystem::path _folder;
};

TEST_F(LocalizationTest, KnownKeyShowsItsTextAndUnknownKeyShowsTheKeyOrFallback) {
    setLocalizationTable(writeTable(R"({"Converter.PreparingDB": "Preparing the catalog", "Number": 3})"));
    EXPECT_EQ(localized("Converter.PreparingDB", "note"), "Preparing the catalog");
    // Without a fallback a missing key shows itself; with one, as below, the fallback wins. The
    // note isn't shown in either case.
    EXPECT_EQ(localized("Converter.Unknown", "note"), "Converter.Unknown");
    EXPECT_EQ(localized("Converter.CopyingFiles", "note", "Copying files %d/%d"), "Copying files %d/%d");
    // A value that is not a text is no entry.
    EXPECT_EQ(localized("Number"), "Number");
}

TEST_F(LocalizationTest, CountedKeysTakeTheirPluralForm) {
    setLocalizationTable(writeTable(R"({
        "%d catalogs found": {"one": "%d catalog found", "other": "%d catalogs found"},
        "%d folders": {"one": "%d folder"},
        "%d items": "%d items"
    })"));
    const struct {
        std::string_view key;
        std::int64_t count;
        std::string_view expected;
    } cases[] = {
        {"%d catalogs found", 1, "%d catalog found"},
        {"%d catalogs found", 0, "%d catalogs found"},
        {"%d catalogs found", 2, "%d catalogs found"},
        {"%d catalogs found", 21, "%d catalogs found"}, // English has no "one" past 1
        {"%d catalogs found", -1, "%d catalogs found"},
        {"%d folders", 1, "%d folder"},
        {"%d folders", 3, "%d folders"}, // no "other" form: the key
        {"%d items", 1, "%d items"},     // a plain text serves every count
        {"%d unknown", 1, "%d unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + std::to_string(c.count));
        // Only the form is chosen here: "%d" stays in the result for the caller to fill in.
        EXPECT_EQ(localizedPlural(c.key, c.count), c.expected);
    }
    // A counted key is no plain text.
    EXPECT_EQ(localized("%d catalogs found"), "%d catalogs found");
}

TEST_F(LocalizationTest, MissingOrMalformedTableShowsKeys) {
    setLocalizationTable(_folder / "absent.json");
    EXPECT_EQ(localized("CatalogError.corrupted.localizedDescription"),
              "CatalogError.corrupted.localizedDescription");
    // The array is left unclosed, so parsing fails; lookups must go on working and show the key.
    setLocalizationTable(writeTable("[1, 2"));
    EXPECT_EQ(localized("Converter.PreparingDB"), "Converter.PreparingDB");
}

} // namespace
} // namespace quor
