// Kit catalogs that hold what no Luminar writes: paths that climb, oversized descriptions, dates out
// of range, master files that are pipes or devices, and sources with files beside them. The reader
// logs or skips, never crashes or hangs, and never changes the source.

#include "catalog-library/tests/Families/Luminar/LuminarReaderTestKit.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace quor;
using namespace quor::luminar_reader_tests;
namespace fs = std::filesystem;

namespace {

// Plants odd or hostile content in catalogs made by the kit, loads them with the reader and checks
// that the outcome is bounded: a plain path, an empty list or a missing value. For sources with
// files beside them, the folder is captured before and after reading and the two captures are
// compared. Bytes and modification times both count, so a file rewritten with the same content is
// still noticed. The kit has to be closed before the first capture, or its own connection could
// alter the folder.
struct FileState {
    std::string bytes;
    fs::file_time_type mtime;
    bool operator==(const FileState&) const = default;
};

// Every entry under the folder with the bytes and time of each file.
std::map<std::string, FileState> snapshot(const fs::path& folder) {
    std::map<std::string, FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders keep this empty state, so they are compared by name alone; their own times are
        // not looked at.
        FileState state;
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream out;
            out << in.rdbuf();
            state.bytes = out.str();
            state.mtime = fs::last_write_time(entry.path());
        }
        // Names are relative to the folder, and a file that appears or vanishes changes the map as
        // much as an edited one.
        files.emplace(fs::relative(entry.path(), folder).string(), state);
    }
    return files;
}

} // namespace

TEST(LuminarHostileCatalogs, VolumesAndFoldersThatClimbStayLexical) {
    quor::testing::TestFolder folder;
    // Both the volume's mount point and the folder path climb. Starting at the root, "../../etc"
    // gives /etc, and "../../x" then climbs back to the root, stays there and gives /x.
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4, "../../etc", "../../x");
    kit.add("A", "a.jpg");
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    const auto masters = reader->masters(CancellationRef());
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0]->masterPath(), "/x/a.jpg");
}

TEST(LuminarHostileCatalogs, OversizedVolumeDescriptionsAreNoVolumes) {
    quor::testing::TestFolder folder;
    lf::LuminarTestCatalog catalog(folder.path(), LuminarAppVersion::luminarNeo);
    // Well-formed JSON whose mount point is 10,485,760 characters long: the size is what is wrong,
    // not the syntax.
    const std::string huge =
        "{\"kMountPointSerializationKey\":\"" + std::string(10 * 1024 * 1024, 'a') + "\"}";
    // Small in bytes but nested 10,000 levels deep, which would exhaust the stack of a parser that
    // recurses without a limit.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const auto big = catalog.addVolume(huge, "BIG");
    const auto nested = catalog.addVolume(deep, "DEEP");
    // Each bad volume holds an image, so the empty list of masters shows that images on a rejected
    // volume are dropped with it.
    catalog.addImage(lf::image("A", "a.jpg", catalog.addPath(big, "x")));
    catalog.addImage(lf::image("B", "b.jpg", catalog.addPath(nested, "y")));
    const auto reader = loadedReader(catalog);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->volumes().empty());
    EXPECT_TRUE(reader->masters(CancellationRef()).empty());
}

TEST(LuminarHostileCatalogs, DatesOutOfRange) {
    quor::testing::TestFolder folder;
    KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
    const auto huge = kit.add("HUGE", "h.jpg");
    const auto negative = kit.add("NEGATIVE", "n.jpg");
    auto& db = kit.catalog.db();
    // 1e300 is far outside the range of a 64-bit integer, so a plain conversion to one would be
    // undefined in C++.
    db.execute("UPDATE images SET creation_date_int_64 = 1e300, import_date_int_64 = 1e300, "
               "modification_date_int_64 = 1e300 WHERE _id_int_64 = ?",
               {huge});
    db.execute("UPDATE image_exiv_attributes SET date_time_int_64 = 1e300 WHERE _out_id_int_64 = ?", {huge});
    db.execute("UPDATE image_user_attributes SET edit_date_int_64 = 1e300 WHERE _out_id_int_64 = ?", {huge});
    // -1 is one second before 1970: unusual, but a real date that has to be kept.
    db.execute("UPDATE images SET creation_date_int_64 = -1, import_date_int_64 = -1 WHERE _id_int_64 = ?",
               {negative});
    db.execute("UPDATE image_exiv_attributes SET date_time_int_64 = -1 WHERE _out_id_int_64 = ?", {negative});
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    const auto info = reader->summary();
    ASSERT_TRUE(info);
    // Both ends of the range come from the NEGATIVE photo, as HUGE has no date that can be used.
    EXPECT_EQ(info->startDate, Date::since1970(-1));
    // A date beyond the years 1800 to 2200 does not stretch the range.
    EXPECT_EQ(info->endDate, Date::since1970(-1));
    EXPECT_FALSE(reader->getPhotoDates().empty());
    // The photo with the impossible import date is not lost from the sessions.
    EXPECT_EQ(reader->importSessions().size(), 2u);
    const auto masters = reader->masters(CancellationRef());
    ASSERT_EQ(masters.size(), 2u);
    for (const auto& master : masters) {
        // Masters are told apart by uuid, so their order does not matter. HUGE has no capture
        // date, while NEGATIVE keeps its own.
        if (master->uuid() == "HUGE") {
            EXPECT_FALSE(master->captureDate());
        } else {
            EXPECT_EQ(master->captureDate(), Date::since1970(-1));
        }
    }
}

TEST(LuminarHostileCatalogs, MasterFilesThatArePipesOrDevicesAreNeverOpened) {
    quor::testing::TestFolder folder;
    const fs::path files = folder.path() / "Files";
    // The catalog and the photos lie in sibling folders. The mount point is given without its
    // leading slash, so "/tmp/t/Files" is passed as "tmp/t/Files".
    KitCatalog kit(folder.path() / "Catalog", LuminarAppVersion::luminar4, files.string().substr(1), "");
    fs::create_directories(files);
    // Opening a pipe for reading blocks until something writes to it, so a reader that tried would
    // hang here.
    kit.catalog.addFifo(fs::relative(files / "pipe.jpg", kit.catalog.folder()));
    // A link to a device that never runs out: reading it to the end would not finish.
    fs::create_symlink("/dev/zero", files / "zero.jpg");
    for (const std::string name : {"pipe.jpg", "zero.jpg"}) {
        auto image = lf::image(name, name, kit.pathId);
        image.exif.is_full_filled_bool = false; // the metadata would be read from the file
        kit.catalog.addImage(image);
    }
    const auto reader = loadedReader(kit.catalog);
    ASSERT_TRUE(reader);
    const auto masters = reader->masters(CancellationRef());
    ASSERT_EQ(masters.size(), 2u);
    // The masters are still listed, but without file properties, since those would have to come
    // from the file.
    for (const auto& master : masters)
        EXPECT_FALSE(std::dynamic_pointer_cast<LuminarMasterDefinition>(master)->masterIOProperties());
}

TEST(LuminarHostileCatalogs, SourcesWithFilesBesideThemAreReadFromCopies) {
    struct Case {
        std::string name;
        std::function<void(lf::LuminarTestCatalog&)> plant;
    };
    const std::vector<Case> cases{
        {"-wal", [](lf::LuminarTestCatalog& c) { c.addSQLiteWALDecoy(); }},
        {"-journal", [](lf::LuminarTestCatalog& c) { c.addJournalDecoy(); }},
        {"luminar-wal", [](lf::LuminarTestCatalog& c) { c.addLuminarWALDecoy(); }},
        {"migration -wal",
         [](lf::LuminarTestCatalog& c) {
             c.addMigratedImage({0, false, "MIG", "A-MV", "a.jpg", "Version", std::nullopt});
             // Closed before the decoy is written, so that SQLite does not meet or remove it
             // through the kit's own connection.
             c.close();
             std::ofstream(c.migrationDatabasePath().string() + "-wal") << "decoy";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quor::testing::TestFolder folder;
        KitCatalog kit(folder.path(), LuminarAppVersion::luminar4);
        kit.add("A", "a.jpg");
        // Image id 1 is the one just added, the first in this catalog.
        kit.catalog.addHistoryState(1, lf::state("S", "Edit", true, "<plist/>"));
        kit.catalog.close();
        c.plant(kit.catalog);
        // Closed again after planting, since a planting step may have used the kit. One case
        // closes it by itself, so closing twice has to work.
        kit.catalog.close();
        const auto before = snapshot(folder.path());
        {
            // The reader lives in this inner block, so it is destroyed before the folder is
            // compared and whatever it does on closing is covered too.
            const auto reader = loadedReader(kit.catalog);
            ASSERT_TRUE(reader);
            // The two excluded cases have their file beside the catalog under a name that SQLite
            // does not tie to it, so nothing is claimed about how they are read.
            if (c.name != "luminar-wal" && c.name != "migration -wal") {
                EXPECT_FALSE(reader->isReadingInPlace());
            }
            EXPECT_EQ(reader->masters(CancellationRef()).size(), 1u);
            EXPECT_TRUE(reader->summary());
            EXPECT_EQ(reader->checkDBIntegrity(), LuminarCatalogDBState::stateOK);
            if (reader->hasMigrationDatabase()) {
                // Opened on purpose, so that the comparison below also covers access to the
                // migration database with its decoy.
                EXPECT_TRUE(reader->_openMigrationDatabase());
            }
        }
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}
