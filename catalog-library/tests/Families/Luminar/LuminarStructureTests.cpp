// The Luminar tables as the identifier generator's categories, and the largest stored identifier
// that seeds each of them.

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarStructure.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace quor;
namespace lf = quor::luminar_fixture;

namespace {

// Counts log lines, not occurrences: a line that holds the text twice counts once.
std::size_t linesContaining(const MemoryLogDestination& log, const std::string& text) {
    const auto messages = log.messages();
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(),
                      [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

} // namespace

TEST(LuminarStructure, CasesAndTheirTables) {
    // The raw values run from 0 to 20, so 21 and -1 are the nearest ones outside on either side.
    EXPECT_FALSE(luminar_structure::fromRawValue(21));
    EXPECT_FALSE(luminar_structure::fromRawValue(-1));
    EXPECT_EQ(luminar_structure::fromRawValue(0), LuminarStructure::s_entity_favorite_aliases);
    const auto& all = luminar_structure::allCases();
    ASSERT_EQ(all.size(), 21u);
    EXPECT_EQ(all[19], LuminarStructure::s_volumes);
    EXPECT_EQ(all[20], LuminarStructure::s_paths_images);
    // A table's place in allCases() must equal its raw value; a case inserted in the middle
    // without renumbering fails here.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(luminar_structure::rawValue(all[i]), static_cast<std::int64_t>(i));

    // hasLocalId and column are separate answers. For settings the first is true while the column
    // is empty, so code must test the column before it asks for a largest identifier.
    struct Case {
        LuminarStructure table;
        std::string name;
        bool hasLocalId;
        std::string column;
    };
    for (const Case& c : std::vector<Case>{
             {LuminarStructure::s_images, "images", true, "_id_int_64"},
             {LuminarStructure::s_filter_system, "filter_system", false, ""},
             {LuminarStructure::s_reffolder_system, "reffolder_system", false, ""},
             {LuminarStructure::s_paths_images, "paths_images", false, ""},
             {LuminarStructure::s_settings, "settings", true, ""},
             {LuminarStructure::s_smartfilter_attribute, "smartfilter_attribute", true, "_id_int_64"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(luminar_structure::tableName(c.table), c.name);
        EXPECT_EQ(luminar_structure::hasLocalId(c.table), c.hasLocalId);
        EXPECT_EQ(luminar_structure::localIdColumn(c.table), c.column);
    }
}

TEST(LuminarStructure, LastLocalIdOfATable) {
    auto log = quor::testing::catalogLogCapture();
    Database db(Database::inMemoryPath);
    lf::createRecordTables(db);
    // The largest identifier is neither the first nor the last one inserted, so an answer of 5 can
    // only come from comparing them.
    for (std::int64_t id : {1, 5, 3})
        db.insert(LuminarPath{id, 1, "p"});
    EXPECT_EQ(luminar_structure::lastLocalId(LuminarStructure::s_paths, db), 5);
    // No row was added to images, and the answer is then no value rather than 0.
    EXPECT_FALSE(luminar_structure::lastLocalId(LuminarStructure::s_images, db));

    // Cleared so that the count and the last record below belong to this one call.
    log->clear();
    EXPECT_FALSE(luminar_structure::lastLocalId(LuminarStructure::s_tags, db));
    EXPECT_EQ(linesContaining(*log, "DB table tags does not exist in this version of the Luminar database."),
              1u);
    // The last record must carry this function name and level: a table that is absent is reported
    // as information and does not throw.
    EXPECT_EQ(log->records().back().function, "lastLocalId(db:)");
    EXPECT_EQ(log->records().back().level, LogLevel::info);
}

// settings has no identifier column: nothing is asked of it, whatever it holds.
TEST(LuminarStructure, SettingsRunsNoMaxQuery) {
    // Declared before the connection because the trace callback holds a reference to it; it is
    // destroyed after the connection and so is still there for statements run while closing.
    std::vector<std::string> statements;
    Configuration traced;
    traced.traceStatement = [&](std::string_view sql) { statements.emplace_back(sql); };
    Database db(Database::inMemoryPath, traced);
    db.execute(
        R"(CREATE TABLE "settings" ("_id_int_64" INTEGER PRIMARY KEY, "main_app_version" INTEGER, "db_version" INTEGER))");
    // The row holds a 9 in _id_int_64, so a query for the largest identifier would have found
    // something to return.
    db.execute("INSERT INTO settings VALUES (9, 4, 121)");
    statements.clear();
    EXPECT_FALSE(luminar_structure::lastLocalId(LuminarStructure::s_settings, db));
    EXPECT_TRUE(std::none_of(statements.begin(), statements.end(),
                             [](const std::string& sql) { return sql.find("max(") != std::string::npos; }));
    EXPECT_FALSE(statements.empty()); // the table's existence was asked
}

// A table that exists but cannot be read would let the writer hand out identifiers its rows hold.
TEST(LuminarStructure, ATableThatCannotBeReadThrows) {
    auto log = quor::testing::catalogLogCapture();
    Database db(Database::inMemoryPath);
    // The table exists but has no _id_int_64 column, so the existence check passes and the query
    // for the largest identifier is what fails.
    db.execute(R"(CREATE TABLE "images" ("id" INTEGER PRIMARY KEY))");
    db.execute("INSERT INTO images VALUES (40)");
    log->clear();
    EXPECT_THROW(luminar_structure::lastLocalId(LuminarStructure::s_images, db), DatabaseError);
    EXPECT_EQ(
        linesContaining(*log, "lastLocalId can't be retreived for images, due to the following error: "), 1u);
    EXPECT_EQ(log->records().back().level, LogLevel::severe);
    // The generator passes the same error on from its constructor, so no generator exists that
    // could start numbering images at 1 beside the row 40.
    EXPECT_THROW((GenericEntityGenerator(db, luminar_structure::generatorTables())), DatabaseError);
}

// The writer's generator seeds every table that has identifiers and leaves the link tables alone.
TEST(LuminarStructure, SeedsTheWritersIdentifierGenerator) {
    auto log = quor::testing::catalogLogCapture();
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminar4);
    catalog.addPath(catalog.addVolume(lf::volumeInfo("/")), "Pictures");
    // The fixture's own connection is closed before a second one opens the same file with tracing.
    catalog.close();
    std::vector<std::string> statements;
    Configuration traced;
    traced.traceStatement = [&](std::string_view sql) { statements.emplace_back(sql); };
    Database db(catalog.catalogPath(), traced);
    // Drops whatever opening the connection ran, so the counts below cover only the generator's
    // work.
    statements.clear();

    GenericEntityGenerator generator(db, luminar_structure::generatorTables());
    // The template's root volume is 1 and the one added above is 2, so the next is 3. Paths had no
    // row before the added one, which makes the next 2, and images is empty and starts at 1.
    EXPECT_EQ(generator.createEntity("v", "volumes")->id_local, 3); // after the template's root volume
    EXPECT_EQ(generator.createEntity("f", "filters")->id_local, 2); // after the root album
    EXPECT_EQ(generator.createEntity("r", "reffolders")->id_local, 2);
    EXPECT_EQ(generator.createEntity("p", "paths")->id_local, 2);
    EXPECT_EQ(generator.createEntity("i", "images")->id_local, 1);
    // Asked: whether each of the 18 tables with identifiers exists, and the largest identifier of
    // the 17 that name their column. The link tables are not asked anything.
    const auto count = [&](std::string_view text) {
        return std::count_if(statements.begin(), statements.end(),
                             [&](const std::string& sql) { return sql.find(text) != std::string::npos; });
    };
    // Of the 21 tables, 3 link tables have no identifiers, which leaves 18 to look up; settings
    // names no column, which leaves 17 to query.
    EXPECT_EQ(count("sqlite_master"), 18);
    EXPECT_EQ(count("SELECT max("), 17);
    for (std::string_view table : {"filter_system", "reffolder_system", "paths_images"})
        EXPECT_EQ(count(table), 0) << table;
}
