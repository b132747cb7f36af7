// The kit the Luminar tests build their catalogs with: catalogs of each generation holding every
// table, the rows it adds, the album trigger on its connections, and the decoys it leaves beside.

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarStructure.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quor;
namespace lf = quor::luminar_fixture;
namespace fs = std::filesystem;

// Tests the catalog builder that other Luminar tests depend on, by building catalogs in temporary
// folders and reading them back through the record types or the file system. Rows are added from
// the outside in, volume, path, image, then state or album, since each step takes the id returned
// by an earlier one. The builder keeps a database connection of its own, so it is closed before a
// test looks for leftover files or opens the same catalog with a plain connection.
TEST(LuminarFixture, CatalogsOfEachGeneration) {
    struct Case {
        LuminarAppVersion version;
        std::string file;
        std::string stateFile;
        std::int64_t databaseVersion;
    };
    for (const Case& c :
         std::vector<Case>{{LuminarAppVersion::luminar4, "Catalog.luminar", "S1.state", 121},
                           {LuminarAppVersion::luminarAI, "Catalog.luminarai", "S1.state", 124},
                           {LuminarAppVersion::luminarNeo, "Catalog.luminarneo", "S1", 124}}) {
        SCOPED_TRACE(c.file);
        quor::testing::TestFolder folder;
        lf::LuminarTestCatalog catalog(folder.path(), c.version);
        EXPECT_EQ(catalog.catalogPath(), folder.file(c.file));
        EXPECT_TRUE(fs::is_directory(catalog.historyFolder() / "resources"));
        for (const auto table : luminar_structure::allCases())
            EXPECT_TRUE(catalog.db().tableExists(luminar_structure::tableName(table)));
        // A fresh catalog already has a settings row, which carries the database version: 121 for
        // Luminar 4 and 124 for the two later generations.
        EXPECT_EQ(luminar_records::fetch<LuminarSettings>(catalog.db()).records.at(0).db_version,
                  c.databaseVersion);
        // Luminar Neo names a state file by the bare guid, while the other two add ".state".
        EXPECT_EQ(catalog.stateFilePath("S1"), catalog.historyFolder() / c.stateFile);
    }
}

TEST(LuminarFixture, RowsGoInThroughTheRecords) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminar4);
    const auto volume = catalog.addVolume(lf::volumeInfo("/Volumes/Photos", "UUID", "disk2s1", false, true));
    EXPECT_EQ(volume, 2); // after the template's root volume
    const auto path = catalog.addPath(volume, "2021/Trip");
    const auto folderRow = catalog.addRefFolder(path);
    // The first image gets a path and the second none. So a single row is expected later in the
    // table linking paths to images.
    const auto image = catalog.addImage(lf::image("IMG-1", "a.cr3", path));
    const auto second = catalog.addImage(lf::image("IMG-2", "b.jpg"));
    const auto state = catalog.addHistoryState(image, lf::state("S1", "Edit", true, "<plist/>"));
    const auto album = catalog.addAlbum("Trip", {image, second});
    // Replaces the settings row of the template: exactly one row, {4, 125}, is expected further
    // down.
    catalog.setSettings(std::pair<std::int64_t, std::int64_t>{4, 125});
    // The id is passed as 0 and comes back as 1, so the database assigns it. The row goes into the
    // separate migration database, not the catalog.
    catalog.addMigratedImage({0, false, "MIG", "IMG-1", "IMG_0001.CR3", "Version", std::nullopt});
    auto& db = catalog.db();

    EXPECT_EQ(luminar_records::fetch<LuminarVolume>(db).records.size(), 2u);
    // The folder hangs under the root, whose id is 1.
    EXPECT_EQ(luminar_records::fetch<LuminarRefFolderSystem>(db).records,
              (std::vector<LuminarRefFolderSystem>{{1, folderRow}}));
    const auto user =
        luminar_records::fetch<LuminarImageUserAttributes>(db, "WHERE _out_id_int_64 = ?", {image});
    ASSERT_EQ(user.records.size(), 1u);
    EXPECT_EQ(user.records[0].trash_bool, 0);
    // The second image was given no metadata, yet it has a metadata row of its own, marked as
    // filled.
    const auto exif = luminar_records::fetch<LuminarExifMetadata>(db, "WHERE _out_id_int_64 = ?", {second});
    ASSERT_EQ(exif.records.size(), 1u);
    EXPECT_TRUE(exif.records[0].is_full_filled_bool);
    EXPECT_EQ(luminar_records::fetch<LuminarPathsImages>(db).records,
              (std::vector<LuminarPathsImages>{{path, image}}));
    // The last field marks the state as the current one, as asked for when it was added.
    EXPECT_EQ(luminar_records::fetch<LuminarHistoryStateProxy>(db).records,
              (std::vector<LuminarHistoryStateProxy>{{1, image, state, true}}));
    // The state's content lives in a file beside the catalog; the database row holds just a proxy
    // to it.
    std::ifstream stateFile(catalog.stateFilePath("S1"));
    std::stringstream text;
    text << stateFile.rdbuf();
    EXPECT_EQ(text.str(), "<plist/>");
    // The new album is the last filter because the template brings its root filter along. Its
    // order is 1.
    EXPECT_EQ(luminar_records::fetch<LuminarFilter>(db).records.back(),
              (LuminarFilter{album, 0, "Trip", 1.0}));
    EXPECT_EQ(luminar_records::fetch<LuminarFilterSystem>(db).records,
              (std::vector<LuminarFilterSystem>{{1, album}}));
    EXPECT_EQ(luminar_records::fetch<LuminarFiltersImages>(db).records.size(), 2u);
    EXPECT_EQ(luminar_records::fetch<LuminarSettings>(db).records, (std::vector<LuminarSettings>{{4, 125}}));
    EXPECT_EQ(
        luminar_records::fetch<LuminarMigratedImage>(catalog.migrationDatabase()).records.at(0)._id_int_64,
        1);

    // Closed, the catalog leaves nothing beside it.
    catalog.close();
    // SQLite appends these endings to the full file name, so the names checked begin with
    // "Catalog.luminar-".
    for (const char* companion : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(catalog.catalogPath().string() + companion)) << companion;
}

// The template's trigger calls a function only Luminar has: kit connections have a no-op of it,
// other connections fail the insert as the writer's would with the trigger in place.
TEST(LuminarFixture, AlbumTriggerNeedsTheKitsFunction) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminarAI);
    // Members name images that exist: the Luminar AI catalog's references hold.
    const auto first = catalog.addImage(lf::image("I1", "a.jpg"));
    const auto second = catalog.addImage(lf::image("I2", "b.jpg"));
    EXPECT_NO_THROW(catalog.db().insert(LuminarFiltersImages{1, 1, first}));
    // The kit's connection goes first, leaving the plain one as the sole user of the file.
    catalog.close();
    Database plain(catalog.catalogPath());
    // Another id and another existing image are used, so neither a duplicate nor a broken
    // reference can be the cause: the insert fails for want of the function.
    EXPECT_THROW(plain.insert(LuminarFiltersImages{2, 1, second}), DatabaseError);
    // The refused insert leaves no row behind, and the one made through the kit remains.
    EXPECT_EQ(plain.fetchValue<std::int64_t>("SELECT count(*) FROM filters_images"), 1);
}

TEST(LuminarFixture, DecoysAndTablesOfOtherShapes) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminarNeo);
    catalog.addLuminarWALDecoy();
    catalog.addSQLiteWALDecoy();
    catalog.addJournalDecoy();
    // The target is never created. The check below looks at the link itself, so a dangling link
    // still counts.
    catalog.addLink("History/outside", folder.path() / "elsewhere");
    // The pipe is given relative to the catalog folder, whereas the state file path is absolute,
    // hence the conversion.
    catalog.addFifo(fs::relative(catalog.stateFilePath("PIPE"), folder.path()));
    // The first decoy is named "Catalog.luminar-wal" even for a Neo catalog. The two SQLite decoys
    // follow the catalog's real file name instead.
    EXPECT_TRUE(fs::is_regular_file(folder.file("Catalog.luminar-wal")));
    EXPECT_TRUE(fs::is_regular_file(folder.file("Catalog.luminarneo-wal")));
    EXPECT_TRUE(fs::is_regular_file(folder.file("Catalog.luminarneo-journal")));
    EXPECT_TRUE(fs::is_symlink(catalog.historyFolder() / "outside"));
    EXPECT_TRUE(fs::is_fifo(catalog.historyFolder() / "PIPE"));

    quor::testing::TestFolder other;
    lf::LuminarTestCatalog reshaped(other.path(), LuminarAppVersion::luminar4);
    // Rebuilds the table in another shape: is_raw_bool comes first and an additional column,
    // "later", comes last.
    lf::recreateTable(reshaped.db(), luminar_columns::image_exiv_attributes,
                      {{"is_raw_bool"}, {}, R"("later" TEXT)", false});
    const auto columns = reshaped.db().columnNames("image_exiv_attributes");
    // Stops here on a wrong count, as front and back must not be called on an empty list.
    ASSERT_EQ(columns.size(), 33u);
    EXPECT_EQ(columns.front(), "is_raw_bool");
    EXPECT_EQ(columns.back(), "later");
    const auto image = reshaped.addImage(lf::image("IMG", "a.jpg"));
    const auto exif = luminar_records::fetch<LuminarExifMetadata>(reshaped.db());
    ASSERT_EQ(exif.records.size(), 1u);
    // The owner id is read back correctly from the reshaped table, which would fail if values were
    // matched to columns by the usual position.
    EXPECT_EQ(exif.records[0]._out_id_int_64, image);
}
