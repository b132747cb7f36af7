/*
 * Tests the catalog cache against real SQLite files in temporary folders. Most tests store
 * summaries through addCatalogFor, look them up through catalogAnalytics, and open a second
 * connection to check the raw rows or to change them behind the cache's back. The later ones cover
 * migration from older schemas, damaged, locked and newer files, concurrent use, and the number of
 * connections held. Where a test opens its own Database in an inner block, that connection closes
 * before the next step on the cache.
 */
#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/DB/CatalogCacheRecords.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "database/Database.h"
#include "support/AppTestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <latch>
#include <limits>
#include <thread>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// The name comes first here, while the CatalogVolume constructor takes the UUID first.
CatalogVolume volumeNamed(const std::string& name, const std::string& uuid) {
    return CatalogVolume(uuid, name, std::nullopt);
}

// Sets only type, path and volume. Tests use it to see what the cache does with the values a
// summary leaves out.
CatalogInfo summary(const std::string& path, const std::optional<CatalogVolume>& volume) {
    CatalogInfo info(CatalogType::Lightroom, fs::path(path));
    info.volume = volume;
    return info;
}

// The neighbouring counts all differ, so two swapped columns would show up in a comparison. The
// fractions .5 and .25 are exact in binary, which lets the dates be compared for equality after a
// trip through a REAL column.
CatalogInfo fullSummary(const std::string& path, const CatalogVolume& volume) {
    CatalogInfo info = summary(path, volume);
    info.photoCount = CatalogPhotoCount{10, 20, 3, 4, 40};
    info.videoCount = CatalogVideoCount{5, 6, 7, 8};
    info.albumCount = 11;
    info.faceCount = 12;
    info.startDate = Date::since1970(1000.5);
    info.endDate = Date::since1970(2000.25);
    info.lastEditDate = Date::since1970(3000);
    info.sizeOnDisk = 123456;
    info.hasActiveCloudSynchronization = true;
    return info;
}

class CatalogCacheTest : public ::testing::Test {
protected:
    // The "quor" folder is not created by the fixture. Tests that open the cache first leave that
    // to the cache; a test that writes the file first has to create the folder itself.
    fs::path file() const { return folder.path() / "quor" / "default.realm"; }
    CatalogCacheConfiguration configuration() const {
        return CatalogCacheConfiguration{file(), std::chrono::milliseconds(5000)};
    }
    // Opens a connection of its own for each call, so it counts what has been committed to the
    // file and not what the cache object may hold.
    std::int64_t rows(std::string_view table) {
        Database db(file());
        return catalog_cache::count(db, table);
    }

    TemporaryFolder folder;
    RecordingLogger log;
    const CatalogVolume photos = volumeNamed("Photos", "11111111-2222-3333-4444-555555555555");
};

} // namespace

TEST_F(CatalogCacheTest, ANewFileHasTheWholeSchemaAndNoRecords) {
    CatalogCacheDatabase cache(configuration(), log.logger);
    // Only the owner may enter the folder or read the file: 0700 and 0600 are checked separately
    // because the cache creates both.
    EXPECT_EQ(modeOf(file().parent_path()), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);
    Database db(file());
    EXPECT_EQ(catalog_cache::storedSchemaVersion(db), 5);
    EXPECT_EQ(db.fetchValue<std::string>("PRAGMA journal_mode"), "wal");
    for (std::string_view type :
         {"Catalog", "Volume", "Software", "CountGoupedByDate", "Master", "Version", "Photo", "Metadata"}) {
        EXPECT_TRUE(db.tableExists(type)) << type;
        EXPECT_EQ(catalog_cache::count(db, type), 0) << type;
    }
    // Pins the column order as well as the names: masterFileSize has to stay the last column of a
    // new file.
    EXPECT_EQ(db.columnNames("Catalog").back(), "masterFileSize");
    // Comparing the whole list also proves that creating a file logs nothing besides the path.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Info: Catalog cache database path: Optional(file://" +
                                                    file().string() + ")"});
}

TEST_F(CatalogCacheTest, AStoredSummaryIsFoundByItsKey) {
    CatalogCacheDatabase cache(configuration(), log.logger);
    // An unknown key gives no result at all, not an empty summary.
    EXPECT_EQ(cache.catalogAnalytics("Lightroom-never"), std::nullopt);

    // The dates are out of order on purpose: 86400, 0.5, 172800. The comparison with `counts`
    // below passes only if the entries come back in the order they were given, with the half
    // second intact.
    const std::vector<CountOnDate> counts = {
        {Date::since1970(86400), 3}, {Date::since1970(0.5), 9}, {Date::since1970(172800), 1}};
    cache.addCatalogFor("Lightroom-abc", fullSummary("/Volumes/Photos/My Archive.lrcat", photos), 777, 999,
                        counts, "sig-1");
    const auto found = cache.catalogAnalytics("Lightroom-abc");
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->catalogInfo.has_value());
    const CatalogInfo& info = *found->catalogInfo;
    EXPECT_EQ(info.type, CatalogType::Lightroom);
    EXPECT_EQ(info.url, fs::path("/Volumes/Photos/My Archive.lrcat"));
    // The raw + JPEG pairs too: the browser's row counts each pair once, as the summary does.
    EXPECT_EQ(info.photoCount, (CatalogPhotoCount{10, 20, 3, 4, 40}));
    EXPECT_EQ(info.videoCount, (CatalogVideoCount{5, 6, 7, 8}));
    EXPECT_EQ(info.albumCount, 11);
    EXPECT_EQ(info.faceCount, 12);
    EXPECT_EQ(info.startDate, Date::since1970(1000.5));
    EXPECT_EQ(info.endDate, Date::since1970(2000.25));
    EXPECT_EQ(info.lastEditDate, Date::since1970(3000));
    EXPECT_EQ(info.sizeOnDisk, 123456u);
    EXPECT_TRUE(info.hasActiveCloudSynchronization);
    // The look-up leaves the volume empty although it was stored; the Volume row checked further
    // down shows that it did reach the file.
    EXPECT_EQ(info.volume, std::nullopt);
    EXPECT_EQ(found->countOnDates, counts);
    EXPECT_EQ(found->masterFileSize, 777u);
    EXPECT_EQ(found->signature, "sig-1");

    Database db(file());
    // The stored name is the file name without its extension, and the URL is percent-encoded, so
    // the space becomes %20. The look-up above returned the plain path, so the encoding is undone
    // on reading.
    EXPECT_EQ(db.fetchValue<std::string>("SELECT name FROM Catalog"), "My Archive");
    EXPECT_EQ(db.fetchValue<std::string>("SELECT url FROM Catalog"),
              "file:///Volumes/Photos/My%20Archive.lrcat");
    EXPECT_EQ(db.fetchValue<double>("SELECT startDate FROM Catalog"), 1000.5); // Unix seconds
    EXPECT_EQ(db.fetchValue<std::string>("SELECT name FROM Software"), "Lightroom");
    EXPECT_EQ(db.fetchValue<std::string>("SELECT volumeUUID FROM Volume"), photos.volumeUUID());
    // A missing UUID becomes an empty string and fails the length check. A UUID in text form has
    // 32 hex digits and 4 hyphens, 36 characters; comparing it with SQLite's upper() shows that
    // the letters are stored in capitals.
    const auto uuid = db.fetchValue<std::string>("SELECT uuid FROM Catalog").value_or("");
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid, db.fetchValue<std::string>("SELECT upper(uuid) FROM Catalog"));
}

TEST_F(CatalogCacheTest, DatesAndSizesWithoutValues) {
    CatalogCacheDatabase cache(configuration(), log.logger);
    CatalogInfo info = summary("/Volumes/Photos/Plain.lrcat", photos);
    info.sizeOnDisk = std::nullopt;
    cache.addCatalogFor("k-plain", info, 0, 0, {}, "");
    auto found = cache.catalogAnalytics("k-plain");
    ASSERT_TRUE(found && found->catalogInfo);
    // Dates missing from a first store read back as 1970 and a missing size as 0, so a reader of
    // the cache cannot tell them from real values of zero.
    EXPECT_EQ(found->catalogInfo->startDate, Date::since1970(0));
    EXPECT_EQ(found->catalogInfo->endDate, Date::since1970(0));
    EXPECT_EQ(found->catalogInfo->lastEditDate, Date::since1970(0));
    EXPECT_EQ(found->catalogInfo->sizeOnDisk, 0u);
    EXPECT_EQ(found->masterFileSize, 0u);
    EXPECT_TRUE(found->countOnDates.empty());

    // The largest byte count is stored as -1 and read back whole.
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    // SQLite integers are signed 64-bit, so 18446744073709551615 keeps its bits but appears as -1
    // in SQL. That is why -1 cannot stand for "no size": NULL does, and it reads back as 0 below.
    cache.addCatalogFor("k-plain", info, largest, 0, {}, "");
    EXPECT_EQ(cache.catalogAnalytics("k-plain")->masterFileSize, largest);
    {
        Database db(file());
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT masterFileSize FROM Catalog"), -1);
        // A record that never received a size.
        db.execute("UPDATE Catalog SET masterFileSize = NULL");
    }
    EXPECT_EQ(cache.catalogAnalytics("k-plain")->masterFileSize, 0u);
}

TEST_F(CatalogCacheTest, NothingIsStoredWithoutVolumeOrKey) {
    CatalogCacheDatabase cache(configuration(), log.logger);
    // The first call has a key but no volume, the second a volume but an empty key. Both carry a
    // count entry, so a partial write to any of the four tables would show in the row counts.
    cache.addCatalogFor("k1", summary("/Volumes/Photos/A.lrcat", std::nullopt), 1, 1, {{Date(), 1}}, "s");
    cache.addCatalogFor("", summary("/Volumes/Photos/A.lrcat", photos), 1, 1, {{Date(), 1}}, "s");
    for (std::string_view type : {"Catalog", "Volume", "Software", "CountGoupedByDate"})
        EXPECT_EQ(rows(type), 0) << type;
    EXPECT_EQ(cache.catalogAnalytics(""), std::nullopt);
}

TEST_F(CatalogCacheTest, StoringAgainUpdatesTheOneRecord) {
    CatalogCacheDatabase cache(configuration(), log.logger);
    cache.addCatalogFor("k", fullSummary("/Volumes/Photos/A.lrcat", photos), 5, 0,
                        {{Date::since1970(1), 1}, {Date::since1970(2), 2}, {Date::since1970(3), 3}}, "old");
    std::string firstUUID;
    {
        Database db(file());
        // Kept to show later that the second store updates the row in place; deleting and
        // inserting it again would be expected to give a new UUID.
        firstUUID = db.fetchValue<std::string>("SELECT uuid FROM Catalog").value_or("");
    }
    // A summary without dates, counts or size: the old dates and counts stay, the size becomes 0.
    CatalogInfo second = summary("/Volumes/Photos/A.lrcat", photos);
    second.sizeOnDisk = std::nullopt;
    second.albumCount = 2;
    // The first store had three count entries and this one has a single entry. One remaining row
    // in both the entry table and the link table proves that the old entries were replaced, not
    // added to.
    cache.addCatalogFor("k", second, 6, 0, {{Date::since1970(9), 9}}, "new");

    EXPECT_EQ(rows("Catalog"), 1);
    EXPECT_EQ(rows("CountGoupedByDate"), 1); // the old entries are deleted
    EXPECT_EQ(rows("Catalog_CountGoupedByDate"), 1);
    {
        Database db(file());
        EXPECT_EQ(db.fetchValue<std::string>("SELECT uuid FROM Catalog"), firstUUID);
    }
    const auto found = cache.catalogAnalytics("k");
    ASSERT_TRUE(found && found->catalogInfo);
    EXPECT_EQ(found->catalogInfo->startDate, Date::since1970(1000.5));
    EXPECT_EQ(found->catalogInfo->photoCount, (CatalogPhotoCount{10, 20, 3, 4, 40}));
    EXPECT_EQ(found->catalogInfo->videoCount, (CatalogVideoCount{5, 6, 7, 8}));
    EXPECT_EQ(found->catalogInfo->sizeOnDisk, 0u);
    EXPECT_EQ(found->catalogInfo->albumCount, 2);
    // Unlike the dates and counts, this flag is not kept from the first store: it was true and the
    // second summary leaves it false.
    EXPECT_FALSE(found->catalogInfo->hasActiveCloudSynchronization);
    EXPECT_EQ(found->countOnDates, (std::vector<CountOnDate>{{Date::since1970(9), 9}}));
    EXPECT_EQ(found->signature, "new");
    EXPECT_EQ(found->masterFileSize, 6u);
}

// Both files are called Archive.lrcat, so only the key tells them apart. Each look-up must return
// the signature or path stored under its own key.
TEST_F(CatalogCacheTest, SameNamedCatalogsOnTwoVolumesKeepTheirOwnEntries) {
    CatalogCacheDatabase cache(configuration(), log.logger);
    const CatalogVolume backup = volumeNamed("Backup", "AAAAAAAA-2222-3333-4444-555555555555");
    cache.addCatalogFor("key-photos", fullSummary("/Volumes/Photos/Archive.lrcat", photos), 1, 0, {}, "p");
    cache.addCatalogFor("key-backup", fullSummary("/Volumes/Backup/Archive.lrcat", backup), 2, 0, {}, "b");
    EXPECT_EQ(rows("Catalog"), 2);
    EXPECT_EQ(cache.catalogAnalytics("key-photos")->signature, "p");
    EXPECT_EQ(cache.catalogAnalytics("key-backup")->catalogInfo->url,
              fs::path("/Volumes/Backup/Archive.lrcat"));
}

TEST_F(CatalogCacheTest, CatalogsOfOneKindOnOneVolumeShareTheirRecords) {
    CatalogCacheDatabase cache(configuration(), log.logger);
    cache.addCatalogFor("a", summary("/Volumes/Photos/A.lrcat", photos), 0, 0, {}, "");
    cache.addCatalogFor("b", summary("/Volumes/Photos/B.lrcat", photos), 0, 0, {}, "");
    CatalogInfo other = summary("/Volumes/Photos/C.cocatalog", photos);
    other.type = CatalogType::CaptureOne;
    // Three catalogs now share one volume but have two kinds, which gives 3 Catalog rows, 1 Volume
    // row and 2 Software rows.
    cache.addCatalogFor("c", other, 0, 0, {}, "");
    EXPECT_EQ(rows("Catalog"), 3);
    EXPECT_EQ(rows("Volume"), 1);
    EXPECT_EQ(rows("Software"), 2);
    // Stored under the kind's fixed name, not the "Capture One" every text shows: a cache written
    // before a display name changed keeps finding its row.
    Database db(file());
    EXPECT_EQ(db.fetchValue<std::string>("SELECT name FROM Software WHERE name != 'Lightroom'"),
              "CaptureOne");
}

TEST_F(CatalogCacheTest, OlderFilesAreMigrated) {
    // SQLite creates a missing file but not a missing folder, and here the file is written before
    // any cache exists.
    fs::create_directories(file().parent_path());
    {
        // Builds a version 0 file by hand. The look-up key sits in fileUUID, the video count is
        // 12, the album count 6 and the face count 3, and the row has neither volume nor software.
        // The size of -1 must come back as the largest unsigned value.
        Database db(file());
        db.executeScript(R"(
            CREATE TABLE Catalog (uuid TEXT PRIMARY KEY, volume TEXT, software TEXT, name TEXT, url TEXT,
                fileUUID TEXT, catalogType INTEGER, rawMasterCount INTEGER, jpegMasterCount INTEGER,
                otherMasterCount INTEGER, sizeOnDisk INTEGER, versionCount INTEGER, videoCount INTEGER,
                albumCount INTEGER, facesCount INTEGER, startDate REAL, endDate REAL, lastEditDate REAL,
                masterFileSize INTEGER);
            CREATE TABLE Volume (uuid TEXT PRIMARY KEY, name TEXT, volumeUUID TEXT);
            CREATE TABLE Software (uuid TEXT PRIMARY KEY, name TEXT);
            CREATE TABLE CountGoupedByDate (uuid TEXT, date REAL, count INTEGER);
            INSERT INTO Catalog VALUES ('C-1', NULL, NULL, 'Old', 'file:///Volumes/Photos/Old.lrcat', 'key-v0', 2,
                1, 2, 3, 4096, 5, 12, 6, 3, 10, 20, 30, -1);
            PRAGMA user_version = 0;)");
    }
    CatalogCacheDatabase cache(configuration(), log.logger);
    const auto found = cache.catalogAnalytics("key-v0");
    ASSERT_TRUE(found && found->catalogInfo);
    // The single old video figure of 12 becomes the supported count, and facesCount is read as
    // faceCount. The old table had no signature column, so the signature comes back empty.
    EXPECT_EQ(found->catalogInfo->videoCount->supportedVideoCount, 12);
    EXPECT_EQ(found->catalogInfo->faceCount, 3);
    EXPECT_EQ(found->catalogInfo->albumCount, 6);
    EXPECT_EQ(found->catalogInfo->startDate, Date::since1970(10));
    EXPECT_EQ(found->signature, "");
    EXPECT_FALSE(found->catalogInfo->hasActiveCloudSynchronization);
    EXPECT_EQ(found->masterFileSize, std::numeric_limits<std::uint64_t>::max());
    Database db(file());
    EXPECT_EQ(catalog_cache::storedSchemaVersion(db), 5);
    for (std::string_view type : {"Master", "Version", "Photo", "Metadata"})
        EXPECT_TRUE(db.tableExists(type)) << type;
    const auto columns = db.columnNames("Catalog");
    // The old columns must be gone, not merely left unused beside their replacements.
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "facesCount"), 0);
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "videoCount"), 0);
    // The migrated file takes new summaries.
    cache.addCatalogFor("key-new", summary("/Volumes/Photos/New.lrcat", photos), 1, 0, {{Date(), 2}}, "n");
    EXPECT_EQ(cache.catalogAnalytics("key-new")->countOnDates.size(), 1u);
}

// A file of version 3 or 4 kept no raw + JPEG pairs: its rows keep what they hold, with no pairs, and
// lose their signature, so that the next look at each catalog reads its summary again.
TEST_F(CatalogCacheTest, AVersionThreeOrFourFileKeepsItsFiguresAndIsReadAgain) {
    struct Case {
        int version;
        const char* dropped;
    };
    // An older file is made by writing a current one, dropping the columns that version did not
    // have and setting the version back. Version 3 loses the synchronization flag and the pair
    // count, version 4 only the pair count.
    for (const Case& c : {Case{3, "ALTER TABLE Catalog DROP COLUMN hasActiveCloudSynchronization; "
                                  "ALTER TABLE Catalog DROP COLUMN dualFormatMasterCount;"},
                          Case{4, "ALTER TABLE Catalog DROP COLUMN dualFormatMasterCount;"}}) {
        TemporaryFolder here;
        const CatalogCacheConfiguration configuration{here.path() / "default.realm",
                                                      std::chrono::milliseconds(5000)};
        {
            CatalogCacheDatabase current(configuration, log.logger);
            CatalogInfo info = fullSummary("/Volumes/Photos/Old.lrcat", photos);
            current.addCatalogFor("key-old", info, 1, 0, {{Date::since1970(5), 5}}, "kept-signature");
            // This connection and `current` both close at the end of the block, so the cache
            // opened next is the first to see the lowered version.
            Database db(*configuration.fileURL);
            db.executeScript(std::string(c.dropped) + " PRAGMA user_version = " + std::to_string(c.version));
        }
        CatalogCacheDatabase cache(configuration, log.logger);
        const auto found = cache.catalogAnalytics("key-old");
        ASSERT_TRUE(found && found->catalogInfo) << c.version;
        EXPECT_EQ(found->signature, "") << c.version;
        // The stored pair count of 4 was dropped with its column and becomes 0; the other four
        // figures survive.
        EXPECT_EQ(found->catalogInfo->photoCount, (CatalogPhotoCount{10, 20, 3, 0, 40})) << c.version;
        EXPECT_EQ(found->catalogInfo->faceCount, 12) << c.version;
        EXPECT_EQ(found->catalogInfo->videoCount->supportedVideoCount, 5) << c.version;
        // The flag was stored as true. Version 4 still had the column and keeps it, while version
        // 3 lost it and reads false.
        EXPECT_EQ(found->catalogInfo->hasActiveCloudSynchronization, c.version == 4) << c.version;
        EXPECT_EQ(found->countOnDates, (std::vector<CountOnDate>{{Date::since1970(5), 5}})) << c.version;
        Database db(*configuration.fileURL);
        EXPECT_EQ(catalog_cache::storedSchemaVersion(db), 5) << c.version;
    }
}

TEST_F(CatalogCacheTest, ADamagedFileIsSetAside) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"not a database", [](const fs::path& file) { write(file, std::string(8192, 'x')); }},
        {"a migration that fails",
         [](const fs::path& file) {
             Database db(file);
             db.executeScript("CREATE TABLE Catalog (name TEXT); INSERT INTO Catalog VALUES ('x'); PRAGMA "
                              "user_version = 2;");
         }},
    };
    for (const auto& c : cases) {
        TemporaryFolder here;
        RecordingLogger lines;
        const fs::path file = here.path() / "default.realm";
        c.damage(file);
        CatalogCacheDatabase cache(CatalogCacheConfiguration{file, std::chrono::milliseconds(5000)},
                                   lines.logger);
        const auto names = here.names();
        // One name in the folder means that the damaged file was renamed, not copied, and that the
        // constructor has not yet made a new file in its place.
        ASSERT_EQ(names.size(), 1u) << c.name;
        EXPECT_TRUE(names[0].starts_with("default.realm.unreadable-")) << c.name;
        const auto logged = lines.lines();
        // Exactly two lines are expected, in this order: the error about the old file, then the
        // usual line with the path.
        ASSERT_EQ(logged.size(), 2u) << c.name;
        EXPECT_TRUE(logged[0].starts_with("Error: Unexpected error: ")) << logged[0];
        EXPECT_NE(logged[0].find(". Brontavel will try to remove the db file place at: Optional(file://" +
                                 file.string() + ")"),
                  std::string::npos)
            << logged[0];
        EXPECT_EQ(logged[1], "Info: Catalog cache database path: Optional(file://" + file.string() + ")");

        EXPECT_EQ(cache.catalogAnalytics("k"), std::nullopt);
        // The cache must be usable after the rename without being rebuilt. A count of 1 shows that
        // the new file starts empty: the row 'x' of the second case is not carried over.
        cache.addCatalogFor("k", summary("/Volumes/Photos/A.lrcat", photos), 0, 0, {}, "only");
        Database db(file);
        EXPECT_EQ(catalog_cache::count(db, "Catalog"), 1) << c.name;
        EXPECT_EQ(cache.catalogAnalytics("k")->signature, "only");
    }
}

TEST_F(CatalogCacheTest, ALockedOrNewerFileIsKept) {
    {
        // The block closes this cache before the holder connects, since a connection still open on
        // the file could keep the holder from getting its exclusive lock.
        CatalogCacheDatabase cache(configuration(), log.logger);
        cache.addCatalogFor("k", summary("/Volumes/Photos/A.lrcat", photos), 0, 0, {}, "kept");
    }
    // Another process holds the file exclusively.
    sqlite3* holder = nullptr;
    // In WAL mode readers carry on beside a writer, so BEGIN EXCLUSIVE alone would not block
    // look-ups. The exclusive locking mode is what shuts other connections out.
    ASSERT_EQ(sqlite3_open(file().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(holder,
                     "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE Catalog SET albumCount = 1;",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    RecordingLogger lines;
    // Waits 20 ms for the lock in place of the 5000 ms of the fixture, so the expected failure
    // comes quickly.
    CatalogCacheDatabase locked(CatalogCacheConfiguration{file(), std::chrono::milliseconds(20)},
                                lines.logger);
    // A locked file gives an empty look-up and an error in the log, but it must not be renamed as
    // a damaged one would be: its content is still good.
    EXPECT_EQ(locked.catalogAnalytics("k"), std::nullopt);
    for (const auto& name : folder.names(file().parent_path()))
        EXPECT_FALSE(name.starts_with("default.realm.unreadable")) << name;
    ASSERT_FALSE(lines.lines(LogLevel::error).empty());
    EXPECT_NE(lines.lines(LogLevel::error)[0].find("The file is kept"), std::string::npos);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The same cache object finds the record once the lock is gone, so one failed attempt must not
    // switch it off for good.
    EXPECT_EQ(locked.catalogAnalytics("k")->signature, "kept");

    // A file of a newer schema is left alone too.
    {
        Database db(file());
        // One above the current version 5. The cache finds nothing in such a file, but must not
        // set it aside.
        db.execute("PRAGMA user_version = 6");
    }
    RecordingLogger newer;
    CatalogCacheDatabase later(configuration(), newer.logger);
    EXPECT_EQ(later.catalogAnalytics("k"), std::nullopt);
    for (const auto& name : folder.names(file().parent_path()))
        EXPECT_FALSE(name.starts_with("default.realm.unreadable")) << name;
}

// Four threads store while the main thread keeps looking up a record that none of them writes. One
// cache object serves all five.
TEST_F(CatalogCacheTest, ConcurrentWritersAndLookupsNeverSeeABusyDatabase) {
    CatalogCacheDatabase cache(configuration(), log.logger);
    cache.addCatalogFor("main-key", fullSummary("/Volumes/Photos/Main.lrcat", photos), 1, 0, {{Date(), 1}},
                        "main");
    constexpr int writers = 4;
    constexpr int storesPerWriter = 20;
    // The extra count is for the main thread, so the stores and the look-ups begin together.
    std::latch start(writers + 1);
    std::atomic<int> writersDone{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            start.arrive_and_wait();
            for (int i = 0; i < storesPerWriter; ++i) {
                // Each store passes two different dates, i and i + 1, so a shared key written by
                // four threads must still end with two entries if each store replaces the earlier
                // ones as a whole.
                const std::vector<CountOnDate> counts = {{Date::since1970(i), i},
                                                         {Date::since1970(i + 1), w}};
                // Half the keys are shared by all writers, half are each writer's own.
                const std::string key = i % 2 ? fmt::format("shared-{}", i) : fmt::format("w{}-{}", w, i);
                cache.addCatalogFor(key,
                                    fullSummary(fmt::format("/Volumes/Photos/C{}-{}.lrcat", w, i), photos), i,
                                    0, counts, key);
            }
            writersDone.fetch_add(1);
        });
    }
    start.arrive_and_wait();
    int lookups = 0;
    // Runs until every writer is done and at least 50 look-ups were made, so fast writers cannot
    // leave the look-ups almost untested.
    while (writersDone.load() < writers || lookups < 50) {
        const auto found = cache.catalogAnalytics("main-key");
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->signature, "main");
        ++lookups;
    }
    for (auto& thread : threads)
        thread.join();
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(log.lines(LogLevel::error).empty()) << log.lines(LogLevel::error).front();
    // The main record, 4 x 10 keys of the writers' own for even i, and 10 shared keys for odd i
    // give 1 + 40 + 10 = 51.
    EXPECT_EQ(rows("Catalog"), 1 + writers * storesPerWriter / 2 + storesPerWriter / 2);
    // Each catalog owns exactly its two entries.
    EXPECT_EQ(rows("CountGoupedByDate"), 2 * rows("Catalog") - 1);
    EXPECT_EQ(rows("Volume"), 1);
}

namespace {

// How many open descriptors of this process name the file.
int openDescriptorsOf(const fs::path& file) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == file)
            ++count;
    }
    return count;
}

} // namespace

// A thread keeps its connection from one operation to the next, each thread has its own, and the
// cache closes them all when it goes.
TEST_F(CatalogCacheTest, EachThreadKeepsOneConnectionUntilTheCacheCloses) {
    // The links in /proc show resolved paths, so a temporary folder reached through a symbolic
    // link would never match. Only the folder is resolved because the file does not exist yet, and
    // canonical fails on a missing path.
    const fs::path path = fs::canonical(folder.path()) / "quor" / "default.realm";
    {
        CatalogCacheDatabase cache(configuration(), log.logger);
        cache.addCatalogFor("k", summary("/Volumes/Photos/A.lrcat", photos), 0, 0, {}, "kept");
        // Taken as the baseline after the first store, so the test compares against it and does
        // not assume how many descriptors one connection needs.
        const int afterFirst = openDescriptorsOf(path);
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(cache.catalogAnalytics("k")->signature, "kept");
        EXPECT_EQ(openDescriptorsOf(path), afterFirst) << "a look-up opened a connection of its own";

        std::vector<std::thread> threads;
        std::latch done(3);
        // Holds the three threads alive after their look-ups. Without it a thread could end before
        // the count, and the test could not tell what a living thread keeps open.
        std::latch leave(1);
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 5; ++i)
                    EXPECT_EQ(cache.catalogAnalytics("k")->signature, "kept");
                done.count_down();
                leave.wait();
            });
        done.wait();
        // Five look-ups in each of three threads add 3 descriptors, not 15: each thread opens the
        // file once and reuses its connection.
        EXPECT_EQ(openDescriptorsOf(path), afterFirst + 3);
        leave.count_down();
        for (auto& thread : threads)
            thread.join();
    }
    // Measured after the block, when the cache is gone. The connections of the three ended threads
    // must be closed as well as the one of the main thread.
    EXPECT_EQ(openDescriptorsOf(path), 0);
}
