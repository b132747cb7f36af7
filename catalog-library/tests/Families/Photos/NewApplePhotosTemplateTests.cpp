// The empty Photos library the writer copies: what the build makes of the SQL text equals the real
// empty library it was dumped from, our factory and reader take it, and every column the writer's
// records name is in it or listed in the template's README as left out.

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Checks the packaged empty Photos library in three independent ways: its schema and rows against
// a private copy of a real library, a copy of it loaded through the factory and reader, and its
// columns against the record types and a README. The tests share only the package on disk, which
// they find through the bundle; the path is empty when the bundle lacks that resource. Two tests
// open the package's database in place but read-only, and the other works on a copy in a temporary
// folder, so the package stays as built for the next test.
fs::path templatePackage() {
    return Bundle::main()
        .url("NewApplePhotosAppCatalogBase", "photoslibrary", "Assets/NewApplePhotosAppCatalogBase")
        .value_or(fs::path());
}

// A file that cannot be opened yields an empty string rather than an error, so a caller must check
// for that itself. Binary mode keeps line ends unchanged, which the plist searches for a newline
// and tab rely on.
std::string fileText(const fs::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
}

// Every schema object (type, name, table, SQL) and, per ordinary table, its rows as quoted texts,
// sorted: two databases with the same content give the same value whatever their page layout.
struct Content {
    std::set<std::string> objects;
    std::map<std::string, std::vector<std::string>> rows;
};

// Works in two passes: the first records the schema and gathers table names, the second reads each
// gathered table.
Content contentOf(Database& db) {
    Content content;
    std::vector<std::string> tables;
    // Indexes that SQLite creates itself for UNIQUE or PRIMARY KEY constraints have NULL as their
    // SQL; ifnull makes that empty text, so they still count by name and table.
    db.forEachRow("SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_master", {}, [&](const Row& row) {
        const auto type = row.get<std::string>(0);
        const auto sql = row.get<std::string>(3);
        content.objects.insert(type + "|" + row.get<std::string>(1) + "|" + row.get<std::string>(2) + "|" +
                               sql);
        // Virtual tables are compared by their definition only, without reading rows through their
        // module.
        if (type == "table" && sql.find("VIRTUAL TABLE") == std::string::npos)
            tables.push_back(row.get<std::string>(1));
        return true;
    });
    for (const auto& table : tables) {
        // For columns a and b this builds quote("a") || '|' || quote("b"). quote turns NULL into
        // the word NULL, where a bare NULL would make the whole joined row NULL, and it keeps the
        // number 1 apart from the text '1'.
        std::string select;
        for (const auto& column : db.columnNames(table))
            select += (select.empty() ? "" : " || '|' || ") + std::string("quote(\"") + column + "\")";
        // Creates the entry even when the table has no rows, so empty tables also take part in the
        // comparison.
        auto& rows = content.rows[table];
        db.forEachRow("SELECT " + select + " FROM \"" + table + "\"", {}, [&](const Row& row) {
            rows.push_back(row.get<std::string>(0));
            return true;
        });
        // The SELECT has no ORDER BY, so row order is not guaranteed. Duplicates survive the sort,
        // so a repeated row still counts.
        std::sort(rows.begin(), rows.end());
    }
    return content;
}

// SQLite answers with the single row "ok" or with one row per problem; joining them means any
// problem makes the result differ from "ok".
std::string integrity(Database& db) {
    std::string result;
    db.forEachRow("PRAGMA integrity_check", {}, [&](const Row& row) {
        result += row.get<std::string>(0);
        return true;
    });
    return result;
}

TEST(NewApplePhotosTemplate, TheBuiltLibraryEqualsTheRealEmptyLibrary) {
    const auto package = templatePackage();
    // Must stop the test here: directory_iterator below throws when the folder does not exist.
    ASSERT_TRUE(fs::exists(package / "database" / "Photos.sqlite")) << package;
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(package / "database"))
        files.insert(entry.path().filename().string());
    // An exact match, so a leftover -wal or -shm file beside the database fails too.
    EXPECT_EQ(files, (std::set<std::string>{"DataModelVersion.plist", "Photos.sqlite"}));
    const auto plist = fileText(package / "database" / "DataModelVersion.plist");
    EXPECT_NE(plist.find("<key>LibrarySchemaVersion</key>\n\t<integer>5001</integer>"), std::string::npos);
    EXPECT_NE(plist.find("<key>MetaSchemaVersion</key>\n\t<integer>3</integer>"), std::string::npos);

    // The real library's -wal holds part of its content: a private copy opened read-write folds it in.
    TestFolder folder;
    const auto real = copyRealPhotosLibrary(folder, "Test-Empty-Library-Ventura-13-5");
    Database realDb(real / "database" / "Photos.sqlite");
    Configuration readOnly;
    readOnly.readonly = true;
    Database built(package / "database" / "Photos.sqlite", readOnly);

    EXPECT_EQ(integrity(built), "ok");
    std::string journal;
    built.forEachRow("PRAGMA journal_mode", {}, [&](const Row& row) {
        journal = row.get<std::string>(0);
        return false;
    });
    // WAL mode is stored in the database file itself; "delete" shows that the file does not depend
    // on -wal and -shm companions.
    EXPECT_EQ(journal, "delete");

    const auto expected = contentOf(realDb);
    const auto actual = contentOf(built);
    // Fixed counts here and below catch what equality cannot, such as both sides being read as
    // empty.
    EXPECT_EQ(actual.objects.size(), 420u);
    EXPECT_EQ(actual.objects, expected.objects);
    ASSERT_EQ(actual.rows.size(), expected.rows.size());
    for (const auto& [table, rows] : expected.rows)
        EXPECT_EQ(actual.rows.at(table), rows) << table;
    EXPECT_EQ(actual.rows.at("ZGENERICALBUM").size(), 45u);
    EXPECT_EQ(actual.rows.at("ZALBUMLIST").size(), 7u);
    EXPECT_EQ(actual.rows.at("Z_METADATA").size(), 1u);
}

TEST(NewApplePhotosTemplate, OurFactoryAndReaderTakeACopyOfIt) {
    TestFolder folder;
    const auto copy = folder.path() / "Copy.photoslibrary";
    copyPhotosLibrary(templatePackage(), copy);
    EXPECT_EQ(CatalogHelperFactory::photosLibraryType(copy), CatalogType::NewApplePhotos);

    FakeVolumeProvider provider;
    provider.volumes = {FakeVolumeProvider::volume("/", "System", "ROOT-UUID")};
    // The reader gets a pointer to provider, which is declared first and therefore destroyed after
    // it.
    auto reader = loadPhotosReader(copy, &provider);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->rootStructureNodePK(), 1);
    EXPECT_EQ(reader->entityPK(NewApplePhotosEntity::Keyword), 40);
    EXPECT_TRUE(reader->masters(CancellationRef{}).empty());
    EXPECT_TRUE(reader->readIssues().empty());

    Database db(copy / "database" / "Photos.sqlite");
    const auto list = new_apple_photos::ZALBUMLIST::fetchFirst(
        db, new_apple_photos::ZALBUMLIST::ColumnKey::ZIDENTIFIER, DatabaseValue(std::int64_t{0}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Z_PK, 4);
    EXPECT_FALSE(list->ZNEEDSREORDERINGNUMBER);
    EXPECT_EQ(list->ZUUID, "DF6E69D2-F853-4D8B-81EC-E00028C1E562");
    // Reads the root album's row directly; its key 1 is the same value the reader gave above as
    // the root node.
    const auto root = new_apple_photos::ZGENERICALBUM::fetchFirst(
        db, new_apple_photos::ZGENERICALBUM::ColumnKey::ZKIND, DatabaseValue(std::int64_t{3999}));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->id(), 1);
}

// The columns of each record the writer inserts that the template lacks.
template <class R>
std::vector<std::string> missingColumns(Database& db) {
    return db.missingColumns<R>();
}

TEST(NewApplePhotosTemplate, EveryColumnOfTheWrittenRecordsIsInTheTemplateOrListedAsLeftOut) {
    Configuration readOnly;
    readOnly.readonly = true;
    Database db(templatePackage() / "database" / "Photos.sqlite", readOnly);
    // Climbs two folders from the test data directory to reach the README in the source tree, not
    // in the bundle.
    const auto readme = fileText(fs::path(QUOR_TEST_DATA_DIR) / ".." / ".." / "Catalogs" / "Families" /
                                 "Photos" / "Creator" / "Template" / "README.md");
    ASSERT_FALSE(readme.empty());
    // One entry per record type; a type not listed here has its columns left unchecked.
    const std::vector<std::pair<std::string_view, std::vector<std::string>>> records{
        {new_apple_photos::ZALBUMLIST::databaseTableName, missingColumns<new_apple_photos::ZALBUMLIST>(db)},
        {new_apple_photos::ZGENERICALBUM::databaseTableName,
         missingColumns<new_apple_photos::ZGENERICALBUM>(db)},
        {new_apple_photos::ZFILESYSTEMBOOKMARK::databaseTableName,
         missingColumns<new_apple_photos::ZFILESYSTEMBOOKMARK>(db)},
        {new_apple_photos::ZFILESYSTEMVOLUME::databaseTableName,
         missingColumns<new_apple_photos::ZFILESYSTEMVOLUME>(db)},
        {new_apple_photos::ZKEYWORD::databaseTableName, missingColumns<new_apple_photos::ZKEYWORD>(db)},
    };
    for (const auto& [table, missing] : records) {
        // The README must hold table name and column name in neighbouring table cells, each in
        // backticks with single spaces around the bars; a cell padded for alignment would not
        // match.
        for (const auto& column : missing)
            EXPECT_NE(readme.find("| `" + std::string(table) + "` | `" + column + "` |"), std::string::npos)
                << table << "." << column << " is neither in the template nor listed in its README";
    }
}

} // namespace
} // namespace quor
