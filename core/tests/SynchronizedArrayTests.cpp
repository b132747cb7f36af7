/*
 * Exercises an array whose changes are queued and whose reads see the changes the same thread
 * queued before them. Completions of removals go to a main executor, which the fixture replaces
 * with one that is run by hand. A test therefore makes its changes, reads the array to see their
 * effect, and then drains the main queue to see what the completions received. The last two tests
 * cover appends from several threads and an array destroyed with changes still queued.
 */
#include "core/Containers/SynchronizedArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

class SynchronizedArrayTests : public ::testing::Test {
protected:
    // The main executor is global, so it is set before each test body and cleared in TearDown, or
    // a later test could post to this test's queue.
    void SetUp() override { setMainExecutor(mainQueue); }
    void TearDown() override { setMainExecutor(nullptr); }

    // Waits until every change queued so far has been made.
    template <class Element>
    static void settle(const SynchronizedArray<Element>& array) {
        (void)array.count();
    }

    // Created with the fixture, before SetUp hands it over. GoogleTest builds a new fixture for
    // each test, so no completion is carried into the next one.
    std::shared_ptr<ManualExecutor> mainQueue = std::make_shared<ManualExecutor>();
};

TEST_F(SynchronizedArrayTests, AnEmptyArrayAnswersAbsentOrZero) {
    SynchronizedArray<int> array;
    EXPECT_FALSE(array.first());
    EXPECT_FALSE(array.last());
    EXPECT_FALSE(array.popLast());
    EXPECT_EQ(array.count(), 0);
    EXPECT_TRUE(array.isEmpty());
    // The predicates are chosen to mislead: with no elements to ask, allSatisfy is true although
    // the predicate says false, and contains is false although it says true.
    EXPECT_TRUE(array.allSatisfy([](int) { return false; }));
    EXPECT_FALSE(array.contains([](int) { return true; }));
    EXPECT_FALSE(array[0]);
    EXPECT_EQ(array.description(), "[]");
}

TEST_F(SynchronizedArrayTests, ReadsSeeTheElementsInOrder) {
    SynchronizedArray<int> array({5, 2, 8, 3, 8});
    const auto isEight = [](int value) { return value == 8; };

    EXPECT_EQ(array.elements(), (std::vector<int>{5, 2, 8, 3, 8}));
    EXPECT_EQ(array.first(), 5);
    EXPECT_EQ(array.last(), 8);
    // The two searches start from opposite ends: of 2 and 3, the values below 5, first finds 2 and
    // last finds 3.
    EXPECT_EQ(array.first([](int value) { return value < 5; }), 2);
    EXPECT_EQ(array.last([](int value) { return value < 5; }), 3);
    EXPECT_EQ(array.firstIndex(isEight), 2);
    EXPECT_FALSE(array.firstIndex([](int value) { return value > 100; }));
    EXPECT_EQ(array.filter(isEight)->elements(), (std::vector<int>{8, 8}));
    EXPECT_EQ(array.sorted(std::less<>())->elements(), (std::vector<int>{2, 3, 5, 8, 8}));
    EXPECT_EQ(array.map([](int value) { return std::to_string(value); }),
              (std::vector<std::string>{"5", "2", "8", "3", "8"}));
    // The odd values 5 and 3 are dropped, and 2, 8 and 8 are halved to 1, 4 and 4.
    EXPECT_EQ(array.compactMap([](int value) -> std::optional<int> {
        if (value % 2 != 0)
            return std::nullopt;
        return value / 2;
    }),
              (std::vector<int>{1, 4, 4}));
    EXPECT_EQ(array.reduce(std::string(">"),
                           [](std::string text, int value) { return text + std::to_string(value); }),
              ">52838");
    // Inserting at the front reverses the order, which shows that one accumulator is changed in
    // place from left to right.
    EXPECT_EQ(array.reduceInto(std::vector<int>{},
                               [](std::vector<int>& out, int value) { out.insert(out.begin(), value); }),
              (std::vector<int>{8, 3, 8, 2, 5}));
    std::vector<int> visited;
    array.forEach([&](int value) { visited.push_back(value); });
    EXPECT_EQ(visited, (std::vector<int>{5, 2, 8, 3, 8}));
    EXPECT_TRUE(array.contains(3));
    EXPECT_FALSE(array.contains(4));
    EXPECT_TRUE(array.contains(isEight));
    EXPECT_TRUE(array.allSatisfy([](int value) { return value > 1; }));
    EXPECT_FALSE(array.allSatisfy(isEight));
    EXPECT_EQ(array.description(), "[5, 2, 8, 3, 8]");
    EXPECT_EQ(SynchronizedArray<std::string>({"a", "b"}).description(), R"(["a", "b"])");
}

TEST_F(SynchronizedArrayTests, FilterAndSortedGiveIndependentArrays) {
    SynchronizedArray<int> array({3, 1, 2});
    auto sorted = array.sorted([](int a, int b) { return a < b; });
    // Each array is changed after the sort. With shared storage, the 9 or the 0 would turn up in
    // both.
    sorted->append(9);
    array.append(0);
    EXPECT_EQ(sorted->elements(), (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(array.elements(), (std::vector<int>{3, 1, 2, 0}));
}

TEST_F(SynchronizedArrayTests, SubscriptsOutsideTheArrayReadAbsent) {
    SynchronizedArray<int> array({10, 20});
    EXPECT_FALSE(array[-1]);
    EXPECT_FALSE(array[array.count()]);
    EXPECT_EQ(array[1], 20);
}

TEST_F(SynchronizedArrayTests, ChangesApplyInTheOrderTheyWereMade) {
    SynchronizedArray<int> array;
    array.append(1);
    array += 2;
    array += std::vector<int>{3, 4};
    array.append(std::vector<int>{5});
    // The appends leave 1 to 5. Inserting at the front makes six elements, so index 6 is the end
    // position and still accepted.
    array.insert(0, 0);
    array.insert(6, 6); // at the end
    // Index 1 holds the value 1 by now, moved there by the insert at the front, and it is replaced
    // by 10.
    array.set(1, 10);
    array.set(2, std::nullopt); // changes nothing
    EXPECT_EQ(array.elements(), (std::vector<int>{0, 10, 2, 3, 4, 5, 6}));
    EXPECT_EQ(array.popLast(), 6);
    EXPECT_EQ(array.count(), 6);
}

TEST_F(SynchronizedArrayTests, ChangesAtIndexesOutsideTheArrayAreDropped) {
    SynchronizedArray<int> array({1, 2});
    bool completed = false;
    array.insert(9, 3);
    array.insert(9, -1);
    array.set(2, 9);
    array.set(-1, 9);
    // Valid indexes are 0 and 1, so an index equal to the count is already outside, and its
    // completion must not run.
    array.remove(2, [&](int) { completed = true; });
    array.remove(-5);
    EXPECT_EQ(array.elements(), (std::vector<int>{1, 2}));
    // Without the drain, a completion posted by mistake would still be waiting and the check below
    // would pass regardless.
    mainQueue->drain();
    EXPECT_FALSE(completed);
}

TEST_F(SynchronizedArrayTests, RemovalsHandTheRemovedElementsToTheMainQueue) {
    SynchronizedArray<int> array({1, 2, 3, 4, 5, 6});
    std::optional<int> removedAt;
    std::optional<std::vector<int>> removedEven;
    std::optional<std::vector<int>> removedNone;
    // Each removal works on what the one before it left: taking index 0 removes 1, the even values
    // 2, 4 and 6 go next, and 3 and 5 remain.
    array.remove(0, [&](int element) { removedAt = element; });
    array.removeWhere([](int value) { return value % 2 == 0; },
                      [&](std::vector<int> elements) { removedEven = std::move(elements); });
    array.removeWhere([](int value) { return value > 100; },
                      [&](std::vector<int> elements) { removedNone = std::move(elements); });
    settle(array);
    EXPECT_FALSE(removedAt) << "completions wait for the main queue";

    mainQueue->drain();
    EXPECT_EQ(removedAt, 1);
    EXPECT_EQ(removedEven, (std::vector<int>{2, 4, 6}));
    // A condition that matches nothing still completes, with an empty vector, unlike a removal at
    // an index outside the array, which never completes.
    EXPECT_EQ(removedNone, std::vector<int>{});
    EXPECT_EQ(array.elements(), (std::vector<int>{3, 5}));
}

TEST_F(SynchronizedArrayTests, RemoveAllTakesWhatWasQueuedBeforeIt) {
    SynchronizedArray<std::string> array({"a"});
    std::optional<std::vector<std::string>> taken;
    array.append("b");
    array.removeAll([&](std::vector<std::string> elements) { taken = std::move(elements); });
    // Queued after the removal, so it survives, while "a" and "b" are handed to the completion.
    array.append("c");
    EXPECT_EQ(array.elements(), std::vector<std::string>{"c"});
    mainQueue->drain();
    EXPECT_EQ(taken, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SynchronizedArrayTests, AppendsFromManyThreadsAreAllCounted) {
    SynchronizedArray<int> array;
    constexpr int threadCount = 8;
    constexpr int perThread = 125;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // Each thread appends its own range, for example 250 to 374 for t = 2. Together
                // the eight ranges cover 0 to 999 once, so after sorting each value must equal its
                // index, and a lost or doubled append would show.
                array.append(t * perThread + i);
                // A thread sees its own appends at once.
                EXPECT_GE(array.count(), i + 1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(array.count(), threadCount * perThread);
    auto values = array.sorted(std::less<>())->elements();
    for (int i = 0; i < threadCount * perThread; ++i)
        ASSERT_EQ(values[static_cast<std::size_t>(i)], i);
}

TEST_F(SynchronizedArrayTests, QueuedChangesOutliveTheArray) {
    std::atomic<int> completions = 0;
    for (int round = 0; round < 50; ++round) {
        auto array = std::make_unique<SynchronizedArray<std::string>>();
        for (int i = 0; i < 20; ++i)
            array->append(std::string(100, 'x'));
        array->removeAll([&](std::vector<std::string> elements) {
            EXPECT_EQ(elements.size(), 20u);
            ++completions;
        });
        // Destroys the array without waiting for its twenty appends and the removal. The
        // completion must still receive all twenty elements.
        array.reset();
    }
    // No array is left to read from, so the wait is on the number of completions, one for each
    // round.
    EXPECT_TRUE(mainQueue->runUntil([&] { return completions == 50; }));
}

} // namespace
} // namespace quor
