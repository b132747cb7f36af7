/*
 * Exercises ObjectPool with numbered connections that count their resets, first from one thread
 * and then from many. Items leave the pool through acquire or acquireAll and return through
 * release, which reports through a callback whether the item was reused or rejected. Tests that
 * look at the pool right after a release go through releaseAndWait, so that the outcome is settled
 * first. The last two tests run threads against each other and check totals that hold in whatever
 * order they run.
 */
#include "core/Containers/ObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <thread>

namespace quor {
namespace {

// A pool item whose usability is fixed by the test and whose resets can be counted from outside.
class Connection : public ObjectPoolItem {
public:
    explicit Connection(int number, bool reusable = true) : number(number), reusable(reusable) {}
    bool isReusable() const override { return reusable; }
    void reset() override { ++resets; }

    const int number;
    bool reusable;
    // Atomic, so the count holds whichever thread runs reset.
    std::atomic<int> resets = 0;
};

using Pool = ObjectPool<Connection>;

// Numbered from 0 in pool order, which lets tests recognise items and their order by number.
std::vector<std::shared_ptr<Connection>> makeConnections(int count) {
    std::vector<std::shared_ptr<Connection>> connections;
    for (int i = 0; i < count; ++i)
        connections.push_back(std::make_shared<Connection>(i));
    return connections;
}

// Releases and waits for the outcome.
ItemState releaseAndWait(Pool& pool, std::shared_ptr<Connection> item, bool reset) {
    // The callback refers to this local promise, so the function must not return before the
    // outcome has arrived; get blocks until then.
    std::promise<ItemState> outcome;
    pool.release(std::move(item), reset, [&](ItemState state) { outcome.set_value(state); });
    return outcome.get_future().get();
}

TEST(ObjectPoolTests, AnEmptyPoolIsDrainedAndTimesOut) {
    Pool pool({});
    // The number beside drained and full is the pool's capacity, while beside deflated it is the
    // count of items still inside.
    EXPECT_EQ(pool.state(), PoolState::drained(0));
    EXPECT_EQ(pool.state().description(), "drained 0");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pool.acquire(1), nullptr);
    // The limit is in seconds; the bound stays a little below one second to allow for timer
    // inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST(ObjectPoolTests, StateFollowsAcquisitionsAndReleases) {
    Pool pool(makeConnections(3));
    EXPECT_EQ(pool.size(), 3);
    EXPECT_EQ(pool.state().description(), "full 3");

    auto first = pool.acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->number, 0) << "items leave from the front";
    EXPECT_EQ(pool.state(), PoolState::deflated(2));
    EXPECT_EQ(pool.state().description(), "deflated 2");

    EXPECT_EQ(releaseAndWait(pool, first, false), ItemState::reused);
    EXPECT_EQ(pool.state(), PoolState::full(3));
    // Released items come back at the end.
    EXPECT_EQ(pool.acquire()->number, 1);
    // The returned pointers are dropped here, which doesn't put the items back: the pool ends up
    // drained.
    EXPECT_EQ(pool.acquire()->number, 2);
    EXPECT_EQ(pool.acquire()->number, 0);
    EXPECT_EQ(pool.state().description(), "drained 3");
    EXPECT_EQ(PoolState::undefined().description(), "undefined");
}

TEST(ObjectPoolTests, UnusableItemsAndItemsBeyondTheCapacityAreRejected) {
    Pool pool(makeConnections(2));
    auto taken = pool.acquire();

    auto broken = std::make_shared<Connection>(7, false);
    // There is room for one item, so the rejection comes from isReusable alone.
    EXPECT_EQ(releaseAndWait(pool, broken, true), ItemState::rejected);
    EXPECT_EQ(broken->resets, 0) << "a rejected item is never reset";
    EXPECT_EQ(pool.state(), PoolState::deflated(1));

    EXPECT_EQ(releaseAndWait(pool, taken, true), ItemState::reused);
    EXPECT_EQ(taken->resets, 1);

    // The pool is full again: a further item, even a foreign one, has no room.
    auto extra = std::make_shared<Connection>(8);
    EXPECT_EQ(releaseAndWait(pool, extra, true), ItemState::rejected);
    EXPECT_EQ(extra->resets, 0);
    EXPECT_EQ(pool.state(), PoolState::full(2));
    // A null item is rejected too, and the callback still runs; otherwise this would wait forever.
    EXPECT_EQ(releaseAndWait(pool, nullptr, false), ItemState::rejected);
}

TEST(ObjectPoolTests, AForeignItemIsTakenWhileThereIsRoom) {
    Pool pool(makeConnections(1));
    auto taken = pool.acquire();
    // Room is what counts, not origin: 42 takes the place of the item still held in taken.
    EXPECT_EQ(releaseAndWait(pool, std::make_shared<Connection>(42), false), ItemState::reused);
    EXPECT_EQ(pool.acquire()->number, 42);
}

TEST(ObjectPoolTests, ResetRunsOncePerAcceptedReleaseWhenAsked) {
    Pool pool(makeConnections(1));
    auto item = pool.acquire();
    releaseAndWait(pool, item, false);
    EXPECT_EQ(item->resets, 0);
    for (int i = 0; i < 3; ++i) {
        // With a single item in the pool this is the same object in all three rounds, so its
        // counter adds up.
        item = pool.acquire();
        releaseAndWait(pool, item, true);
    }
    EXPECT_EQ(item->resets, 3);
}

TEST(ObjectPoolTests, ABlockedAcquirerReceivesTheReleasedItem) {
    Pool pool(makeConnections(1));
    auto item = pool.acquire();
    auto waiting = std::async(std::launch::async, [&] { return pool.acquire(); });
    // Still waiting after 50 ms shows that acquire without a limit blocks on an empty pool.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

    pool.release(item, false);
    // No wait for the release is needed, because get returns only once the item has been handed
    // over.
    EXPECT_EQ(waiting.get(), item);
    EXPECT_EQ(pool.state(), PoolState::drained(1));
}

TEST(ObjectPoolTests, AcquireAllTakesEverythingAndLeavesTheNextAcquirerWaiting) {
    Pool pool(makeConnections(3));
    // Taking item 0 and giving it back moves it to the end, hence the order 1, 2, 0 below.
    auto middle = pool.acquire();
    releaseAndWait(pool, middle, false);

    const auto all = pool.acquireAll();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->number, 1);
    EXPECT_EQ(all[1]->number, 2);
    EXPECT_EQ(all[2]->number, 0);
    EXPECT_EQ(pool.state(), PoolState::drained(3));
    // A limit of 0 turns acquire into a plain try.
    EXPECT_EQ(pool.acquire(0), nullptr);

    // acquireAll and removeAll wait for an item when the pool is empty.
    auto all2 = std::async(std::launch::async, [&] { return pool.acquireAll(); });
    // It makes no difference whether this runs before or after the other thread starts to wait;
    // acquireAll returns this one item either way.
    pool.release(all[1], false);
    EXPECT_EQ(all2.get(), std::vector<std::shared_ptr<Connection>>{all[1]});

    auto removed = std::async(std::launch::async, [&] { pool.removeAll(); });
    releaseAndWait(pool, all[0], false);
    removed.get();
    // The item given back was removed again, yet the capacity stays 3.
    EXPECT_EQ(pool.state(), PoolState::drained(3));
}

TEST(ObjectPoolTests, ManyThreadsShareTheItems) {
    Pool pool(makeConnections(3));
    std::atomic<int> inUse = 0;
    std::atomic<int> mostInUse = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto item = pool.acquire();
                const int now = ++inUse;
                int seen = mostInUse;
                // Raises the maximum without a lock. A failed exchange loads the current maximum
                // into seen, and the loop ends once now is no longer larger.
                while (now > seen && !mostInUse.compare_exchange_weak(seen, now)) {
                }
                // Must come before the release. Otherwise another thread could take the item while
                // it still counts here, and four would seem in use with only three items.
                --inUse;
                EXPECT_EQ(releaseAndWait(pool, item, true), ItemState::reused);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_LE(mostInUse, 3);
    EXPECT_EQ(pool.state(), PoolState::full(3));
    const auto all = pool.acquireAll();
    int resets = 0;
    for (const auto& item : all)
        resets += item->resets;
    // 8 threads with 200 releases give 1600 resets, spread over the three items in any proportion.
    EXPECT_EQ(resets, 8 * 200);
}

TEST(ObjectPoolTests, AcquireAllAndAcquireNeverHandOutOneItemTwice) {
    constexpr int itemCount = 4;
    Pool pool(makeConnections(itemCount));
    // One flag per item, indexed by its number, true while some thread holds that item.
    std::array<std::atomic<bool>, itemCount> held{};
    std::atomic<int> doubleHandOuts = 0;
    const auto take = [&](const std::shared_ptr<Connection>& item) {
        // exchange returns the earlier value, so true means that another holder hasn't given the
        // item back yet.
        if (held[static_cast<std::size_t>(item->number)].exchange(true))
            ++doubleHandOuts;
    };
    const auto giveBack = [&](const std::shared_ptr<Connection>& item) {
        // Cleared before the release: afterwards another thread may already hold the item and have
        // set the flag, and clearing it then would hide a double hand-out.
        held[static_cast<std::size_t>(item->number)] = false;
        EXPECT_EQ(releaseAndWait(pool, item, false), ItemState::reused);
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                auto item = pool.acquire();
                ASSERT_NE(item, nullptr);
                take(item);
                giveBack(item);
            }
        });
    }
    // One thread empties the pool again and again while the other six take single items. It gets
    // whatever is there at that moment, from one item up to four.
    threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) {
            const auto all = pool.acquireAll();
            EXPECT_FALSE(all.empty());
            for (const auto& item : all)
                take(item);
            for (const auto& item : all)
                giveBack(item);
        }
    });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(doubleHandOuts, 0);
    EXPECT_EQ(pool.state(), PoolState::full(itemCount));
    auto all = pool.acquireAll();
    // Sorting by pointer puts equal pointers side by side, which std::unique needs to find
    // duplicates.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "every item is in the pool once";
}

} // namespace
} // namespace quor
