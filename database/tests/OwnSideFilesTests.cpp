// A connection that makes and removes only its own journals: what someone else puts at a side name of
// its database, before it opens it or while it has it open, is never read, written or removed.

#include "database/Database.h"
#include "database/DatabaseQueue.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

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
