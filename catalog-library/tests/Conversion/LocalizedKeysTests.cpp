// Every key the catalog library and the application hand to the string table without a text of their
// own (a fallback) must have its English text: otherwise the raw key reaches a page, a report or a
// written catalog. The test reads the sources for the forms that name a key: localized("Key") and
// localized("Key", "note") (a third argument is the fallback text), LocalizedText{"Key", …}, and the
// key constants (constexpr k… = "Area.Name…") that are looked up later.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

fs::path libraryFolder() {
    // The tests' data folder lies in the library's tests folder.
    return fs::path(QUOR_TEST_DATA_DIR).parent_path().parent_path();
}

std::set<std::string> tableKeys() {
    std::ifstream stream(libraryFolder() / "Resources" / "en.strings.json");
    EXPECT_TRUE(stream);
    std::set<std::string> keys;
    // Held by name: items() of a temporary would outlive the table it walks.
    const auto table = nlohmann::json::parse(stream);
    for (const auto& [key, text] : table.items())
        keys.insert(key);
    return keys;
}

// The end of the string literal starting at `i` (its closing quote).
std::size_t literalEnd(const std::string& text, std::size_t i) {
    for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\')
            ++i;
    return i;
}

// How many arguments the call whose first argument starts at `i` has, up to its closing parenthesis.
int argumentCount(const std::string& text, std::size_t i) {
    int depth = 0;
    int count = 1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            i = literalEnd(text, i);
        else if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            if (depth-- == 0)
                break;
        } else if (c == ',' && depth == 0)
            ++count;
    }
    return count;
}

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// The keys `text` uses without a fallback text.
std::vector<std::string> keysUsedIn(const std::string& text) {
    std::vector<std::string> keys;
    for (const std::string opener : {"localized(", "LocalizedText{", "LocalizedText {"}) {
        for (auto at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1)) {
            if (at > 0 && isIdentifierChar(text[at - 1]))
                continue;
            std::size_t i = at + opener.size();
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
            if (i >= text.size() || text[i] != '"')
                continue;
            const std::size_t end = literalEnd(text, i);
            if (opener == "localized(" && argumentCount(text, end + 1) > 2)
                continue; // the text comes with it
            const std::string key = text.substr(i + 1, end - i - 1);
            // A sentence handed over as its own key is shown as it is: no raw key.
            if (key.find(' ') == std::string::npos)
                keys.push_back(key);
        }
    }
    // Named texts: LocalizedText kName{"Area.Key", …} (a text that is its own key is no raw key).
    static const std::regex namedText(
        R"re(LocalizedText\s+\w+\s*\{\s*"([A-Z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)+)")re");
    for (std::sregex_iterator it(text.begin(), text.end(), namedText), end; it != end; ++it)
        keys.push_back((*it)[1]);
    // Key constants, looked up where they are used.
    static const std::regex constant(
        R"re(constexpr\s+(?:std::string_view|const\s+char\s*\*)\s*k\w*\s*(?:=|\{)\s*"([A-Z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)+)")re");
    static const std::regex fileName(
        R"re(\.(sqlite|db|plist|json|map|lrcat|lrdata|xmp|jpg|txt|cocatalogdb|luminar|photoslibrary|apdb)$)re",
        std::regex::icase);
    for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it) {
        const std::string value = (*it)[1];
        if (!std::regex_search(value, fileName))
            keys.push_back(value);
    }
    return keys;
}

// key → the first source file (relative to the library) using it, for the keys below `folder`
// without an English text.
std::map<std::string, std::string> missingTexts(const fs::path& folder, const std::set<std::string>& table) {
    std::map<std::string, std::string> missing;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (const auto& key : keysUsedIn(text.str())) {
            // The scaffold of a new family holds placeholders, not keys.
            if (!table.count(key) && key.find("<<<") == std::string::npos)
                missing.emplace(key, entry.path().lexically_relative(libraryFolder()).generic_string());
        }
    }
    return missing;
}

std::string listed(const std::map<std::string, std::string>& missing) {
    std::string text;
    for (const auto& [key, file] : missing)
        text += "\n  " + key + "    (used in " + file + ")";
    return text;
}

TEST(LocalizedKeys, theScanFindsEveryFormOfUse) {
    const std::string code = R"(
        localized("A.Plain");
        localized("A.WithNote", "a note");
        localized("A.WithText", "a note", "the text");
        localized("A sentence that is its own key");
        localized(
            "A.Wrapped",
            "a note " "in two parts");
        formatLocalized(localized("A.Inner", "note"), value);
        constexpr LocalizedText kText{"A.Constant.Text", "note"};
        constexpr std::string_view kKey = "A.Error.Key";
        constexpr std::string_view kFile = "Photos.sqlite";
        notlocalized("B.Other");
    )";
    const auto keys = keysUsedIn(code);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
              (std::set<std::string>{"A.Plain", "A.WithNote", "A.Wrapped", "A.Inner", "A.Constant.Text",
                                     "A.Error.Key"}));
}

// The shared layers: the model, the reader bases and the conversion driver and writer base.
TEST(LocalizedKeys, everyKeyOfTheSharedLayersHasItsEnglishText) {
    const auto table = tableKeys();
    ASSERT_FALSE(table.empty());
    for (const char* layer : {"Model", "ReaderBase", "Conversion"}) {
        SCOPED_TRACE(layer);
        const auto missing = missingTexts(libraryFolder() / "Catalogs" / layer, table);
        EXPECT_TRUE(missing.empty()) << missing.size()
                                     << " key(s) without an English text:" << listed(missing);
    }
}

// The application's pages and menus look their texts up in the same table.
TEST(LocalizedKeys, everyKeyOfTheApplicationHasItsEnglishText) {
    const auto table = tableKeys();
    const auto missing = missingTexts(libraryFolder().parent_path() / "app" / "src", table);
    EXPECT_TRUE(missing.empty()) << missing.size() << " key(s) without an English text:" << listed(missing);
}

// Each family on its own, so that the report names whose texts are missing.
TEST(LocalizedKeys, everyKeyOfEveryFamilyHasItsEnglishText) {
    const auto table = tableKeys();
    for (const auto& family : fs::directory_iterator(libraryFolder() / "Catalogs" / "Families")) {
        if (!family.is_directory())
            continue;
        SCOPED_TRACE(family.path().filename().string());
        const auto missing = missingTexts(family.path(), table);
        EXPECT_TRUE(missing.empty()) << missing.size()
                                     << " key(s) without an English text:" << listed(missing);
    }
}

} // namespace
} // namespace quor
