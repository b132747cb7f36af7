// The migration database beside a Luminar catalog, the rename of a version in it, and the integrity
// check of the catalog database.

#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace quor;
using namespace quor::luminar_reader_tests;
namespace fs = std::filesystem;

namespace {

// Reads in binary, so that two results can be compared byte for byte. A file that cannot be opened
// gives an empty string.
std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Builds the property list text of a crop with its two sides. The numbers are written with six
// decimals, so 100 becomes 100.000000 and 0 becomes 0.000000.
std::string crop(double width, double height) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>cropRectWidht</key><real>" +
           std::to_string(width) + "</real><key>cropRectHeight</key><real>" + std::to_string(height) +
           "</real></dict></plist>";
}

} // namespace

// First a migration database lies one folder too high and is ignored, then one lies beside the
// catalog and is found. Opening and reading it must leave the user's folder as it was.
TEST(LuminarMigrationDatabase, OnlyBesideTheCatalogAndOpenedWithoutTraces) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path() / "Inner", LuminarAppVersion::luminar4);
    // One folder up does not count.
    fs::copy_file(lf::templateMigrationDatabasePath(LuminarAppVersion::luminar4),
                  folder.path() / "migration_db.db");
    auto reader = loadedReader(catalog);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->hasMigrationDatabase());
    EXPECT_FALSE(reader->_openMigrationDatabase());

    // This puts a migration database beside the catalog. The catalog is then loaded by a new
    // reader, as the first one was loaded before the file was there.
    catalog.addMigratedImage({0, false, "MIG", "IMG-1-MV", "IMG_0001.CR3", "Version", std::nullopt});
    catalog.close();
    reader = loadedReader(catalog);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->hasMigrationDatabase());
    // Taken before the database is opened, to compare with the file afterwards.
    const std::string before = bytesOf(catalog.migrationDatabasePath());
    {
        // The inner block ends the pool's life before the folder is checked, so the checks cover
        // opening, reading and closing.
        const auto pool = reader->_openMigrationDatabase();
        ASSERT_TRUE(pool);
        EXPECT_EQ(pool->read([](Database& db) {
            return db.fetchValue<std::string>("SELECT src_filename_wide_ch FROM migrated_images");
        }),
                  "IMG_0001.CR3");
    }
    // These are the files SQLite may create beside a database for its rollback journal, its
    // write-ahead log and that log's shared memory.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(catalog.migrationDatabasePath().string() + suffix)) << suffix;
    EXPECT_EQ(bytesOf(catalog.migrationDatabasePath()), before);
}

// A trace may show the text of a statement with its placeholders but not the values bound to them,
// since these come from the user's catalog.
TEST(LuminarMigrationDatabase, StatementsAreTracedWithoutTheirValues) {
    const auto log = quor::testing::catalogLogCapture(); // at verbose level
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminarNeo);
    catalog.addMigratedImage({0, false, "MIG", "IMG-1-MV", "Secret name.CR3", "Version", std::nullopt});
    const auto reader = loadedReader(catalog);
    ASSERT_TRUE(reader);
    const auto pool = reader->_openMigrationDatabase();
    ASSERT_TRUE(pool);
    // Loading and opening have logged already; from here on the records belong to the one query
    // below.
    log->clear();
    pool->read([](Database& db) {
        return db.fetchValue<std::string>(
            "SELECT src_filename_wide_ch FROM migrated_images WHERE id_image_wide_ch = ?",
            {std::string("IMG-1-MV")});
    });
    bool traced = false;
    for (const auto& record : log->records()) {
        // Records from other functions may be in the log too and are passed over.
        if (record.function != "migrationDatabaseStatementTrace")
            continue;
        // One matching record is enough, and later ones must not reset the result.
        traced = traced || record.message.find("WHERE id_image_wide_ch = ?") != std::string::npos;
        EXPECT_EQ(record.message.find("IMG-1-MV"), std::string::npos);
        EXPECT_EQ(record.level, LogLevel::verbose);
    }
    // Without this check the loop would also pass if nothing had been traced at all.
    EXPECT_TRUE(traced);
}

// A write-ahead log beside the database means that opening it in place could change the files, so
// the reader works on a copy and leaves both originals alone.
TEST(LuminarMigrationDatabase, WithALogBesideItIsReadFromACopy) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminarAI);
    catalog.addMigratedImage({0, false, "MIG", "IMG-1-MV", "IMG_0001.CR3", "Version", std::nullopt});
    catalog.close();
    const fs::path wal = catalog.migrationDatabasePath().string() + "-wal";
    // Written by hand after the catalog is closed. Its content is no valid log, and the rows of
    // the database must still be readable.
    std::ofstream(wal) << "not a log";
    const std::string walBefore = bytesOf(wal);
    const std::string before = bytesOf(catalog.migrationDatabasePath());
    const auto reader = loadedReader(catalog);
    ASSERT_TRUE(reader);
    const auto pool = reader->_openMigrationDatabase();
    ASSERT_TRUE(pool);
    // A different path shows that the pool is open on the copy.
    EXPECT_NE(pool->path(), catalog.migrationDatabasePath());
    EXPECT_EQ(pool->read([](Database& db) {
        return db.fetchValue<std::int64_t>("SELECT count(*) FROM migrated_images");
    }),
              1);
    EXPECT_EQ(bytesOf(catalog.migrationDatabasePath()), before);
    EXPECT_EQ(bytesOf(wal), walBefore);
    // SQLite creates this file when it opens a database with a write-ahead log, so its absence
    // shows that the original was not opened that way.
    EXPECT_FALSE(fs::exists(catalog.migrationDatabasePath().string() + "-shm"));
    // The copy lies in the reader's own folder, which goes at unload with what the copy's opening
    // added to it, also when the catalog itself was read in place.
    const fs::path copyFolder = pool->path().parent_path();
    EXPECT_EQ(copyFolder, reader->temporaryFolder());
    // The folder's path was copied out beforehand, as it is needed after the unload. The pool is
    // still held here, and the folder must go all the same.
    reader->unLoad();
    EXPECT_FALSE(fs::exists(copyFolder)) << copyFolder;
}

// The member function works on the loaded catalog and must not write to it. The static one is
// given the path of a database to change and tells whether it changed a row.
TEST(LuminarMigrationDatabase, RenameRefusesTheSourceAndWritesACopyOnce) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path() / "Catalog", LuminarAppVersion::luminar4);
    catalog.addMigratedImage({0, false, "MIG", "IMG-1-MV", "IMG_0001.CR3", "Version", std::nullopt});
    catalog.close();
    const std::string before = bytesOf(catalog.migrationDatabasePath());
    const auto reader = loadedReader(catalog);
    ASSERT_TRUE(reader);
    reader->updateVersionName("IMG-1-MV", "Renamed");
    // The file is byte for byte the same after the refused rename.
    EXPECT_EQ(bytesOf(catalog.migrationDatabasePath()), before);

    const fs::path copy = folder.path() / "copy.db";
    fs::copy_file(catalog.migrationDatabasePath(), copy);
    EXPECT_TRUE(LuminarCatalogHelper::updateVersionName(copy, "IMG-1-MV", "Renamed"));
    // The version already has this name, so a repeated call changes nothing and gives false, as do
    // an unknown image and a missing file.
    EXPECT_FALSE(LuminarCatalogHelper::updateVersionName(copy, "IMG-1-MV", "Renamed"));
    EXPECT_FALSE(LuminarCatalogHelper::updateVersionName(copy, "UNKNOWN-MV", "Renamed"));
    EXPECT_FALSE(
        LuminarCatalogHelper::updateVersionName(folder.path() / "missing.db", "IMG-1-MV", "Renamed"));
    Database db(copy);
    // The version name is replaced, and the file name in the same row is left as it was.
    EXPECT_EQ(db.fetchValue<std::string>("SELECT src_version_name_wide_ch FROM migrated_images"), "Renamed");
    EXPECT_EQ(db.fetchValue<std::string>("SELECT src_filename_wide_ch FROM migrated_images"), "IMG_0001.CR3");
}

// Each case builds a catalog of one image with one current state and varies two things: the width
// in the image row and the crop text in the state.
TEST(LuminarCatalogIntegrity, States) {
    struct Case {
        std::string name;
        std::int64_t width;
        std::optional<std::string> cropText;
        LuminarCatalogDBState expected;
    };
    // One side of 0 is enough to make a crop count as zero. A text that is empty or is no property
    // list has no crop to judge and counts as sound. With both kinds of damage, the result names
    // the crops.
    const std::vector<Case> cases{
        {"sound", 6000, crop(100, 50), LuminarCatalogDBState::stateOK},
        {"zero size", 0, crop(100, 50), LuminarCatalogDBState::stateZeroSizes},
        {"zero crop", 6000, crop(0, 50), LuminarCatalogDBState::stateZeroCrops},
        {"both: the crops are looked at last", 0, crop(100, 0), LuminarCatalogDBState::stateZeroCrops},
        {"empty crop text", 6000, std::string(), LuminarCatalogDBState::stateOK},
        {"no property list", 6000, std::string("garbage"), LuminarCatalogDBState::stateOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quor::testing::TestFolder folder;
        KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
        auto image = lf::image("A", "a.jpg", kit.pathId);
        // The height keeps the fixture's value, so a width of 0 alone must be found.
        image.image.width = c.width;
        const auto id = kit.catalog.addImage(image);
        auto state = lf::state("S", "Edit", true);
        state.state.crop_info_wide_ch = c.cropText;
        kit.catalog.addHistoryState(id, state);
        const auto reader = loadedReader(kit.catalog);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->checkDBIntegrity(), c.expected);
    }
}

// The missing table does not keep the reader from loading. The check must then answer with its own
// state for a failed read and not with stateOK, which would hide that nothing was checked.
TEST(LuminarCatalogIntegrity, AnUnreadableTableIsBadAccess) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminarNeo);
    kit.catalog.db().execute("DROP TABLE img_history_states");
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->checkDBIntegrity(), LuminarCatalogDBState::stateBadDatabaseAccess);
}
