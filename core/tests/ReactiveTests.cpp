#include "core/Reactive/Reactive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace quor;
using namespace std::chrono_literals;

TEST(Observable, DeliversValuesThenCompletionAndNothingAfter) {
    std::vector<int> seen;
    int completed = 0;
    auto source = Observable<int>::create([](const Observer<int>& o) {
        o.onNext(1);
        o.onNext(2);
        o.onCompleted();
        o.onNext(3);     // after the end: dropped
        o.onCompleted(); // a second end: dropped
        return Disposable::empty();
    });
    source.map([](int v) { return v * 10; })
        .subscribe([&](int v) { seen.push_back(v); }, {}, [&] { ++completed; });
    EXPECT_EQ(seen, (std::vector<int>{10, 20}));
    EXPECT_EQ(completed, 1);
}

TEST(Observable, MapThatThrowsEndsWithTheError) {
    std::string message;
    Observable<int>::from({1, 2})
        .map([](int v) -> int {
            if (v == 2)
                throw std::runtime_error("bad value");
            return v;
        })
        .subscribe({}, [&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                message = x.what();
            }
        });
    EXPECT_EQ(message, "bad value");
}

TEST(Subjects, PublishSubjectFansOutAndStopsAfterDispose) {
    PublishSubject<int> subject;
    std::vector<int> a, b;
    auto da = subject.asObservable().subscribe([&](int v) { a.push_back(v); });
    DisposeBag bag;
    subject.asObservable().subscribe([&](int v) { b.push_back(v); }).disposed(bag);
    subject.onNext(1);
    da.dispose();
    subject.onNext(2);
    bag.disposeAll();
    subject.onNext(3);
    EXPECT_EQ(a, (std::vector<int>{1}));
    EXPECT_EQ(b, (std::vector<int>{1, 2}));
    EXPECT_FALSE(subject.hasObservers());
}

TEST(Subjects, LateSubscriberOfAnEndedSubjectGetsTheEnd) {
    PublishSubject<int> subject;
    subject.onCompleted();
    bool completed = false;
    subject.asObservable().subscribe({}, {}, [&] { completed = true; });
    EXPECT_TRUE(completed);
}

TEST(Subjects, BehaviorRelayReplaysTheCurrentValue) {
    BehaviorRelay<std::string> relay("first");
    relay.accept("second");
    std::vector<std::string> seen;
    auto d = relay.asObservable().subscribe([&](const std::string& v) { seen.push_back(v); });
    relay.accept("third");
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(relay.value(), "third");
    d.dispose();
}

TEST(Observable, ObserveOnKeepsOrderOnAConcurrentQueueAndRunsThere) {
    PublishSubject<int> subject;
    DispatchQueue queue("test.receive", DispatchQueue::Attributes::concurrent);
    std::vector<int> seen;
    std::atomic<bool> offQueue{false};
    DispatchSemaphore done(0);
    auto d = subject.asObservable().observeOn(queue).subscribe(
        [&](int v) {
            if (!queue.isCurrent())
                offQueue = true;
            seen.push_back(v);
        },
        {}, [&] { done.signal(); });
    for (int i = 0; i < 1000; ++i)
        subject.onNext(i);
    subject.onCompleted();
    ASSERT_TRUE(done.wait(5s));
    EXPECT_FALSE(offQueue.load());
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(seen[i], i);
}

TEST(Observable, DisposingWhileASourceRunsElsewhereStopsDelivery) {
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    DispatchQueue worker("test.worker");
    DispatchSemaphore finished(0);
    auto source = Observable<int>::create([&](const Observer<int>& o) {
        worker.async([&, o] {
            for (int i = 0; i < 100000 && !o.isStopped(); ++i)
                o.onNext(i);
            o.onCompleted();
            finished.signal();
        });
        return Disposable([&] { stop = true; });
    });
    auto d = source.subscribe([&](int) { ++delivered; });
    while (delivered.load() == 0)
        std::this_thread::yield();
    d.dispose();
    const int atDispose = delivered.load();
    ASSERT_TRUE(finished.wait(5s));
    EXPECT_TRUE(stop.load());
    EXPECT_LE(delivered.load(), atDispose + 1); // at most the value already in flight
}
