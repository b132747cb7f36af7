/*
 * Exercises a notification center from registration through delivery to removal. An observer
 * without a queue runs inside post() on the posting thread, while one with a queue is called there
 * later. The tests cover matching by name and sender, changes made from within a block, and
 * removal by token, by observer or by the end of a NotificationObservation. Semaphores and empty
 * queue blocks fix the order of events, so no test relies on sleeping.
 */
#include "platform/NotificationCenter/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quor;
using namespace std::chrono_literals;

namespace {

const NotificationName willChange = "CatalogFileContentWillChange";
const NotificationName didStart = "CatalogFileContentDidStartMonitoring";

} // namespace

TEST(NotificationCenterTest, ObserversReceiveWhatMatchesTheirNameAndSender) {
    NotificationCenter center;
    int reader = 0;
    int otherReader = 0;

    // name and object are the filter of the observer, where no name or a null object accepts
    // everything. A posted null sender is different: it does not satisfy a filter that asks for a
    // particular sender.
    struct Case {
        std::string what;
        std::optional<NotificationName> name;
        const void* object;
        Notification posted;
        bool delivered;
    };
    // One case joins its name at run time, so it is delivered only if names are compared by
    // content and not by address.
    const std::vector<Case> cases{
        {"same name, any sender", willChange, nullptr, {willChange, &reader, {}}, true},
        {"same name, no sender", willChange, nullptr, {willChange, nullptr, {}}, true},
        {"other name", willChange, nullptr, {didStart, &reader, {}}, false},
        {"names compare as text",
         willChange,
         nullptr,
         {std::string("CatalogFileContent") + "WillChange", nullptr, {}},
         true},
        {"same sender", willChange, &reader, {willChange, &reader, {}}, true},
        {"other sender", willChange, &reader, {willChange, &otherReader, {}}, false},
        {"sender filter, none posted", willChange, &reader, {willChange, nullptr, {}}, false},
        {"every name", std::nullopt, nullptr, {didStart, &reader, {}}, true},
        {"every name of one sender", std::nullopt, &reader, {didStart, &otherReader, {}}, false},
    };
    for (const auto& c : cases) {
        std::vector<Notification> received;
        // Lives for one round only. Without the removal at its end, observers of earlier cases
        // would still be registered and would write to a vector that is gone. It is declared after
        // that vector and so is destroyed before it.
        NotificationObservation observation(
            center, center.addObserver(c.name, c.object, std::nullopt,
                                       [&](const Notification& n) { received.push_back(n); }));
        center.post(c.posted);
        ASSERT_EQ(received.size(), c.delivered ? 1u : 0u) << c.what;
        if (c.delivered) {
            EXPECT_EQ(received.front(), c.posted) << c.what;
        }
    }
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenterTest, SynchronousObserversRunInOrderOnThePostingThreadWithTheUserInformation) {
    NotificationCenter center;
    int reader = 0;
    std::vector<std::string> order;
    // Optional, so that a block that never ran differs from one that received an empty dictionary.
    std::optional<PropertyValue::Dictionary> seen;
    center.addObserver(willChange, nullptr, std::nullopt, [&](const Notification& n) {
        order.push_back("first");
        seen = n.userInfo;
        EXPECT_EQ(n.object, &reader);
    });
    center.addObserver(willChange, nullptr, std::nullopt,
                       [&](const Notification&) { order.push_back("second"); });

    const PropertyValue::Dictionary userInfo{{"CatalogFileContentChangePathKey", "/Pictures/Catalog.lrcat"}};
    center.post(willChange, &reader, userInfo);
    // Synchronous: done when post() returns.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(seen, userInfo);
}

TEST(NotificationCenterTest, QueuedObserversRunOnTheirQueueAndARemovedOneGetsNothingStillWaiting) {
    NotificationCenter center;
    DispatchQueue queue("test.notifications");
    std::atomic<int> delivered{0};
    std::atomic<bool> onQueue{false};
    // The block is called on the queue, not on this thread, which is why the counter and the flag
    // are atomic.
    const auto token = center.addObserver(didStart, nullptr, queue, [&](const Notification&) {
        onQueue = queue.isCurrent();
        ++delivered;
    });

    // Hold the queue so that deliveries wait on it.
    DispatchSemaphore release(0);
    // This block occupies the queue until the semaphore is signalled, so the delivery posted next
    // has to line up behind it and the count is still 0.
    queue.async([&] { release.wait(); });
    center.post(didStart);
    EXPECT_EQ(delivered.load(), 0); // post() did not wait for the queue
    release.signal();
    // An empty synchronous block runs after what was queued before it, so the delivery is done
    // once this returns.
    queue.sync([] {});
    EXPECT_EQ(delivered.load(), 1);
    EXPECT_TRUE(onQueue.load());

    // The same set-up again, but the observer is removed while its delivery is already waiting.
    // The delivery must be dropped when its turn comes, so the count stays at 1.
    queue.async([&] { release.wait(); });
    center.post(didStart);
    center.removeObserver(token);
    release.signal();
    queue.sync([] {});
    EXPECT_EQ(delivered.load(), 1);

    center.removeObserver(token); // a second removal does nothing
    center.removeObserver(NotificationCenter::ObserverToken());
}

TEST(NotificationCenterTest, BlocksMayPostAndRemoveObserversAndARemovedObserverIsSkippedAtOnce) {
    NotificationCenter center;
    std::vector<std::string> calls;
    // Declared ahead of the first block, which captures it by reference, and filled in before
    // anything is posted.
    NotificationCenter::ObserverToken second;
    center.addObserver(willChange, nullptr, std::nullopt, [&](const Notification&) {
        calls.push_back("first");
        // The second observer matched the running post and was registered when it began, but must
        // no longer be called. The nested post below completes before this block returns, which
        // gives "first", "nested".
        center.removeObserver(second);
        center.post(didStart); // re-entrant post
    });
    second = center.addObserver(willChange, nullptr, std::nullopt,
                                [&](const Notification&) { calls.push_back("second"); });
    center.addObserver(didStart, nullptr, std::nullopt, [&](const Notification&) {
        calls.push_back("nested");
        // Registering from inside a block: takes part in later posts only.
        center.addObserver(didStart, nullptr, std::nullopt,
                           [&](const Notification&) { calls.push_back("late"); });
    });

    center.post(willChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "nested"}));
    calls.clear();
    // The observer added during the first round now takes part, after the older one. "nested"
    // registers yet another in this round, and that one is not called, so "late" appears once.
    center.post(didStart);
    EXPECT_EQ(calls, (std::vector<std::string>{"nested", "late"}));
}

TEST(NotificationCenterTest, AnObserverCanBeRemovedWithAllItsRegistrationsOrByNameAndSender) {
    NotificationCenter center;
    int screen = 0;
    int other = 0;
    int sender = 0;
    std::vector<std::string> calls;
    // The returned block holds its own copy of the text, because the parameter is gone when record
    // returns. The list is captured by reference and shared by all blocks.
    auto record = [&](std::string what) {
        return [&calls, what](const Notification&) { calls.push_back(what); };
    };
    // The last argument says who owns the registration. The integers serve only as distinct
    // addresses, and their values play no part.
    center.addObserver("com.brontavelEvent.refreshHorizontal", nullptr, std::nullopt, record("horizontal"),
                       &screen);
    center.addObserver("com.brontavelEvent.refreshVertical", nullptr, std::nullopt, record("vertical"),
                       &screen);
    center.addObserver("com.brontavelEvent.refreshVertical", &sender, std::nullopt, record("vertical from"),
                       &screen);
    center.addObserver("com.brontavelEvent.refreshVertical", nullptr, std::nullopt, record("other"), &other);

    // Name and sender both narrow the removal: only "vertical from" goes. The screen's other
    // registration for this name accepts any sender, so it stays and still receives the post.
    center.removeObserver(&screen, NotificationName("com.brontavelEvent.refreshVertical"), &sender);
    center.post("com.brontavelEvent.refreshVertical", &sender);
    EXPECT_EQ(calls, (std::vector<std::string>{"vertical", "other"}));

    calls.clear();
    // With the observer alone, its remaining registrations go whatever their name. The one owned
    // by the other observer is untouched.
    center.removeObserver(&screen);
    center.post("com.brontavelEvent.refreshHorizontal");
    center.post("com.brontavelEvent.refreshVertical");
    EXPECT_EQ(calls, (std::vector<std::string>{"other"}));
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenterTest, AnObservationRemovesItsRegistrationWhenItGoes) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
    // The default center is shared by the whole process, so the test compares with the count it
    // found instead of expecting 0.
    const auto before = center.observerCount();
    int calls = 0;
    // Declared outside the block so that it outlives the observation moved into it.
    NotificationObservation kept;
    {
        NotificationObservation observation(center,
                                            center.addObserver("VolumeDidUnmount", nullptr, std::nullopt,
                                                               [&](const Notification&) { ++calls; }));
        center.post("VolumeDidUnmount");
        kept = std::move(observation); // moved: the registration lives on in `kept`
    }
    center.post("VolumeDidUnmount");
    // One call came from inside the block and one after it. The moved-from observation ended in
    // between and must not have taken the registration with it.
    EXPECT_EQ(calls, 2);
    kept.reset();
    center.post("VolumeDidUnmount");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(center.observerCount(), before);
}

TEST(NotificationCenterTest, PostingAndRegisteringFromManyThreadsAtOnce) {
    NotificationCenter center;
    DispatchQueue queue("test.notifications.concurrent", DispatchQueue::Attributes::concurrent);
    std::atomic<int> synchronous{0};
    std::atomic<int> queued{0};
    center.addObserver(willChange, nullptr, std::nullopt, [&](const Notification&) { ++synchronous; });
    center.addObserver(willChange, nullptr, queue, [&](const Notification&) { ++queued; });

    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Each thread adds and removes its own observer around a post, so the list of
            // observers changes while other threads are delivering from it. The two permanent
            // observers must miss nothing: 8 threads * 200 posts = 1600.
            for (int i = 0; i < 200; ++i) {
                const auto token =
                    center.addObserver(willChange, nullptr, std::nullopt, [](const Notification&) {});
                center.post(willChange);
                center.removeObserver(token);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The threads are joined first, so no more deliveries can be queued. The barrier then waits
    // for those already there. On a concurrent queue a plain sync could return while others are
    // still running.
    queue.barrierSync([] {});
    EXPECT_EQ(synchronous.load(), 1600);
    EXPECT_EQ(queued.load(), 1600);
    // Only the two permanent observers are left, so the 1600 temporary ones were all removed.
    EXPECT_EQ(center.observerCount(), 2u);
}
