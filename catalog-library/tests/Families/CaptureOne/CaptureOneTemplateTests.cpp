// The two empty Capture One catalogs of our older generations the build makes for the writer: sound,
// in rollback-journal mode, with every column the records name, our indexes and exactly the fixed
// rows. Generation 16, on the real schema, is CaptureOneRealSchemaTests.cpp's.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneTables.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

// One generation's name as used in the template's file name, with the version number and author
// its ZVERSIONINFO row must hold. The string views point at literals, so copies of this struct
// stay valid.
struct Generation {
    std::string_view name;
    std::int64_t databaseVersion;
    std::string_view author;
};

constexpr Generation kGenerations[] = {{"21", 1410, "14.1.0"}, {"20", 1310, "13.1.0"}};

// For "21" this looks up COCatalogBase21.cocatalogdb in
// Assets/COCatalogBase21/COCatalogBase21.cocatalog.template. A resource that is not found gives an
// empty path, which the first test turns into a clear failure.
fs::path templatePath(std::string_view generation) {
    const std::string name = "COCatalogBase" + std::string(generation);
    return Bundle::main()
        .url(name, "cocatalogdb", "Assets/" + name + "/" + name + ".cocatalog.template")
        .value_or(fs::path());
}

// Read-only, so that no test can alter the built template the other tests read too.
std::unique_ptr<Database> open(const fs::path& path) {
    Configuration configuration;
    configuration.readonly = true;
    return std::make_unique<Database>(path, configuration);
}

// The comma fold calls the lambda once per record type, in the order given, and gathers all
// missing columns as "TABLE.column". One failing run therefore lists every gap instead of stopping
// at the first table.
template <Record... R>
std::vector<std::string> missingRecordColumns(Database& db) {
    std::vector<std::string> missing;
    (
        [&] {
            for (const auto& column : db.missingColumns<R>())
                missing.push_back(std::string(R::databaseTableName) + "." + column);
        }(),
        ...);
    return missing;
}

class CaptureOneTemplate : public ::testing::TestWithParam<Generation> {};

TEST_P(CaptureOneTemplate, isASoundRollbackJournalDatabase) {
    const auto path = templatePath(GetParam().name);
    // Stops here when the template is absent, since every later line reads the file.
    ASSERT_FALSE(path.empty()) << "the build makes the empty catalogs";
    EXPECT_EQ(path.parent_path().filename(),
              "COCatalogBase" + std::string(GetParam().name) + ".cocatalog.template");
    // Looked at before this test opens the database, so a file found here was left by the build
    // and not by the connection below.
    for (const auto* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;
    // Bytes 18 and 19 of the header: 1 for a rollback journal, 2 for a write-ahead log.
    std::ifstream file(path, std::ios::binary);
    // Filled with zeros beforehand, so a file that is too short fails the comparisons below
    // instead of reading past the end.
    std::string header(20, '\0');
    file.read(header.data(), 20);
    // The format's magic text is 16 bytes long with a closing zero byte; the 15 visible characters
    // are compared.
    EXPECT_EQ(header.substr(0, 15), "SQLite format 3");
    EXPECT_EQ(header[18], 1);
    EXPECT_EQ(header[19], 1);

    auto db = open(path);
    EXPECT_EQ(db->fetchValue<std::string>("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db->fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 0);
    EXPECT_EQ(db->fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master AS m, "
                                           "pragma_foreign_key_list(m.name) WHERE m.type = 'table'"),
              0);
}

// Tables and indexes are compared as whole sets, so an extra one fails just as a missing one does.
TEST_P(CaptureOneTemplate, hasEveryTableAndEveryColumnTheRecordsName) {
    auto db = open(templatePath(GetParam().name));
    std::set<std::string> tables;
    db->forEachRow("SELECT name FROM sqlite_master WHERE type = 'table'", {},
                   [&](const Row& row) { tables.insert(row.get<std::string>(0)); });
    std::set<std::string> expected;
    for (const auto table : capture_one_structure::allCases())
        expected.emplace(capture_one_structure::tableName(table));
    EXPECT_EQ(tables, expected);

    // The call is wrapped in its own parentheses because the macro would otherwise split its
    // arguments at the commas between the template arguments.
    EXPECT_EQ((missingRecordColumns<ZIMAGE, ZPATHLOCATION, ZVARIANT, ZVARIANTMETADATA, ZVARIANTLAYER,
                                    ZCOLLECTION, ZKEYWORD, ZSTACK, ZSTACKIMAGELINK, ZIMAGEINCOLLECTION,
                                    ZIMAGEINCOLLECTIONPROPERTIES, ZSELECTEDVARIANTS>(*db)),
              std::vector<std::string>{});
    // Stricter than the record check above: the column lists must be equal in content and order,
    // so an additional or moved column is noticed too.
    for (const auto& declaration : capture_one_schema::tables) {
        std::vector<std::string> columns;
        for (const auto& column : declaration.columns)
            columns.emplace_back(column.name);
        EXPECT_EQ(db->columnNames(declaration.name), columns) << declaration.name;
    }
    // A single primary key column declared exactly INTEGER is an alias of SQLite's rowid. Both the
    // type and the key position 1 are checked, since either alone would not establish that.
    EXPECT_EQ(db->fetchValue<std::string>("SELECT type FROM pragma_table_info('ZIMAGE') WHERE name = 'Z_PK'"),
              "INTEGER");
    EXPECT_EQ(db->fetchValue<std::int64_t>("SELECT pk FROM pragma_table_info('ZIMAGE') WHERE name = 'Z_PK'"),
              1);

    // SQLite also lists the indexes it creates itself for UNIQUE constraints and for other kinds
    // of primary key. Equality with our names therefore rules those out as well.
    std::set<std::string> indexes;
    db->forEachRow("SELECT name FROM sqlite_master WHERE type = 'index'", {},
                   [&](const Row& row) { indexes.insert(row.get<std::string>(0)); });
    std::set<std::string> ours;
    for (const auto& index : capture_one_schema::indexes)
        ours.emplace(index.name);
    EXPECT_EQ(indexes, ours);
}

TEST_P(CaptureOneTemplate, holdsTheFixedRowsAndNothingElse) {
    auto db = open(templatePath(GetParam().name));

    std::vector<std::tuple<std::int64_t, std::string>> entities;
    db->forEachRow(capture_one_sql_query::rawValue(CaptureOneSQLQuery::GetEntities), {}, [&](const Row& row) {
        entities.emplace_back(row.get<std::int64_t>("Z_ENT"), row.get<std::string>("ZNAME"));
    });
    // The size is asserted first because the loop pairs row i with entity number i + 1: the first
    // row must be entity 1 and the last entity 47, without gaps and in that order.
    ASSERT_EQ(entities.size(), 47u);
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const auto entity = capture_one_entity::fromRawValue(static_cast<std::int64_t>(i + 1));
        // A number without a known entity ends the test before the optional is dereferenced.
        ASSERT_TRUE(entity);
        EXPECT_EQ(entities[i], std::make_tuple(static_cast<std::int64_t>(i + 1),
                                               std::string(capture_one_entity::name(*entity))));
    }

    std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> versions;
    db->forEachRow("SELECT Z_ENT, ZVERSION, ZAUTHOR FROM ZVERSIONINFO", {}, [&](const Row& row) {
        versions.emplace_back(row.get<std::int64_t>(0), row.get<std::int64_t>(1), row.get<std::string>(2));
    });
    // Comparing the whole list also fixes the row count: exactly one version row, of entity 32.
    EXPECT_EQ(versions, (std::vector<std::tuple<std::int64_t, std::int64_t, std::string>>{
                            {32, GetParam().databaseVersion, std::string(GetParam().author)}}));

    // The rows are counted because the expectations inside the callback would never run on an
    // empty table, and the test would pass without having seen a document.
    std::int64_t documents = 0;
    db->forEachRow(capture_one_sql_query::rawValue(CaptureOneSQLQuery::DocumentInfo), {},
                   [&](const Row& row) {
                       ++documents;
                       EXPECT_EQ(row.get<std::int64_t>("Z_PK"), 1);
                       EXPECT_EQ(row.get<std::int64_t>("Z_ENT"), 34);
                       EXPECT_EQ(row.get<std::int64_t>("ZDOCUMENTTYPE"), 1);
                       // Only the length of a UUID's text form, 36 characters with hyphens, is
                       // checked here, not the value.
                       EXPECT_EQ(row.get<std::string>("ZDOCUMENTUUID").size(), 36u);
                   });
    EXPECT_EQ(documents, 1);

    // Sorted by key so that element i can be matched with the expected row whose Z_PK is i + 1.
    const auto collections = db->fetchAll<ZCOLLECTION>("SELECT * FROM ZCOLLECTION ORDER BY Z_PK");
    // The root has neither a parent nor an index. The other five all name parent 1, the root's own
    // Z_PK, and are numbered 0 to 4 among themselves.
    const struct {
        std::int64_t entity;
        std::optional<std::string> name;
        std::optional<std::int64_t> parent, index;
    } expected[] = {
        {7, "root", std::nullopt, std::nullopt},
        {40, "All Images", 1, 0},
        {8, "Recent Imports", 1, 1},
        {8, "Recent Captures", 1, 2},
        {11, std::nullopt, 1, 3},
        {39, std::nullopt, 1, 4},
    };
    // Keeps the loop below from reading past the end of expected when there are too many
    // collections.
    ASSERT_EQ(collections.size(), std::size(expected));
    for (std::size_t i = 0; i < collections.size(); ++i) {
        // Starts from a default record and sets only the listed columns. As the whole record is
        // compared, any other column with a value different from its default makes the row fail.
        ZCOLLECTION row;
        row.Z_ENT = expected[i].entity;
        row.Z_PK = static_cast<std::int64_t>(i + 1);
        row.ZNAME = expected[i].name;
        row.ZPARENT = expected[i].parent;
        row.ZCOLLECTIONINDEX = expected[i].index;
        // A placeholder identity the writer replaces in every catalog it writes.
        row.ZUUID = "00000000-0000-0000-0000-00000000000" + std::to_string(i + 1);
        EXPECT_EQ(collections[i], row) << i;
    }

    // The four skipped tables have had their rows checked above; in every other table the highest
    // key must be absent, meaning that it is empty. A table added to the structure is covered
    // without a change here.
    for (const auto table : capture_one_structure::allCases()) {
        const auto name = capture_one_structure::tableName(table);
        if (name == "ZENTITIES" || name == "ZVERSIONINFO" || name == "ZDOCUMENTCONTENT" ||
            name == "ZCOLLECTION")
            continue;
        EXPECT_EQ(capture_one_structure::lastLocalId(table, *db), std::nullopt) << name;
    }
    const auto version =
        db->fetchValue<std::int64_t>("SELECT ZVERSION FROM ZVERSIONINFO ORDER BY Z_PK DESC LIMIT 1");
    // Ties the stored version to the query a reader would pick: 1310 has to lead to the v1310
    // query and 1410 to the v1410 one. A missing version row would read as 0.
    EXPECT_EQ(capture_one_sql_query::collectionContentQuery(version.value_or(0)),
              GetParam().databaseVersion < 1410 ? CaptureOneSQLQuery::GetCollectionContentQuery_v1310
                                                : CaptureOneSQLQuery::GetCollectionContentQuery_v1410);
}

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneTemplate, ::testing::ValuesIn(kGenerations),
                         [](const ::testing::TestParamInfo<Generation>& info) {
                             // Names the runs v21 and v20 instead of gtest's default running
                             // index, so a failure shows the generation at once.
                             return "v" + std::string(info.param.name);
                         });

} // namespace
} // namespace quor
