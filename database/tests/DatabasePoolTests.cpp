/*
 * Runs a DatabasePool on real files and checks what its blocks see, what they leave behind and
 * which calls are refused. Tests on the fixture start from a table with one row, so a count of 1
 * or 2 tells whether an insert was committed and is visible. The concurrent tests order their
 * threads with latches or a condition variable instead of sleeping, which fixes the interleaving
 * they are about. Refusals surface as DatabaseError, while an exception thrown by a block itself
 * reaches the caller as it is.
 */
#include "database/DatabasePool.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

using namespace quor;

namespace {

// GoogleTest makes a new object for each test, so each has its own file. `folder` must be declared
// before `pool`: the pool's path comes from it, and destruction in reverse order closes the pool
// before the folder goes.
class DatabasePoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool.write([](Database& db) {
            db.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT)");
            db.execute("INSERT INTO item (name) VALUES ('first')");
        });
    }
    quor::testing::TemporaryFolder folder;
    DatabasePool pool{folder.file("pool.db")};
};

std::int64_t itemCount(Database& db) {
    // count(*) yields a row even for an empty table, so value() has something to return.
    return db.fetchValue<std::int64_t>("SELECT count(*) FROM item").value();
}

} // namespace

TEST_F(DatabasePoolTest, AReadWriteOpeningSwitchesToWAL) {
    EXPECT_EQ(pool.inDatabase([](Database& db) { return db.fetchValue<std::string>("PRAGMA journal_mode"); }),
              "wal");
    // Connections handed to read blocks are read-only although the pool itself was opened for
    // writing.
    EXPECT_EQ(pool.read([](Database& db) { return db.isReadOnly(); }), true);
}

TEST_F(DatabasePoolTest, ReadsRunConcurrentlyWithAWriteAndSeeTheirOwnSnapshot) {
    std::latch readerHasSnapshot(1);
    std::latch writeCommitted(1);

    auto reader = std::async(std::launch::async, [&] {
        return pool.read([&](Database& db) {
            // SQLite fixes a transaction's snapshot at its first read, not at BEGIN, so this count
            // has to run before the latch lets the writer go on.
            const auto before = itemCount(db);
            readerHasSnapshot.count_down();
            writeCommitted.wait();
            // The write committed meanwhile is not visible inside this read.
            return std::make_pair(before, itemCount(db));
        });
    });

    readerHasSnapshot.wait();
    // The write proceeds while the read is still open.
    pool.write([](Database& db) { db.execute("INSERT INTO item (name) VALUES ('second')"); });
    // A second read runs while the first is still open, and sees the committed write.
    EXPECT_EQ(pool.read([](Database& db) { return itemCount(db); }), 2);
    // Released only after the write and the second read have finished, which proves that neither
    // had to wait for the first reader.
    writeCommitted.count_down();

    // get() also rethrows whatever the reader thread threw.
    const auto [before, after] = reader.get();
    EXPECT_EQ(before, 1);
    // A 2 here would mean that the open read had moved on to the newer state.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(pool.read([](Database& db) { return itemCount(db); }), 2);
}

TEST(DatabasePool, NoMoreReadersThanTheMaximumAreOpenAtOnce) {
    quor::testing::TemporaryFolder folder;
    Configuration configuration;
    // Six threads compete for two readers, so four have to wait at first.
    configuration.maximumReaderCount = 2;
    DatabasePool pool(folder.file("pool.db"), configuration);

    // The first readers hold on until two are open at once (bounded: a pool allowing only one makes
    // them give up and the test fail instead of hang).
    std::atomic<int> active{0};
    std::atomic<int> mostActive{0};
    std::mutex mutex;
    std::condition_variable twoOpen;
    bool released = false;
    std::atomic<bool> gaveUp{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            pool.read([&](Database& db) {
                const int now = ++active;
                int seen = mostActive.load();
                // Raises the maximum without a lock. A failed exchange reloads `seen`: with now =
                // 2 and seen = 1 it stores 2, and if another thread stored 2 first, the loop ends
                // because now is no longer greater.
                while (now > seen && !mostActive.compare_exchange_weak(seen, now)) {
                }
                {
                    std::unique_lock lock(mutex);
                    // The second reader to arrive frees the first. `released` stays true, so
                    // threads that later find themselves alone pass without waiting, and the
                    // predicate covers a notification sent before the wait began.
                    if (now == 2) {
                        released = true;
                        twoOpen.notify_all();
                    } else if (!twoOpen.wait_for(lock, std::chrono::seconds(10), [&] { return released; })) {
                        gaveUp = true;
                    }
                }
                (void)db.fetchValue<std::int64_t>("SELECT 1");
                // Counted down while the block still holds its reader, so a thread that takes over
                // the reader is never counted together with this one.
                --active;
            });
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(gaveUp.load()) << "two readers were never open at once";
    // Equality checks both sides: a 3 would break the limit, a 1 would mean that reads never
    // overlapped.
    EXPECT_EQ(mostActive.load(), 2);
}

TEST_F(DatabasePoolTest, AWriteThatThrowsIsRolledBack) {
    EXPECT_THROW(pool.write([](Database& db) {
        db.execute("INSERT INTO item (name) VALUES ('lost')");
        throw std::runtime_error("failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(pool.read([](Database& db) { return itemCount(db); }), 1);
    // A write after the failed one shows that the rollback left the writer usable; the count of 2
    // is the first row plus this one.
    pool.inSavepoint([](Database& db) { db.execute("INSERT INTO item (name) VALUES ('kept')"); });
    EXPECT_EQ(pool.read([](Database& db) { return itemCount(db); }), 2);
}

TEST_F(DatabasePoolTest, ReentrantCallsFailInsteadOfDeadlocking) {
    // Expects the call to fail with SQLITE_MISUSE. Returning normally is recorded as a failure,
    // and another type of exception passes through and fails the test.
    auto expectMisuse = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "a reentrant call must fail";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_MISUSE);
        }
    };
    pool.write([&](Database&) {
        expectMisuse([&] { pool.write([](Database&) {}); });
        // A read inside a write would not see the write's own changes.
        expectMisuse([&] { pool.read([](Database&) {}); });
    });
    pool.read([&](Database&) {
        expectMisuse([&] { pool.read([](Database&) {}); });
        expectMisuse([&] { pool.inDatabase([](Database&) {}); });
    });
    EXPECT_EQ(pool.read([](Database& db) { return itemCount(db); }), 1);
}

TEST_F(DatabasePoolTest, CheckpointEmptiesTheLogAndCloseEndsAccess) {
    pool.write([](Database& db) { db.execute("INSERT INTO item (name) VALUES ('second')"); });
    const auto result = pool.checkpoint(CheckpointMode::truncate);
    // A truncating checkpoint moves the log's frames into the database and cuts the log to zero
    // bytes. The file itself still exists because the pool's connections are open.
    EXPECT_EQ(result.walFrameCount, 0);
    EXPECT_EQ(std::filesystem::file_size(folder.file("pool.db-wal")), 0u);

    pool.close();
    EXPECT_THROW(pool.read([](Database&) {}), DatabaseError);
    EXPECT_THROW(pool.write([](Database&) {}), DatabaseError);
}

TEST(DatabasePool, RefusesConfigurationsItCannotServe) {
    // A plain in-memory database belongs to a single connection, so the readers of a pool could
    // not see what its writer wrote.
    EXPECT_THROW(DatabasePool{Database::inMemoryPath}, DatabaseError);
    quor::testing::TemporaryFolder folder;
    Configuration noReaders;
    // Without a reader, no read could ever be served.
    noReaders.maximumReaderCount = 0;
    EXPECT_THROW(DatabasePool(folder.file("x.db"), noReaders), DatabaseError);
}
