/*
 * Pins down how cached images are counted, found and dropped. Storing an image hands back a box
 * whose count starts at one; acquire adds one, relinquish takes one off, and evict removes entries
 * whose count is zero or less. The fixture's two helpers fix the font and the black text colour,
 * so a test varies only the key text and background unless it calls the cache directly. The last
 * two tests use threads.
 */
#include "core/Views/DefaultImageCache.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quor {
namespace {

QImage imageOfColor(const QColor& color) {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty cache and its
// counts do not depend on the others.
class DefaultImageCacheTest : public ::testing::Test {
protected:
    std::shared_ptr<ImageBox> lookUp(const QString& key,
                                     const std::optional<QColor>& background = std::nullopt) {
        return cache.image(key, font, Qt::black, background, std::nullopt);
    }
    // The caller is already counted as a holder, so one relinquish is enough to make the entry
    // evictable.
    std::shared_ptr<ImageBox> store(const QImage& image, const QString& key,
                                    const std::optional<QColor>& background = std::nullopt) {
        return cache.cacheImage(image, key, font, Qt::black, background, std::nullopt);
    }

    DefaultImageCache cache;
    QFont font{QStringLiteral("DejaVu Sans"), 20};
};

// The count goes 1 on storing, 2 after the second acquire, then 1 and 0 as the holders let go.
// Only an eviction at 0 removes the entry.
TEST_F(DefaultImageCacheTest, AnEntryLivesWhileHeldAndGoesAtTheFirstEvictionAfterItsLastRelinquish) {
    const QImage strip = imageOfColor(Qt::red);
    const auto first = store(strip, QStringLiteral("NumberScrollLayer.digits"));
    EXPECT_EQ(first->acquireCount(), 1);

    // A second layer finds the same box and counts itself.
    const auto second = lookUp(QStringLiteral("NumberScrollLayer.digits"));
    // An assertion rather than an expectation, because the lines below dereference the box.
    ASSERT_EQ(second, first);
    EXPECT_EQ(second->acquireCount(), 1) << "a lookup alone does not count";
    EXPECT_EQ(second->acquire(), strip);
    EXPECT_EQ(first->acquireCount(), 2);

    first->relinquish();
    cache.evict();
    EXPECT_EQ(lookUp(QStringLiteral("NumberScrollLayer.digits")), first) << "still held by the second layer";
    EXPECT_EQ(cache.cachedImageCount(), 1u);

    second->relinquish();
    // A count of zero does not remove the entry by itself; until an eviction it can still be found
    // and acquired again.
    EXPECT_EQ(lookUp(QStringLiteral("NumberScrollLayer.digits")), first) << "nobody evicted yet";
    cache.evict();
    EXPECT_EQ(lookUp(QStringLiteral("NumberScrollLayer.digits")), nullptr);
    EXPECT_EQ(cache.cachedImageCount(), 0u);
}

TEST_F(DefaultImageCacheTest, EvictionKeepsHeldEntriesThroughAnyNumberOfPasses) {
    const auto held = store(imageOfColor(Qt::red), QStringLiteral("a"));
    const auto dropped = store(imageOfColor(Qt::blue), QStringLiteral("b"));
    dropped->relinquish();
    dropped->relinquish(); // a surplus relinquish goes below zero and still counts as unused
    EXPECT_EQ(dropped->acquireCount(), -1);
    // The first pass removes the unused entry; the later ones show that a held entry does not age
    // out.
    for (int pass = 0; pass < 3; ++pass) {
        cache.evict();
    }
    EXPECT_EQ(lookUp(QStringLiteral("a")), held);
    EXPECT_EQ(lookUp(QStringLiteral("b")), nullptr);
}

TEST_F(DefaultImageCacheTest, EveryKeyFieldSeparatesEntries) {
    const auto base = store(imageOfColor(Qt::red), QStringLiteral("NumberScrollLayer.characters.:"));
    // Background present versus absent.
    EXPECT_EQ(lookUp(QStringLiteral("NumberScrollLayer.characters.:"), QColor(Qt::white)), nullptr);
    const auto onWhite =
        store(imageOfColor(Qt::white), QStringLiteral("NumberScrollLayer.characters.:"), QColor(Qt::white));
    EXPECT_NE(onWhite, base);
    // Storing the variant with a background must not displace the entry without one.
    EXPECT_EQ(lookUp(QStringLiteral("NumberScrollLayer.characters.:")), base);
    EXPECT_EQ(lookUp(QStringLiteral("NumberScrollLayer.characters.:"), QColor(Qt::white)), onWhite);
    // Background of another colour, text colour, font, key text, font-smoothing colour.
    EXPECT_EQ(lookUp(QStringLiteral("NumberScrollLayer.characters.:"), QColor(Qt::gray)), nullptr);
    EXPECT_EQ(cache.image(QStringLiteral("NumberScrollLayer.characters.:"), font, Qt::red, std::nullopt,
                          std::nullopt),
              nullptr);
    // Differs from the fixture's font only in size, 21 points against 20.
    QFont bigger = font;
    bigger.setPointSize(21);
    EXPECT_EQ(cache.image(QStringLiteral("NumberScrollLayer.characters.:"), bigger, Qt::black, std::nullopt,
                          std::nullopt),
              nullptr);
    EXPECT_EQ(lookUp(QStringLiteral("NumberScrollLayer.characters.-")), nullptr);
    EXPECT_EQ(cache.image(QStringLiteral("NumberScrollLayer.characters.:"), font, Qt::black, std::nullopt,
                          QColor(Qt::white)),
              nullptr);
    // Two stores under different keys leave two entries; the lookups that missed added none.
    EXPECT_EQ(cache.cachedImageCount(), 2u);
}

TEST_F(DefaultImageCacheTest, StoringUnderAnEqualKeyReplacesTheEntryButNotTheHeldBox) {
    const auto old = store(imageOfColor(Qt::red), QStringLiteral("k"));
    const auto replacement = store(imageOfColor(Qt::blue), QStringLiteral("k"));
    EXPECT_NE(old, replacement);
    EXPECT_EQ(lookUp(QStringLiteral("k")), replacement);
    EXPECT_EQ(cache.cachedImageCount(), 1u);

    // The holder of the replaced box keeps using it; its relinquish leaves the new entry alone.
    EXPECT_EQ(old->value().pixelColor(0, 0), QColor(Qt::red));
    // Takes the old box from 1 to 0 while the replacement stays at 1, so the eviction that follows
    // finds nothing to remove.
    old->relinquish();
    cache.evict();
    EXPECT_EQ(lookUp(QStringLiteral("k")), replacement);
    EXPECT_EQ(replacement->acquireCount(), 1);
}

TEST_F(DefaultImageCacheTest, TheSharedCacheIsOneInstanceEvenWhenAskedForConcurrently) {
    // Sized before the threads start, so each one writes its own slot without a lock and no
    // reallocation moves the slots.
    std::vector<const DefaultImageCache*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < seen.size(); ++index) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&seen, index] { seen[index] = DefaultImageCache::shared().get(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto* cache : seen) {
        EXPECT_EQ(cache, DefaultImageCache::shared().get());
    }
}

// Four threads do 1000 rounds each, so 4000 acquires meet 4000 relinquishes and the count returns
// to its starting 1. The creator never lets go, so the count stays between 1 and 5 throughout.
TEST_F(DefaultImageCacheTest, CountsStayExactUnderConcurrentUse) {
    const auto box = store(imageOfColor(Qt::red), QStringLiteral("k"));
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int round = 0; round < 1000; ++round) {
                (void)lookUp(QStringLiteral("k"))->acquire();
                // Evicting between acquire and relinquish makes removal race with the other
                // threads' lookups. Were the entry dropped, the next lookup would return null and
                // the acquire on it would crash.
                cache.evict();
                box->relinquish();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Only the creator's count is left, so the entry was never evicted while it was held.
    EXPECT_EQ(box->acquireCount(), 1);
    EXPECT_EQ(lookUp(QStringLiteral("k")), box);
}

} // namespace
} // namespace quor
