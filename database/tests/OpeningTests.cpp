/*
 * Opens database files in various configurations and checks both what the connection allows and
 * what happens to the files on disk. The usual course is to build a small catalog, record its
 * bytes and the folder's file names, open and use it through a queue or pool, and compare again
 * afterwards. That comparison also catches side files such as a log, which a query would not
 * reveal. The backup tests use the same means to show that the source stays as it was and that the
 * copy can be opened and holds the same rows.
 */
#include "database/DatabasePool.h"
#include "database/DatabaseQueue.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// Reads the raw bytes, with no whitespace skipped. A file that cannot be opened gives an empty
// result, not an error.
Bytes fileBytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// A catalog as another application leaves it: a rollback-journal database with a few rows.
void makeCatalog(const fs::path& path, const char* journalMode = "DELETE") {
    // The connection closes when the function returns, so callers look at a file at rest. In WAL
    // mode, this last close also merges the log and removes it.
    Database db(path);
    db.execute(std::string("PRAGMA journal_mode = ") + journalMode);
    // Two rows whose picks add up to 1.0, the figures that the tests below count and sum.
    db.executeScript("CREATE TABLE image (id INTEGER PRIMARY KEY, name TEXT, pick REAL);"
                     "INSERT INTO image (name, pick) VALUES ('a.jpg', 1.0), ('b.jpg', 0.0);");
}

Configuration readOnly() {
    Configuration configuration;
    configuration.readonly = true;
    return configuration;
}

// Passes only if the call throws a DatabaseError with SQLITE_READONLY; the message is shown when
// the code differs.
void expectReadOnlyError(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "the write should have been refused";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_READONLY) << error.what();
    }
}

} // namespace

TEST(Opening, ReadOnlyOpeningsRefuseWritesAndLeaveTheFileAsItWas) {
    quor::testing::TemporaryFolder folder;
    const auto path = folder.file("catalog.lrcat");
    makeCatalog(path);
    const Bytes before = fileBytes(path);
    const auto filesBefore = folder.fileNames();

    {
        // The inner scopes close each connection before the next opening and before the files are
        // compared.
        DatabaseQueue queue(path, readOnly());
        EXPECT_EQ(queue.read(
                      [](Database& db) { return db.fetchValue<std::int64_t>("SELECT count(*) FROM image"); }),
                  2);
        expectReadOnlyError([&] { queue.write([](Database& db) { db.execute("DELETE FROM image"); }); });
        expectReadOnlyError(
            [&] { queue.inDatabase([](Database& db) { db.execute("PRAGMA journal_mode = WAL"); }); });
        // user_version is stored in the database header, so setting it would change the file
        // without touching a table. This and the journal mode go through inDatabase, so the
        // refusal does not depend on using a write block.
        expectReadOnlyError(
            [&] { queue.inDatabase([](Database& db) { db.execute("PRAGMA user_version = 9"); }); });
        queue.inDatabase([](Database& db) { EXPECT_TRUE(db.isReadOnly()); });
    }
    {
        // A read-only pool leaves the journal mode alone, and its writer cannot write either.
        DatabasePool pool(path, readOnly());
        EXPECT_EQ(pool.read([](Database& db) { return db.fetchValue<std::string>("PRAGMA journal_mode"); }),
                  "delete");
        expectReadOnlyError(
            [&] { pool.write([](Database& db) { db.execute("UPDATE image SET pick = 0"); }); });
        // The sum would be 0 had the update been carried out.
        EXPECT_EQ(
            pool.read([](Database& db) { return db.fetchValue<double>("SELECT sum(pick) FROM image"); }),
            1.0);
    }

    // Compared after the queue and the pool are closed, so writes or leftovers from closing would
    // show as well.
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(folder.fileNames(), filesBefore);
}

TEST(Opening, AMissingFileIsAnErrorForReadOnlyOpeningsAndIsNotCreated) {
    quor::testing::TemporaryFolder folder;
    EXPECT_THROW(DatabaseQueue(folder.file("missing.db"), readOnly()), DatabaseError);
    EXPECT_THROW(DatabasePool(folder.file("missing.db"), readOnly()), DatabaseError);
    // Neither an empty database nor a side file may be left by the two failed openings.
    EXPECT_TRUE(folder.fileNames().empty());
}

TEST(Opening, PathCharactersAreNeverTakenAsOpeningOptions) {
    quor::testing::TemporaryFolder folder;
    // Without percent-encoding, "?mode=rwc" would reopen read-write and "#" would cut the name.
    const auto path = folder.file("odd ?mode=rwc#name%41.db");
    // The helper opens the same odd path for writing, so creating the file depends on correct
    // encoding as well.
    makeCatalog(path);
    const Bytes before = fileBytes(path);
    DatabaseQueue queue(path, readOnly());
    expectReadOnlyError([&] { queue.write([](Database& db) { db.execute("DELETE FROM image"); }); });
    // The queue reports the plain absolute path, not an encoded form of it.
    EXPECT_EQ(queue.path(), fs::absolute(path));
    queue.close();
    EXPECT_EQ(fileBytes(path), before);
    // A wrongly read name would show here as a second file: a part cut off at one of the special
    // characters, or a name in which %41 had been decoded to A.
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"odd ?mode=rwc#name%41.db"});
}

TEST(Opening, ImmutableReadingOfAWALCatalogCreatesNoFileAndRefusesAPendingLog) {
    quor::testing::TemporaryFolder folder;
    const auto path = folder.file("Photos.sqlite");
    // WAL mode is recorded in the file itself, so later openings find a WAL database although no
    // log lies beside it.
    makeCatalog(path, "WAL");
    ASSERT_EQ(folder.fileNames(), std::vector<std::string>{"Photos.sqlite"}); // closed cleanly: log merged
    const Bytes before = fileBytes(path);

    Configuration configuration = readOnly();
    // Tells SQLite that nothing will change the file, so it reads without locks and without a log
    // or shared-memory file. Opening a WAL database normally would create those.
    configuration.immutable = true;
    {
        DatabaseQueue queue(path, configuration);
        EXPECT_EQ(queue.read(
                      [](Database& db) { return db.fetchValue<std::int64_t>("SELECT count(*) FROM image"); }),
                  2);
    }
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"Photos.sqlite"});
    EXPECT_EQ(fileBytes(path), before);

    // Changes still waiting in a log beside the file would be missed: such a file is refused.
    { std::ofstream(folder.file("Photos.sqlite-wal"), std::ios::binary) << "pending frames"; }
    // The log holds a few bytes of text and no valid frame, and the opening is refused all the
    // same.
    EXPECT_THROW(DatabaseQueue(path, configuration), DatabaseError);

    Configuration writable;
    // `readonly` is left unset here: a file declared unchanging cannot also be opened for writing.
    writable.immutable = true;
    EXPECT_THROW(DatabaseQueue(folder.file("other.db"), writable), DatabaseError);
}

TEST(Opening, ConnectionsUseSQLiteDefensiveSettings) {
    quor::testing::TemporaryFolder folder;
    const auto path = folder.file("catalog.db");
    makeCatalog(path);
    DatabaseQueue queue(path);
    queue.inDatabase([](Database& db) {
        auto setting = [&](int option) {
            int value = -1;
            // A negative new value leaves the setting alone and only reports it through `value`.
            // Starting from -1 keeps an unreported setting apart from a real 0 or 1.
            EXPECT_EQ(sqlite3_db_config(db.handle(), option, -1, &value), SQLITE_OK);
            return value;
        };
        EXPECT_EQ(setting(SQLITE_DBCONFIG_DEFENSIVE), 1);
        EXPECT_EQ(setting(SQLITE_DBCONFIG_TRUSTED_SCHEMA), 0);
        EXPECT_EQ(setting(SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION), 0);
        // SQLite normally leaves foreign keys unenforced on a new connection, so the 1 shows that
        // the opening turned them on.
        EXPECT_EQ(db.fetchValue<std::int64_t>("PRAGMA foreign_keys"), 1);
        // No extension can be loaded from SQL.
        EXPECT_THROW(db.execute("SELECT load_extension('libanything')"), DatabaseError);
        // Defensive mode keeps the schema table out of reach even with writable_schema on.
        db.execute("PRAGMA writable_schema = ON");
        EXPECT_THROW(
            db.execute("UPDATE sqlite_master SET sql = 'CREATE TABLE image (x)' WHERE name = 'image'"),
            DatabaseError);
        // The table still has its three columns; the refused update would have left a single x.
        EXPECT_EQ(db.columnNames("image"), (std::vector<std::string>{"id", "name", "pick"}));
    });
}

TEST(Opening, StatementTracingShowsTheSQLButNeverTheValues) {
    // Declared before the queue, so it is destroyed after it: the callback holds a reference and
    // may be called as long as the connection lives.
    std::vector<std::string> traced;
    Configuration configuration;
    configuration.traceStatement = [&](std::string_view sql) { traced.emplace_back(sql); };
    DatabaseQueue queue(Database::inMemoryPath, configuration);
    queue.inDatabase([](Database& db) {
        db.execute("CREATE TABLE person (name TEXT)");
        db.execute("INSERT INTO person VALUES (?)", {"Ada Lovelace"});
    });
    // An assertion that ends the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(traced.empty());
    // The placeholder is still in the text. The block runs through inDatabase, with no COMMIT
    // traced after the insert, which would otherwise be the last entry.
    EXPECT_EQ(traced.back(), "INSERT INTO person VALUES (?)");
    for (const auto& sql : traced)
        EXPECT_EQ(sql.find("Lovelace"), std::string::npos) << sql;
}

TEST(Backup, CopiesTheWholeDatabaseFromAReadOnlyConnection) {
    quor::testing::TemporaryFolder folder;
    const auto source = folder.file("catalog.lrcat");
    makeCatalog(source);
    const Bytes before = fileBytes(source);
    const auto copy = folder.file("copy.db");

    DatabaseQueue queue(source, readOnly());
    // The source connection is read-only; only the destination is written, as a new file.
    queue.read([&](Database& db) { db.backup(copy); });
    EXPECT_EQ(fileBytes(source), before);
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"catalog.lrcat", "copy.db"}));

    DatabaseQueue copied(copy);
    copied.read([](Database& db) {
        // quickCheck returns the problems it found, so an empty result means a sound file.
        EXPECT_TRUE(db.quickCheck().empty());
        // group_concat joins rows in the order they arrive, so the inner query sorts them by id to
        // give a fixed text.
        EXPECT_EQ(
            db.fetchValue<std::string>("SELECT group_concat(name) FROM (SELECT name FROM image ORDER BY id)"),
            "a.jpg,b.jpg");
    });

    // An existing destination is never replaced.
    EXPECT_THROW(queue.inDatabase([&](Database& db) { db.backup(copy); }), DatabaseError);
    // The refused backup left no partial or temporary file behind.
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"catalog.lrcat", "copy.db"}));
}

TEST(Backup, AScratchCopyIsWholeAndSoundToo) {
    quor::testing::TemporaryFolder folder;
    const auto source = folder.file("catalog.lrcat");
    makeCatalog(source);
    DatabaseQueue queue(source, readOnly());
    // The scratch kind has to pass the same checks as the default one: a single new file, no
    // problems found and both names present.
    queue.read([&](Database& db) { db.backup(folder.file("copy.db"), BackupKind::scratch); });
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"catalog.lrcat", "copy.db"}));
    DatabaseQueue copied(folder.file("copy.db"));
    copied.read([](Database& db) {
        EXPECT_TRUE(db.quickCheck().empty());
        EXPECT_EQ(
            db.fetchValue<std::string>("SELECT group_concat(name) FROM (SELECT name FROM image ORDER BY id)"),
            "a.jpg,b.jpg");
    });
}

TEST(Backup, CopiesAWALDatabaseIncludingChangesStillInTheLog) {
    quor::testing::TemporaryFolder folder;
    const auto source = folder.file("library.db");
    // Stays open to the end of the test. Closing the last connection would merge the log into the
    // main file and leave nothing to prove.
    DatabasePool pool(source);
    pool.write([](Database& db) {
        db.execute("CREATE TABLE t (x)");
        db.execute("INSERT INTO t VALUES (1), (2), (3)");
    });
    // Makes sure the changes really are in the log; with an empty one, a plain copy of the main
    // file would pass too.
    ASSERT_GT(fs::file_size(folder.file("library.db-wal")), 0u);
    pool.read([&](Database& db) { db.backup(folder.file("copy.db")); });
    DatabaseQueue copied(folder.file("copy.db"), readOnly());
    // 1 + 2 + 3 = 6. A copy that ignored the log would lack rows or the whole table.
    EXPECT_EQ(copied.read([](Database& db) { return db.fetchValue<std::int64_t>("SELECT sum(x) FROM t"); }),
              6);
}

TEST(Opening, AFileThatIsNotADatabaseFailsTheOpeningAndStaysUnchanged) {
    quor::testing::TemporaryFolder folder;
    const auto path = folder.file("catalog.lrcat");
    {
        std::ofstream stream(path, std::ios::binary);
        // 200 lines of 68 bytes make 13,600 bytes, enough for a full header that is wrong. An
        // empty file would not do, since SQLite takes it for a new database.
        for (int i = 0; i < 200; ++i)
            stream << "this is not an SQLite database, only text that looks like a catalog\n";
    }
    const Bytes before = fileBytes(path);
    // The writable opening is the more telling case, as it would be allowed to change the file.
    for (const bool readonly : {true, false}) {
        Configuration configuration;
        configuration.readonly = readonly;
        try {
            // SQLite opens a file without reading it, so the constructor has to access the content
            // itself for the error to appear here and not at the first query.
            DatabaseQueue queue(path, configuration);
            ADD_FAILURE() << "the opening should fail";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_NOTADB) << error.what();
        }
        EXPECT_THROW(DatabasePool(path, configuration), DatabaseError);
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"catalog.lrcat"});
}
