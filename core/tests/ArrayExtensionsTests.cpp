/*
 * Pins the edge cases of the array helpers for chunking, removing duplicates, keying and finding
 * extremes. The tests share no state and each compares results with values written out by hand.
 * Sizes that cannot split, repeated values, empty input and NaN get the most attention.
 */
#include "core/Utils/Extensions/ArrayExtensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

using namespace quor;

TEST(ArrayExtensions, ChunksOfAFixedSizeAndTheDegenerateSizes) {
    std::vector<int> hundredTwenty(120);
    std::iota(hundredTwenty.begin(), hundredTwenty.end(), 0);
    // 120 elements at 50 per chunk give 50, 50 and a short tail of 20 that ends at 119.
    const auto chunks = chunked(hundredTwenty, 50);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].size(), 50u);
    EXPECT_EQ(chunks[1].front(), 50);
    EXPECT_EQ(chunks[2].size(), 20u);
    EXPECT_EQ(chunks[2].back(), 119);
    // A size of zero or less means no splitting, so one chunk holds everything.
    for (std::int64_t size : {0, -3}) {
        const auto whole = chunked(hundredTwenty, size);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_EQ(whole[0].size(), 120u);
    }
    EXPECT_TRUE(chunked(std::vector<int>{}, 50).empty());
    // For empty input the size decides: 50 gives no chunks, 0 gives one empty chunk.
    const auto emptyWhole = chunked(std::vector<int>{}, 0);
    ASSERT_EQ(emptyWhole.size(), 1u);
    EXPECT_TRUE(emptyWhole[0].empty());
}

TEST(ArrayExtensions, DuplicatesAndKeyedDictionaries) {
    EXPECT_EQ(removingDuplicates(std::vector<int>{3, 1, 3, 2, 1}), (std::vector<int>{3, 1, 2}));
    std::vector<int> inPlace{1, 1, 1};
    removeDuplicates(inPlace);
    EXPECT_EQ(inPlace, std::vector<int>{1});

    struct Item {
        std::string key;
        int value;
    };
    const auto byKey = dictionaryKeyedBy(std::vector<Item>{{"a", 1}, {"b", 2}, {"a", 3}},
                                         [](const Item& item) { return item.key; });
    EXPECT_EQ(byKey.size(), 2u);
    EXPECT_EQ(byKey.at("a").value, 3); // the later one
}

TEST(ArrayExtensions, MinimumAndMaximumWithTheirPositions) {
    // On a tie the first position wins: 1 stands at 1 and 2, and index 1 is returned.
    EXPECT_EQ(minimumWithIndex({4, 1, 1, 7}), (std::pair<std::int64_t, double>{1, 1}));
    EXPECT_EQ(maximumWithIndex({4, 7, 1, 7}), (std::pair<std::int64_t, double>{1, 7}));
    EXPECT_EQ(minimumWithIndex({}), (std::pair<std::int64_t, double>{NSNotFound, 0}));
    EXPECT_EQ(maximumWithIndex({}).first, NSNotFound);
    const double nan = std::nan("");
    // A leading NaN must be passed over. It compares false with every number, so a search seeded
    // with it would stay at index 0.
    EXPECT_EQ(minimumWithIndex({nan, 5, 2}).first, 2);
    EXPECT_EQ(maximumWithIndex({nan, 5, 2}).first, 1);
}
