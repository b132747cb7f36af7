// What the Capture One writer's tasks wrote, read back by our Capture One reader: the keyword tree
// with its parents and the "Recent Imports" group that holds the session albums.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImportSessions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <gtest/gtest.h>

#include <map>

namespace quor {
namespace {

class CaptureOneWriterReadBack : public testing::CaptureOneWriterFixture {};

TEST_P(CaptureOneWriterReadBack, theReaderFindsTheKeywordTree) {
    auto root = std::make_shared<CatalogKeywordTreeNode>();
    const auto add = [](const std::shared_ptr<CatalogKeywordTreeNode>& parent, const std::string& name) {
        auto child = std::make_shared<CatalogKeywordTreeNode>(
            CatalogKeyword(0, randomUUIDString(), name, std::nullopt, name, false, std::nullopt));
        parent->addChild(child);
        return child;
    };
    const auto animals = add(root, "Animals");
    add(animals, "Dogs");
    add(animals, "a,b");
    add(root, "Travel");
    CaptureOneKeywordCreationTask task(root);
    ASSERT_TRUE(run(task)->success());
    closeCreator();
    EXPECT_EQ(testing::captureOneCatalogInvariantViolations(databasePath()), std::vector<std::string>{});

    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(databasePath().parent_path().string(), {}));
    ASSERT_TRUE(reader);
    reader->Load();
    std::map<std::string, std::optional<std::string>> parents;
    std::map<std::int64_t, std::string> names;
    for (const auto& [uuid, keyword] : reader->keywordManager()->keywordsUUIDMap())
        names[keyword.id()] = keyword.name().value_or("");
    for (const auto& [uuid, keyword] : reader->keywordManager()->keywordsUUIDMap())
        parents[keyword.name().value_or("")] =
            keyword.parent() ? std::optional<std::string>(names[*keyword.parent()]) : std::nullopt;
    const std::map<std::string, std::optional<std::string>> expected{
        {"Animals", std::nullopt}, {"Dogs", "Animals"}, {"a-b", "Animals"}, {"Travel", std::nullopt}};
    EXPECT_EQ(parents, expected);
    EXPECT_EQ(reader->pkOfImportSessionRoot(), 3);
}

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneWriterReadBack,
                         ::testing::Values(CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor
