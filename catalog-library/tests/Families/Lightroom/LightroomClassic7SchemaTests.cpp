// The empty catalog the Lightroom writer copies declares the Lightroom Classic 7 schema level
// (0700003) and holds that level's objects: compared with the description of a new Lightroom Classic 7
// catalog kept in tests/data (tables, columns with their types and constraints, indexes with their
// columns and uniqueness, triggers), and with the variables of such a catalog. Every difference is
// listed in the template's README with its reason; the objects that Lightroom 5 lacked and the
// template's own tables are checked one by one.

#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes, with no newline translation. The open check is a non-fatal
// expectation, so a missing file records a failure with its path and the caller goes on with an
// empty string.
std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Resolves one generation's template, such as v10, through the application bundle. A template that
// is not found gives an empty path instead of an error here, so the failure surfaces in whatever
// uses the path.
fs::path templatePath(std::string_view generation) {
    return Bundle::main()
        .url("EmptyCatalogBase", "lrcat.template", "Assets/EmptyCatalogBase/" + std::string(generation))
        .value_or(fs::path());
}

// Reaches the README in the source tree by climbing two levels from the test data directory, so
// moving either one breaks this path.
std::string readme() {
    return fileText(fs::path(QUOR_TEST_DATA_DIR) / ".." / ".." / "Catalogs" / "Families" / "Lightroom" /
                    "Creator" / "EmptyCatalog" / "README.md");
}

// Reduces each run of white space to one space and drops it at both ends, so two statements that
// differ only in layout compare equal. A run is only remembered when met and is written out just
// before the next visible character: "  CREATE\n   TRIGGER t " becomes "CREATE TRIGGER t". Runs
// inside quoted SQL text are shortened too.
std::string collapsed(const std::string& sql) {
    std::string text;
    bool space = false;
    for (const char c : sql) {
        // The cast matters because std::isspace is undefined for negative values, which a plain
        // char can hold for bytes above 127.
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            continue;
        }
        // The empty check drops leading white space; trailing white space disappears because no
        // later character flushes the pending space.
        if (space && !text.empty())
            text += ' ';
        space = false;
        text += c;
    }
    return text;
}

// A schema as SQLite sees it: per table its columns (name, declared type, not-null, default,
// primary-key rank); per index its table, uniqueness and columns; per trigger its statement with
// its white space collapsed.
struct Schema {
    // The vector keeps column order, so two tables with the same columns in a different order
    // count as different.
    std::map<std::string, std::vector<std::string>> tables;
    // Each value starts with the table name and a space, which the tests below use to find the
    // indexes of one table.
    std::map<std::string, std::string> indexes;
    std::map<std::string, std::string> triggers;
};

Schema schemaOf(Database& db) {
    Schema schema;
    std::vector<std::string> tables;
    db.forEachRow("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_stat%'",
                  {}, [&](const Row& row) {
                      const auto type = row.get<std::string>(0);
                      if (type == "table")
                          tables.push_back(row.get<std::string>(1));
                      else if (type == "trigger")
                          schema.triggers[row.get<std::string>(1)] =
                              row.get<std::string>(2) + ": " + collapsed(row.get<std::string>(3));
                      return true;
                  });
    for (const auto& table : tables) {
        // SQLite reports a missing default as SQL NULL, which COALESCE turns into the text NULL; a
        // column declared DEFAULT NULL therefore reads the same as one without a default. The pk
        // value is the column's place in the primary key counted from 1, or 0 outside it. A
        // typical entry is: id_local 'INTEGER' notnull=0 default=NULL pk=1.
        db.forEachRow(
            "SELECT name, type, \"notnull\", COALESCE(dflt_value, 'NULL'), pk FROM pragma_table_info(?)",
            {table}, [&](const Row& row) {
                schema.tables[table].push_back(row.get<std::string>(0) + " '" + row.get<std::string>(1) +
                                               "' notnull=" + row.get<std::string>(2) + " default=" +
                                               row.get<std::string>(3) + " pk=" + row.get<std::string>(4));
                return true;
            });
        // The index list is gathered completely before the column query runs for each of its
        // entries.
        std::vector<std::pair<std::string, bool>> indexes;
        db.forEachRow("SELECT name, \"unique\" FROM pragma_index_list(?)", {table}, [&](const Row& row) {
            indexes.emplace_back(row.get<std::string>(0), row.get<std::int64_t>(1) != 0);
            return true;
        });
        for (const auto& [name, unique] : indexes) {
            std::string columns;
            // Sorting by seqno gives the columns in index order, which is part of what an index
            // is: (collection, label) and (label, collection) must not compare equal.
            db.forEachRow("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {name},
                          [&](const Row& row) {
                              columns += (columns.empty() ? "" : ", ") + row.get<std::string>(0);
                              return true;
                          });
            // Gives, for example, "AgLibraryKeyword UNIQUE (parent, lc_name)" or, without
            // uniqueness, "AgLibraryCollectionLabel (label)".
            schema.indexes[name] = table + (unique ? " UNIQUE (" : " (") + columns + ")";
        }
    }
    return schema;
}

// The variables of a new Lightroom Classic 7 catalog, UI state left aside.
const std::vector<std::string> kCatalogVariables = {
    "Adobe_DBVersion",
    "Adobe_entityIDCounter",
    "Adobe_storeProviderID",
    "AgLibraryKeyword_rootTagID",
    "AgLibrary_volumeInfo",
    "AgMetadata_autoWriteXmp",
    "LR4ToneCurvesOkOrWereRepaired",
    "lastImportID",
    "libraryDefaultSmartCollectionsHaveBeenAdded",
};

class LightroomClassic7Schema : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the description script is run into a new
    // database every time and no test sees another's state.
    void SetUp() override {
        described.emplace(folder.path() / "described.lrcat");
        described->executeScript(fileText(fs::path(QUOR_TEST_DATA_DIR) / "lightroom-classic-7-schema.sql"));
        description = schemaOf(*described);
    }

    // Declared before the database that lives in it: members are destroyed in reverse order, so
    // the database object goes before the folder object.
    testing::TestFolder folder;
    // Optional because the database can only be opened once the folder's path is known, which
    // happens in SetUp.
    std::optional<Database> described;
    Schema description;
};

// Collects the name of everything that differs, then demands two things: that the list is exactly
// the expected one, and that the README explains each entry. A new difference therefore needs a
// change in both places.
TEST_F(LightroomClassic7Schema, everyGenerationDiffersFromTheDescriptionOnlyAsTheReadmeSays) {
    const auto listed = readme();
    // The section runs from its heading to the end of the README. If the heading is reworded, find
    // returns npos and substr throws std::out_of_range, which fails the test.
    const auto section =
        listed.substr(listed.find("## Differences from the Lightroom Classic 7 description"));
    for (const auto* generation : {"v10", "v9", "v8"}) {
        SCOPED_TRACE(generation);
        // The template is opened where it lies, so it is opened read-only; the tests that write
        // work on a copy.
        Configuration configuration;
        configuration.readonly = true;
        Database db(templatePath(generation), configuration);
        const auto ours = schemaOf(db);

        std::vector<std::string> differences;
        // Generic because tables map to vectors while indexes and triggers map to strings. The
        // first loop takes names that are ours alone or have another value, the second takes names
        // found only in the description, so a name is added once per comparison.
        const auto compare = [&](const auto& mine, const auto& theirs) {
            for (const auto& [name, value] : mine)
                if (!theirs.count(name) || theirs.at(name) != value)
                    differences.push_back(name);
            for (const auto& [name, value] : theirs)
                if (!mine.count(name))
                    differences.push_back(name);
        };
        compare(ours.tables, description.tables);
        compare(ours.indexes, description.indexes);
        compare(ours.triggers, description.triggers);

        std::set<std::string> variables;
        db.forEachRow("SELECT name FROM Adobe_variablesTable", {}, [&](const Row& row) {
            variables.insert(row.get<std::string>(0));
            return true;
        });
        // Missing variables are added first, in the order of kCatalogVariables, and unexpected
        // ones after them in sorted order. The expectation below depends on that order.
        for (const auto& variable : kCatalogVariables)
            if (!variables.count(variable))
                differences.push_back(variable);
        for (const auto& variable : variables)
            if (std::find(kCatalogVariables.begin(), kCatalogVariables.end(), variable) ==
                kCatalogVariables.end())
                differences.push_back(variable);

        // All three names are in kCatalogVariables, so they stand for variables the template
        // leaves out. An equal list also means that tables, indexes and triggers added nothing.
        EXPECT_EQ(differences,
                  (std::vector<std::string>{"AgLibrary_volumeInfo", "LR4ToneCurvesOkOrWereRepaired",
                                            "libraryDefaultSmartCollectionsHaveBeenAdded"}));
        // The name must fill a whole table cell in backquotes; a mention in running text does not
        // count.
        for (const auto& difference : differences)
            EXPECT_NE(section.find("| `" + difference + "` |"), std::string::npos)
                << difference << " is not listed with its reason";
    }
}

TEST_F(LightroomClassic7Schema, theObjectsLightroom5LackedArePresentAsDescribed) {
    Configuration configuration;
    configuration.readonly = true;
    Database db(templatePath("v10"), configuration);
    const auto ours = schemaOf(db);

    const std::vector<std::string> tables = {
        "Adobe_libraryImageDevelop3DLUTColorTable",
        "AgDNGProxyInfoUpdater",
        "AgDeletedOzAlbumAssetIds",
        "AgDeletedOzAlbumIds",
        "AgDeletedOzAssetIds",
        "AgDeletedOzSpaceIds",
        "AgLibraryCollectionCoverImage",
        "AgLibraryCollectionImageOzAlbumAssetIds",
        "AgLibraryCollectionImageOzSortOrder",
        "AgLibraryCollectionOzAlbumIds",
        "AgLibraryCollectionSyncedAlbumData",
        "AgLibraryCollectionTrackedAssets",
        "AgLibraryFileAssetMetadata",
        "AgLibraryFolderFavorite",
        "AgLibraryFolderLabel",
        "AgLibraryImageOzAssetIds",
        "AgLibraryImageSearchData",
        "AgLibraryImageSyncedAssetData",
        "AgLibraryOzCommentIds",
        "AgLibraryOzFavoriteIds",
        "AgLibraryOzFeedbackInfo",
        "AgLibraryPublishedCollectionLabel",
        "AgOzSpaceAlbumIds",
        "AgOzSpaceIds",
        "AgPendingOzAlbumAssetIds",
        "AgPendingOzAssetBinaryDownloads",
        "AgPendingOzAssets",
        "AgUnsupportedOzAssets",
        "LrMobileSyncChangeCounter",
        "MigratedCollectionImages",
        "MigratedCollections",
        "MigratedImages",
        "MigratedInfo",
        "MigrationSchemaVersion",
    };
    // Guards the list itself: a name dropped by accident would otherwise just go unchecked.
    ASSERT_EQ(tables.size(), 34u);
    for (const auto& table : tables) {
        SCOPED_TRACE(table);
        // This assertion ends the test when the table is absent, before the at() call below could
        // throw.
        ASSERT_TRUE(ours.tables.count(table));
        EXPECT_EQ(ours.tables.at(table), description.tables.at(table));
        // Its indexes come with it.
        for (const auto& [name, definition] : description.indexes)
            if (definition.rfind(table + " ", 0) == 0) {
                // The space after the table name in the prefix keeps a table from claiming the
                // indexes of another whose name merely begins the same way, as
                // AgLibraryCollectionImage does for AgLibraryCollectionImageChangeCounter.
                ASSERT_TRUE(ours.indexes.count(name)) << name;
                EXPECT_EQ(ours.indexes.at(name), definition) << name;
            }
    }
    // Catches tables added or lost outside the list above. It counts whatever schemaOf keeps,
    // which is every table whose name does not match the sqlite_stat pattern.
    EXPECT_EQ(ours.tables.size(), 112u);

    // The template's own tables, as Lightroom Classic 7 declares them: the change counters keyed by
    // untyped primary keys (no row-id aliases), the image counter with its time offset, the collection
    // label with its data columns and a typed-out label type.
    const std::map<std::string, std::vector<std::string>> own = {
        {"AgLibraryImageChangeCounter",
         {"image '' notnull=0 default=NULL pk=1", "changeCounter '' notnull=0 default=0 pk=0",
          "changedAtTime '' notnull=0 default='' pk=0", "localTimeOffsetSecs '' notnull=0 default=0 pk=0"}},
        {"AgLibraryCollectionChangeCounter",
         {"collection '' notnull=0 default=NULL pk=1", "changeCounter '' notnull=0 default=0 pk=0"}},
        {"AgLibraryCollectionImageChangeCounter",
         {"collectionImage '' notnull=0 default=NULL pk=1", "collection '' notnull=1 default=NULL pk=0",
          "image '' notnull=1 default=NULL pk=0", "changeCounter '' notnull=0 default=0 pk=0"}},
        {"AgLibraryCollectionLabel",
         {"id_local 'INTEGER' notnull=0 default=NULL pk=1", "id_global '' notnull=1 default=NULL pk=0",
          "collection 'INTEGER' notnull=1 default=0 pk=0", "label '' notnull=0 default=NULL pk=0",
          "labelData '' notnull=0 default=NULL pk=0", "labelGenerics '' notnull=0 default=NULL pk=0",
          "labelType '' notnull=1 default='' pk=0"}},
    };
    // These tables are checked against definitions written out here, so the check still holds if
    // the description file is changed along with the template.
    for (const auto& [table, columns] : own) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(ours.tables.count(table));
        EXPECT_EQ(ours.tables.at(table), columns);
    }
    // An untyped primary key keeps a rowid of its own.
    {
        // An INTEGER PRIMARY KEY would be an alias of the rowid and turn the text '12' into the
        // number 12. A column without a declared type converts nothing, so typeof answers text.
        testing::TestFolder scratch;
        const auto copy = scratch.path() / "copy.lrcat";
        fs::copy_file(templatePath("v10"), copy);
        Database writable(copy);
        writable.execute("INSERT INTO AgLibraryImageChangeCounter (image, changeCounter) VALUES ('12', 1)");
        EXPECT_EQ(writable.fetchValue<std::string>("SELECT typeof(image) FROM AgLibraryImageChangeCounter"),
                  "text");
    }

    // The seven AgHarvestedDNGMetadata indexes hold the same seven columns and differ in which one
    // leads, so the column order is the point of the check. Names are looked up exactly as spelled
    // here.
    const std::map<std::string, std::string> indexes = {
        {"index_AgLibraryKeyword_parentAndLcName", "AgLibraryKeyword UNIQUE (parent, lc_name)"},
        {"index_AgHarvestedIptcMetadata_locationDataOrigination",
         "AgHarvestedIptcMetadata (locationDataOrigination)"},
        {"index_AgLibraryCollectionChangeCounter_changeCounter",
         "AgLibraryCollectionChangeCounter (changeCounter, collection)"},
        {"index_AgLibraryCollectionImageChangeCounter_changeCounter",
         "AgLibraryCollectionImageChangeCounter (changeCounter, collectionImage, collection, image)"},
        {"index_AgLibraryImageChangeCounter_changeCounter",
         "AgLibraryImageChangeCounter (changeCounter, image)"},
        {"index_AgLibraryCollectionLabel_collectionLabelIndex",
         "AgLibraryCollectionLabel UNIQUE (collection, label)"},
        {"index_AgLibraryCollectionLabel_labelIndex", "AgLibraryCollectionLabel (label)"},
        {"index_AgLibraryCollectionLabel_collectiondex", "AgLibraryCollectionLabel (collection)"},
        {"index_AgHarvestedDNGMetadata_byHasLossyCompression",
         "AgHarvestedDNGMetadata (hasLossyCompression, image, isDNG, hasFastLoadData, isReducedResolution, "
         "isPano, "
         "isHDR)"},
        {"index_AgHarvestedDNGMetadata_byIsHDR", "AgHarvestedDNGMetadata (isHDR, image, isDNG, "
                                                 "hasFastLoadData, hasLossyCompression, isReducedResolution, "
                                                 "isPano)"},
        {"index_AgHarvestedDNGMetadata_byIsPano",
         "AgHarvestedDNGMetadata (isPano, image, isDNG, hasFastLoadData, hasLossyCompression, "
         "isReducedResolution, "
         "isHDR)"},
        {"index_AgHarvestedDNGMetadata_byHasFastLoadData",
         "AgHarvestedDNGMetadata (hasFastLoadData, image, isDNG, hasLossyCompression, isReducedResolution, "
         "isPano, "
         "isHDR)"},
        {"index_AgHarvestedDNGMetadata_byImage", "AgHarvestedDNGMetadata (image, isDNG, hasFastLoadData, "
                                                 "hasLossyCompression, isReducedResolution, isPano, "
                                                 "isHDR)"},
        {"index_AgHarvestedDNGMetadata_byIsDNG", "AgHarvestedDNGMetadata (isDNG, image, hasFastLoadData, "
                                                 "hasLossyCompression, isReducedResolution, isPano, "
                                                 "isHDR)"},
        {"index_AgHarvestedDNGMetadata_byIsReducedResolution",
         "AgHarvestedDNGMetadata (isReducedResolution, image, isDNG, hasFastLoadData, hasLossyCompression, "
         "isPano, "
         "isHDR)"},
    };
    for (const auto& [name, definition] : indexes) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ours.indexes.count(name));
        EXPECT_EQ(ours.indexes.at(name), definition);
    }
    // Each match adds 1, so an eighth index on this table, which the named checks above would not
    // notice, fails the count.
    std::size_t dngIndexes = 0;
    for (const auto& [name, definition] : ours.indexes)
        dngIndexes += definition.rfind("AgHarvestedDNGMetadata ", 0) == 0;
    EXPECT_EQ(dngIndexes, 7u);

    // The compared text includes the table the trigger is attached to as well as its statement,
    // because schemaOf puts the table name in front.
    for (const auto* trigger : {"trigger_AgLibraryCollectionCoverImage_delete_collection",
                                "trigger_AgLibraryCollectionCoverImage_delete_collectionImage"}) {
        SCOPED_TRACE(trigger);
        ASSERT_TRUE(ours.triggers.count(trigger));
        EXPECT_EQ(ours.triggers.at(trigger), description.triggers.at(trigger));
    }
    EXPECT_FALSE(ours.tables.count("AgLibraryImageFaceProcessHistory"));
}

// Tests the triggers by their effect, where the test above compares only their text.
TEST_F(LightroomClassic7Schema, theCoverTriggersFollowADeletedCollectionOrMember) {
    testing::TestFolder scratch;
    const auto copy = scratch.path() / "copy.lrcat";
    fs::copy_file(templatePath("v10"), copy);
    Database db(copy);
    // Collection 20 has member 30 as its cover; collection 21 has members 31 and 32, with 32 as
    // its cover. Deleting collection 20 must remove the pair 20:30, while deleting member 31 must
    // leave 21:32 alone. A surviving first pair would show up in the concatenated result next to
    // 21:32.
    db.executeScript(R"sql(
        INSERT INTO AgLibraryCollection (id_local, creationId, name) VALUES (20, 'com.adobe.ag.library.collection', 'A'),
            (21, 'com.adobe.ag.library.collection', 'B');
        INSERT INTO AgLibraryCollectionImage (id_local, collection, image) VALUES (30, 20, 1), (31, 21, 1), (32, 21, 2);
        INSERT INTO AgLibraryCollectionCoverImage (collection, collectionImage) VALUES (20, 30), (21, 32);
        DELETE FROM AgLibraryCollection WHERE id_local = 20;
        DELETE FROM AgLibraryCollectionImage WHERE id_local = 31;
    )sql");
    // A member that is not the cover leaves the cover; the cover's member takes it.
    EXPECT_EQ(db.fetchValue<std::string>("SELECT group_concat(collection || ':' || collectionImage) FROM "
                                         "AgLibraryCollectionCoverImage"),
              "21:32");
    // Collection 21 itself still exists here, so the cover row has to go because of its deleted
    // member and not because of a deleted collection.
    db.execute("DELETE FROM AgLibraryCollectionImage WHERE id_local = 32");
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryCollectionCoverImage"), 0);
}

} // namespace
} // namespace quor
