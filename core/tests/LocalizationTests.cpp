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
    EXPECT_EQ(localized("Converter.Unknown", "note"), "Converter.Unknown");
    EXPECT_EQ(localized("Converter.CopyingFiles", "note", "Copying files %d/%d"), "Copying files %d/%d");
    // A value that is not a text is no entry.
    EXPECT_EQ(localized("Number"), "Number");
}

TEST_F(LocalizationTest, MissingOrMalformedTableShowsKeys) {
    setLocalizationTable(_folder / "absent.json");
    EXPECT_EQ(localized("CatalogError.corrupted.localizedDescription"),
              "CatalogError.corrupted.localizedDescription");
    setLocalizationTable(writeTable("[1, 2"));
    EXPECT_EQ(localized("Converter.PreparingDB"), "Converter.PreparingDB");
}

} // namespace
} // namespace quor
