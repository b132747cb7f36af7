// The answers readers give from the maps and lists they keep after a read.

#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace quor;

namespace {

struct Item {
    std::string _uuid;
};
using ItemList = std::vector<std::shared_ptr<Item>>;

std::shared_ptr<Item> item(std::string uuid) {
    return std::make_shared<Item>(Item{std::move(uuid)});
}

// The generation tells apart two versions that share an id, so a test can see which of them was
// kept.
struct Version {
    std::string id;
    int generation = 0;
    std::string uuid() const { return id; }
};

} // namespace

TEST(KeptReads, TheMembersOfAGroupFollowItsListAndPassOverWhatIsMissing) {
    const std::map<std::string, std::shared_ptr<Item>> items{
        {"a", item("a")}, {"b", item("b")}, {"n", nullptr}};
    // Of the five entries, "gone" has no item and "n" maps to a null pointer. Both are passed
    // over, which leaves b, a, b in the list's order rather than the map's.
    const std::map<std::string, std::vector<std::string>> groups{{"g", {"b", "gone", "n", "a", "b"}}};
    const auto members = kept_reads::membersOf<ItemList>(groups, items, "g");
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0]->_uuid, "b");
    EXPECT_EQ(members[1]->_uuid, "a");
    EXPECT_EQ(members[2]->_uuid, "b") << "a uuid listed twice is a member twice";
    // A group without an entry gives an empty list, not an exception.
    EXPECT_TRUE(kept_reads::membersOf<ItemList>(groups, items, "unknown").empty());
}

TEST(KeptReads, VersionsOfMastersLeaveOutOtherMastersAndKeepTheLastOfAUuid) {
    // V1 stands under two masters, with generation 1 in M1 and 2 in M2. The map orders M1 before
    // M2, so the last V1 is the one of generation 2.
    const std::map<std::string, std::vector<std::shared_ptr<Version>>> perMaster{
        {"M1", {std::make_shared<Version>(Version{"V1", 1}), std::make_shared<Version>(Version{"V2", 1})}},
        {"M2", {std::make_shared<Version>(Version{"V1", 2})}},
        {"X", {std::make_shared<Version>(Version{"V3", 1})}}};
    std::vector<std::string> rejected;
    const auto byUuid =
        kept_reads::versionsOfMasters(perMaster, std::set<std::string>{"M1", "M2"},
                                      [&](const std::string& master) { rejected.push_back(master); });
    // The callback receives the key of the master left out, once, and V3 goes with it.
    EXPECT_EQ(rejected, (std::vector<std::string>{"X"}));
    // Four versions go in: V3 is dropped and the two V1 share one entry, which leaves V1 and V2.
    ASSERT_EQ(byUuid.size(), 2u);
    EXPECT_EQ(byUuid.at("V1")->generation, 2);
    EXPECT_EQ(byUuid.count("V3"), 0u);
}

TEST(KeptReads, RestrictedMastersComeFromTheKeptListOrTheRightRead) {
    const ItemList list{item("c"), item("a"), item("b")};
    struct Case {
        const char* name;
        bool kept;
        std::optional<std::set<std::string>> restrictedTo;
        std::string answer;
    };
    // The uuid "z" is not in the list. A kept list drops it silently, while a read by name is
    // still asked for it.
    const Case cases[] = {
        {"kept, restricted: the kept masters named, in the list's order", true,
         std::set<std::string>{"b", "c", "z"}, "c,b"},
        {"kept, unrestricted: a full read", true, std::nullopt, "all"},
        {"not kept, unrestricted: a full read", false, std::nullopt, "all"},
        {"not kept, none named: a full read", false, std::set<std::string>{}, "all"},
        {"not kept, named: a read of those alone", false, std::set<std::string>{"b", "z"}, "named:b,z"},
    };
    for (const auto& c : cases) {
        const std::optional<ItemList> kept = c.kept ? std::optional(list) : std::nullopt;
        // Each of the two readers returns one item whose uuid says which reader ran, so the joined
        // text shows the path taken as well as the order.
        const auto answer = kept_reads::restrictedMasters<ItemList>(
            kept, c.restrictedTo, [] { return ItemList{item("all")}; },
            [](const std::set<std::string>& ids) {
                std::string named = "named:";
                // The prefix has six characters, so a greater size means an id is already there
                // and a comma is due: "named:b" has seven and becomes "named:b,z".
                for (const auto& id : ids)
                    named += (named.size() > 6 ? "," : "") + id;
                return ItemList{item(named)};
            });
        std::string text;
        for (const auto& master : answer)
            text += (text.empty() ? "" : ",") + master->_uuid;
        EXPECT_EQ(text, c.answer) << c.name;
    }
}

TEST(KeptReads, WhatIsKeptOnceStaysAndAPartialAnswerIsNotKept) {
    std::mutex mutex;
    std::optional<std::string> kept;
    // The false marks the answer as incomplete: the caller still gets it, but the next call finds
    // nothing kept.
    EXPECT_EQ(kept_reads::keepOnce(mutex, kept, std::string("partial"), false), "partial");
    EXPECT_FALSE(kept) << "an answer a failed read cut short is not kept";
    EXPECT_EQ(kept_reads::keepOnce(mutex, kept, std::string("first")), "first");
    EXPECT_EQ(kept_reads::keepOnce(mutex, kept, std::string("second")), "first")
        << "a read that finished later does not replace what another kept";

    std::optional<std::map<std::string, std::shared_ptr<Item>>> map;
    int reads = 0;
    // The read locks the mutex itself. A std::mutex cannot be locked twice by one thread, so
    // valueReadingOnce must not hold it while it calls this.
    const auto read = [&] {
        ++reads;
        std::lock_guard lock(mutex);
        map.emplace();
        map->emplace("a", item("a"));
    };
    EXPECT_EQ(kept_reads::valueReadingOnce(mutex, map, std::string("a"), read)->_uuid, "a");
    // The map now holds only "a", so the lookup of "b" gives null without a second read.
    EXPECT_EQ(kept_reads::valueReadingOnce(mutex, map, std::string("b"), read), nullptr);
    EXPECT_EQ(reads, 1) << "a kept map is not read again, not even for a uuid it lacks";
}
