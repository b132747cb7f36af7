#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

namespace quor {
namespace {

struct Key : CatalogEntityKey {
    std::string text;
    std::string reference() const override { return text; }
};

const std::array<GenericEntityTable, 3> kTables{{
    {"ZIMAGE", "Z_PK"},
    {"ZMISSING", "Z_PK"},
    {"ZSKIPPED", "Z_PK", false},
}};

TEST(GenericEntityGenerator, identifiersContinueAfterTheLargestStoredOne) {
    Database db(Database::inMemoryPath);
    db.executeScript("CREATE TABLE ZIMAGE (Z_PK INTEGER PRIMARY KEY); INSERT INTO ZIMAGE VALUES (3), (57);"
                     "CREATE TABLE ZSKIPPED (Z_PK INTEGER PRIMARY KEY); INSERT INTO ZSKIPPED VALUES (9);");
    GenericEntityGenerator generator(db, kTables);

    EXPECT_EQ(generator.createEntity("a", "ZIMAGE")->id_local, 58);
    EXPECT_EQ(generator.createEntity("a", "ZMISSING")->id_local, 1);
    EXPECT_EQ(generator.createEntity("b", "ZMISSING")->id_local, 2);
    EXPECT_EQ(generator.createEntity("a", "ZSKIPPED")->id_local, 1);

    generator.reset();
    EXPECT_EQ(generator.createEntity("a", "ZIMAGE")->id_local, 1);
    EXPECT_EQ(generator.currentUnlabelledId(), 0);
}

TEST(GenericEntityGenerator, aTableThatExistsButCannotBeReadFailsTheOpening) {
    Database db(Database::inMemoryPath);
    db.executeScript("CREATE TABLE ZIMAGE (OTHER INTEGER);");
    EXPECT_THROW(GenericEntityGenerator(db, std::span<const GenericEntityTable>(kTables.data(), 1)),
                 DatabaseError);
}

TEST(GenericEntityGenerator, lookupKeysAndRemoval) {
    GenericEntityGenerator generator;
    auto first = *generator.createEntity("abc", "ZIMAGE");
    EXPECT_EQ(first.key(), "ZIMAGE:abc");
    EXPECT_EQ(first.data, "");
    EXPECT_TRUE(generator.entity("abc", std::string("ZIMAGE")));
    EXPECT_FALSE(generator.entity("abc", std::nullopt));
    generator.createEntity("abc", "", std::string("d"));
    EXPECT_EQ(generator.entity("abc", std::nullopt)->data, "d");
    Key key;
    key.text = "abc";
    EXPECT_EQ(generator.entity(key, "ZIMAGE")->uuid, first.uuid);

    auto second = *generator.createEntity("abc", "ZIMAGE");
    EXPECT_EQ(second.id_local, first.id_local + 1);
    EXPECT_NE(second.uuid, first.uuid);
    EXPECT_EQ(generator.entity("abc", std::string("ZIMAGE"))->id_local, second.id_local);
    EXPECT_EQ(generator.entityCount("ZIMAGE"), 2u);
    EXPECT_EQ(generator.categoryCount(), 2u);

    // Removing the older entity leaves the lookup entry of the newer one under the same key.
    EXPECT_TRUE(generator.remove(first));
    EXPECT_EQ(generator.entity("abc", std::string("ZIMAGE"))->id_local, second.id_local);
    EXPECT_FALSE(generator.remove(first));
    EXPECT_TRUE(generator.remove(second));
    EXPECT_FALSE(generator.entity("abc", std::string("ZIMAGE")));
    EXPECT_EQ(generator.entityCount("ZIMAGE"), 0u);
    EXPECT_EQ(generator.createEntity("x", "ZIMAGE")->id_local, 3); // never reused

    GenericEntity stray;
    stray.reference = "x";
    stray.category = "ZNEVER";
    EXPECT_FALSE(generator.remove(stray));
    EXPECT_EQ(generator.entityCount("nothing"), 0u);
}

// A look-up is matched against the stored "<category>:<reference>" text without making that text:
// the same text split elsewhere at a colon finds the same entry, and near misses find nothing.
TEST(GenericEntityGenerator, lookupsMatchTheWholeKeyTextWhereverItsPartsCome) {
    GenericEntityGenerator generator;
    const auto made = *generator.createEntity("b:c", "a");
    const std::string heldElsewhere = std::string("b:") + "c"; // same text, another buffer
    struct Case {
        std::optional<std::string> category;
        std::string reference;
        bool found;
    };
    const Case cases[] = {
        {"a", heldElsewhere, true}, {"a:b", "c", true},   {std::nullopt, "a:b:c", false},
        {"", "a:b:c", false},       {"a", "b:c ", false}, {"a", "b", false},
        {"a:", "b:c", false},       {"A", "b:c", false},  {"a:b:c", "", false},
    };
    for (const auto& c : cases) {
        const auto found = generator.entity(c.reference, c.category);
        EXPECT_EQ(found.has_value(), c.found) << c.category.value_or("<none>") << " / " << c.reference;
        if (found && c.found) {
            EXPECT_EQ(found->uuid, made.uuid);
        }
    }

    // A filing under another reference is found and taken back on its own; a copy filed without a
    // category is listed under the empty one but matches no entity that has a category.
    const auto filed = generator.fileUnder(made, "other");
    EXPECT_EQ(generator.entity("other", std::string("a"))->id_local, made.id_local);
    EXPECT_EQ(generator.entityCount("a"), 2u);
    EXPECT_TRUE(generator.remove(filed));
    EXPECT_FALSE(generator.entity("other", std::string("a")));
    EXPECT_EQ(generator.entity("b:c", std::string("a"))->uuid, made.uuid);

    GenericEntity loose = made;
    loose.category = std::nullopt;
    const auto looseFiled = generator.fileUnder(loose, "z");
    EXPECT_EQ(generator.entityCount(""), 1u);
    GenericEntity sameButEmpty = looseFiled;
    sameButEmpty.category = std::string();
    EXPECT_FALSE(generator.remove(sameButEmpty));
    EXPECT_EQ(generator.entityCount(""), 1u);
    EXPECT_FALSE(generator.remove(looseFiled)); // nothing is listed for an absent category
    EXPECT_FALSE(generator.entity("z", std::nullopt));
}

// A look-up answers every field as filed, whatever the texts hold: the key's separator inside a part,
// an absent or empty category, UUIDs of other lengths (a row read back), data or none.
TEST(GenericEntityGenerator, lookupsAnswerEveryFieldAsFiled) {
    GenericEntityGenerator generator;
    struct Case {
        std::optional<std::string> category;
        std::string reference;
        std::string uuid;
        std::string data;
    };
    const Case cases[] = {
        {"ZKEYWORD", "K-1", "8F1C5A2E-0B7D-4C11-9E3A-5D2F6B7C8A90", ""},
        {"ZKEYWORD", "K-2", "", "d:e"},
        {std::nullopt, "r:s", "short", std::string(300, 'x')},
        {"", "only", "U", ""},
        {"a:b", "c", std::string(40, 'u'), ":"},
    };
    for (const auto& c : cases) {
        GenericEntity entity;
        entity.id_local = 7;
        entity.category = c.category;
        entity.uuid = c.uuid;
        entity.data = c.data;
        const auto filed = generator.fileUnder(entity, c.reference);
        const auto found = generator.entity(c.reference, c.category);
        ASSERT_TRUE(found) << c.reference;
        EXPECT_EQ(found->id_local, 7) << c.reference;
        EXPECT_EQ(found->category, c.category) << c.reference;
        EXPECT_EQ(found->reference, c.reference);
        EXPECT_EQ(found->uuid, c.uuid) << c.reference;
        EXPECT_EQ(found->data, c.data) << c.reference;
        EXPECT_TRUE(found->matches(filed)) << c.reference;
    }
    // An absent and an empty category make the same key: the later filing answers, with its own
    // category, and removing the other one leaves it.
    GenericEntity absent;
    absent.id_local = 7;
    absent.reference = "only";
    EXPECT_FALSE(generator.remove(absent));
    EXPECT_EQ(generator.entity("only", std::nullopt)->category, std::optional<std::string>(""));
    // "a:b" + "c" and "a" + "b:c" make the same key too: only a match on both parts removes it.
    GenericEntity splitElsewhere;
    splitElsewhere.id_local = 7;
    splitElsewhere.category = "a";
    splitElsewhere.reference = "b:c";
    EXPECT_FALSE(generator.remove(splitElsewhere));
    EXPECT_EQ(generator.entity("b:c", std::string("a"))->category, std::optional<std::string>("a:b"));

    // A later entity under the same key replaces the earlier one in look-ups.
    const auto first = *generator.createEntity("again", "ZKEYWORD", std::string("one"));
    const auto second = *generator.createEntity("again", "ZKEYWORD");
    const auto found = generator.entity("again", std::string("ZKEYWORD"));
    EXPECT_EQ(found->id_local, second.id_local);
    EXPECT_EQ(found->uuid, second.uuid);
    EXPECT_EQ(found->data, "");
    EXPECT_NE(first.uuid, second.uuid);
}

// A bare number takes its turn in the one counter that the table's highest row and each new entity
// also use; no entity is kept for it.
TEST(GenericEntityGenerator, bareIdentifiersShareTheCountAndFileNothing) {
    Database db(Database::inMemoryPath);
    db.executeScript("CREATE TABLE ZIMAGE (Z_PK INTEGER PRIMARY KEY); INSERT INTO ZIMAGE VALUES (57);");
    struct Case {
        std::string category;
        std::int64_t first;
    };
    for (const auto& [category, first] : {Case{"ZIMAGE", 58}, Case{"ZMISSING", 1}, Case{"ZSKIPPED", 1}}) {
        GenericEntityGenerator generator(db, kTables);
        EXPECT_EQ(generator.nextLocalId(category), first) << category;
        EXPECT_EQ(generator.createEntity("x", category)->id_local, first + 1) << category;
        EXPECT_EQ(generator.nextLocalId(category), first + 2) << category;
        EXPECT_EQ(generator.lastId(category), first + 2) << category;
        EXPECT_EQ(generator.entityCount(category), 1u) << category;
        EXPECT_EQ(generator.categoryCount(), 1u) << category;
        EXPECT_EQ(generator.currentUnlabelledId(), 0) << category;
    }
}

TEST(GenericEntityGenerator, sixteenThreadsGetUniqueIncreasingIdentifiers) {
    Database db(Database::inMemoryPath);
    db.executeScript("CREATE TABLE ZIMAGE (Z_PK INTEGER PRIMARY KEY); INSERT INTO ZIMAGE VALUES (57);");
    GenericEntityGenerator generator(db, kTables);
    constexpr int threads = 16;
    constexpr int perThread = 200;
    std::vector<std::vector<std::int64_t>> ids(threads), unlabelled(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                ids[t].push_back(
                    generator.createEntity(std::to_string(t) + "-" + std::to_string(i), "ZIMAGE")->id_local);
                unlabelled[t].push_back(generator.nextId());
                generator.entity(std::to_string(t), std::string("ZIMAGE"));
            }
        });
    }
    for (auto& w : workers)
        w.join();

    std::vector<std::int64_t> all, allUnlabelled;
    for (int t = 0; t < threads; ++t) {
        EXPECT_TRUE(std::is_sorted(ids[t].begin(), ids[t].end()));
        all.insert(all.end(), ids[t].begin(), ids[t].end());
        allUnlabelled.insert(allUnlabelled.end(), unlabelled[t].begin(), unlabelled[t].end());
    }
    std::sort(all.begin(), all.end());
    std::sort(allUnlabelled.begin(), allUnlabelled.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i], 58 + static_cast<std::int64_t>(i));
        ASSERT_EQ(allUnlabelled[i], 1 + static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(generator.entityCount("ZIMAGE"), static_cast<std::size_t>(threads * perThread));
    EXPECT_EQ(generator.currentId(), threads * perThread);
}

} // namespace
} // namespace quor
