// Every text key the Capture One family shows or writes has its English text: the test walks the
// family's sources for key literals and asks the string table for each, so a key added without a
// text fails here rather than reaching a page, a report or a written catalog.

#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;

TEST(CaptureOneTexts, everyKeyOfTheFamilyHasAnEnglishText) {
    setLocalizationTable({});
    const fs::path family =
        fs::path(QUOR_TEST_DATA_DIR) / ".." / ".." / "Catalogs" / "Families" / "CaptureOne";
    ASSERT_TRUE(fs::is_directory(family)) << family;
    // A key is a quoted dotted name of the family's or the writers' tables; a prefix ending in "."
    // (the data-store keys built at run time) is none.
    static const std::regex key(
        R"re("((?:CaptureOne|CaptureOneCreator|CatalogCreator)(?:\.[A-Za-z0-9]+)+)")re");
    std::set<std::string> keys;
    for (const auto& entry : fs::recursive_directory_iterator(family)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), key), end; it != end; ++it)
            keys.insert((*it)[1].str());
    }
    EXPECT_GT(keys.size(), 20u);
    std::set<std::string> withoutText;
    for (const auto& k : keys)
        if (localized(k) == k)
            withoutText.insert(k);
    EXPECT_EQ(withoutText, std::set<std::string>{});
}

} // namespace
} // namespace quor
