/*
 * Checks that a DatabaseQueue runs its blocks one after another on one connection, refuses calls
 * it could only answer by deadlocking, and keeps read blocks from writing. Tests of a single
 * connection use in-memory databases; the locking test needs a file, because separate connections
 * have to meet on the same data. Threads are steered by latches, and a refusal is recognised by
 * the SQLite result code that its DatabaseError carries.
 */
#include "database/DatabaseQueue.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

using namespace quor;

TEST(DatabaseQueue, BlocksFromManyThreadsRunOneAtATime) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([](Database& db) {
        db.execute("CREATE TABLE counter (value INTEGER NOT NULL)");
        db.execute("INSERT INTO counter VALUES (0)");
    });

    // `inside` counts the blocks running at this moment, `mostInside` the highest count seen; any
    // overlap would push the latter above 1.
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    constexpr int threadCount = 8;
    constexpr int incrementsPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < incrementsPerThread; ++i) {
                queue.write([&](Database& db) {
                    const int now = ++inside;
                    int seen = mostInside.load();
                    // Repeats until the stored maximum is at least `now`; a failed exchange loads
                    // the current maximum into `seen`.
                    while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
                    }
                    // A read-modify-write that loses increments unless blocks are serialized.
                    const auto value = db.fetchValue<std::int64_t>("SELECT value FROM counter").value();
                    // Invites another thread in between the read and the update, where an overlap
                    // would do harm: two blocks that both read 7 would both write 8.
                    std::this_thread::yield();
                    db.execute("UPDATE counter SET value = ?", {value + 1});
                    --inside;
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(mostInside.load(), 1);
    // 8 threads with 50 increments each must give 400; a lower value means lost updates.
    EXPECT_EQ(
        queue.read([](Database& db) { return db.fetchValue<std::int64_t>("SELECT value FROM counter"); }),
        threadCount * incrementsPerThread);
}

TEST(DatabaseQueue, ReentrantCallsFailInsteadOfDeadlocking) {
    DatabaseQueue queue(Database::inMemoryPath);
    DatabaseQueue other(Database::inMemoryPath);
    // The error code matters as much as the failure: SQLITE_MISUSE shows that the call was
    // recognised as reentrant and did not fail for some other reason.
    auto expectMisuse = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "a reentrant call must fail";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_MISUSE);
        }
    };
    queue.write([&](Database&) {
        expectMisuse([&] { queue.read([](Database&) {}); });
        expectMisuse([&] { queue.write([](Database&) {}); });
        expectMisuse([&] { queue.inDatabase([](Database&) {}); });
        // Closing from inside would take the connection away from the block that is still using
        // it.
        expectMisuse([&] { queue.close(); });
        // Another queue is a different connection and may be used from inside the block.
        EXPECT_EQ(other.read([](Database& db) { return db.fetchValue<std::int64_t>("SELECT 1"); }), 1);
    });
    // The failed attempts left the queue usable.
    EXPECT_EQ(queue.read([](Database& db) { return db.fetchValue<std::int64_t>("SELECT 2"); }), 2);
}

TEST(DatabaseQueue, ReadRefusesWritesAndRestoresWritingAfterwards) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([](Database& db) { db.execute("CREATE TABLE t (x)"); });
    try {
        queue.read([](Database& db) { db.execute("INSERT INTO t VALUES (1)"); });
        // Unlike ADD_FAILURE, FAIL leaves the test at once.
        FAIL() << "a read block must not write";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_READONLY);
    }
    // The same insert now succeeds, so the ban on writing ended with the read block, even though
    // that block ended by an exception.
    queue.write([](Database& db) { db.execute("INSERT INTO t VALUES (2)"); });
    // Only the row with 2 is there; a count of 2 would mean that the refused insert had been
    // stored.
    EXPECT_EQ(queue.read([](Database& db) { return db.fetchValue<std::int64_t>("SELECT count(*) FROM t"); }),
              1);
}

TEST(DatabaseQueue, ClosedQueueRefusesAccess) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.close();
    // The queue object still exists after close(), but using it throws.
    EXPECT_THROW(queue.inDatabase([](Database&) {}), DatabaseError);
}

// Three queues on one file stand for three independent writers: `first` holds the lock, `third`
// gives up at once and `second` waits it out.
TEST(DatabaseQueue, AWriterWaitsForAnotherConnectionsLockUpToTheBusyTimeout) {
    quor::testing::TemporaryFolder folder;
    const auto path = folder.file("shared.db");
    DatabaseQueue first(path);
    first.inDatabase([](Database& db) { db.execute("CREATE TABLE t (x)"); });

    Configuration patient;
    patient.busyTimeout = std::chrono::seconds(10);
    DatabaseQueue second(path, patient);
    Configuration impatient;
    // With a timeout of zero, a lock held elsewhere is reported immediately as SQLITE_BUSY.
    impatient.busyTimeout = std::chrono::milliseconds(0);
    DatabaseQueue third(path, impatient);

    // The holder keeps its write open until the impatient writer has tried, then a little longer
    // so that the patient one really waits.
    std::latch locked(1);
    // Keeps the holder's block open until the impatient writer is done, so that attempt is certain
    // to meet the lock.
    std::latch tried(1);
    std::thread holder([&] {
        first.write([&](Database& db) {
            db.execute("INSERT INTO t VALUES (1)");
            // Signalled after the insert, because by then the write lock is certainly held.
            locked.count_down();
            tried.wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
    });
    locked.wait();
    try {
        third.write([](Database& db) { db.execute("INSERT INTO t VALUES (3)"); });
        ADD_FAILURE() << "the locked database should be busy";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_BUSY);
    }
    tried.count_down();
    // Starts while the holder is probably still sleeping; its timeout of 10 seconds leaves ample
    // room for the remaining 50 milliseconds.
    second.write([](Database& db) { db.execute("INSERT INTO t VALUES (2)"); });
    holder.join();
    // 1 comes from the holder and 2 from the patient writer, which could only follow it. The 3 is
    // missing because its write was refused.
    EXPECT_EQ(
        second.read([](Database& db) { return db.fetchValue<std::string>("SELECT group_concat(x) FROM t"); }),
        "1,2");
}
