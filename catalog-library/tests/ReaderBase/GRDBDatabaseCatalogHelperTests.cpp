/*
 * Checks how a GRDBDatabaseCatalogHelper loads, answers, watches and releases a SQLite catalog,
 * using throwaway databases and a small concrete reader whose fields steer each decision. A test
 * usually builds a source, creates the reader (which checks its form), sets the reader's fields
 * and then calls Load(), which either opens the source in place or makes a private copy. Load()
 * counts once: after unLoad() or a failed load the same reader answers false, so every further
 * attempt needs a new reader. Many tests record the source folder before the load and compare it
 * afterwards, because leaving the source unchanged matters as much as the rows read. The later
 * tests follow progress steps, the notifications sent through the shared NotificationCenter, and
 * an unload that runs while another thread is asking.
 */
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"

#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogNotifications.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LiveDatabases.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "platform/NotificationCenter/NotificationCenter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <latch>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

using namespace quor;
using quor::testing::addLiveRow;
using quor::testing::folderState;
using quor::testing::makeLiveWALDatabase;
using quor::testing::TestFolder;
namespace fs = std::filesystem;
namespace notifications = quor::catalog_notifications;
namespace files = quor::sqlite_catalog_files;

namespace {

enum class JournalMode { rollback, wal };

// A catalog database of `rows` items, closed again: a WAL database closed cleanly keeps its WAL
// mode in its header but has no "-wal" or "-shm" file beside it.
void makeDatabase(const fs::path& path, JournalMode mode, int rows = 3) {
    // The connection is a local, so it closes when the function returns. For a WAL database that
    // last close moves the log into the main file and deletes the side files; a test that needs a
    // live log uses makeLiveWALDatabase() instead.
    Database db(path);
    // The mode is set before the table exists, so everything that follows is written in that mode.
    db.execute(mode == JournalMode::wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE");
    db.execute("CREATE TABLE Item (id INTEGER PRIMARY KEY, name TEXT)");
    db.inTransaction(TransactionKind::immediate, [&](Database& d) {
        // Item 2 gets a NULL name. With the usual three rows the names are "item", NULL, "item",
        // so a set of names holds just "item" while the row count is 3; several expectations below
        // rest on this.
        for (int i = 1; i <= rows; ++i)
            d.execute("INSERT INTO Item (id, name) VALUES (?, ?)",
                      {i, i == 2 ? DatabaseValue() : DatabaseValue("item")});
    });
}

// Reads raw characters through istreambuf_iterator, which skips no whitespace, so two results are
// equal only when the bytes read are equal.
std::string fileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Lists one level and gives names without sizes or dates. It shows files that appeared or
// vanished; a changed file needs fileBytes() or folderState().
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// What `digest` reads from a plain copy of the database and its log, made in a scratch folder.
template <class Digest>
std::string digestOfCopiedFiles(const fs::path& source, const Digest& digest) {
    // Declared before the connection, so the connection is closed first and the folder goes after
    // it.
    TestFolder scratch;
    // Both files must exist, since copy_file throws when its source is absent. The "-shm" is left
    // out on purpose: it is only an index of the log, and SQLite builds it again when the copy is
    // opened.
    for (const auto& suffix : {"", "-wal"})
        fs::copy_file(source.string() + suffix, scratch.path() / (std::string("c.db") + suffix));
    Database copy(scratch.path() / "c.db");
    return digest(copy);
}

// A reader of a made-up catalog kind: a single file, or a package holding "Catalog.sqlite".
class TestReader : public GRDBDatabaseCatalogHelper, public virtual HasAlbums {
public:
    // This field and those down to copyOptions are the switches of the tests. They are set between
    // makeReader() and Load(), except this one, which has to be right while the reader is being
    // created.
    bool package = false;
    bool openInApp = false;
    // Where the reader claims its lock file would be. Setting it creates no file; a test makes the
    // file itself.
    std::optional<fs::path> lockFile;
    // When unset, the real free space of the disk is asked for. When set, this number is the
    // answer, unless capacityFails is on, which goes first.
    std::optional<std::int64_t> capacity;
    bool capacityFails = false;
    std::vector<std::shared_ptr<AlbumDefinition>> albumList;
    // Relative to the package and may hold a folder, as in "database/Photos.sqlite". A single-file
    // catalog ignores it, so a test may set it for both forms.
    std::string databaseName = "Catalog.sqlite"; // inside a package
    sqlite_catalog_files::CopyOptions copyOptions;

    // The answer follows the path the reader was given and resolves no link. For a catalog reached
    // through a link it therefore names the link.
    std::optional<fs::path> mainDatabaseUrl() const override {
        return package ? catalogUrl / databaseName : catalogUrl;
    }
    std::optional<fs::path> walDatabaseUrl() const override {
        // Appends to the whole file name instead of replacing the extension: "Catalog.lrcat" gives
        // "Catalog.lrcat-wal", the name SQLite itself uses.
        fs::path wal = *mainDatabaseUrl();
        wal += "-wal";
        return wal;
    }
    std::optional<fs::path> lockFileUrl() const override { return lockFile; }
    // Gives only the reader's own reasons for a copy: a forced one, or an application that has the
    // catalog open. The helper adds reasons of its own: a WAL source under the standard hint gets
    // false here and is copied all the same.
    bool shouldCopyDatabase(CatalogLoadingHint hint) override {
        return hint == CatalogLoadingHint::forceCopy || openInApp;
    }
    bool isCurrentlyOpenInApp() override { return openInApp; }
    bool catalogIsAPackage() const override { return package; }
    CatalogType getCatalogType() const override { return CatalogType::Lightroom; }
    std::string getCatalogName() const override { return catalogUrl.filename().string(); }
    // Both counts come from itemCount(), so a reader that is not loaded reports -1 in each.
    CatalogInfo getInfo() override {
        CatalogInfo info(getCatalogType(), catalogUrl);
        CatalogPhotoCount photos;
        photos.otherMasterCount = itemCount();
        photos.versionCount = photos.otherMasterCount;
        info.photoCount = photos;
        return info;
    }
    std::shared_ptr<const CatalogSignature> signature() override {
        // Built once and kept, as the readers do; the watcher asks for it from its own queue.
        std::lock_guard lock(_signatureMutex);
        // The first answer is kept for the life of the reader, even when rows are added later. The
        // watcher test needs this: after a write itemCount() gives 4 while the kept signature
        // still says 3. Ask for it after Load(), since the count of -1 from an unloaded reader
        // would be kept as well.
        if (!_signature) {
            // Runs with _signatureMutex held, which works because itemCount() does not take that
            // mutex.
            const auto count = itemCount();
            _signature = std::make_shared<CatalogSignature>(CatalogSignature::SignatureType::Catalog, "Test",
                                                            "1", count, count, 0, 0, 0, std::nullopt,
                                                            std::nullopt, std::nullopt);
        }
        return _signature;
    }
    // -1 when not loaded, also when unLoad() closes the pool under the question.
    std::int64_t itemCount() {
        // The pool is fetched once into a local, which is then both tested and used. Fetching it a
        // second time could find it gone if unLoad() ran in between.
        const auto pool = dbQueue.load();
        if (!pool)
            return -1;
        // A pool closed during the read throws, and that becomes the same -1 as no pool at all. An
        // empty table gives 0, so the two remain distinct.
        try {
            return pool->read(
                [](Database& db) { return fetchIntValue(db, "SELECT count(*) FROM Item").value_or(-1); });
        } catch (const DatabaseError&) {
            return -1;
        }
    }

    // Of the album questions only albums() gives data, from albumList. The others give nothing,
    // whatever the list holds.
    std::set<std::string> albumIds() override { return {}; }
    Albums albums() override { return albumList; }
    std::optional<bool> isRootAlbum(const std::string&) override { return std::nullopt; }
    std::shared_ptr<AlbumDefinition> album(const std::string&) override { return nullptr; }

protected:
    std::optional<std::int64_t> availableCapacityForCopies(const fs::path& folder) override {
        // Throws the exception a failing file system query would throw, so the helper's handling
        // of an unknown capacity can be tested without a broken disk.
        if (capacityFails)
            throw fs::filesystem_error("statfs", folder, std::make_error_code(std::errc::io_error));
        return capacity ? capacity : GRDBDatabaseCatalogHelper::availableCapacityForCopies(folder);
    }
    // Returns a copy, so hooks and limits must be set on the field before the helper asks for them
    // during the load.
    sqlite_catalog_files::CopyOptions databaseCopyOptions() const override { return copyOptions; }

private:
    // Guards _signature, which the owner and the watcher's queue can both ask for first.
    std::mutex _signatureMutex;
    std::shared_ptr<const CatalogSignature> _signature;
};

std::shared_ptr<TestReader> makeReader(const fs::path& url, bool package = false) {
    // The package flag must be known before init() checks the catalog's form.
    struct Maker : TestReader {
        // `package` belongs to the base class and cannot stand in Maker's initializer list, so it
        // is assigned in the body, which still runs before init().
        explicit Maker(bool isPackage) { package = isPackage; }
    };
    // The last argument goes on to Maker's constructor. A refused catalog gives an empty pointer,
    // which is why tests check the reader before they use it.
    return GRDBDatabaseCatalogHelper::make<Maker>(url, CatalogHelperConfiguration{}, package);
}

// True for an empty set too, so it proves a removal only where the test has also shown that there
// were copies.
bool allRemoved(const std::set<std::string>& paths) {
    return std::none_of(paths.begin(), paths.end(), [](const std::string& path) { return fs::exists(path); });
}

} // namespace

TEST(GRDBDatabaseCatalogHelperTests, RefusesTheWrongFormAtCreation) {
    TestFolder folder;
    const auto file = folder.path() / "Catalog.lrcat";
    makeDatabase(file, JournalMode::rollback);
    const auto package = folder.makeDirectory("Library.package");

    // A package must be a folder and a single-file catalog must not be one. This is settled at
    // creation, and a wrong form gives an empty pointer, not an exception.
    EXPECT_TRUE(makeReader(file, false));
    EXPECT_FALSE(makeReader(file, true)) << "a package reader on a single file";
    EXPECT_FALSE(makeReader(package, false)) << "a single-file reader on a folder";
    EXPECT_FALSE(makeReader(folder.path() / "missing.lrcat"));
    // An absent URL or path is refused like a wrong one, so callers can pass on an optional
    // without testing it first.
    EXPECT_FALSE(GRDBDatabaseCatalogHelper::make<TestReader>(std::nullopt, {}));
    EXPECT_FALSE(GRDBDatabaseCatalogHelper::makeWithPath<TestReader>(std::nullopt, {}));
    EXPECT_TRUE(GRDBDatabaseCatalogHelper::makeWithPath<TestReader>(file.string(), {}));
}

TEST(GRDBDatabaseCatalogHelperTests, PackageWithoutItsDatabaseIsAnErrorNotANewDatabase) {
    TestFolder folder;
    const auto package = folder.makeDirectory("Library.package");
    // Creation succeeds because the folder itself has the right form. That its database is absent
    // comes out only in Load().
    auto reader = makeReader(package, true);
    ASSERT_TRUE(reader);
    try {
        // The first failing load throws a CatalogError. A return value of false is kept for a
        // reader that has already failed or been unloaded.
        reader->Load();
        FAIL() << "loading a package without its database must fail";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
        EXPECT_EQ(error.payload(), localized("GRDBCatalogHelper.DatabaseFileMissing"));
    }
    // SQLite creates an absent file when it opens a path for writing, so an open without a look
    // beforehand would leave an empty database here.
    EXPECT_TRUE(namesIn(package).empty()) << "nothing may be created inside the package";
    EXPECT_FALSE(reader->isLoaded());
}

// Every way a source can be loaded, with its bytes and its folder unchanged in each.
TEST(GRDBDatabaseCatalogHelperTests, LoadsInPlaceReadOnlyOrFromAPrivateCopyWithoutChangingTheSource) {
    struct Case {
        const char* name;
        JournalMode mode;
        CatalogLoadingHint hint;
        bool openInApp;
        bool lockFile;
        bool openElsewhere; // another connection holds the database open (its WAL files exist)
        bool expectInPlace;
        // Copied file by file: every WAL source, never opened with SQLite; a rollback source with
        // nothing beside it is copied with an online backup.
        bool expectFileCopy;
    };
    // A forced copy, an open application or a lock file each rule out reading in place, and so
    // does WAL mode by itself. Another connection on a rollback source does not: its insert is
    // finished, no journal is left beside the file, and the source is read in place.
    const std::vector<Case> cases{
        {"rollback", JournalMode::rollback, CatalogLoadingHint::standard, false, false, false, true, false},
        {"rollback forced copy", JournalMode::rollback, CatalogLoadingHint::forceCopy, false, false, false,
         false, false},
        {"rollback open in its application", JournalMode::rollback, CatalogLoadingHint::standard, true, false,
         false, false, false},
        {"rollback with lock file", JournalMode::rollback, CatalogLoadingHint::standard, false, true, false,
         false, false},
        {"rollback used by another connection", JournalMode::rollback, CatalogLoadingHint::standard, false,
         false, true, true, false},
        {"wal closed cleanly", JournalMode::wal, CatalogLoadingHint::standard, false, false, false, false,
         true},
        {"wal forced copy", JournalMode::wal, CatalogLoadingHint::forceCopy, false, false, false, false,
         true},
        {"wal open elsewhere", JournalMode::wal, CatalogLoadingHint::standard, false, false, true, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const auto source = folder.path() / "Catalog.lrcat";
        makeDatabase(source, c.mode);
        // Must stay open until the last comparison. If the last connection on a WAL database
        // closes, SQLite moves the log into the main file and deletes it, and the source would
        // change through the test's own doing.
        std::unique_ptr<Database> other;
        int expectedRows = 3;
        if (c.openElsewhere) {
            other = std::make_unique<Database>(source);
            // Without automatic checkpoints the new row stays in the log, so a copy of the main
            // file alone would show three rows instead of four. On a rollback source the setting
            // has no effect, and the row goes straight into the main file.
            other->execute("PRAGMA wal_autocheckpoint = 0");
            other->execute(
                "INSERT INTO Item (id, name) VALUES (10, 'pending')"); // in the WAL for a WAL source
            expectedRows = 4;
        }
        if (c.lockFile)
            folder.makeFile("Catalog.lrcat.lock", "");
        // Taken after all preparation, including the extra row and the lock file, so that a
        // difference later can come only from the reader.
        const std::string bytesBefore = fileBytes(source);
        const auto namesBefore = namesIn(folder.path());

        auto log = quor::testing::catalogLogCapture();
        // Drops messages of earlier cases, since one left from them would pass for a file copy in
        // this case.
        log->clear();
        auto reader = makeReader(source);
        ASSERT_TRUE(reader);
        reader->openInApp = c.openInApp;
        if (c.lockFile)
            reader->lockFile = folder.path() / "Catalog.lrcat.lock";
        ASSERT_TRUE(reader->Load(c.hint));
        EXPECT_TRUE(reader->Load(c.hint)) << "a loaded reader answers true at once";
        EXPECT_EQ(reader->isReadingInPlace(), c.expectInPlace);
        const auto messages = log->messages();
        // A result of 0 from find() means the message starts with these words. A database copied
        // with an online backup must not log them.
        EXPECT_EQ(
            std::any_of(messages.begin(), messages.end(),
                        [](const std::string& m) { return m.find("database copied file by file") == 0; }),
            c.expectFileCopy);
        EXPECT_EQ(reader->itemCount(), expectedRows);
        // Asks for the column as "NAME" though the query says "name": the case of a column name
        // does not matter. The NULL of item 2 is left out and equal names fall together, so four
        // rows give two strings.
        EXPECT_EQ(
            reader->allStrings("SELECT name FROM Item", "NAME"),
            (c.openElsewhere ? std::set<std::string>{"item", "pending"} : std::set<std::string>{"item"}));

        // Kept before unLoad(), so that the paths can be looked up on disk afterwards.
        const auto copies = reader->pathsOfTemporaryFiles();
        if (c.expectInPlace) {
            EXPECT_EQ(reader->databaseUrl(), source);
            EXPECT_TRUE(copies.empty());
            // Reading in place must also be read-only: a write through the reader's own pool has
            // to fail, not change the user's catalog.
            EXPECT_THROW(reader->dbQueue->write([](Database& db) { db.execute("DELETE FROM Item"); }),
                         DatabaseError);
        } else {
            ASSERT_TRUE(reader->databaseUrl());
            // The copy lies in the folder this reader owns, which lets unLoad() remove the folder
            // along with everything in it.
            EXPECT_EQ(reader->databaseUrl()->parent_path(), reader->temporaryFolder());
            EXPECT_EQ(reader->databaseUrl()->extension(), ".db");
            EXPECT_TRUE(fs::exists(*reader->databaseUrl()));
            EXPECT_TRUE(copies.count(reader->databaseUrl()->string()));
        }
        // Checked while the reader is still loaded, when a side file made by its connection would
        // be visible. The same check after unLoad() covers what closing might leave.
        EXPECT_EQ(namesIn(folder.path()), namesBefore) << "nothing may be created beside the source";

        reader->unLoad();
        EXPECT_FALSE(reader->isLoaded());
        EXPECT_TRUE(allRemoved(copies)) << "unLoad() removes every copy";
        EXPECT_FALSE(fs::exists(reader->temporaryFolder())) << "and the reader's own folder";
        EXPECT_FALSE(reader->Load(c.hint)) << "an unloaded reader does not load again";
        EXPECT_FALSE(reader->isLoaded());

        EXPECT_EQ(fileBytes(source), bytesBefore) << "the source's bytes must not change";
        EXPECT_EQ(namesIn(folder.path()), namesBefore);
        // Released only now, after the bytes and names have been compared, because this close may
        // rewrite a WAL source.
        other.reset();
    }
}

// A WAL library is never opened with SQLite: its three files are copied byte for byte and only the
// copy is opened, also when it is reached through a link to the database file or to its package.
TEST(GRDBDatabaseCatalogHelperTests, AWALLibraryIsReadFromItsLogAndNoneOfItsFilesIsTouched) {
    struct Case {
        const char* name;
        bool package;
        enum { direct, linkToFile, linkToPackage } access;
        CatalogLoadingHint hint;
    };
    const std::vector<Case> cases{
        {"file", false, Case::direct, CatalogLoadingHint::standard},
        {"file, forced copy", false, Case::direct, CatalogLoadingHint::forceCopy},
        {"link to the file", false, Case::linkToFile, CatalogLoadingHint::standard},
        {"link to the file, forced copy", false, Case::linkToFile, CatalogLoadingHint::forceCopy},
        {"package", true, Case::direct, CatalogLoadingHint::standard},
        {"link to the package", true, Case::linkToPackage, CatalogLoadingHint::standard},
        {"link to the package, forced copy", true, Case::linkToPackage, CatalogLoadingHint::forceCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const fs::path source = c.package
                                    ? folder.makeDirectory("Library.photoslibrary/database") / "Photos.sqlite"
                                    : folder.path() / "Catalog.lrcat";
        makeLiveWALDatabase(source, 3);
        // These two checks guard the setup. With an empty log or no "-shm" the case would pass
        // without showing that live side files are left alone.
        ASSERT_TRUE(fs::file_size(files::companion(source, files::walSuffix)) > 0);
        ASSERT_TRUE(fs::exists(files::companion(source, files::shmSuffix)));
        {
            // The rows are in the log only: the main file alone holds no table.
            TestFolder scratch;
            // Copied without its log, so SQLite sees just the pages that have reached the main
            // file.
            fs::copy_file(source, scratch.path() / "main.db");
            Database mainOnly(scratch.path() / "main.db");
            // Not even the CREATE TABLE has arrived there. A reader that overlooked the log could
            // thus never find the three rows expected below.
            EXPECT_EQ(mainOnly.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master"), 0);
        }

        // The links live in a folder of their own, so making them does not alter the state of the
        // library's folder.
        TestFolder links;
        // A package is opened by its top folder, while `source` points to the database two levels
        // down.
        fs::path catalog = c.package ? folder.path() / "Library.photoslibrary" : source;
        // The log lies beside the real file and not beside the link, so the path that
        // walDatabaseUrl() builds, "Linked.lrcat-wal", does not exist. The rows are found only if
        // the link is resolved before the side files are looked for.
        if (c.access == Case::linkToFile) {
            fs::create_symlink(source, links.path() / "Linked.lrcat");
            catalog = links.path() / "Linked.lrcat";
        } else if (c.access == Case::linkToPackage) {
            fs::create_directory_symlink(catalog, links.path() / "Linked.photoslibrary");
            catalog = links.path() / "Linked.photoslibrary";
        }
        const auto before = folderState(folder.path());
        const auto linksBefore = folderState(links.path());

        auto reader = makeReader(catalog, c.package);
        ASSERT_TRUE(reader);
        // Can be set this late because creation checks only that the package is a folder. The name
        // is needed in Load().
        reader->databaseName = "database/Photos.sqlite";
        ASSERT_TRUE(reader->Load(c.hint));
        EXPECT_FALSE(reader->isReadingInPlace());
        EXPECT_EQ(reader->itemCount(), 3) << "the rows of the log are read";
        // Compared once while the copy is open and again after unLoad(), so a change made by
        // either step is found.
        EXPECT_EQ(folderState(folder.path()), before) << "nothing of the library may change, dates included";
        reader->unLoad();
        EXPECT_EQ(folderState(folder.path()), before);
        EXPECT_EQ(folderState(links.path()), linksBefore);
    }
}

// Libraries written by Photos itself, on a temporary copy of the test data: the current one holds
// its albums only in its "-wal"; the legacy one has an empty "-wal". Any connection on them would
// rebuild their "-shm".
TEST(GRDBDatabaseCatalogHelperTests, RealPhotosLibrariesAreReadWithoutTouchingTheirFiles) {
    struct Case {
        const char* library;
        const char* database;
        const char* query;
        std::int64_t expected;
        CatalogType kind;
    };
    const std::vector<Case> cases{
        {"Test-Empty-Library-Ventura-13-5.photoslibrary", "database/Photos.sqlite",
         "SELECT count(*) FROM ZGENERICALBUM", 45, CatalogType::NewApplePhotos},
        {"Empty-Library-4.0-3461.7.150.photoslibrary", "database/photos.db", "SELECT count(*) FROM RKAlbum",
         22, CatalogType::ApplePhotos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        TestFolder folder;
        const fs::path library = folder.path() / c.library;
        // Works on a copy, so that a failing test cannot spoil the shared test data for later
        // runs.
        fs::copy(fs::path(QUOR_TEST_DATA_DIR) / c.library, library, fs::copy_options::recursive);
        // Taken before the catalog type is asked for, so detecting the type is held to the same
        // rule as loading: no file may change.
        const auto before = folderState(folder.path());
        EXPECT_EQ(CatalogHelperFactory::getCatalogType(library.string()), c.kind);

        for (const auto hint : {CatalogLoadingHint::standard, CatalogLoadingHint::forceCopy}) {
            // Each hint gets a new reader, since one that was unloaded does not load again. Both
            // use the same library, which must therefore come unchanged out of the first round.
            auto reader = makeReader(library, true);
            ASSERT_TRUE(reader);
            reader->databaseName = c.database;
            ASSERT_TRUE(reader->Load(hint));
            EXPECT_FALSE(reader->isReadingInPlace());
            EXPECT_EQ(reader->dbQueue->read([&](Database& db) { return fetchIntValue(db, c.query); }),
                      c.expected);
            reader->unLoad();
            EXPECT_EQ(folderState(folder.path()), before)
                << "nothing of the library may change, dates included";
        }
    }
}

TEST(GRDBDatabaseCatalogHelperTests, ACopyIsTakenAgainWhenTheSourceChangesWhileItIsRead) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeLiveWALDatabase(source, 3);
    auto reader = makeReader(source);
    std::vector<std::pair<std::string, int>> reads;
    reader->copyOptions.afterReadingFile = [&](const fs::path& file, int attempt) {
        // Runs after each file of each attempt, so the list shows the order of reading and where a
        // new attempt begins. The row is added in attempt 1 only; attempt 2 finds a source at rest
        // and can succeed.
        reads.emplace_back(file.filename().string(), attempt);
        // Its application commits a row between the reads of the main file and of the log.
        if (file == source && attempt == 1)
            addLiveRow(source, 4);
    };
    ASSERT_TRUE(reader->Load());
    EXPECT_EQ(reader->itemCount(), 4) << "the second copy holds the row written during the first";
    // All three files are read in attempt 1 although the change came right after the first. The
    // attempt is judged when its reads are done, and the next one begins again with the main file,
    // so no file of a rejected attempt is mixed with newer ones.
    const std::vector<std::pair<std::string, int>> expected{
        {"Catalog.lrcat", 1}, {"Catalog.lrcat-wal", 1}, {"Catalog.lrcat-shm", 1},
        {"Catalog.lrcat", 2}, {"Catalog.lrcat-wal", 2}, {"Catalog.lrcat-shm", 2}};
    EXPECT_EQ(reads, expected);

    // Its application closes and deletes the "-shm" before it is read: copied again without it.
    TestFolder other;
    const auto closing = other.path() / "Catalog.lrcat";
    makeLiveWALDatabase(closing, 3);
    auto second = makeReader(closing);
    int lastAttempt = 0;
    // The "-shm" disappears after the main file has been read, so attempt 1 does not match what it
    // started from. Attempt 2 manages with the main file and the log, from which SQLite can
    // rebuild the index.
    second->copyOptions.afterReadingFile = [&](const fs::path& file, int attempt) {
        lastAttempt = attempt;
        if (file == closing && attempt == 1)
            fs::remove(files::companion(closing, files::shmSuffix));
    };
    ASSERT_TRUE(second->Load());
    EXPECT_EQ(lastAttempt, 2);
    EXPECT_EQ(second->itemCount(), 3);
}

// Its application moves the whole log into the main file and starts the log over while the main file
// is read, within one tick of the clock that dates files (here: the dates put back), and the sizes stay:
// only the log's header tells, and the copy is taken again.
TEST(GRDBDatabaseCatalogHelperTests, ALogStartedOverWhileTheMainFileIsReadIsSeenWhenTheDatesStay) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    const auto wal = files::companion(source, files::walSuffix);
    const auto shm = files::companion(source, files::shmSuffix);
    makeLiveWALDatabase(source, 3);
    // Each call opens a connection of its own, as the application would. With startOver it first
    // moves the whole log into the main file, and the statement after that writes from the
    // beginning of the log again.
    const auto write = [&](const char* sql, bool startOver) {
        Database db(source);
        db.execute("PRAGMA wal_autocheckpoint = 0");
        if (startOver)
            db.forEachRow("PRAGMA wal_checkpoint(RESTART)", {}, [](const Row&) { return false; });
        db.execute(sql);
        // The last connection to close would otherwise empty the log into the main file and delete
        // it. The setting belongs to one connection, so every writer here has to set it again.
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    };
    // The main file holds the table; the log, its later rows.
    write("UPDATE Item SET name = 'logged'", true);
    auto reader = makeReader(source);
    int lastAttempt = 0;
    reader->copyOptions.afterReadingFile = [&](const fs::path& file, int attempt) {
        // Counts on every call, also those that return early, so that it ends as the number of the
        // last attempt.
        lastAttempt = attempt;
        if (file != source || attempt != 1)
            return;
        // Dates and sizes are kept before the write so that the dates can be put back and the
        // sizes shown to be equal. An ASSERT that fails in here leaves only this lambda, not the
        // test.
        std::map<fs::path, std::pair<struct stat, std::uintmax_t>> dates;
        for (const auto& path : {source, wal, shm}) {
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            dates[path] = {info, fs::file_size(path)};
        }
        write("UPDATE Item SET name = 'started over'", true);
        for (const auto& [path, kept] : dates) {
            // If a size changed, it alone would reveal the write, and the test would no longer
            // show that the log's header is compared.
            EXPECT_EQ(fs::file_size(path), kept.second) << path;
            // Access time first, then modification time, the order utimensat() expects.
            const struct timespec times[2] = {kept.first.st_atim, kept.first.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
    };
    ASSERT_TRUE(reader->Load());
    EXPECT_EQ(lastAttempt, 2);
    // The UPDATE has no WHERE, so a copy from after the restart shows the new name in each of the
    // three rows.
    EXPECT_EQ(reader->dbQueue->read([](Database& db) {
        return fetchIntValue(db, "SELECT count(*) FROM Item WHERE name = 'started over'");
    }),
              3);
}

// A large catalog is copied by several threads at once: the copy holds every byte of the main file in
// its place, and the rows only its log holds.
TEST(GRDBDatabaseCatalogHelperTests, ALargeLiveCatalogIsCopiedWhole) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeLiveWALDatabase(source, 3);
    {
        Database db(source);
        db.execute("PRAGMA wal_autocheckpoint = 0");
        db.execute("CREATE TABLE Blob (id INTEGER PRIMARY KEY, bytes BLOB)");
        // Thirty-four parts of a megabyte each, each of its own bytes, moved into the main file.
        for (int i = 0; i < 34; ++i)
            db.execute("INSERT INTO Blob (id, bytes) VALUES (?, randomblob(1048576))", {i});
        // Unlike a passive checkpoint, TRUNCATE also cuts the log to length zero. The row inserted
        // next is then all the log holds, and the large blobs are all in the main file.
        db.forEachRow("PRAGMA wal_checkpoint(TRUNCATE)", {}, [](const Row&) { return false; });
        db.execute("INSERT INTO Item (id, name) VALUES (4, 'logged')");
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // 34 blobs of 1,048,576 bytes make at least 34 MB, and the limit 32u << 20 is 33,554,432
    // bytes, so the blobs alone exceed it.
    ASSERT_GT(fs::file_size(source), 32u << 20) << "large enough to be copied in parts";
    const auto digest = [](Database& db) {
        std::string all;
        // Takes 64 bytes at a different place in each blob: id 0 from byte 1, id 33 from byte
        // 135,169. Since every blob is random, a part copied to the wrong place changes the text.
        // Each row adds 128 hex digits and the length "1048576", so 135 characters, without
        // comparing 34 MB.
        db.forEachRow("SELECT hex(substr(bytes, 1 + id * 4096, 64)) || length(bytes) FROM Blob ORDER BY id",
                      {}, [&](const Row& row) { all += row.get<std::string>(0); });
        return all;
    };
    // The expected text comes from a plain copy, since opening the source itself could alter its
    // side files before their state is recorded.
    const std::string expected = digestOfCopiedFiles(source, digest);
    const auto before = folderState(folder.path());
    auto reader = makeReader(source);
    ASSERT_TRUE(reader->Load());
    EXPECT_EQ(reader->itemCount(), 4) << "the row of the log is read";
    // Compares with the source's text, which covers the main file; the count of 4 above covers the
    // log.
    EXPECT_EQ(reader->dbQueue->read(digest), expected);
    reader->unLoad();
    EXPECT_EQ(folderState(folder.path()), before);
}

// A log started over keeps its length: the frames after those written since hold older pages that its
// opening never replays, and the copy leaves them out. Read back, it holds what the whole files hold.
TEST(GRDBDatabaseCatalogHelperTests, OnlyThePartOfALogItsOpeningReplaysIsCopied) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    const auto wal = files::companion(source, files::walSuffix);
    makeLiveWALDatabase(source, 3);
    {
        Database db(source);
        db.execute("PRAGMA wal_autocheckpoint = 0");
        // 200 rows of 2,000 hex digits put at least 400,000 bytes into the log. That makes the
        // later two single-row writes tiny beside it.
        db.inTransaction(TransactionKind::immediate, [](Database& d) {
            for (int i = 10; i < 210; ++i)
                d.execute("INSERT INTO Item (id, name) VALUES (?, hex(randomblob(1000)))", {i});
        });
        // Every frame moved into the main file; the next write starts the log over from its beginning.
        db.forEachRow("PRAGMA wal_checkpoint(PASSIVE)", {}, [](const Row&) { return false; });
        // This is the write that starts the log over. A passive checkpoint does not shorten the
        // file, so the new frames overwrite its beginning and the old ones remain behind them.
        db.execute("UPDATE Item SET name = 'logged' WHERE id = 2");
        db.execute("INSERT INTO Item (id, name) VALUES (4, 'logged')");
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // The full length on disk, old frames included. It is also passed on as the limit for the
    // search.
    const auto walSize = static_cast<off_t>(fs::file_size(wal));
    off_t inUse = 0;
    {
        const int fd = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        inUse = files::walLengthInUse(fd, walSize);
        ::close(fd);
    }
    // Two single-row writes against 400,000 bytes or more: if more than a tenth were in use, the
    // log would not have started over and the test would prove nothing.
    ASSERT_LT(inUse, walSize / 10) << "the log holds mostly frames from before it was started over";
    // The header alone is 32 bytes, so more than that means at least one frame has been found
    // current.
    ASSERT_GT(inUse, 32);
    const auto digest = [](Database& db) {
        std::string all;
        db.forEachRow("SELECT id || ':' || name FROM Item ORDER BY id", {},
                      [&](const Row& row) { all += row.get<std::string>(0) + "\n"; });
        return all;
    };
    const std::string expected = digestOfCopiedFiles(source, digest);
    // Both new rows must be in the expected text. Without them a copy that lost its log could
    // still compare equal.
    ASSERT_NE(expected.find("4:logged"), std::string::npos);
    ASSERT_NE(expected.find("2:logged"), std::string::npos);

    const auto before = folderState(folder.path());
    TestFolder copies;
    std::vector<fs::path> written;
    // Calls the copy directly, because the length of the copied log can be measured only before a
    // connection touches it. The same source goes through a whole reader further down.
    const auto result = files::copyDatabase(source, wal, copies.path() / "copy.db", written);
    ASSERT_EQ(result.method, files::CopyMethod::fileCopy);
    // Guards the index below: after the main file comes the log.
    ASSERT_GE(result.files.size(), 2u);
    EXPECT_EQ(result.files[1], files::companion(copies.path() / "copy.db", files::walSuffix));
    // Measured before the copy is opened, since opening and closing it lets SQLite work through
    // the log and delete it.
    EXPECT_EQ(static_cast<off_t>(fs::file_size(result.files[1])), inUse);
    {
        Database copy(copies.path() / "copy.db");
        EXPECT_EQ(digest(copy), expected);
    }
    EXPECT_EQ(folderState(folder.path()), before);

    auto reader = makeReader(source);
    ASSERT_TRUE(reader->Load());
    EXPECT_EQ(reader->dbQueue->read(digest), expected);
    reader->unLoad();
    EXPECT_EQ(folderState(folder.path()), before);
}

// The part of a log that is kept, on logs made byte by byte: it ends before the first frame found
// without the header's salts, and a log whose header would not be taken is kept whole.
TEST(GRDBDatabaseCatalogHelperTests, TheLengthOfALogInUseEndsAtItsFirstFrameFromBefore) {
    constexpr std::uint32_t pageSize = 512;
    // A frame is a 24-byte header and one page, here 536 bytes. Small pages keep the made-up logs
    // short.
    constexpr off_t frameSize = 24 + pageSize;
    // Writes the highest byte first: 0x11223344 becomes the bytes 11 22 33 44, the order in which
    // a log stores its header fields.
    const auto put32 = [](std::string& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    };
    // 'C' a frame with the header's salts, 'S' one left from before; `tail` bytes of a torn frame.
    const auto makeLog = [&](std::uint32_t magic, std::uint32_t page, std::string_view frames, off_t tail) {
        // The checksums stay unset here and in the frames. The cases still give their lengths, so
        // salts decide the length and checksums play no part.
        std::string bytes(32, '\0');
        put32(bytes, 0, magic);
        put32(bytes, 4, 3007000);
        put32(bytes, 8, page);
        // The two salts of the current log. A frame belongs to it only when it repeats both, at
        // its own offsets 8 and 12.
        put32(bytes, 16, 0x11111111);
        put32(bytes, 20, 0x22222222);
        for (std::size_t f = 0; f < frames.size(); ++f) {
            std::string frame(static_cast<std::size_t>(frameSize), 'p');
            put32(frame, 0, static_cast<std::uint32_t>(f + 1));
            // An old frame has a first salt one lower and an unrelated second one, as SQLite
            // leaves them: a restart adds one to the first and picks the second anew.
            put32(frame, 8, frames[f] == 'C' ? 0x11111111 : 0x11111110);
            put32(frame, 12, frames[f] == 'C' ? 0x22222222 : 0x5A5A5A5A);
            bytes += frame;
        }
        // Shorter than a frame in the cases below, like a write that was cut off partway.
        bytes += std::string(static_cast<std::size_t>(tail), 't');
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        off_t expected; // -1: the whole file
    };
    // Worked through for "CCSSS": the file has 32 + 5 * 536 = 2,712 bytes, and the kept part is 32
    // + 2 * 536 = 1,104. For "SSSS" only the header remains, 32 bytes. With "CCC" and 100 torn
    // bytes no old frame is found, so all 1,740 bytes are kept.
    const std::vector<Case> cases{
        {"empty file", "", -1},
        {"shorter than a header", std::string(20, 'x'), -1},
        {"every frame current", makeLog(0x377F0682, pageSize, "CCCCC", 0), -1},
        {"other byte order", makeLog(0x377F0683, pageSize, "CCSSS", 0), 32 + 2 * frameSize},
        {"frames from before after two", makeLog(0x377F0682, pageSize, "CCSSS", 0), 32 + 2 * frameSize},
        {"started over, nothing written since", makeLog(0x377F0682, pageSize, "SSSS", 0), 32},
        {"one current frame of many", makeLog(0x377F0682, pageSize, "CSSSSSSSSSSSSSSSSSSS", 0),
         32 + frameSize},
        {"a torn frame at the end", makeLog(0x377F0682, pageSize, "CCC", 100), -1},
        {"a torn frame after one from before", makeLog(0x377F0682, pageSize, "CCS", 100), 32 + 2 * frameSize},
        // A damaged log: its replay stops at its first frame without the salts; the copy holds more.
        {"damaged, a current frame after one from before", makeLog(0x377F0682, pageSize, "CSCCC", 0), -1},
        {"not a log", makeLog(0x12345678, pageSize, "CCSSS", 0), -1},
        {"page size no power of two", makeLog(0x377F0682, 1000, "CCSSS", 0), -1},
        {"page size too small", makeLog(0x377F0682, 256, "CCSSS", 0), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const fs::path log = folder.makeFile("Catalog.lrcat-wal", c.bytes);
        const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto size = static_cast<off_t>(c.bytes.size());
        // A negative expectation stands for the whole file, whose size differs from case to case.
        EXPECT_EQ(files::walLengthInUse(fd, size), c.expected < 0 ? size : c.expected);
        ::close(fd);
    }
}

TEST(GRDBDatabaseCatalogHelperTests, ASourceThatKeepsChangingWhileItIsCopiedCannotBeLoaded) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeLiveWALDatabase(source, 3);
    auto reader = makeReader(source);
    int attempts = 0;
    // Kept small so the loop of attempts ends quickly; the count checked at the end is this same
    // number.
    reader->copyOptions.maximumAttempts = 3;
    reader->copyOptions.afterReadingFile = [&](const fs::path& file, int attempt) {
        if (file != source)
            return;
        // Counts once per attempt, since calls for the side files have already returned.
        attempts = attempt;
        // Lengthens the log by five bytes after the main file was read, in every attempt, so none
        // of them matches its start. The stream is a temporary and is closed, and so written out,
        // at the end of this statement.
        std::ofstream(files::companion(source, files::walSuffix), std::ios::binary | std::ios::app)
            << "frame";
    };
    try {
        reader->Load();
        FAIL() << "a source that never holds still cannot be loaded";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
        // This failure has a text of its own, apart from the one for files that are no database,
        // and it names the source.
        EXPECT_EQ(error.payload(),
                  formatLocalized(localized("GRDBCatalogHelper.SourceKeptChanging"), source.string()));
        EXPECT_NE(error.payload()->find(source.string()), std::string::npos) << *error.payload();
    }
    EXPECT_EQ(attempts, 3);
    EXPECT_FALSE(reader->isLoaded());
    EXPECT_TRUE(allRemoved(reader->pathsOfTemporaryFiles())) << "no partial copy is left behind";
    // The second call answers false without throwing and without another round of copying.
    EXPECT_FALSE(reader->Load()) << "a failed load is not retried";
}

// An empty file or one of another kind would open as an empty database and fail only at the first
// query; it fails at once, naming the file.
TEST(GRDBDatabaseCatalogHelperTests, AFileThatIsNotADatabaseCannotBeLoaded) {
    struct Case {
        const char* name;
        bool package;
        std::string contents;
        CatalogLoadingHint hint;
    };
    const std::vector<Case> cases{
        {"empty catalog file", false, "", CatalogLoadingHint::standard},
        {"empty catalog file, forced copy", false, "", CatalogLoadingHint::forceCopy},
        {"empty database in a package", true, "", CatalogLoadingHint::standard},
        {"text file", false, "not a database, though it is long enough to hold a header",
         CatalogLoadingHint::standard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        // The package case places the file where databaseName will point, so the load gets as far
        // as the contents.
        const fs::path database =
            c.package ? folder.makeFile("Library.photoslibrary/database/Photos.sqlite", c.contents)
                      : folder.makeFile("Catalog.lrcat", c.contents);
        const auto before = folderState(folder.path());
        auto reader = makeReader(c.package ? folder.path() / "Library.photoslibrary" : database, c.package);
        ASSERT_TRUE(reader);
        reader->databaseName = "database/Photos.sqlite";
        try {
            reader->Load(c.hint);
            FAIL() << "loading must fail";
        } catch (const CatalogError& error) {
            EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
            // For a package the message names the database inside it and not the package, because
            // that is the file at fault.
            EXPECT_EQ(error.payload(),
                      formatLocalized(localized("GRDBCatalogHelper.NotADatabase"), database.string()));
        }
        EXPECT_FALSE(reader->isLoaded());
        EXPECT_EQ(folderState(folder.path()), before);
    }
}

// A FIFO in the catalog's place is there but is no file to read: it is named as such, never opened
// (opening it would block) and never called missing.
TEST(GRDBDatabaseCatalogHelperTests, AFIFOInTheCatalogsPlaceIsNotARegularFile) {
    TestFolder folder;
    const fs::path fifo = folder.path() / "Catalog.lrcat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Accepted at creation, where only a folder is refused for a single-file reader. What kind of
    // file it is comes up in Load().
    auto reader = makeReader(fifo);
    ASSERT_TRUE(reader);
    try {
        reader->Load();
        FAIL() << "loading must fail";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
        EXPECT_EQ(error.payload(),
                  formatLocalized(localized("GRDBCatalogHelper.NotARegularFile"), fifo.string()));
    }
    EXPECT_FALSE(reader->isLoaded());
}

TEST(GRDBDatabaseCatalogHelperTests, ALockFileBesideTheRealCatalogIsSeenThroughALink) {
    TestFolder folder, links;
    const auto source = folder.path() / "Catalog.lrcat";
    // In rollback mode and without a forced copy this catalog would be read in place, so a copy
    // here can only be due to the lock file.
    makeDatabase(source, JournalMode::rollback);
    folder.makeFile("Catalog.lrcat.lock", "");
    fs::create_symlink(source, links.path() / "Catalog.lrcat");
    auto reader = makeReader(links.path() / "Catalog.lrcat");
    // No file exists at this path; the real lock file lies beside the link's target. It is found
    // only if the helper also looks there.
    reader->lockFile = links.path() / "Catalog.lrcat.lock"; // where the reader names it: beside the link
    ASSERT_TRUE(reader->Load());
    EXPECT_FALSE(reader->isReadingInPlace()) << "the application holds the catalog: read from a copy";
    EXPECT_EQ(reader->itemCount(), 3);
}

TEST(GRDBDatabaseCatalogHelperTests, DestroyingALoadedReaderRemovesItsCopies) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    // WAL mode guarantees a copy under the standard hint, so there is something to remove.
    makeDatabase(source, JournalMode::wal);
    auto reader = makeReader(source);
    ASSERT_TRUE(reader->Load());
    const auto copies = reader->pathsOfTemporaryFiles();
    // Needed because allRemoved() would be true for an empty list.
    ASSERT_FALSE(copies.empty());
    // This is the only owner, so the destructor runs here, without unLoad() having been called.
    reader.reset();
    EXPECT_TRUE(allRemoved(copies));
}

TEST(GRDBDatabaseCatalogHelperTests, AReadOnlySourceGivesAPrivateWritableCopy) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeDatabase(source, JournalMode::wal); // copied file by file
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    auto reader = makeReader(source);
    ASSERT_TRUE(reader->Load());
    ASSERT_FALSE(reader->isReadingInPlace());
    // The source's mode 0444 is not carried over: the copy gets 0600, writable for its owner and
    // closed to other users.
    EXPECT_EQ(fs::status(*reader->databaseUrl()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(reader->itemCount(), 3);
    EXPECT_EQ(fs::status(source).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    reader->unLoad();
    fs::permissions(source, fs::perms::owner_write, fs::perm_options::add);
}

TEST(GRDBDatabaseCatalogHelperTests, FreeSpaceCheckCountsTwiceTheDatabase) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeDatabase(source, JournalMode::rollback);
    const auto size = static_cast<std::int64_t>(fs::file_size(source));

    auto exact = makeReader(source);
    // Room for exactly twice the size is enough, and one byte less is refused. With a file of
    // 8,192 bytes, 16,384 would pass and 16,383 fail. The copy is forced because a rollback source
    // read in place needs no space.
    exact->capacity = 2 * size;
    EXPECT_TRUE(exact->Load(CatalogLoadingHint::forceCopy));

    auto tooSmall = makeReader(source);
    tooSmall->capacity = 2 * size - 1;
    try {
        tooSmall->Load(CatalogLoadingHint::forceCopy);
        FAIL();
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.payload(), localized("GRDBCatalogHelper.NotEnoughSpaceOnDisk"));
    }
    EXPECT_FALSE(tooSmall->isLoaded());

    // An unknown capacity stops the load as well, with a message of its own, instead of being
    // taken for enough.
    auto unknown = makeReader(source);
    unknown->capacityFails = true;
    try {
        unknown->Load(CatalogLoadingHint::forceCopy);
        FAIL();
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.payload(), localized("GRDBCatalogHelper.CannotDetermineIfCopyCanBeMade"));
    }
    EXPECT_FALSE(unknown->Load(CatalogLoadingHint::forceCopy)) << "a failed load is not retried";
}

TEST(GRDBDatabaseCatalogHelperTests, QueriesGiveNothingInsteadOfFailing) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeDatabase(source, JournalMode::rollback);
    auto reader = makeReader(source);
    // Before the load there is no pool, and the answer is an empty set, not an exception.
    EXPECT_TRUE(reader->allStrings("SELECT name FROM Item", "name").empty()) << "not loaded";
    ASSERT_TRUE(reader->Load());
    // The bound 0 lets all three rows through; the NULL name is dropped and the two equal ones
    // become one.
    EXPECT_EQ(reader->allStrings("SELECT name FROM Item WHERE id > ?", "name", {0}),
              std::set<std::string>{"item"});
    EXPECT_EQ(reader->allStrings(SQLLiteral("SELECT name FROM Item WHERE id = ?", {3}), "name"),
              std::set<std::string>{"item"});

    auto log = quor::testing::catalogLogCapture();
    log->clear();
    // The query runs but has no such column, while the next one names no existing table. Both give
    // an empty set and log one message each, hence the 2 below.
    EXPECT_TRUE(reader->allStrings("SELECT name FROM Item", "nosuchcolumn").empty());
    EXPECT_TRUE(reader->allStrings("SELECT nothing FROM Nowhere", "nothing").empty());
    const auto messages = log->messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) {
                                return m.find("Unexpected DB error while executing") != std::string::npos;
                            }),
              2);

    // NULL, no row and a failing query all come back as nullopt, so a caller who must tell them
    // apart has to ask another way.
    reader->dbQueue->read([](Database& db) {
        EXPECT_EQ(fetchIntValue(db, "SELECT count(*) FROM Item"), 3);
        EXPECT_EQ(fetchIntValue(db, "SELECT name FROM Item WHERE id = 2"), std::nullopt) << "NULL";
        EXPECT_EQ(fetchIntValue(db, "SELECT id FROM Item WHERE id > 99"), std::nullopt) << "no row";
        EXPECT_EQ(fetchIntValue(db, "SELECT id FROM Nowhere"), std::nullopt) << "failing query";
        // Two values for one placeholder make the query fail, although the first value would match
        // a row.
        EXPECT_EQ(fetchIntValue(db, "SELECT id FROM Item WHERE id = ?", {1, 2}), std::nullopt)
            << "arguments unbound";
    });
}

TEST(GRDBDatabaseCatalogHelperTests, ConfigurationOptionsAreReplacedAndRemovedWhole) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeDatabase(source, JournalMode::rollback);
    CatalogHelperConfiguration configuration;
    // Holds one option twice, so the test can show that a removal takes out every occurrence.
    configuration.backingArray = {CatalogHelperConfigurationOption::skipReadAdjustments,
                                  CatalogHelperConfigurationOption::skipReadRawDataFromDisk,
                                  CatalogHelperConfigurationOption::skipReadAdjustments};
    auto reader = GRDBDatabaseCatalogHelper::make<TestReader>(source, configuration);
    ASSERT_TRUE(reader);
    reader->addConfigurationOption(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    // The option was already in the list, so adding it again leaves three entries instead of four.
    EXPECT_EQ(reader->configuration().size(), 3u);
    reader->removeConfigurationOption(CatalogHelperConfigurationOption::skipReadAdjustments);
    EXPECT_EQ(reader->configuration().backingArray,
              std::vector<CatalogHelperConfigurationOption>{
                  CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
}

TEST(GRDBDatabaseCatalogHelperTests, OrganizablesAreRegisteredAfterLoadingAndReleasedByUnload) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeDatabase(source, JournalMode::rollback);
    auto reader = makeReader(source);
    auto top = std::make_shared<quor::testing::FakeOrganizable>("top", std::nullopt, "Top");
    auto child = std::make_shared<quor::testing::FakeOrganizable>("child", "top", "Child");
    // Set before Load(), which is when albums() is read and the hierarchy built.
    reader->albumList = {top, child};
    ASSERT_TRUE(reader->Load());
    ASSERT_TRUE(reader->root());
    EXPECT_EQ(reader->root()->uuid(), "top");
    // Only two organizables exist, so a count of 2 means the child itself and its parent are both
    // given.
    EXPECT_EQ(reader->ancestors("child", true).size(), 2u);
    reader->unLoad();
    EXPECT_FALSE(reader->root());
    EXPECT_TRUE(reader->ancestors("child", true).empty());
}

// --- Progress

TEST(GRDBDatabaseCatalogHelperTests, ProgressObserversAreToldAtSignificantSteps) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeDatabase(source, JournalMode::rollback);
    auto reader = makeReader(source);

    // Filled through references by the observers, so these lists must outlive every call to them.
    std::vector<std::int64_t> masterSteps;
    std::vector<std::int64_t> versionSteps;
    auto masterToken =
        reader->addProgressObserver(ProgressScope::masterScanning, [&](const std::shared_ptr<Progress>& p) {
            masterSteps.push_back(p->completedUnitCount());
        });
    auto versionToken =
        reader->addProgressObserver(ProgressScope::versionScanning, [&](const std::shared_ptr<Progress>& p) {
            versionSteps.push_back(p->completedUnitCount());
        });

    // Without a progress object nothing happens.
    reader->updateProgress(ProgressScope::masterScanning, 5);
    reader->reportProgress(ProgressScope::masterScanning);
    EXPECT_TRUE(masterSteps.empty());

    // 1,000 items: every 11th (a step of more than 1 %), then the last two.
    reader->setProgress(ProgressScope::masterScanning, std::make_shared<Progress>(1000));
    // 10 of 1,000 is exactly 1 % and not yet enough, so the first report comes at 11.
    for (std::int64_t n = 1; n <= 1000; ++n)
        reader->updateProgress(ProgressScope::masterScanning, n);
    // The steps are 11, 22 and so on to 990, which is 90 reports. The next would be 1,001, so the
    // last two items are reported for themselves and make it 92.
    std::vector<std::int64_t> expected;
    for (std::int64_t n = 11; n <= 990; n += 11)
        expected.push_back(n);
    expected.push_back(999);
    expected.push_back(1000);
    EXPECT_EQ(masterSteps, expected);
    EXPECT_TRUE(versionSteps.empty()) << "a version observer hears nothing of masters";

    // 50 items: every item is a step of 2 %.
    reader->setProgress(ProgressScope::versionScanning, std::make_shared<Progress>(50));
    for (std::int64_t n = 1; n <= 50; ++n)
        reader->updateProgress(ProgressScope::versionScanning, n);
    EXPECT_EQ(versionSteps.size(), 50u);

    EXPECT_EQ(reader->progressObserverCount(), 2u);
    // An unknown observer is ignored, so the count stays at 2.
    reader->removeProgressObserver("no such observer");
    EXPECT_EQ(reader->progressObserverCount(), 2u);
    // Cancelled twice on purpose: the second call must not take away the other observer, so the
    // count is 1 and not 0.
    masterToken->cancel();
    masterToken->cancel();
    EXPECT_EQ(reader->progressObserverCount(), 1u);
    reader->unLoad();
    EXPECT_EQ(reader->progressObserverCount(), 0u) << "unLoad() empties the observers";
    // The token outlives its reader here. It must notice that the reader is gone instead of
    // reaching into it.
    reader.reset();
    versionToken->cancel(); // the reader is gone: nothing happens
}

// --- File watching

namespace {

// Collects the catalog notifications posted while it lives.
class NotificationRecorder {
public:
    // Observes each name for any sender, so notifications without an object are collected too;
    // waitFor() and the tests sort by sender.
    NotificationRecorder() {
        auto& center = NotificationCenter::defaultCenter();
        for (auto name :
             {notifications::CatalogFileContentDidStartMonitoring, notifications::CatalogFileContentDidChange,
              notifications::CatalogFileContentWillChange}) {
            _observations.emplace_back(center, center.addObserver(std::string(name), nullptr, std::nullopt,
                                                                  [this](const Notification& n) {
                                                                      // Posts can come from the watcher's queue while the
                                                                      // test thread reads, so the list is changed under
                                                                      // the lock, and a waiting waitFor() is woken.
                                                                      std::lock_guard lock(_mutex);
                                                                      _received.push_back(n);
                                                                      _changed.notify_all();
                                                                  }));
        }
    }
    std::vector<Notification> received() {
        std::lock_guard lock(_mutex);
        return _received;
    }
    // Looks through what has already arrived before it waits, so a notification posted earlier is
    // not missed. The last match wins, and a timeout gives nullopt. Call clear() first when older
    // ones must not count.
    std::optional<Notification> waitFor(std::string_view name, const void* object,
                                        std::chrono::milliseconds timeout) {
        std::unique_lock lock(_mutex);
        std::optional<Notification> found;
        _changed.wait_for(lock, timeout, [&] {
            for (const auto& n : _received)
                if (n.name == name && n.object == object)
                    found = n;
            return found.has_value();
        });
        return found;
    }
    void clear() {
        std::lock_guard lock(_mutex);
        _received.clear();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Notification> _received;
    // Declared last and therefore destroyed first: the observers are gone before the list and the
    // mutex they use.
    std::vector<NotificationObservation> _observations;
};

} // namespace

TEST(GRDBDatabaseCatalogHelperTests, MonitoringPostsStartAndStopNotifications) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeDatabase(source, JournalMode::rollback);
    auto reader = makeReader(source);
    // Created before the first switch, because the order of the notifications is part of what is
    // checked.
    NotificationRecorder recorder;

    reader->setMonitorForChange(false); // never watched: posts, stops nothing
    EXPECT_FALSE(reader->watcher());
    reader->setMonitorForChange(true);
    ASSERT_TRUE(reader->watcher());
    // The watcher exists from the moment monitoring is switched on, but it has nothing to watch
    // until Load() has settled which files matter.
    EXPECT_FALSE(reader->watcher()->watchingPaths()) << "paths are given while loading";
    ASSERT_TRUE(reader->Load());
    // The log is watched although this rollback source has none, so one that appears later is
    // covered.
    EXPECT_EQ(reader->watcher()->watchingPaths(),
              (std::vector<std::string>{source.string(), source.string() + "-wal"}));
    const auto received = recorder.received();
    ASSERT_GE(received.size(), 2u);
    // Switching off is announced as a content change, even though nothing was being watched. The
    // start follows it, as the calls were made in that order.
    EXPECT_EQ(received[0].name, notifications::CatalogFileContentDidChange);
    EXPECT_EQ(received[1].name, notifications::CatalogFileContentDidStartMonitoring);
    EXPECT_EQ(received[1].object, nullptr);
}

TEST(GRDBDatabaseCatalogHelperTests, OnlyAPlainContentChangeAnnouncesAChange) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeDatabase(source, JournalMode::rollback);
    auto reader = makeReader(source);
    ASSERT_TRUE(reader->Load());
    NotificationRecorder recorder;

    // Events are handed over directly, so no watcher or waiting is involved. The first has the
    // flags of the event accepted below plus one more bit, the second has no path, and neither may
    // be announced.
    reader->fileEventsDidArrive(
        {FileEvent(source.string(), 0x11400 | 0x100, 7), FileEvent(std::nullopt, 0x200, 8)});
    EXPECT_TRUE(recorder.received().empty());
    reader->fileEventsDidArrive({FileEvent(source.string(), 0x11400, 9)});
    const auto received = recorder.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].object, reader.get());
    const PropertyValue info(*received[0].userInfo);
    EXPECT_EQ(info[notifications::CatalogFileContentChangePathKey].stringValue(), source.string());
    // The old signature travels as nested values in the notification, and its "_hash" must be the
    // one the reader itself gives.
    EXPECT_EQ(info[notifications::CatalogFileContentChangeOldSignatureKey]["_hash"].stringValue(),
              reader->signature()->hash());
}

TEST(GRDBDatabaseCatalogHelperTests, AWriteToTheWatchedDatabaseAnnouncesTheOldSignature) {
    TestFolder folder;
    const auto source = folder.path() / "Catalog.lrcat";
    makeDatabase(source, JournalMode::rollback);
    auto reader = makeReader(source);
    // Switched on before the load, since that is when the watcher receives its paths.
    reader->setMonitorForChange(true);
    ASSERT_TRUE(reader->Load());
    ASSERT_TRUE(reader->isReadingInPlace());
    // Asking now builds and keeps the signature at three rows, before the writer below adds a
    // fourth.
    const std::string oldDigest = reader->signature()->hash();
    NotificationRecorder recorder;

    {
        Database writer(source);
        writer.execute("INSERT INTO Item (id, name) VALUES (50, 'new')");
    }
    // File events arrive with a delay and on another queue. Five seconds is the longest wait; the
    // call returns as soon as the notification is there.
    const auto notification =
        recorder.waitFor(notifications::CatalogFileContentWillChange, reader.get(), std::chrono::seconds(5));
    ASSERT_TRUE(notification) << "no CatalogFileContentWillChange within 5 s";
    const PropertyValue info(*notification->userInfo);
    EXPECT_EQ(info[notifications::CatalogFileContentChangePathKey].stringValue(), source.string());
    const auto& old = info[notifications::CatalogFileContentChangeOldSignatureKey];
    EXPECT_EQ(old["_hash"].stringValue(), oldDigest);
    EXPECT_EQ(old["masterCount"].intValue(), 3) << "the signature of before the write";
    // Read in place, the database shows the new row at once, while the signature in the
    // notification still counts three.
    EXPECT_EQ(reader->itemCount(), 4);

    // Switched off, the watcher is stopped: later writes announce nothing.
    reader->setMonitorForChange(false);
    // Emptied after the watcher was stopped, so that announcements of the first write do not count
    // against the second.
    recorder.clear();
    {
        Database writer(source);
        writer.execute("INSERT INTO Item (id, name) VALUES (51, 'newer')");
    }
    // Here the full 300 ms pass when all is well, since the test waits for something that must not
    // come.
    EXPECT_FALSE(recorder.waitFor(notifications::CatalogFileContentWillChange, reader.get(),
                                  std::chrono::milliseconds(300)));
}

// A reader that leaves out an operation of the base does not compile (it stays abstract), instead of
// stopping the program when the operation is first called.
struct Incomplete : GRDBDatabaseCatalogHelper {};
static_assert(std::is_abstract_v<Incomplete>);
// The counterpart of the check above: a reader that supplies every operation can be created.
static_assert(!std::is_abstract_v<TestReader>);

TEST(GRDBDatabaseCatalogHelperTests, UnloadingWhileAnotherThreadAsksLeavesEveryAnswerWhole) {
    // The watcher's queue asks for the signature, the conversion for paths, while the owner unloads:
    // each question sees the database and the index either there or gone, never half released (the
    // sanitizer build checks the accesses).
    TestFolder folder;
    const fs::path catalog = folder.path() / "catalog.db";
    makeDatabase(catalog, JournalMode::rollback);
    auto reader = makeReader(catalog);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->Load());

    // Set after unLoad() has returned, so the other thread keeps asking before, during and after
    // the release.
    std::atomic<bool> stop{false};
    std::atomic<int> questions{0};
    // Holds unLoad() back until the other thread has finished one full round. Otherwise the unload
    // could be over before the first question.
    std::latch asking(1);
    std::thread other([&] {
        while (!stop.load()) {
            const auto count = reader->itemCount();
            // Three rows or -1 are the only whole answers: the count from before the release, or
            // the mark of a closed or absent pool.
            EXPECT_TRUE(count == 3 || count == -1) << count;
            (void)reader->root();
            (void)reader->ancestors("none", true);
            // Counts down in the first round only, because a latch of 1 must not be counted down
            // again.
            if (++questions == 1)
                asking.count_down();
        }
    });
    asking.wait();
    reader->unLoad();
    stop = true;
    // The thread uses locals of this test by reference, so it has to end before they go and before
    // the final state is checked.
    other.join();
    EXPECT_FALSE(reader->isLoaded());
    EXPECT_EQ(reader->itemCount(), -1);
    EXPECT_EQ(reader->root(), nullptr);
}
