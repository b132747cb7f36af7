// The empty Lightroom catalog the writer copies: what the build makes of the SQL text, how it
// differs from a real Lightroom 5 catalog (only as the template's README lists), and the invariant
// checker the writer's tests run on every written catalog.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRUpdateAdobeVariableTask.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace quor {
namespace {

namespace fs = std::filesystem;

Configuration readOnly() {
    Configuration configuration;
    configuration.readonly = true;
    return configuration;
}

// A template the bundle lacks gives an empty path, which is no regular file, so the first test
// stops at its path assertion before it opens a database.
fs::path templatePath(std::string_view generation) {
    return Bundle::main()
        .url("EmptyCatalogBase", "lrcat.template", "Assets/EmptyCatalogBase/" + std::string(generation))
        .value_or(fs::path());
}

// Tables with their columns (name, declared type, not-null, default), indexes and triggers with
// their SQL, by name.
struct Schema {
    // Each column is one string that begins with its name. Comparing whole strings makes a changed
    // type, default or key position count as a difference, while column order does not matter.
    std::map<std::string, std::vector<std::string>> columns;
    std::map<std::string, std::string> indexes;
    std::map<std::string, std::string> triggers;
};

// Works in two passes: the first collects table names and the SQL of indexes and triggers, the
// second asks for each table's columns. Other kinds of object, such as views, are passed over.
Schema schemaOf(Database& db) {
    Schema schema;
    std::vector<std::string> tables;
    // The name filter drops SQLite's internal objects, among them automatic indexes, which have no
    // SQL text to compare.
    db.forEachRow("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'", {},
                  [&](const Row& row) {
                      const auto type = row.get<std::string>(0);
                      const auto name = row.get<std::string>(1);
                      if (type == "table")
                          tables.push_back(name);
                      else if (type == "index")
                          schema.indexes[name] = row.get<std::string>(2);
                      else if (type == "trigger")
                          schema.triggers[name] = row.get<std::string>(2);
                      // Returning true asks for the next row.
                      return true;
                  });
    for (const auto& table : tables) {
        db.forEachRow("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {table},
                      [&](const Row& row) {
                          schema.columns[table].push_back(
                              row.get<std::string>(0) + " " + row.get<std::string>(1) + " " +
                              row.get<std::string>(2) + " " + row.get<std::string>(3) + " " +
                              row.get<std::string>(4));
                          return true;
                      });
    }
    return schema;
}

// Relies on column names without spaces: a description starting with "stack INTEGER" gives
// "stack". Without any space the whole text is returned.
std::string columnName(const std::string& description) {
    return description.substr(0, description.find(' '));
}

std::string readme() {
    const auto path = fs::path(QUOR_TEST_DATA_DIR) / ".." / ".." / "Catalogs" / "Families" / "Lightroom" /
                      "Creator" / "EmptyCatalog" / "README.md";
    std::ifstream file(path);
    // This does not end the test: an unreadable file gives an empty text, and every difference is
    // then reported as unlisted.
    EXPECT_TRUE(file.is_open()) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(LightroomTemplate, everyGenerationIsASoundCatalogOnWhichTheWritersStatementsPrepare) {
    // The statements are only prepared, never run. That is enough to make a missing table or
    // column fail, and it lets UPDATE and INSERT texts pass on a read-only connection. SQLite
    // ignores case in table names, so Adobe_VariablesTable and Adobe_variablesTable are the same
    // table.
    std::vector<std::string> statements{
        std::string(LRUpdateAdobeVariableTask::lookupSQL),
        std::string(LRUpdateAdobeVariableTask::updateSQL),
        std::string(LRUpdateAdobeVariableTask::insertSQL),
        std::string(LightroomCatalogCreator::entityIDCounterQuery),
        "UPDATE Adobe_VariablesTable SET id_global = ? WHERE id_global = ?",
        "UPDATE AgPhotoPropertySpec SET id_global = ? WHERE id_global = ?",
    };
    // The reader's queries run on a written catalog too.
    using R = LightroomCatalogHelperConstants;
    for (const auto sql : {R::_variable_Query,
                           R::_import_allSessionsIdsQuery,
                           R::_import_importQuery,
                           R::_masters_simpleCountQuery,
                           R::_masters_allMasterIdsQuery,
                           R::_masters_allMasterLocalGlobalQuery,
                           R::_masters_photoQuery,
                           R::_master_changeTag,
                           R::_versions_allVersionIdsQuery,
                           R::_versions_allVirtualCopiesIdsQuery,
                           R::_versions_simpleCountQuery,
                           R::_versions_simpleCountQuery_for_target_master,
                           R::_collection_stacks_query,
                           R::_folder_stacks_query,
                           R::_collections_allIdsQuery,
                           R::_collections_collectionQuery,
                           R::_collections_singleCollectionQuery,
                           R::_collections_contentQuery,
                           R::_faces_count_query,
                           R::_faces_detection_count_query,
                           R::_masters_in_cloud_query})
        statements.emplace_back(sql);
    for (const auto* generation : {"v10", "v9", "v8"}) {
        SCOPED_TRACE(generation);
        const auto path = templatePath(generation);
        ASSERT_TRUE(fs::is_regular_file(path));
        // The previews folder has to stand beside the template under exactly this name.
        EXPECT_TRUE(fs::is_directory(path.parent_path() / "EmptyCatalogBase Previews.lrdata"));
        Database db(path, readOnly());
        EXPECT_EQ(db.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(db.fetchValue<std::int64_t>("PRAGMA page_size"), 4096);
        // With a rollback journal the catalog is complete in its one file, so copying that file is
        // enough. In WAL mode some content could sit in a second file.
        EXPECT_EQ(db.fetchValue<std::string>("PRAGMA journal_mode"), "delete");
        for (const auto& sql : statements)
            EXPECT_NO_THROW(db.makeStatement(sql)) << sql;

        // The rows: the variables the writer sets with placeholders, the counter a real above every
        // id_local, the quick collection.
        std::map<std::string, std::pair<std::string, std::string>>
            variables; // name → (id_global, type of value)
        db.forEachRow(
            "SELECT name, id_global, typeof(value) FROM Adobe_variablesTable", {}, [&](const Row& row) {
                variables[row.get<std::string>(0)] = {row.get<std::string>(1), row.get<std::string>(2)};
                return true;
            });
        // Six entries here and six names found below together prove that no other variable is
        // present.
        EXPECT_EQ(variables.size(), 6u);
        for (const auto* name : {"Adobe_DBVersion", "Adobe_entityIDCounter", "Adobe_storeProviderID",
                                 "AgLibraryKeyword_rootTagID", "AgMetadata_autoWriteXmp", "lastImportID"}) {
            ASSERT_TRUE(variables.count(name)) << name;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: ADOBEVARIABLESTABLE3 passes, a finished identity does not.
            EXPECT_EQ(variables[name].first.rfind("ADOBEVARIABLESTABLE", 0), 0u) << name;
        }
        for (const auto* counter : {"Adobe_entityIDCounter", "AgLibraryKeyword_rootTagID", "lastImportID"})
            EXPECT_EQ(variables[counter].second, "real") << counter;
        // The leading zero makes this a check of the storage type too, since a number would come
        // back without it.
        EXPECT_EQ(db.fetchValue<std::string>(
                      "SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_DBVersion'"),
                  "0700003");
        EXPECT_EQ(db.fetchValue<std::string>("SELECT name FROM AgLibraryCollection WHERE creationId = "
                                             "'com.adobe.ag.library.collection' AND systemOnly = 1"),
                  "quick collection");
        // A table name cannot be bound as a parameter, so it is joined into the SQL from this
        // fixed list.
        for (const auto* empty :
             {"AgLibraryKeyword", "AgPhotoPropertySpec", "AgLibraryRootFolder", "Adobe_images"})
            EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM " + std::string(empty)), 0) << empty;
    }
}

TEST(LightroomTemplate, everyDifferenceFromLightroom5IsListedWithItsSource) {
    testing::TestFolder folder;
    // The Lightroom 5 catalog is opened as a copy in a temporary folder, so any side files SQLite
    // makes do not land among the test data.
    const auto copy = folder.path() / "lr5.lrcat";
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "lr5_test_catalog_1.lrcat", copy);
    Database lr5Database(copy, readOnly());
    Database templateDatabase(templatePath("v10"), readOnly());
    const auto lr5 = schemaOf(lr5Database);
    const auto ours = schemaOf(templateDatabase);
    const auto listed = readme();

    std::vector<std::string> differences;
    // Looks for what the template has and Lightroom 5 lacks or defines differently. A table
    // missing as a whole is listed once by its name and its columns are skipped.
    for (const auto& [table, columns] : ours.columns) {
        const auto found = lr5.columns.find(table);
        if (found == lr5.columns.end()) {
            differences.push_back(table);
            continue;
        }
        for (const auto& column : columns) {
            const auto same = std::find(found->second.begin(), found->second.end(), column);
            if (same == found->second.end())
                differences.push_back(table + "." + columnName(column));
        }
    }
    // The same comparison in the other direction. A column that exists on both sides with a
    // different default, say, is pushed by both passes under one name, which only repeats the
    // README search.
    for (const auto& [table, columns] : lr5.columns) {
        if (!ours.columns.count(table)) {
            differences.push_back(table);
            continue;
        }
        for (const auto& column : columns) {
            const auto& mine = ours.columns.at(table);
            if (std::find(mine.begin(), mine.end(), column) == mine.end())
                differences.push_back(table + "." + columnName(column));
        }
    }
    // Changed SQL is caught in the first loop, so the second needs to look only for names the
    // template lacks. Both a and b refer to the maps in place, without a copy.
    for (const auto* kind : {"index", "trigger"}) {
        const auto& a = std::string(kind) == "index" ? ours.indexes : ours.triggers;
        const auto& b = std::string(kind) == "index" ? lr5.indexes : lr5.triggers;
        for (const auto& [name, sql] : a)
            if (!b.count(name) || b.at(name) != sql)
                differences.push_back(name);
        for (const auto& [name, sql] : b)
            if (!a.count(name))
                differences.push_back(name);
    }

    // Fixed totals show that the Lightroom 5 schema was really read. The check for an empty list
    // below does the same for the comparison, as the final loop would pass without testing
    // anything.
    EXPECT_EQ(lr5.columns.size(), 74u);
    EXPECT_EQ(lr5.triggers.size(), 18u);
    EXPECT_FALSE(differences.empty());
    // The backticks make the match exact: a README entry for a column, written as table.column,
    // does not count as an entry for the table itself.
    for (const auto& difference : differences)
        EXPECT_NE(listed.find("`" + difference + "`"), std::string::npos)
            << difference << " is not in the README";
}

class LightroomInvariantsTest : public ::testing::Test {
protected:
    // The database path is read only after prepare has run, and it is dereferenced without a
    // check, so a creator that yields no path would break the setup.
    void SetUp() override {
        auto options =
            LightroomCatalogCreatorOptions::make("Check", LRLibraryVersion::v10, folder.path().string());
        LightroomCatalogCreator creator(options);
        creator.prepare();
        catalog = *creator.databaseURL();
    }
    testing::TestFolder folder;
    fs::path catalog;
};

TEST_F(LightroomInvariantsTest, aPreparedTemplateHoldsAndEachSeededFaultIsNamed) {
    {
        // The untouched catalog must report nothing, otherwise the single violation expected of
        // each copy could not be put down to its seed. The block closes this connection before the
        // file is copied.
        Database db(catalog, readOnly());
        EXPECT_EQ(testing::lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
    }

    // The text is 48 bytes long, so raising the last byte of the four-byte prefix makes it claim
    // 49 without a carry into the next byte.
    auto packed = *meta_utilities::lengthPrefixedData("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>");
    packed[3] = static_cast<std::uint8_t>(packed[3] + 1); // the prefix claims one byte more

    // The violation holds the expected start of the message, which allows a case to leave out an
    // ending that varies.
    struct Case {
        const char* name;
        std::function<void(Database&)> seed;
        std::string violation;
    };
    const std::vector<Case> cases{
        {"an id_local used twice",
         [](Database& db) {
             // An id_local must be unique across tables, not just within one. The prepared catalog
             // already has a collection with id 7, so an import with 7 collides.
             db.execute("INSERT INTO AgLibraryImport (id_local, importDate, name) VALUES (7, '', 'x')");
         },
         "AgLibraryImport id_local 7: used twice (also by a row of AgLibraryCollection)"},
        {"an id_local above the counter",
         [](Database& db) {
             // The prepared catalog's counter stands at 100. The other seeds that add new ids stay
             // below it, with 50 and 60 to 62, so that they do not break this rule as well.
             db.execute("INSERT INTO AgLibraryImport (id_local, importDate, name) VALUES (500, '', 'x')");
         },
         "AgLibraryImport id_local 500: above the entity counter 100"},
        {"a dangling reference",
         [](Database& db) {
             // Id 50 is free and below the counter, which leaves the root folder 77 as the only
             // fault.
             db.execute("INSERT INTO AgLibraryFolder (id_local, id_global, pathFromRoot, rootFolder) VALUES "
                        "(50, 'F', '', 77)");
         },
         "AgLibraryFolder id_local 50: rootFolder 77 names no row of AgLibraryRootFolder"},
        {"a dangling variable",
         [](Database& db) {
             // The value is written as a real, as the template stores it, while the message prints
             // it as the whole number 42.
             db.execute("UPDATE Adobe_variablesTable SET value = 42.0 WHERE name = 'lastImportID'");
         },
         "Adobe_variablesTable lastImportID: 42 names no row of AgLibraryImport"},
        {"a placeholder left",
         [](Database& db) {
             db.execute("UPDATE Adobe_variablesTable SET id_global = 'ADOBEVARIABLESTABLE3' WHERE name = "
                        "'lastImportID'");
         },
         "Adobe_variablesTable id_local 6: id_global still holds the placeholder ADOBEVARIABLESTABLE3"},
        // Lightroom's own trigger makes a stack's data row: one inserted beside it is a second one.
        {"two data rows for one stack",
         [](Database& db) {
             db.execute("INSERT INTO AgLibraryFolderStack (id_local, id_global) VALUES (60, 'S')");
             db.execute("INSERT INTO AgLibraryFolderStackData (stack) VALUES (60)");
         },
         "AgLibraryFolderStackData stack 60: 2 data rows"},
        {"an XMP blob longer in its prefix than inflated",
         [&](Database& db) {
             // The image row comes first so that the metadata row's reference to 61 resolves and
             // only the blob is wrong.
             db.execute("INSERT INTO Adobe_images (id_local, id_global) VALUES (61, 'I')");
             db.execute("INSERT INTO Adobe_AdditionalMetadata (id_local, id_global, image, xmp) VALUES (62, "
                        "'M', 61, ?)",
                        {packed});
         },
         "Adobe_AdditionalMetadata id_local 62: the XMP inflates to"},
    };
    // Numbers the copies case0.lrcat to case6.lrcat, so no seed is laid on top of another one's
    // fault.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy = folder.path() / ("case" + std::to_string(n++) + ".lrcat");
        fs::copy_file(catalog, copy);
        // Opened without the read-only configuration, because the seed has to write.
        Database db(copy);
        c.seed(db);
        const auto violations = testing::lightroomCatalogInvariantViolations(db);
        // Exactly one violation shows that the seed sets off no other rule. The assertion also
        // ends the test before front() could be called on an empty list.
        ASSERT_EQ(violations.size(), 1u) << ::testing::PrintToString(violations);
        EXPECT_EQ(violations.front().substr(0, c.violation.size()), c.violation);
    }
}

} // namespace
} // namespace quor
