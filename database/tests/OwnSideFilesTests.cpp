// A connection that makes and removes only its own journals: what someone else puts at a side name of
// its database, before it opens it or while it has it open, is never read, written or removed.

#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "database/OwnSideFiles.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

std::string text(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Puts `bytes` at `path` as a sync client does: written beside it and moved over it.
void moveOver(const fs::path& path, const std::string& bytes) {
    const fs::path beside = path.string() + ".sync-tmp";
    write(beside, bytes);
    fs::rename(beside, path);
}

Configuration ownSides() {
    Configuration configuration;
    configuration.ownSideFiles = true;
    return configuration;
}

void makeDatabase(const fs::path& path) {
    Database db(path);
    db.executeScript("CREATE TABLE image (id INTEGER PRIMARY KEY, name TEXT);"
                     "INSERT INTO image (name) VALUES ('a.jpg');");
}

std::int64_t count(DatabaseQueue& queue) {
    return queue.read([](Database& db) { return db.fetchValue<std::int64_t>("SELECT count(*) FROM image"); })
        .value_or(-1);
}

} // namespace

TEST(OwnSideFiles, aConnectionRemovesItsOwnJournalsAndNoFileMovedOverThem) {
    const std::string wal = "-wal", shm = "-shm";
    for (const std::string* moved : {static_cast<const std::string*>(nullptr), &wal, &shm}) {
        SCOPED_TRACE(moved ? "a file moved over its " + *moved : std::string("nothing moved"));
        quor::testing::TemporaryFolder folder;
        const fs::path path = folder.file("catalog.lrcat");
        makeDatabase(path);
        {
            DatabaseQueue queue(path, ownSides());
            queue.inDatabase([](Database& db) {
                db.execute("PRAGMA journal_mode = WAL");
                db.execute("INSERT INTO image (name) VALUES ('b.jpg')");
            });
            ASSERT_TRUE(fs::exists(path.string() + "-wal"));
            ASSERT_TRUE(fs::exists(path.string() + "-shm"));
            if (moved)
                moveOver(path.string() + *moved, "the user's file");
            try {
                queue.inDatabase([](Database& db) {
                    db.execute("INSERT INTO image (name) VALUES ('c.jpg')");
                    db.checkpoint(CheckpointMode::truncate);
                    // Back to a rollback journal: one more journal made and removed.
                    db.execute("PRAGMA journal_mode = DELETE");
                    db.execute("INSERT INTO image (name) VALUES ('d.jpg')");
                });
            } catch (const DatabaseError& error) {
                // Someone else's -wal at the name refuses a later opening of the log: never read.
                EXPECT_TRUE(moved == &wal) << error.what();
            }
            queue.close();
        }
        for (const std::string* side : {&wal, &shm}) {
            if (side == moved)
                EXPECT_EQ(text(path.string() + *side), "the user's file") << *side;
            else
                EXPECT_FALSE(fs::exists(path.string() + *side)) << *side;
        }
        EXPECT_FALSE(fs::exists(path.string() + "-journal"));
        if (!moved) {
            DatabaseQueue again(path);
            EXPECT_EQ(count(again), 4);
        }
    }
}

TEST(OwnSideFiles, aFileAtASideNameBeforeTheOpeningIsNeverReadWrittenOrRemoved) {
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(side);
        quor::testing::TemporaryFolder folder;
        const fs::path path = folder.file("catalog.lrcat");
        makeDatabase(path);
        // A database in WAL mode, so that every side name is looked at.
        {
            Database db(path);
            db.execute("PRAGMA journal_mode = WAL");
        }
        const std::string users = std::string("the user's earlier catalog's ") + side;
        write(path.string() + side, users);
        bool refused = false;
        try {
            DatabaseQueue queue(path, ownSides());
            queue.inDatabase([](Database& db) { db.execute("INSERT INTO image (name) VALUES ('b.jpg')"); });
            queue.close();
        } catch (const DatabaseError&) {
            refused = true;
        }
        EXPECT_EQ(text(path.string() + side), users);
        // A -journal beside a WAL database is no journal of it: SQLite never looks at it.
        if (std::string(side) != "-journal") {
            EXPECT_TRUE(refused);
        }
    }
}

namespace {

// What is left beside the database: its side files that are there.
std::vector<std::string> sidesOf(const fs::path& path) {
    std::vector<std::string> there;
    for (const char* side : {"-journal", "-wal", "-shm"})
        if (fs::exists(path.string() + side))
            there.emplace_back(side);
    return there;
}

// Sets the layer's hook for the life of the value.
struct ScopedConnectionHook {
    explicit ScopedConnectionHook(
        std::function<void(own_side_files::ConnectionEvent, const std::string&)> hook) {
        own_side_files::setConnectionHook(std::move(hook));
    }
    ~ScopedConnectionHook() { own_side_files::setConnectionHook(nullptr); }
};

} // namespace

// Two connections of this process to one database share its log and its shared memory: each sees what
// the other committed, and whichever closes last takes the side files away with it, never the first.
TEST(OwnSideFiles, theSideFilesLastAsLongAsAnyConnectionAndGoWithTheLast) {
    for (const bool firstClosesFirst : {true, false}) {
        SCOPED_TRACE(firstClosesFirst ? "the first opened closes first" : "the last opened closes first");
        quor::testing::TemporaryFolder folder;
        const fs::path path = folder.file("catalog.lrcat");
        makeDatabase(path);
        auto first = std::make_unique<DatabaseQueue>(path, ownSides());
        first->inDatabase([](Database& db) { db.execute("PRAGMA journal_mode = WAL"); });
        auto second = std::make_unique<DatabaseQueue>(path, ownSides());
        first->inDatabase([](Database& db) { db.execute("INSERT INTO image (name) VALUES ('b.jpg')"); });
        EXPECT_EQ(count(*second), 2) << "the second connection reads through the shared log";
        second->inDatabase([](Database& db) { db.execute("INSERT INTO image (name) VALUES ('c.jpg')"); });
        EXPECT_EQ(count(*first), 3);
        auto& closesFirst = firstClosesFirst ? first : second;
        auto& closesLast = firstClosesFirst ? second : first;
        closesFirst->close();
        EXPECT_EQ(sidesOf(path), (std::vector<std::string>{"-wal", "-shm"}))
            << "the other connection still writes through them";
        closesLast->inDatabase([](Database& db) { db.execute("INSERT INTO image (name) VALUES ('d.jpg')"); });
        closesLast->close();
        EXPECT_EQ(sidesOf(path), std::vector<std::string>{});
        DatabaseQueue again(path);
        EXPECT_EQ(count(again), 4);
    }
}

// Someone else's file put at each side name at each moment a connection opens or closes (a sync client
// restoring a file of that name, written beside it and moved there): it is never read, written, played
// back or removed, whichever way the connection journals; what the connection committed before stays
// whole, and its own side files go.
TEST(OwnSideFiles, aFileAtASideNameAtEveryOpeningAndClosingIsNeverUsed) {
    using Event = own_side_files::ConnectionEvent;
    for (const bool wal : {true, false}) {
        for (const Event event : {Event::opening, Event::closing}) {
            for (const char* side : {"-journal", "-wal", "-shm"}) {
                SCOPED_TRACE(std::string(wal ? "a log" : "a rollback journal") +
                             (event == Event::opening ? ", at the opening, " : ", at the closing, ") + side);
                quor::testing::TemporaryFolder folder;
                const fs::path path = folder.file("catalog.lrcat");
                makeDatabase(path);
                if (wal) {
                    Database db(path);
                    db.execute("PRAGMA journal_mode = WAL");
                }
                const fs::path users = path.string() + side;
                const std::string bytes = std::string("the user's ") + side;
                bool placed = false;
                ScopedConnectionHook hook([&](Event at, const std::string& database) {
                    if (placed || at != event || database != path.string())
                        return;
                    moveOver(users, bytes);
                    placed = true;
                });
                bool failed = false;
                try {
                    DatabaseQueue queue(path, ownSides());
                    queue.inDatabase([](Database& db) {
                        db.execute("INSERT INTO image (name) VALUES ('b.jpg')");
                        db.execute("INSERT INTO image (name) VALUES ('c.jpg')");
                    });
                    queue.close();
                } catch (const DatabaseError&) {
                    failed = true;
                }
                ASSERT_TRUE(placed);
                EXPECT_EQ(text(users), bytes) << "kept byte for byte";
                // Met at the opening, a file at a name the connection needs stops it; a -journal beside a
                // database in WAL mode is no journal of it, and a file at a name once the connection is
                // done with it is left to whoever looks next.
                const bool needed = event == Event::opening &&
                                    (wal ? std::string(side) != "-journal" : std::string(side) == "-journal");
                if (needed) {
                    EXPECT_TRUE(failed);
                }
                fs::remove(users);
                EXPECT_EQ(sidesOf(path), std::vector<std::string>{}) << "the connection's own went";
                // The database reads whole: every row the connection committed, or none of them.
                DatabaseQueue again(path);
                EXPECT_EQ(again.inDatabase([](Database& db) { return db.quickCheck(); }),
                          std::vector<std::string>{});
                const auto rows = count(again);
                EXPECT_TRUE(rows == 1 || (!failed && rows == 3)) << rows;
            }
        }
    }
}

// Another program's SQLite reading the database while the connection has it open in WAL mode shares
// its log and its shared memory, as it would SQLite's own: it sees what the connection committed and
// nothing it did not.
TEST(OwnSideFiles, anotherProgramsSQLiteSharesTheLogWhileTheConnectionWrites) {
    quor::testing::TemporaryFolder folder;
    const fs::path path = folder.file("catalog.lrcat");
    makeDatabase(path);
    DatabaseQueue queue(path, ownSides());
    queue.inDatabase([](Database& db) {
        db.execute("PRAGMA journal_mode = WAL");
        db.execute("PRAGMA wal_autocheckpoint = 0");
        db.execute("INSERT INTO image (name) VALUES ('b.jpg')");
    });
    const auto othersCount = [&] {
        const std::string command = "sqlite3 -readonly '" + path.string() + "' 'SELECT count(*) FROM image'";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        char line[64] = {};
        const bool read = pipe && std::fgets(line, sizeof line, pipe);
        if (pipe)
            ::pclose(pipe);
        return read ? std::string(line) : std::string("nothing read");
    };
    EXPECT_EQ(othersCount(), "2\n");
    queue.inDatabase([](Database& db) {
        db.inTransaction(TransactionKind::immediate, [](Database& inside) {
            inside.execute("INSERT INTO image (name) VALUES ('c.jpg')");
            EXPECT_EQ(inside.fetchValue<std::int64_t>("SELECT count(*) FROM image"), 3);
        });
    });
    EXPECT_EQ(othersCount(), "3\n");
    queue.close();
    EXPECT_EQ(sidesOf(path), std::vector<std::string>{});
}

// A side file that stayed holding something after the last connection closed (a journal kept, a close
// that could not checkpoint) stays the layer's until it goes: removed through the layer, or removed by
// its name by whoever takes the run's files back, the next connection to the database makes its side
// files new and writes, instead of refusing a name that holds nothing. A file someone put at the name
// since is still never used.
TEST(OwnSideFiles, aSideFileLeftHeldAndThenRemovedIsMadeNewByTheNextConnection) {
    for (const char* removal : {"through the layer", "by its name", "someone's file put there"}) {
        SCOPED_TRACE(removal);
        quor::testing::TemporaryFolder folder;
        const fs::path path = folder.file("catalog.lrcat");
        const fs::path journal = path.string() + "-journal";
        makeDatabase(path);
        {
            DatabaseQueue queue(path, ownSides());
            queue.inDatabase([](Database& db) {
                db.execute("PRAGMA journal_mode = PERSIST");
                db.execute("INSERT INTO image (name) VALUES ('b.jpg')");
            });
            queue.close();
        }
        ASSERT_TRUE(fs::exists(journal));
        EXPECT_TRUE(own_side_files::holds(journal.string())) << "what it holds is known as the layer's";
        const std::string removalName(removal);
        if (removalName == "through the layer") {
            EXPECT_TRUE(own_side_files::removeOwn(journal.string()));
        } else {
            fs::remove(journal);
            if (removalName == "someone's file put there")
                moveOver(journal, "the user's");
        }
        EXPECT_FALSE(own_side_files::holds(journal.string()));
        bool failed = false;
        try {
            DatabaseQueue queue(path, ownSides());
            queue.inDatabase([](Database& db) {
                db.execute("PRAGMA journal_mode = DELETE");
                db.execute("INSERT INTO image (name) VALUES ('c.jpg')");
            });
            queue.close();
        } catch (const DatabaseError&) {
            failed = true;
        }
        if (removalName == "someone's file put there") {
            EXPECT_TRUE(failed);
            EXPECT_EQ(text(journal), "the user's");
            fs::remove(journal);
        } else {
            EXPECT_FALSE(failed);
            EXPECT_FALSE(fs::exists(journal));
        }
        DatabaseQueue again(path);
        EXPECT_EQ(count(again), failed ? 2 : 3);
    }
}

// A connection of this process opened without the layer (SQLite's own, a check reading the catalog)
// while the layer's connection writes it in WAL mode: it shares the layer's log and shared memory, never
// takes the shared memory for unused (emptying it under the layer's mapping), and each sees what the
// other committed.
TEST(OwnSideFiles, aConnectionOfThisProcessWithoutTheLayerSharesTheLogSafely) {
    quor::testing::TemporaryFolder folder;
    const fs::path path = folder.file("catalog.lrcat");
    makeDatabase(path);
    DatabaseQueue queue(path, ownSides());
    queue.inDatabase([](Database& db) {
        db.execute("PRAGMA journal_mode = WAL");
        db.execute("PRAGMA wal_autocheckpoint = 0");
        db.execute("INSERT INTO image (name) VALUES ('b.jpg')");
    });
    // The layer's connection goes on writing on a thread of its own meanwhile.
    std::atomic<bool> over{false};
    std::thread writer([&] {
        while (!over)
            queue.inDatabase([](Database& db) { db.execute("INSERT INTO image (name) VALUES ('c.jpg')"); });
    });
    std::int64_t seen = 0;
    for (int round = 0; round < 50; ++round) {
        Database plain(path);
        const auto now = plain.fetchValue<std::int64_t>("SELECT count(*) FROM image").value_or(-1);
        EXPECT_GE(now, seen) << "what was committed stays";
        seen = now;
    }
    over = true;
    writer.join();
    const auto written = count(queue);
    EXPECT_GE(written, seen);
    queue.close();
    EXPECT_EQ(sidesOf(path), std::vector<std::string>{});
    DatabaseQueue again(path);
    EXPECT_EQ(count(again), written);
}

namespace {

using own_side_files::LeftDatabase;
using own_side_files::logIsAsLeft;
using own_side_files::watch;

// What a kill of the writing process leaves of `path`: its main file and its -wal as they are now,
// copied into `into`.
fs::path killedCopy(const fs::path& path, const fs::path& into) {
    fs::create_directories(into);
    const fs::path copy = into / path.filename();
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    fs::copy_file(path.string() + "-wal", copy.string() + "-wal", fs::copy_options::overwrite_existing);
    return copy;
}

bool leftAsTold(const fs::path& copy, const LeftDatabase& told) {
    const std::string bytes = text(copy);
    if (bytes.size() != told.size || bytes.substr(0, told.header.size()) != told.header || !told.log)
        return false;
    const int log = ::open((copy.string() + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    const bool asLeft = log >= 0 && logIsAsLeft(log, *told.log);
    if (log >= 0)
        ::close(log);
    return asLeft;
}

} // namespace

// What the layer's connections leave a database holding is told at each transaction's end: a copy of
// the main file and its log taken as a kill leaves them (a transaction under way whose frames are in the
// log, never committed, among them) is the log as told; one that another program's SQLite committed a
// transaction into since, or began a new log in, is not.
TEST(OwnSideFiles, whatTheConnectionsLeaveIsToldAndALogWrittenSinceIsToldApart) {
    quor::testing::TemporaryFolder folder;
    const fs::path path = folder.file("catalog.lrcat");
    makeDatabase(path);
    std::mutex mutex;
    std::vector<LeftDatabase> told;
    const auto now = watch(path.string(), [&](const LeftDatabase& left) {
        std::lock_guard lock(mutex);
        told.push_back(left);
    });
    ASSERT_TRUE(now);
    EXPECT_EQ(now->size, fs::file_size(path));
    EXPECT_FALSE(now->log);
    const auto last = [&] {
        std::lock_guard lock(mutex);
        return told.empty() ? LeftDatabase{} : told.back();
    };
    DatabaseQueue queue(path, ownSides());
    queue.inDatabase([](Database& db) {
        db.execute("PRAGMA journal_mode = WAL");
        db.execute("PRAGMA cache_size = 2");
        for (int n = 0; n < 3; ++n)
            db.execute("INSERT INTO image (name) VALUES (?)", {std::string(3000, char('a' + n))});
    });
    ASSERT_TRUE(last().log);
    EXPECT_NE(last().log->commitOffset, 0u);
    const std::size_t toldCommits = told.size();
    // A transaction under way, its pages spilled into the log: the kill leaves them uncommitted.
    fs::path underWay;
    queue.inDatabase([&](Database& db) {
        db.execute("BEGIN");
        for (int n = 0; n < 40; ++n)
            db.execute("INSERT INTO image (name) VALUES (?)", {std::string(3000, 'x')});
        underWay = killedCopy(path, folder.path() / "under way");
        db.execute("ROLLBACK");
    });
    const LeftDatabase asLeft = last();
    ASSERT_GT(fs::file_size(underWay.string() + "-wal"),
              asLeft.log->commitOffset + 2 * (asLeft.log->pageSize + 24))
        << "the transaction under way wrote frames";
    EXPECT_TRUE(leftAsTold(underWay, asLeft));
    EXPECT_TRUE(leftAsTold(killedCopy(path, folder.path() / "committed"), asLeft));
    EXPECT_GE(told.size(), toldCommits);

    struct Since {
        const char* name;
        const char* sql;
    };
    const std::vector<Since> changes{
        {"a transaction committed into its log", "UPDATE image SET name = 'rated'"},
        {"a new log begun", "PRAGMA wal_checkpoint(RESTART); UPDATE image SET name = 'rated'"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        const fs::path copy = killedCopy(path, folder.path() / change.name);
        // Kept open, so that its log stays as it wrote it.
        Database other(copy);
        other.executeScript(change.sql);
        EXPECT_FALSE(leftAsTold(copy, asLeft));
    }
    queue.close();
    // The last close: the log is gone, and the main file holds every change.
    EXPECT_FALSE(last().log);
    EXPECT_EQ(last().size, fs::file_size(path));
    watch(path.string(), {});
    const std::size_t before = told.size();
    DatabaseQueue again(path, ownSides());
    again.inDatabase([](Database& db) { db.execute("INSERT INTO image (name) VALUES ('z.jpg')"); });
    again.close();
    EXPECT_EQ(told.size(), before) << "nothing is told once the hook is removed";
}
