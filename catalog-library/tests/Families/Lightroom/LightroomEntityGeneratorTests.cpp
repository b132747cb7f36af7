// Row identities of a new Lightroom catalog, the export's task context and the catalog generations.

#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRLibraryVersion.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/LightroomMLModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace quor {
namespace {

// The whole text has to match, so lower-case hex digits or extra characters fail. The pattern is
// static because building a regex is costly and this is called repeatedly.
bool isUpperCaseUUID(const std::string& text) {
    static const std::regex pattern("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_match(text, pattern);
}

TEST(AdobeLREntityGenerator, entitiesAndBareIdentifiersShareOneCounter) {
    // The number passed in counts as already used: starting from 5000, the first entity gets 5001.
    AdobeLREntityGenerator generator(5000);
    const auto first = generator.createEntity("A", "B");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id_local, 5001);
    EXPECT_TRUE(isUpperCaseUUID(first->uuid));
    // The key puts the category first, then a colon, then the reference.
    EXPECT_EQ(first->key(), "B:A");
    EXPECT_EQ(generator.nextId(), 5002);
    EXPECT_EQ(generator.createEntity("C")->id_local, 5003);
    // Reading the current identifier does not advance the counter, so the absent reference below
    // takes 5004 and the next call returns 5005.
    EXPECT_EQ(generator.currentId(), 5003);

    // An absent reference makes nothing but still uses up its identifier.
    EXPECT_FALSE(generator.createEntity(std::nullopt, "B"));
    EXPECT_EQ(generator.nextId(), 5005);
}

TEST(AdobeLREntityGenerator, lookupsFindTheLastEntityFiledUnderTheKey) {
    AdobeLREntityGenerator generator(0);
    const auto a = generator.createEntity("A", "B");
    EXPECT_EQ(generator.lookupEntity("A", "B"), a);
    // Without a category the key is ":A", not "B:A", so a lookup does not fall back to entities
    // filed under some category.
    EXPECT_FALSE(generator.lookupEntity("A"));
    EXPECT_FALSE(generator.lookupEntity("B", "A"));

    // Twice under one key: two identities, the second one wins.
    const auto again = generator.createEntity("A", "B");
    EXPECT_NE(again->id_local, a->id_local);
    EXPECT_NE(again->uuid, a->uuid);
    EXPECT_EQ(generator.lookupEntity("A", "B"), again);

    // An absent and an empty category are the same key.
    const auto bare = generator.createEntity("X");
    EXPECT_EQ(bare->key(), ":X");
    EXPECT_EQ(generator.lookupEntity("X", std::string()), bare);
    const auto empty = generator.createEntity("X", std::string());
    EXPECT_EQ(generator.lookupEntity("X"), empty);
}

TEST(AdobeLREntityGenerator, unfiledEntitiesUseTheCounterAndAreNeverFound) {
    AdobeLREntityGenerator generator(10);
    const auto filed = generator.createEntity("R", "C");
    const auto unfiled = generator.createUnfiledEntity();
    EXPECT_EQ(unfiled.id_local, 12);
    EXPECT_TRUE(isUpperCaseUUID(unfiled.uuid));
    EXPECT_NE(unfiled.uuid, filed->uuid);
    EXPECT_EQ(unfiled.key(), ":");
    // An empty reference without a category also gives the key ":", the same text as the unfiled
    // entity's key, and still finds nothing: what counts is having been filed, not having a key.
    EXPECT_FALSE(generator.lookupEntity(""));
    EXPECT_EQ(generator.lookupEntity("R", "C"), filed);
    EXPECT_EQ(generator.nextId(), 13);
}

TEST(AdobeLREntityGenerator, removeTakesBackOnlyItsOwnFiling) {
    AdobeLREntityGenerator generator(0);
    const auto first = generator.createEntity("A", "B");
    const auto other = generator.createEntity("C", "B");
    EXPECT_TRUE(generator.remove(*first));
    EXPECT_FALSE(generator.lookupEntity("A", "B"));
    EXPECT_EQ(generator.lookupEntity("C", "B"), other);
    // Once more, or for an entity never filed: nothing to take back.
    EXPECT_FALSE(generator.remove(*first));
    EXPECT_FALSE(generator.remove(generator.createUnfiledEntity()));

    // A later entity that took the key over stays; the one it replaced is gone already.
    const auto replaced = generator.createEntity("K", std::nullopt);
    const auto later = generator.createEntity("K", std::nullopt);
    // Both entities have the key ":K", so a match on the key alone would remove the later one. The
    // identity has to match as well.
    EXPECT_FALSE(generator.remove(*replaced));
    EXPECT_EQ(generator.lookupEntity("K"), later);

    // Identifiers taken back are not handed out again, and a new filing under a freed key is found.
    const auto counter = generator.currentId();
    const auto again = generator.createEntity("A", "B");
    // Five identifiers are used by now: first, other, the unfiled one, replaced and later. The new
    // entity gets 6, not the 1 that was freed with the first.
    EXPECT_EQ(again->id_local, counter + 1);
    EXPECT_EQ(generator.lookupEntity("A", "B"), again);
}

TEST(AdobeLREntityGenerator, aLookupAnswersTheEntityAsItWasFiled) {
    AdobeLREntityGenerator generator(0);
    // Two splits of one key text: the lookup answers the reference and category the entity was made
    // with, and a later filing under the same text replaces it.
    const auto made = generator.createEntity("b:c", "a");
    EXPECT_EQ(generator.lookupEntity("c", "a:b"), made);
    const auto replaced = generator.createEntity("c", "a:b");
    EXPECT_EQ(generator.lookupEntity("b:c", "a"), replaced);
    // Asked for "b:c", the lookup returns an entity whose reference is "c": callers get the stored
    // fields, not the ones they asked with.
    EXPECT_EQ(generator.lookupEntity("b:c", "a")->reference, "c");

    // Enough keys to fill many key blocks, and one longer than a block: each finds its own entity.
    std::vector<AdobeLREntity> entities;
    // Each key is 52 to 55 characters long, "MasterFile:" plus 40 letters plus the number, which
    // makes about 219,000 characters in all.
    for (int i = 0; i < 4000; ++i)
        entities.push_back(*generator.createEntity(std::string(40, 'f') + std::to_string(i), "MasterFile"));
    entities.push_back(*generator.createEntity(std::string(100'000, 'k'), std::nullopt));
    // Filed after the oversized key, to show that ordinary keys still work once one has been
    // stored.
    entities.push_back(*generator.createEntity("after", std::string()));
    // Lookups start only after everything is filed, so keys stored early must have stayed valid
    // while the storage grew. The vector holds copies, which makes this a comparison of values.
    for (const auto& entity : entities) {
        const auto found = generator.lookupEntity(entity.reference, entity.category);
        ASSERT_TRUE(found) << entity.id_local;
        EXPECT_EQ(*found, entity);
    }
}

TEST(AdobeLREntityGenerator, sixteenThreadsDrawContiguousUniqueIdentifiersBesideLookups) {
    constexpr int threads = 16;
    constexpr int perThread = 500;
    AdobeLREntityGenerator generator(1000);
    // Takes 1001, so the threads draw from 1002 on.
    generator.createEntity("shared", "Lookup");
    // Sized before the threads start, so each one appends to its own inner vector and no lock is
    // needed.
    std::vector<std::vector<std::int64_t>> drawn(threads);
    std::latch start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Holds every thread until all sixteen have arrived; otherwise the early ones could
            // finish before the late ones start, and little would overlap.
            start.arrive_and_wait();
            for (int i = 0; i < perThread; ++i) {
                // Even rounds file an entity and odd rounds take a bare identifier, so both ways
                // of drawing compete for the counter.
                if (i % 2 == 0)
                    drawn[t].push_back(
                        generator.createEntity(std::to_string(t) + "-" + std::to_string(i), "T")->id_local);
                else
                    drawn[t].push_back(generator.nextId());
                EXPECT_TRUE(generator.lookupEntity("shared", "Lookup"));
                // Other threads may have moved the counter on in the meantime, so it can be ahead
                // of this thread's last identifier but never behind it.
                EXPECT_GE(generator.currentId(), drawn[t].back());
            }
        });
    }
    // All threads have to be finished before their vectors are read.
    for (auto& worker : workers)
        worker.join();

    std::vector<std::int64_t> all;
    for (const auto& ids : drawn)
        all.insert(all.end(), ids.begin(), ids.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(threads * perThread));
    // After sorting, 8000 values must run from 1002 to 9001 in steps of one. A duplicate or a gap
    // would shift every later value, so this one comparison covers both.
    for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], 1002 + static_cast<std::int64_t>(i));
    EXPECT_EQ(generator.currentId(), 1001 + threads * perThread);
    // The last entity filed by the last thread: thread 15, and 498 as the highest even round.
    EXPECT_EQ(generator.lookupEntity("15-498", "T")->reference, "15-498");
}

TEST(LRLibraryVersion, rawValuesNamesAndTheNewestGeneration) {
    struct Case {
        std::int64_t raw;
        std::optional<LRLibraryVersion> version;
    };
    // Raw values count back from the newest generation, so 0 is v10 and 2 is v8. Numbers outside
    // 0..2 give no version rather than a default.
    for (const auto& [raw, version] : std::vector<Case>{{0, LRLibraryVersion::v10},
                                                        {1, LRLibraryVersion::v9},
                                                        {2, LRLibraryVersion::v8},
                                                        {3, std::nullopt},
                                                        {-1, std::nullopt}})
        EXPECT_EQ(lr_library_version::fromRawValue(raw), version) << raw;

    EXPECT_EQ(lr_library_version::fromName("V9"), LRLibraryVersion::v9);
    EXPECT_EQ(lr_library_version::fromName("v8"), LRLibraryVersion::v8);
    // Names behave differently from raw values: an empty or unknown name falls back to v10, so a
    // caller cannot tell from the result that the name was not recognised. The case of the letter
    // does not matter.
    EXPECT_EQ(lr_library_version::fromName(""), LRLibraryVersion::v10);
    EXPECT_EQ(lr_library_version::fromName("v11"), LRLibraryVersion::v10);
    EXPECT_EQ(lr_library_version::name(LRLibraryVersion::v8), "v8");
    EXPECT_TRUE(lr_library_version::isLatest(LRLibraryVersion::v10));
    EXPECT_FALSE(lr_library_version::isLatest(LRLibraryVersion::v9));
    EXPECT_FALSE(lr_library_version::isLatest(LRLibraryVersion::v8));
}

TEST(LRTaskContext, describesItsFolderAndGeneration) {
    LRTaskContext context(CatalogType::Aperture, LRLibraryVersion::v9,
                          std::make_shared<AdobeLREntityGenerator>(0), "/Out/Trip 1", 100, true);
    EXPECT_EQ(context.description(), "LRTaskContext with catalogRootPath /Out/Trip 1 for version v9");
    // The count starts at the 100 passed in and is raised before it is returned, so 100 itself is
    // not handed out; changeCount only reads it.
    EXPECT_EQ(context.nextChangeCount(), 101);
    EXPECT_EQ(context.changeCount(), 101);
}

TEST(LRTaskContext, mappingModelsSuitTheSourceAndAreMadeOnce) {
    const auto generator = std::make_shared<AdobeLREntityGenerator>(0);
    const auto context = [&](CatalogType type) {
        return std::make_unique<LRTaskContext>(type, LRLibraryVersion::v10, generator, "/c", 100, true);
    };
    // Which family of models a source should get. With both flags false, the Eye models are
    // expected.
    struct Case {
        CatalogType source;
        bool aperture;
        bool luminar;
    };
    // A related name does not decide the family: MigratedAperture and LuminarNeo get the Eye
    // models, unlike Aperture, Luminar4 and LuminarAI.
    for (const auto& c : std::vector<Case>{{CatalogType::Aperture, true, false},
                                           {CatalogType::Luminar4, false, true},
                                           {CatalogType::LuminarAI, false, true},
                                           {CatalogType::MigratedAperture, false, false},
                                           {CatalogType::LuminarNeo, false, false},
                                           {CatalogType::CaptureOne, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.source));
        const auto ctx = context(c.source);
        const auto wb = ctx->whiteBalanceMLModel();
        // Compares pointers, not contents: the second call has to return the very object the first
        // one made.
        EXPECT_EQ(wb, ctx->whiteBalanceMLModel());
        EXPECT_EQ(dynamic_cast<const AA_LR_WhiteBalanceMLModel*>(wb.get()) != nullptr, c.aperture);
        EXPECT_EQ(dynamic_cast<const LU_LR_WhiteBalanceMLModel*>(wb.get()) != nullptr, c.luminar);
        EXPECT_EQ(dynamic_cast<const EyeWhiteBalanceMLModel*>(wb.get()) != nullptr,
                  !c.aperture && !c.luminar);
        // For other sources this shows only that the model is not the Aperture one; which type
        // they get instead is not checked. The same holds for the next two models.
        EXPECT_EQ(dynamic_cast<const AA_LR_ExposureMLModel*>(ctx->exposureMLModel().get()) != nullptr,
                  c.aperture);
        EXPECT_EQ(dynamic_cast<const LU_LR_DynamicRangeMLModel*>(ctx->dynamicRangeMLModel().get()) != nullptr,
                  c.luminar);
        EXPECT_EQ(dynamic_cast<const AA_LR_ExposureGreyMLModel*>(ctx->exposureGreyMLModel().get()) != nullptr,
                  c.aperture);
        const auto grey = ctx->grayMixMLModel();
        if (!c.aperture && !c.luminar) {
            const auto* eye = dynamic_cast<const EyeGreyMixMLModel*>(grey.get());
            // Stops the test before the null pointer would be read. Unlike the checks above, this
            // one also looks inside the model, which has to carry the source of its context.
            ASSERT_NE(eye, nullptr);
            EXPECT_EQ(eye->source, c.source);
        }
    }
}

} // namespace
} // namespace quor
