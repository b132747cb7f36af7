/*
 * Checks how entities are numbered per category, found by the key text made of category and
 * reference, counted per category and taken back. The look-up and the listing are separate: a
 * later filing under the same key hides the earlier one in look-ups, while both stay counted. The
 * first tests and the step scripts state expected answers by hand; the random and the bulk test
 * instead apply each operation to the generator and then to PlainGenerator, and compare the two.
 * That comparison holds only while both receive the same entities in the same order, so a filing's
 * result is passed on to the model as the generator returned it.
 */
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace quor {
namespace {

// A key object whose reference is simply its text, for the look-up that takes a key instead of a
// string. The virtual function keeps it from being an aggregate, so the text is assigned after
// construction.
struct Key : CatalogEntityKey {
    std::string text;
    std::string reference() const override { return text; }
};

// The tests create no table ZMISSING, which is accepted and numbered from 1. The false on ZSKIPPED
// keeps its stored rows out of the numbering even where the table exists.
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
    // The stored row 9 is not counted: the answer is 1, not 10.
    EXPECT_EQ(generator.createEntity("a", "ZSKIPPED")->id_local, 1);

    // A reset also forgets the number read from the database, so ZIMAGE starts again at 1 rather
    // than going on with 59.
    generator.reset();
    EXPECT_EQ(generator.createEntity("a", "ZIMAGE")->id_local, 1);
    // Creating an entity moves its category's counter only; the unlabelled one has not been drawn
    // from.
    EXPECT_EQ(generator.currentUnlabelledId(), 0);
}

TEST(GenericEntityGenerator, aTableThatExistsButCannotBeReadFailsTheOpening) {
    Database db(Database::inMemoryPath);
    db.executeScript("CREATE TABLE ZIMAGE (OTHER INTEGER);");
    // The table is there but lacks the column Z_PK. Unlike a missing table, this must not pass for
    // an empty one, or numbering would start at 1 beside stored rows. The span of length 1 limits
    // the opening to ZIMAGE.
    EXPECT_THROW(GenericEntityGenerator(db, std::span<const GenericEntityTable>(kTables.data(), 1)),
                 DatabaseError);
}

TEST(GenericEntityGenerator, lookupKeysAndRemoval) {
    GenericEntityGenerator generator;
    auto first = *generator.createEntity("abc", "ZIMAGE");
    EXPECT_EQ(first.key(), "ZIMAGE:abc");
    EXPECT_EQ(first.data, "");
    EXPECT_TRUE(generator.entity("abc", std::string("ZIMAGE")));
    // Without a category the key is ":abc", which is not "ZIMAGE:abc".
    EXPECT_FALSE(generator.entity("abc", std::nullopt));
    // An empty category makes the key ":abc" as an absent one does, so the look-up without a
    // category now finds this entity.
    generator.createEntity("abc", "", std::string("d"));
    EXPECT_EQ(generator.entity("abc", std::nullopt)->data, "d");
    Key key;
    key.text = "abc";
    EXPECT_EQ(generator.entity(key, "ZIMAGE")->uuid, first.uuid);

    auto second = *generator.createEntity("abc", "ZIMAGE");
    EXPECT_EQ(second.id_local, first.id_local + 1);
    EXPECT_NE(second.uuid, first.uuid);
    EXPECT_EQ(generator.entity("abc", std::string("ZIMAGE"))->id_local, second.id_local);
    // Both entities are still listed, although a look-up reaches only the second.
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

    // Removing from a category that was never filed to answers false, and counting one answers 0;
    // neither is an error.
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
    // The stored text is "a:b:c". Category "a:b" with "c" joins to just that, while an absent
    // category gives ":a:b:c", "a:" with "b:c" gives "a::b:c", and an empty reference leaves a
    // colon at the end. Case and a trailing space count as well.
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
    // The key text ":z" is the same, but the category differs from the filed one, so neither the
    // entry nor the count may change.
    GenericEntity sameButEmpty = looseFiled;
    sameButEmpty.category = std::string();
    EXPECT_FALSE(generator.remove(sameButEmpty));
    EXPECT_EQ(generator.entityCount(""), 1u);
    // False does not mean that nothing happened: the look-up entry matches and goes, as the next
    // line shows, while the count under the empty category stays.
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
        // UUID texts that only look canonical are answered as given, never as the canonical form.
        {"ZASSET", "lower", "8f1c5a2e-0b7d-4c11-9e3a-5d2f6b7c8a90", ""},
        {"ZASSET", "mixed", "8F1C5A2E-0B7D-4C11-9E3A-5d2F6B7C8A90", ""},
        {"ZASSET", "braces", "{8F1C5A2E-0B7D-4C11-9E3A-5D2F6B7C8A90}", ""},
        {"ZASSET", "no dashes", "8F1C5A2E0B7D4C119E3A5D2F6B7C8A90", ""},
        {"ZASSET", "not hex", "8F1C5A2E-0B7D-4C11-9E3A-5D2F6B7C8AG0", ""},
        {"ZASSET", "dash moved", "8F1C5A2E0-B7D-4C11-9E3A-5D2F6B7C8A90", ""},
        {"ZASSET", "canonical", "00000000-0000-0000-0000-000000000000", "d"},
    };
    for (const auto& c : cases) {
        GenericEntity entity;
        // The identifier is set by hand and repeated in each row: fileUnder takes it as given and
        // draws no new one.
        entity.id_local = 7;
        entity.category = c.category;
        entity.uuid = c.uuid;
        entity.data = c.data;
        // The entity's own reference is left unset; the one passed here is what the look-up must
        // answer.
        const auto filed = generator.fileUnder(entity, c.reference);
        const auto found = generator.entity(c.reference, c.category);
        // This must be an ASSERT, since the lines below dereference the result.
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
    // The question names no category, yet the answer carries the empty one it was filed with:
    // fields come from the filing, not from the look-up's arguments.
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
    // The second entity was made without data and must not answer with the "one" of the entity it
    // replaced.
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
    // Each row gets a fresh generator. For ZIMAGE the draws run 58 for a bare number, 59 for the
    // entity and 60 for the next bare number, which is then the last identifier.
    for (const auto& [category, first] : {Case{"ZIMAGE", 58}, Case{"ZMISSING", 1}, Case{"ZSKIPPED", 1}}) {
        GenericEntityGenerator generator(db, kTables);
        EXPECT_EQ(generator.nextLocalId(category), first) << category;
        EXPECT_EQ(generator.createEntity("x", category)->id_local, first + 1) << category;
        EXPECT_EQ(generator.nextLocalId(category), first + 2) << category;
        EXPECT_EQ(generator.lastId(category), first + 2) << category;
        EXPECT_EQ(generator.entityCount(category), 1u) << category;
        // The count is 1 although kTables names three tables: being listed there does not make a
        // category count.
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
    // The outer vectors get their full size before any thread starts, and each thread appends only
    // to its own element, so the results need no lock.
    std::vector<std::vector<std::int64_t>> ids(threads), unlabelled(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                ids[t].push_back(
                    generator.createEntity(std::to_string(t) + "-" + std::to_string(i), "ZIMAGE")->id_local);
                unlabelled[t].push_back(generator.nextId());
                // Stored references have the form "3-17", so a look-up of "3" finds nothing. The
                // answer is dropped; the call is there to run look-ups while other threads file.
                generator.entity(std::to_string(t), std::string("ZIMAGE"));
            }
        });
    }
    // The vectors may be read only after every worker is joined.
    for (auto& w : workers)
        w.join();

    std::vector<std::int64_t> all, allUnlabelled;
    for (int t = 0; t < threads; ++t) {
        // Numbers from other threads may fall in between, but within one thread each later call
        // must get a larger one.
        EXPECT_TRUE(std::is_sorted(ids[t].begin(), ids[t].end()));
        all.insert(all.end(), ids[t].begin(), ids[t].end());
        allUnlabelled.insert(allUnlabelled.end(), unlabelled[t].begin(), unlabelled[t].end());
    }
    std::sort(all.begin(), all.end());
    std::sort(allUnlabelled.begin(), allUnlabelled.end());
    // Sorted, the 3200 labelled numbers must be exactly 58 to 3257 and the unlabelled ones 1 to
    // 3200, so a duplicate or a gap shows at its first index. Both lists have the same length,
    // which lets one loop index both.
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i], 58 + static_cast<std::int64_t>(i));
        ASSERT_EQ(allUnlabelled[i], 1 + static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(generator.entityCount("ZIMAGE"), static_cast<std::size_t>(threads * perThread));
    EXPECT_EQ(generator.currentId(), threads * perThread);
}

// Take-back as a failed task's filings use it, one case per line of steps:
//   "a=new C r"    a = createEntity("r", "C")        "b=file a s"   b = fileUnder(a, "s")
//   "l=loose a s"  l = fileUnder(a without category, "s")
//   "del a:1"      remove(a) answers true (":0" false)
//   "find C r=a"   entity("r", C) answers a, field by field ("=-": nothing)
//   "count C=2"    entityCount(C)                    "id a=2"       a's identifier
// A category "-" is absent, "_" the empty text.
TEST(GenericEntityGenerator, takeBackRemovesOnlyWhatItNames) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
    };
    // The fifth case shows the two records apart: filing a under "s" takes over the key "C:s" of
    // b. Removing that filing leaves the key without an entry, since b's was overwritten, yet b is
    // still listed and its own removal answers true.
    const Case cases[] = {
        {"a later entity under the same key hides the earlier one, and taking it back revives nothing",
         {"a=new C r", "b=new C r", "find C r=b", "del b:1", "find C r=-", "count C=1", "del a:1",
          "count C=0", "del a:0"}},
        {"taking back the earlier entity leaves the later one's entry",
         {"a=new C r", "b=new C r", "del a:1", "find C r=b", "count C=1", "del b:1", "find C r=-"}},
        {"a filing under another reference is taken back alone",
         {"a=new C r", "b=file a s", "find C s=b", "id b=1", "count C=2", "del b:1", "find C s=-",
          "find C r=a", "count C=1", "del b:0"}},
        {"an entity filed again under its own reference is listed twice, and each removal takes one",
         {"a=new C r", "b=file a r", "count C=2", "find C r=b", "del a:1", "find C r=-", "count C=1",
          "del a:1", "count C=0", "del a:0", "del b:0"}},
        {"a filing over another entity's key hides it, and taking the filing back revives neither",
         {"a=new C r", "b=new C s", "c=file a s", "find C s=c", "del c:1", "find C s=-", "find C r=a",
          "count C=2", "del b:1", "count C=1"}},
        {"a filing without a category is listed under the empty one and never taken back from it",
         {"a=new C r", "l=loose a s", "find - s=l", "find _ s=l", "count _=1", "del l:0", "find - s=-",
          "count _=1", "find C r=a"}},
        {"an absent and an empty category share the key but not the listing",
         {"a=new _ s", "l=loose a s", "find _ s=l", "del a:1", "find _ s=l", "count _=1", "del l:0",
          "find _ s=-"}},
        {"the whole key text names an entry, wherever a colon splits it",
         {"a=new a b:c", "find a:b c=a", "b=new a:b c", "find a b:c=b", "del a:1", "find a b:c=b",
          "count a=0", "count a:b=1", "del b:1", "find a b:c=-"}},
        {"identifiers are never handed out again",
         {"a=new C r", "b=new C s", "del b:1", "del a:1", "c=new C r", "id c=3", "d=new D r", "id d=1"}},
        {"a filing taken back twice answers false the second time and changes nothing else",
         {"a=new C r", "b=file a s", "x=file a t", "del x:1", "del x:0", "find C s=b", "count C=2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Generator and names are made anew for each case, so identifiers start at 1 and no filing
        // carries over.
        GenericEntityGenerator generator;
        std::map<std::string, GenericEntity> named;
        const auto category = [](const std::string& text) -> std::optional<std::string> {
            if (text == "-")
                return std::nullopt;
            return text == "_" ? std::string() : text;
        };
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step);
            // Steps split at white space into at most three words, so names, categories and
            // references in them cannot hold a space. A word that is not there stays empty.
            std::istringstream words(step);
            std::string first, second, third;
            words >> first >> second >> third;
            // Only an assignment has "=" in its first word; in "find C r=b" it stands in the
            // third, so this test tells the two apart.
            const auto assigned = first.find('=');
            if (assigned != std::string::npos) {
                const auto name = first.substr(0, assigned);
                const auto op = first.substr(assigned + 1);
                if (op == "new") {
                    // The category is dereferenced, so a "new" step must not use "-"; an entity
                    // without a category comes from "loose".
                    named[name] = *generator.createEntity(third, *category(second));
                } else {
                    // The check catches a name that no earlier step assigned, for which operator[]
                    // would quietly make an empty entity.
                    ASSERT_TRUE(named.count(second));
                    GenericEntity from = named[second];
                    if (op == "loose")
                        from.category = std::nullopt;
                    named[name] = generator.fileUnder(from, third);
                }
            } else if (first == "del") {
                // The last colon parts the name from the expected answer.
                const auto colon = second.rfind(':');
                ASSERT_TRUE(named.count(second.substr(0, colon)));
                EXPECT_EQ(generator.remove(named[second.substr(0, colon)]), second.substr(colon + 1) == "1");
            } else if (first == "find") {
                // The last "=" is the separator, and colons stay in the reference: "b:c=b" asks
                // for "b:c" and expects the entity named b.
                const auto equals = third.rfind('=');
                const auto found = generator.entity(third.substr(0, equals), category(second));
                const auto expected = third.substr(equals + 1);
                if (expected == "-") {
                    EXPECT_FALSE(found);
                } else {
                    ASSERT_TRUE(found);
                    const auto& entity = named[expected];
                    EXPECT_EQ(found->id_local, entity.id_local);
                    EXPECT_EQ(found->uuid, entity.uuid);
                    EXPECT_EQ(found->reference, entity.reference);
                    EXPECT_EQ(found->category, entity.category);
                    EXPECT_EQ(found->data, entity.data);
                }
            } else if (first == "count" || first == "id") {
                const auto equals = second.rfind('=');
                const auto value = std::stoll(second.substr(equals + 1));
                if (first == "count")
                    EXPECT_EQ(generator.entityCount(*category(second.substr(0, equals))),
                              static_cast<std::size_t>(value));
                else
                    EXPECT_EQ(named[second.substr(0, equals)].id_local, value);
            } else {
                // A misspelt step must fail, or it would pass without checking anything.
                FAIL() << "unknown step";
            }
        }
    }
}

// The generator's behaviour in its plainest form: a map from key text to the filed entity, and per
// category its filings (those made without a category only counted: no removal takes them).
class PlainGenerator {
public:
    // An absent and an empty category give the same key, and so do "a" with "b:c" and "a:b" with
    // "c". Look-ups share an entry in such cases; the lists do not depend on this text.
    static std::string keyOf(const std::optional<std::string>& category, const std::string& reference) {
        return category.value_or(std::string()) + ":" + reference;
    }
    // Mirrors createEntity of a generator opened without a database: the first identifier of a
    // category is 1 and each later one is one more. Filing under another reference goes to file()
    // directly, because it must not move the counter.
    void created(const GenericEntity& made) {
        ASSERT_TRUE(made.category);
        EXPECT_EQ(made.id_local, ++_counts[*made.category]);
        file(made);
    }
    void file(const GenericEntity& entity) {
        // Assignment replaces the entry of an earlier filing with this key, while the list below
        // only grows. That is how a hidden entity stays counted.
        _lookup[keyOf(entity.category, entity.reference)] = entity;
        auto& list = _lists[entity.category.value_or(std::string())];
        if (entity.category)
            list.filed.emplace(entity.id_local, entity.reference);
        else
            list.withoutCategory += 1;
    }
    // Works in two independent halves: the look-up entry goes if it matches the entity, and the
    // answer tells only whether a listed filing was taken. Either can happen without the other, so
    // the look-up comes first, ahead of the early returns.
    bool remove(const GenericEntity& entity) {
        // The key alone is not enough: a later filing may hold it by now, and removing the earlier
        // entity must leave that one in place.
        if (const auto it = _lookup.find(keyOf(entity.category, entity.reference));
            it != _lookup.end() && it->second.matches(entity))
            _lookup.erase(it);
        if (!entity.category)
            return false;
        const auto found = _lists.find(*entity.category);
        if (found == _lists.end())
            return false;
        auto& filed = found->second.filed;
        // Only identifier and reference are compared within the category, so an entity whose UUID
        // or data has changed is still taken off the list.
        const auto it = filed.find({entity.id_local, entity.reference});
        if (it == filed.end())
            return false;
        // Erasing by iterator takes one filing. Erasing by value would take every equal one, and
        // an entity filed twice under one reference could be removed only once.
        filed.erase(it);
        return true;
    }
    // Every look-up of the categories and references given, the counts and the last identifiers.
    void expectSame(const GenericEntityGenerator& generator,
                    const std::vector<std::optional<std::string>>& categories,
                    const std::vector<std::string>& references) const {
        for (const auto& category : categories) {
            for (const auto& reference : references) {
                const auto found = generator.entity(reference, category);
                const auto it = _lookup.find(keyOf(category, reference));
                // A failed ASSERT leaves only this method. A caller that should stop as well has
                // to ask for the fatal failure itself.
                ASSERT_EQ(found.has_value(), it != _lookup.end())
                    << category.value_or("<none>") << " / " << reference;
                if (!found)
                    continue;
                ASSERT_EQ(found->id_local, it->second.id_local) << reference;
                ASSERT_EQ(found->uuid, it->second.uuid) << reference;
                ASSERT_EQ(found->reference, it->second.reference) << reference;
                ASSERT_EQ(found->category, it->second.category) << reference;
                ASSERT_EQ(found->data, it->second.data) << reference;
            }
            const auto name = category.value_or(std::string());
            const auto list = _lists.find(name);
            ASSERT_EQ(generator.entityCount(name),
                      list == _lists.end() ? 0u : list->second.filed.size() + list->second.withoutCategory)
                << name;
            const auto count = _counts.find(name);
            // A category has no last identifier until one is drawn; filings alone leave it absent.
            ASSERT_EQ(generator.lastId(name),
                      count == _counts.end() ? std::nullopt : std::optional<std::int64_t>(count->second))
                << name;
        }
        // Lists are never erased here, so a category whose filings have all been removed still
        // counts, and an absent category counts as the empty one.
        ASSERT_EQ(generator.categoryCount(), _lists.size());
    }

private:
    struct Listed {
        // A multiset, because the same identifier and reference can be filed more than once and
        // each filing needs its own removal.
        std::multiset<std::pair<std::int64_t, std::string>> filed;
        std::size_t withoutCategory = 0;
    };
    std::map<std::string, std::int64_t> _counts;
    std::map<std::string, GenericEntity> _lookup;
    std::map<std::string, Listed> _lists;
};

// Random filings, re-filings and removals over a few keys that share hashes' neighbourhoods, texts and
// colons, held after every step against the plain generator.
TEST(GenericEntityGenerator, anySequenceOfFilingsAnswersAsThePlainGenerator) {
    // The absent category must stay last: creation picks from all but the last element, since it
    // needs a category to dereference. "a" and "a:b" are here to meet in one key with the
    // references "b:c" and "c".
    const std::vector<std::optional<std::string>> categories{"ZA", "ZB", "", "a", "a:b", std::nullopt};
    std::vector<std::string> references{"b:c", "c", "b", ":", "", "b:c:"};
    for (int i = 0; i < 10; ++i)
        references.push_back("r" + std::to_string(i));
    // A fixed seed repeats the same sequence on each run with the same library, so a reported step
    // can be reached again.
    std::mt19937 random(109);
    // The distribution includes its upper bound, hence size - 1. A size of 0 would wrap round to
    // the largest value, so an empty list must not be passed.
    const auto pick = [&random](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    };
    GenericEntityGenerator generator;
    PlainGenerator plain;
    std::vector<GenericEntity> handedOut;
    for (int step = 0; step < 4000; ++step) {
        const auto what = pick(10);
        // Of ten values, 0 to 3 create, 4 to 6 file again and 7 to 9 remove. The check for an
        // empty list forces a creation at the start, before anything can be picked.
        if (what < 4 || handedOut.empty()) {
            const auto& category = categories[pick(categories.size() - 1)]; // never absent
            const std::optional<std::string> data =
                pick(2) ? std::optional<std::string>("data " + std::to_string(step)) : std::nullopt;
            handedOut.push_back(
                *generator.createEntity(references[pick(references.size())], *category, data));
            plain.created(handedOut.back());
        } else {
            // A copy, so that the changes below do not alter the entity kept. Entities stay in the
            // list after their removal, which brings repeated removals and filings of removed
            // ones.
            GenericEntity entity = handedOut[pick(handedOut.size())];
            // Now and then an entity the generator did not hand out this way.
            switch (pick(8)) {
            case 0:
                entity.category = categories[pick(categories.size())];
                break;
            case 1:
                // The next identifier may well belong to another entity, which makes a near match
                // rather than a plainly foreign one.
                entity.id_local += 1;
                break;
            case 2:
                // The UUID becomes either a text that is no UUID or its own lower-case form, which
                // must be kept apart from the upper-case one.
                if (pick(2))
                    entity.uuid = "read back";
                else
                    std::transform(entity.uuid.begin(), entity.uuid.end(), entity.uuid.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                entity.data = std::string(pick(40), 'd');
                break;
            default:
                break;
            }
            if (what < 7) {
                const auto filed = generator.fileUnder(entity, references[pick(references.size())]);
                // The model files what the generator returned, with the new reference already set,
                // and not the entity passed in.
                plain.file(filed);
                handedOut.push_back(filed);
            } else {
                ASSERT_EQ(generator.remove(entity), plain.remove(entity)) << step;
            }
        }
        // Each step compares 6 categories with 16 references, so an operation that disturbs an
        // unrelated key shows at once.
        plain.expectSame(generator, categories, references);
        // The ASSERTs in the model's methods return only from those methods; without this check
        // the loop would run on with the two out of step.
        if (::testing::Test::HasFatalFailure())
            FAIL() << "after step " << step;
    }
}

// Keys whose 32-bit look-up tags are equal (found by search for the generator's hash of
// "ZASSET:<reference>") are told apart by their texts: each answers its own entity, before and after
// its twin is taken back.
TEST(GenericEntityGenerator, keysOfEqualTagsAnswerTheirOwnEntities) {
    // The pairs hold for this category and the present hash only. If either changes they have to
    // be searched for again, or the test passes without two equal tags ever meeting.
    const std::pair<const char*, const char*> twins[] = {
        {"v101250", "v177028"}, {"v172407", "v177222"}, {"v172846", "v177473"}};
    for (const auto& [first, second] : twins) {
        SCOPED_TRACE(first);
        GenericEntityGenerator generator;
        const auto one = *generator.createEntity(first, "ZASSET", std::string("one"));
        // Only the first key is filed yet, so an entry of equal tag must be refused by its text.
        EXPECT_FALSE(generator.entity(second, std::string("ZASSET")));
        const auto other = *generator.createEntity(second, "ZASSET", std::string("other"));
        EXPECT_EQ(generator.entity(first, std::string("ZASSET"))->uuid, one.uuid);
        EXPECT_EQ(generator.entity(second, std::string("ZASSET"))->uuid, other.uuid);
        // The entity carries the second one's identifier and UUID under the first one's reference.
        // Its key leads to the first entity, which does not match, and no filing pairs identifier
        // 2 with that reference, so nothing is removed.
        GenericEntity twin = other;
        twin.reference = first;
        EXPECT_FALSE(generator.remove(twin));
        EXPECT_TRUE(generator.remove(one));
        EXPECT_FALSE(generator.entity(first, std::string("ZASSET")));
        EXPECT_EQ(generator.entity(second, std::string("ZASSET"))->data, "other");
        EXPECT_EQ(generator.entityCount("ZASSET"), 1u);
    }
}

// Many keys at once, as a conversion files them: each is found as filed while others come and go, and
// near misses find nothing.
TEST(GenericEntityGenerator, manyKeysAreFoundExactlyWhileOthersAreTakenBack) {
    const std::vector<std::optional<std::string>> categories{"ZASSET", "destinations", "ZEXTENDEDATTRIBUTES"};
    constexpr int count = 20'000;
    std::vector<std::string> references, misses;
    for (int i = 0; i < count; ++i) {
        references.push_back("v" + std::to_string(i));
        // A trailing space makes a text that differs from a stored one in its last character only.
        misses.push_back("v" + std::to_string(i) + " ");
    }
    GenericEntityGenerator generator;
    PlainGenerator plain;
    std::vector<GenericEntity> made;
    // Entities are appended category by category for each reference, so among these 60,000 the
    // index modulo 3 tells the category; 0 is ZASSET.
    for (const auto& reference : references) {
        for (const auto& category : categories) {
            made.push_back(*generator.createEntity(reference, *category, "/photos/" + reference + ".jpg"));
            plain.created(made.back());
        }
    }
    // The list grows while it is walked: each round moves 7 ahead and adds one, so the loop ends
    // after 10,000 rounds with 70,000 entries, and its last rounds file aliases of aliases.
    for (std::size_t i = 0; i < made.size(); i += 7) {
        const auto filed = generator.fileUnder(made[i], "alias" + std::to_string(i));
        plain.file(filed);
        made.push_back(filed);
    }
    // Every third index is a ZASSET entity, among the aliases too, so this empties that category
    // and leaves the other two whole.
    for (std::size_t i = 0; i < made.size(); i += 3)
        ASSERT_EQ(generator.remove(made[i]), plain.remove(made[i])) << i;
    plain.expectSame(generator, categories, references);
    plain.expectSame(generator, categories, misses);
    // Half of the removed entities are made again under their old references: v0 and v2 return, v1
    // and v3 stay absent. Their numbers go on from 20,001, which the model checks as each is
    // created.
    for (std::size_t i = 0; i < made.size(); i += 6)
        plain.created(*generator.createEntity(made[i].reference, *made[i].category));
    plain.expectSame(generator, categories, references);
}

} // namespace
} // namespace quor
