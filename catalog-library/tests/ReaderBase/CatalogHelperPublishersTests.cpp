/*
 * Checks how a reader's masters become a stream of events with progress, read errors and a
 * completion. A subscription registers itself as the reader's target, and on request the reader
 * works through its masters on one queue while the events are delivered on another. The fake
 * reader triggers the current target for each chosen master, and Received records the events and
 * the queue they came on. The last test holds the reading at a fixed master to cancel it there,
 * then checks that nothing stays alive.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogHelperPublishers.h"

#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

using namespace quor;
using namespace quor::testing;
using namespace std::chrono_literals;

namespace {

// Reads its masters reporting each to its target; a master named in `failing` is reported as a read
// error. It honours the cancellation token between masters.
class FakeCombineReader : public FakeMastersReader, public virtual CatalogHelperWithCombine {
public:
    using FakeMastersReader::masters;
    std::shared_ptr<MasterTrigger> target;
    std::set<std::string> failing;
    // Runs on the reading thread before a master is counted, so a test can hold the reading at a
    // known index.
    std::function<void(std::size_t index)> beforeEach;
    // Atomic because the reading job increments it while the test's thread may look at it.
    std::atomic<int> read{0};
    std::mutex targetMutex;

    void setTarget(std::shared_ptr<MasterTrigger> t) override {
        std::lock_guard lock(targetMutex);
        target = std::move(t);
    }
    void clearTarget() override {
        std::lock_guard lock(targetMutex);
        target.reset();
    }
    // Hands out a copy made under the lock. The trigger then runs without the lock held, and the
    // target stays alive even if clearTarget comes in between.
    std::shared_ptr<MasterTrigger> currentTarget() {
        std::lock_guard lock(targetMutex);
        return target;
    }

    Masters masters(const CancellationRef& cancellation,
                    const std::optional<std::set<std::string>>& only) override {
        std::vector<std::shared_ptr<MasterDefinition>> chosen;
        for (auto& m : _masters)
            if (!only || only->contains(m->uuid()))
                chosen.push_back(m);
        Masters result;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            // Checked before the hook and the count, so a cancellation during one master lets that
            // one finish and stops before the next.
            if (cancellation && cancellation->isCancelled())
                break;
            if (beforeEach)
                beforeEach(i);
            // Failing masters are counted too.
            ++read;
            auto t = currentTarget();
            if (failing.contains(chosen[i]->uuid())) {
                if (t)
                    t->trigger(CatalogReadError(CatalogReadError::Code::missingFilePath));
                continue;
            }
            result.push_back(chosen[i]);
            // Progress is the position among the chosen masters. With m0 and m2 chosen out of
            // three, it is 1 / 2 = 0.5 and then 1.0. A failed master still uses up its position.
            if (t)
                t->trigger(chosen[i], double(i + 1) / double(chosen.size()));
        }
        return result;
    }
};

std::shared_ptr<FakeCombineReader> readerWith(int count) {
    auto reader = std::make_shared<FakeCombineReader>();
    for (int i = 0; i < count; ++i)
        reader->_masters.push_back(std::make_shared<FakeMaster>("m" + std::to_string(i)));
    return reader;
}

// Records one stream. The subscription must be stored here before request is called, because the
// queue check counts a missing subscription as a failure.
struct Received {
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<MasterReadEvent> events;
    bool completed = false;
    // Once false it stays false, so a single delivery on another queue is enough to fail the test.
    bool allOnReceiveQueue = true;
    std::shared_ptr<CatalogHelperPublishers::MasterReadSubscription> subscription;

    Observer<MasterReadEvent> observer() {
        return Observer<MasterReadEvent>(
            [this](const MasterReadEvent& event) {
                std::lock_guard lock(mutex);
                allOnReceiveQueue =
                    allOnReceiveQueue && subscription && subscription->masterReceiveQueue().isCurrent();
                events.push_back(event);
            },
            {},
            [this] {
                std::lock_guard lock(mutex);
                allOnReceiveQueue =
                    allOnReceiveQueue && subscription && subscription->masterReceiveQueue().isCurrent();
                completed = true;
                condition.notify_all();
            });
    }
    bool waitForCompletion() {
        std::unique_lock lock(mutex);
        return condition.wait_for(lock, 5s, [&] { return completed; });
    }
};

} // namespace

// Creating the subscription only registers the target. Reading waits for the first request, and
// the second request must not read the masters again: the count of 2 at the end shows that.
TEST(MasterReadPublisher, DeliversTheChosenMastersThenCompletionOnTheReceiveQueue) {
    auto reader = readerWith(3);
    Received received;
    CatalogHelperPublishers::MasterReadPublisher publisher(reader, std::set<std::string>{"m0", "m2"});
    received.subscription = publisher.receive(received.observer());
    EXPECT_EQ(received.subscription->masterReceiveQueue().label(), "Combine-Masters-Receive");
    EXPECT_EQ(received.subscription->masterReadQueue().label(), "Combine-Masters-Reading");
    EXPECT_TRUE(reader->currentTarget()); // registered on creation, nothing read yet
    EXPECT_EQ(reader->read, 0);
    received.subscription->request();
    received.subscription->request(); // reading starts once
    ASSERT_TRUE(received.waitForCompletion());
    received.subscription->masterReceiveQueue().sync([] {}); // the target is removed after the completion

    std::lock_guard lock(received.mutex);
    ASSERT_EQ(received.events.size(), 2u);
    EXPECT_EQ(received.events[0].master()->uuid(), "m0");
    EXPECT_EQ(received.events[0].progress, 0.5);
    EXPECT_EQ(received.events[1].master()->uuid(), "m2");
    EXPECT_EQ(received.events[1].progress, 1.0);
    EXPECT_TRUE(received.allOnReceiveQueue);
    EXPECT_EQ(reader->read, 2);
    EXPECT_FALSE(reader->currentTarget()); // removed after the completion
}

TEST(MasterReadPublisher, AReadErrorIsAnEventAndTheStreamStillFinishes) {
    auto reader = readerWith(3);
    reader->failing = {"m1"};
    // Unlike the publisher used directly above, this stream needs no separate request: subscribing
    // starts the reading.
    auto observable = mastersPublisher(reader, std::nullopt);
    ASSERT_TRUE(observable);
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<MasterReadEvent> events;
    bool completed = false;
    observable->subscribe(
        [&](const MasterReadEvent& e) {
            std::lock_guard lock(mutex);
            events.push_back(e);
        },
        {},
        [&] {
            std::lock_guard lock(mutex);
            completed = true;
            condition.notify_all();
        });
    // The callbacks use these locals by reference, so the test has to wait for the completion
    // before it ends. The lock then stays held while the events are checked.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(condition.wait_for(lock, 5s, [&] { return completed; }));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[1].isError());
    // An error event carries no progress, although the failed master still counts in that of the
    // next one.
    EXPECT_FALSE(events[1].progress);
    EXPECT_EQ(events[1].error()->code(), CatalogReadError::Code::missingFilePath);
    EXPECT_FALSE(events[2].isError());

    // A reader without masters gives no stream.
    auto noMasters = std::make_shared<FakeCatalogHelper>();
    // Can take a target but offers no masters to read, so the publisher has nothing to build a
    // stream from.
    struct OnlyCombine : FakeCatalogHelper, virtual CatalogHelperWithCombine {
        void setTarget(std::shared_ptr<MasterTrigger>) override {}
        void clearTarget() override {}
    };
    EXPECT_FALSE(mastersPublisher(std::make_shared<OnlyCombine>(), std::nullopt));
}

// Run once under AddressSanitizer (leaks included) besides the normal runs.
TEST(MasterReadPublisher, CancellingMidReadStopsDeliveryAndTheReadingWithoutLeaks) {
    // Weak pointers let the test watch both objects without keeping them alive itself.
    std::weak_ptr<CatalogHelperPublishers::MasterReadSubscription> gone;
    std::weak_ptr<FakeCombineReader> readerGone;
    {
        auto reader = readerWith(100);
        readerGone = reader;
        Received received;
        std::promise<void> halfway;
        std::promise<void> cancelled;
        // A shared future can be copied, which the hook needs because std::function requires a
        // copyable callable.
        auto cancelledFuture = cancelled.get_future().share();
        reader->beforeEach = [&, cancelledFuture](std::size_t index) {
            // At index 10 the masters m0 to m9 have been handed over and m10 is not yet read. The
            // job waits here until the test has cancelled, which makes the moment of cancellation
            // exact.
            if (index == 10) {
                halfway.set_value();
                cancelledFuture.wait();
            }
        };
        CatalogHelperPublishers::MasterReadPublisher publisher(reader, std::nullopt);
        received.subscription = publisher.receive(received.observer());
        gone = received.subscription;
        received.subscription->request();
        halfway.get_future().wait();
        received.subscription->cancel();
        // Released only after cancel has returned, so m10 is read with the cancellation already in
        // effect.
        cancelled.set_value();
        // The reading job ends at the next master; its completion is not delivered.
        received.subscription->masterReadQueue().sync([] {});
        // An empty job run in turn on the queue returns only after the deliveries queued before
        // it, so the checks below see the final state.
        received.subscription->masterReceiveQueue().sync([] {});
        EXPECT_EQ(reader->read, 11); // the master in hand when cancelled, then no more
        std::lock_guard lock(received.mutex);
        // An upper bound and not an exact number: how many of the first ten were delivered before
        // the cancellation depends on the receive queue.
        EXPECT_LE(received.events.size(), 10u);
        EXPECT_FALSE(received.completed);
        EXPECT_TRUE(reader->currentTarget()); // kept, but it holds the subscription only weakly
        received.subscription.reset();
    }
    // The reader still has its target at this point. If that target held the subscription
    // strongly, the two could keep each other alive and these pointers would not expire.
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(readerGone.expired());
}
