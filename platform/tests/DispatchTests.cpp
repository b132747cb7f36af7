/*
 * Tests the dispatch queues, groups, semaphores and the main queue with real threads. Blocks
 * record what they saw in counters or plain variables, and a sync, a group or a semaphore makes
 * the test thread wait before it reads them. That wait also protects the locals the blocks capture
 * by reference, which must not go out of scope while a block can still run. Where overlap matters,
 * semaphores force it, so the outcome does not depend on scheduling luck.
 */
#include "platform/Dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace quor;
using namespace std::chrono_literals;

TEST(DispatchQueue, SerialQueueRunsBlocksOneAtATimeInOrder) {
    DispatchQueue queue("test.serial");
    // Deliberately without a lock: the queue's promise to run one block at a time is what keeps
    // push_back sound.
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            const int now = ++inside;
            maxInside = std::max(maxInside.load(), now);
            order.push_back(i);
            --inside;
        });
    }
    // Runs after the 200 blocks queued before it, so their results are complete once it returns.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(maxInside.load(), 1);
}

TEST(DispatchQueue, ConcurrentBlocksOverlapAndBarrierRunsAloneAfterEarlierBlocks) {
    DispatchQueue queue("test.concurrent", DispatchQueue::Attributes::concurrent);
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<int> finishedBeforeBarrier{0};
    std::atomic<bool> barrierSawOthers{false};
    DispatchSemaphore gate(0);
    for (int i = 0; i < 4; ++i) {
        queue.async([&] {
            const int now = ++inside;
            // Raises maxInside to now unless it is already as high. A failed exchange reloads
            // seen: with now 3 and seen 2, if another thread has just stored 4, seen becomes 4 and
            // the loop ends without lowering it.
            for (int seen = maxInside.load(); seen < now && !maxInside.compare_exchange_weak(seen, now);) {
            }
            gate.wait(); // hold all four open together
            --inside;
            ++finishedBeforeBarrier;
        });
    }
    // Let the four start, then release them.
    while (inside.load() < 4)
        std::this_thread::yield();
    for (int i = 0; i < 4; ++i)
        gate.signal();
    // barrierSync passes on the block's return value: 4 shows that the barrier waited for the
    // earlier blocks to finish, not merely to start.
    const int seen = queue.barrierSync([&] {
        if (inside.load() != 0)
            barrierSawOthers = true;
        return finishedBeforeBarrier.load();
    });
    EXPECT_EQ(maxInside.load(), 4);
    EXPECT_EQ(seen, 4);
    EXPECT_FALSE(barrierSawOthers.load());
}

TEST(DispatchQueue, SyncAfterBarrierAsyncWaitsForTheBarrier) {
    DispatchQueue queue("test.order", DispatchQueue::Attributes::concurrent);
    int value = 0;
    queue.barrierAsync([&] {
        // Without the delay a sync that failed to wait might still read 42 by luck; with it, it
        // would most likely read 0.
        std::this_thread::sleep_for(20ms);
        value = 42;
    });
    EXPECT_EQ(queue.sync([&] { return value; }), 42);
}

TEST(DispatchQueue, SyncRethrowsAndTheQueueGoesOn) {
    DispatchQueue queue("test.throw");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
    // No caller is waiting to receive this exception, so it is dropped, and the next block must
    // still run.
    queue.async([] { throw std::runtime_error("dropped"); });
    EXPECT_EQ(queue.sync([] { return 7; }), 7);
}

TEST(DispatchQueue, IsCurrentInsideItsOwnBlocksOnly) {
    DispatchQueue a("test.a");
    DispatchQueue b("test.b");
    EXPECT_FALSE(a.isCurrent());
    a.sync([&] {
        EXPECT_TRUE(a.isCurrent());
        b.sync([&] { EXPECT_TRUE(b.isCurrent()); });
        // Back from the nested sync, b is no longer current although the same thread is still
        // inside a's block.
        EXPECT_FALSE(b.isCurrent());
    });
    std::atomic<bool> onWorker{false};
    DispatchGroup group;
    a.async(group, [&] { onWorker = a.isCurrent(); });
    group.wait();
    EXPECT_TRUE(onWorker.load());
}

TEST(DispatchQueue, BlocksWaitingOnEachOtherDoNotStarveThePool) {
    // More blocked blocks than a fixed pool would have threads: the pool must grow.
    const int n = 48;
    DispatchSemaphore released(0);
    DispatchGroup group;
    auto queue = DispatchQueue::global();
    for (int i = 0; i < n; ++i)
        queue.async(group, [&] { released.wait(); });
    // Queued last, behind 48 blocks that cannot end without it: a pool that stopped growing at 48
    // threads would never reach it.
    queue.async(group, [&] {
        for (int i = 0; i < n; ++i)
            released.signal();
    });
    EXPECT_TRUE(group.wait(10s));
}

TEST(DispatchQueue, SerialBacklogRunsOnOneWorkerWhileOtherQueuesGoOn) {
    // The blocks queued behind a running one are run by the worker that ran it, one after another,
    // with no hand-over to the pool between them; another queue's block still finds a worker.
    DispatchQueue serial("test.backlog");
    DispatchQueue other("test.other");
    DispatchSemaphore otherRan(0);
    const int n = 50;
    std::vector<std::thread::id> threads(n);
    serial.async([&] {
        // Holds the serial queue until the other queue's block has run. That block is queued after
        // the loop, so the backlog of 49 is complete before the first block can end.
        otherRan.wait();
        threads[0] = std::this_thread::get_id();
    });
    for (int i = 1; i < n; ++i)
        serial.async([&, i] { threads[i] = std::this_thread::get_id(); });
    other.async([&] { otherRan.signal(); });
    serial.sync([] {});
    for (int i = 1; i < n; ++i)
        EXPECT_EQ(threads[i], threads[0]) << "block " << i;
}

TEST(DispatchGroup, NotifyRunsOnceTheGroupEmpties) {
    DispatchGroup group;
    DispatchQueue queue("test.group");
    std::atomic<int> done{0};
    for (int i = 0; i < 10; ++i)
        DispatchQueue::global().async(group, [&] { ++done; });
    std::atomic<int> seenAtNotify{-1};
    DispatchSemaphore notified(0);
    group.notify(queue, [&] {
        seenAtNotify = done.load();
        notified.signal();
    });
    EXPECT_TRUE(notified.wait(5s));
    EXPECT_EQ(seenAtNotify.load(), 10);
    // A zero timeout succeeds because the group is already empty.
    EXPECT_TRUE(group.wait(0ms));
}

TEST(DispatchSemaphore, CountsAndTimesOut) {
    DispatchSemaphore semaphore(2);
    EXPECT_TRUE(semaphore.wait(0ms));
    EXPECT_TRUE(semaphore.wait(0ms));
    // The count of 2 is used up, so this times out. It must take nothing with it: the signal then
    // makes the count 1 and the last wait passes.
    EXPECT_FALSE(semaphore.wait(10ms));
    semaphore.signal();
    EXPECT_TRUE(semaphore.wait(0ms));
}

TEST(DispatchQueue, AsyncAfterRunsLater) {
    DispatchQueue queue("test.after");
    DispatchSemaphore ran(0);
    // Taken before the block is scheduled, so the time measured cannot come out shorter than the
    // delay.
    const auto start = std::chrono::steady_clock::now();
    queue.asyncAfter(30ms, [&] { ran.signal(); });
    EXPECT_TRUE(ran.wait(5s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(DispatchQueue, ConcurrentPerformRunsEveryIteration) {
    std::vector<std::atomic<int>> hits(1000);
    // Returns once the iterations are done, which is why the counts can be read straight away.
    DispatchQueue::concurrentPerform(hits.size(), [&](std::size_t i) { ++hits[i]; });
    for (auto& h : hits)
        EXPECT_EQ(h.load(), 1);
}

TEST(MainQueue, BlocksWaitForTheInstalledExecutor) {
    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    int ran = 0;
    DispatchQueue::main().async([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    // Runs the waiting blocks on this thread and returns their number, so ran needs no atomic.
    EXPECT_EQ(executor->drain(), 1u);
    EXPECT_EQ(ran, 1);

    // sync from a background thread is served by the thread that drains.
    std::atomic<int> fromWorker{0};
    DispatchGroup group;
    DispatchQueue::global().async(group, [&] { fromWorker = DispatchQueue::main().sync([] { return 5; }); });
    // This thread has to keep serving the main queue here: waiting on the group straight away
    // would deadlock, as the worker's sync needs it to run the block.
    EXPECT_TRUE(executor->runUntil([&] { return fromWorker.load() == 5; }));
    group.wait();
    // sync on the draining thread itself runs at once.
    EXPECT_EQ(DispatchQueue::main().sync([] { return 3; }), 3);
    // The executor is shared by the whole process, so it is taken out again before the next test.
    setMainExecutor(nullptr);
}
