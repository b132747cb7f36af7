// The keyword task writes one keyword per parent and lower-cased name, as the catalog's unique index
// on (parent, lc_name) demands: siblings equal up to case share a row, so do the children of such
// siblings (under the row their parent was written as), and a row already in the catalog under that
// parent and name is reused. Every keyword is found again under its own merge key, where the tasks
// that link images look.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRKeywordCreationTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/tests/Families/Lightroom/LightroomTaskRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quor {
namespace {

using namespace quor::testing;

std::filesystem::path templatePath() {
    const char* resources = std::getenv("QUOR_RESOURCE_DIR");
    return std::filesystem::path(resources ? resources : "resources") / "Assets" / "EmptyCatalogBase" /
           "v10" / "EmptyCatalogBase.lrcat.template";
}

class LightroomKeywordRows : public ::testing::Test {
protected:
    LightroomKeywordRows()
        : context(CatalogType::Aperture, LRLibraryVersion::v10,
                  std::make_shared<AdobeLREntityGenerator>(1000), folder.path(), 0, false) {
        std::filesystem::copy_file(templatePath(), folder.path() / "catalog.lrcat");
        db = std::make_unique<Database>(folder.path() / "catalog.lrcat");
        root = std::make_shared<CatalogKeywordTreeNode>(
            CatalogKeyword(500, "KW-ROOT", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt));
    }

    std::shared_ptr<CatalogKeywordTreeNode> node(const std::shared_ptr<CatalogKeywordTreeNode>& parent,
                                                 std::int64_t id, const std::string& name) {
        auto child = std::make_shared<CatalogKeywordTreeNode>(CatalogKeyword(
            id, "KW-" + std::to_string(id), name, parent->value()->id(), std::nullopt, true, std::nullopt));
        parent->addChild(child);
        return child;
    }

    void write(const std::shared_ptr<CatalogKeywordTreeNode>& keyword) {
        LRKeywordCreationTask task(keyword);
        lightroom_test::runTask(task, *db, context, coordinator);
    }

    // The uuid the image links find for a keyword.
    std::optional<std::string> found(const std::shared_ptr<CatalogKeywordTreeNode>& keyword) {
        const auto& value = *keyword->value();
        return coordinator.value(
            CoordinatorDataKey<std::string>(keywordMergeKey(value.parent(), value.name())));
    }

    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> all;
        db->forEachRow(sql, {}, [&](const Row& row) {
            std::string line;
            for (int i = 0; i < row.count(); ++i)
                line += (i ? "|" : "") + row.get<std::optional<std::string>>(i).value_or("NULL");
            all.push_back(line);
            return true;
        });
        return all;
    }

    TemporaryFolder folder;
    LRTaskContext context;
    std::unique_ptr<Database> db;
    FakeConversionCoordinator coordinator;
    std::shared_ptr<CatalogKeywordTreeNode> root;
};

TEST_F(LightroomKeywordRows, oneRowPerParentAndLowerCasedNameAndEveryKeywordFindsIt) {
    const auto places = node(root, 501, "Places");
    const auto paris = node(places, 502, "Paris");
    const auto parisUpper = node(places, 503, "PARIS");
    const auto louvre = node(paris, 504, "Louvre");
    const auto louvreUpper = node(parisUpper, 505, "LOUVRE");
    const auto lyon = node(places, 506, "lyon");
    // A row the catalog already holds under Places.
    db->execute("INSERT INTO AgLibraryKeyword (id_local, id_global, genealogy, lc_name, name, parent) VALUES "
                "(600, 'KW-EXISTING', '/3500/3501/3600', 'lyon', 'Lyon', 501)");

    for (const auto& keyword : {root, places, paris, parisUpper, louvre, louvreUpper, lyon})
        write(keyword);

    EXPECT_EQ(
        rows("SELECT id_local, genealogy, lc_name, name, parent FROM AgLibraryKeyword WHERE id_local > 500 "
             "ORDER BY id_local"),
        (std::vector<std::string>{"501|/3500/3501|places|Places|500", "502|/3500/3501/3502|paris|Paris|501",
                                  "504|/3500/3501/3502/3504|louvre|Louvre|502",
                                  "600|/3500/3501/3600|lyon|Lyon|501"}));
    // No keyword names a parent without a row.
    EXPECT_EQ(
        rows("SELECT id_local FROM AgLibraryKeyword k WHERE parent IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
             "AgLibraryKeyword p WHERE p.id_local = k.parent)"),
        std::vector<std::string>{});
    EXPECT_EQ(found(parisUpper), "KW-502");
    EXPECT_EQ(found(louvre), "KW-504");
    EXPECT_EQ(found(louvreUpper), "KW-504");
    EXPECT_EQ(found(lyon), "KW-EXISTING");
}

} // namespace
} // namespace quor
