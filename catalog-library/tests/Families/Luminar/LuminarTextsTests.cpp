// Every text key the Luminar family shows or writes has its English text: the keys named in its
// sources (localized(...), LocalizedText{...}, the writer's text table), its errors' keys and its
// option and collection names. A key without a text would reach a page, a report or a written catalog
// as itself.

#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace quor {
namespace {

namespace fs = std::filesystem;

const fs::path kLibrary = fs::path(QUOR_TEST_DATA_DIR).parent_path().parent_path();

// The keys the family's sources name where a text is made of them.
std::set<std::string> keysInSources() {
    const std::regex use(R"re((?:localized\s*\(|LocalizedText\s*\{|LocalizedConstant\s*\{|)re"
                         R"re(QUOR_LUMINAR_WRITER_TEXT\s*\(\s*\w+\s*,)\s*"([A-Za-z0-9_.]+)")re");
    std::set<std::string> keys;
    for (const auto& entry :
         fs::recursive_directory_iterator(kLibrary / "Catalogs" / "Families" / "Luminar")) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (auto it = std::sregex_iterator(text.begin(), text.end(), use); it != std::sregex_iterator();
             ++it)
            keys.insert((*it)[1].str());
    }
    return keys;
}

TEST(LuminarTexts, EveryKeyTheFamilyUsesHasAnEnglishText) {
    std::ifstream stream(kLibrary / "Resources" / "en.strings.json");
    ASSERT_TRUE(stream);
    const auto table = nlohmann::json::parse(stream);

    auto keys = keysInSources();
    // The walk finds the keys the family is known to use (it would find none if the sources moved).
    for (const char* known :
         {"LuminarCreator.Message.AddedProjectsAsAlbums", "LuminarCreator.Error.FailedToCreateAlbums",
          "Luminar.StartingExport", "CatalogCreator.Message.L4.QualityCollections"})
        EXPECT_TRUE(keys.count(known)) << known;
    for (const auto code :
         {LuminarError::Code::cannotReadPreviewCache, LuminarError::Code::cannotWriteStateHistory,
          LuminarError::Code::inconsistentDatabaseContent, LuminarError::Code::unsupportedDatabaseVersion})
        keys.insert(std::string(LuminarError::descriptionKey(code)));
    for (const auto key : LuminarCatalogCreatorConstants::localizedKeys())
        keys.insert(std::string(key));
    for (const auto key : LuminarCatalogCreatorOptionsDefaults::localizedKeys())
        keys.insert(std::string(key));

    std::vector<std::string> withoutText;
    for (const auto& key : keys) {
        const auto entry = table.find(key);
        if (entry == table.end() || !entry->is_string() || entry->get<std::string>().empty() ||
            entry->get<std::string>() == key)
            withoutText.push_back(key);
    }
    EXPECT_EQ(withoutText, std::vector<std::string>{});
}

} // namespace
} // namespace quor
