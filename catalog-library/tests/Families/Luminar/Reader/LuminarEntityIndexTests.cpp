// The index the Luminar reader keeps its masters and versions in: it must answer as the map by uuid
// it replaces.

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarEntityIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quor {
namespace {

struct Entity {
    std::string _uuid;
    int value = 0;
};

// Built from entities in no order, with uuids that are empty, prefixes of one another or repeated
// (the last of a uuid replacing the earlier, as filing them in turn into a map does), it finds what
// the map finds and iterates in the map's order.
TEST(LuminarEntityIndex, AnswersAsAMapByUuidFilledInTurn) {
    const std::vector<std::pair<std::string, int>> rows = {
        {"B", 1}, {"A", 2}, {"", 3}, {"AB", 4}, {"A", 5}, {"C-MV", 6}, {"B", 7}, {"B", 8}, {"a", 9}};
    std::vector<std::shared_ptr<Entity>> entities;
    std::map<std::string, int> expected;
    for (const auto& [uuid, value] : rows) {
        entities.push_back(std::make_shared<Entity>(Entity{uuid, value}));
        expected[uuid] = value;
    }
    const LuminarEntityIndex<Entity> index(entities);
    ASSERT_EQ(index.size(), expected.size());
    auto at = index.begin();
    for (const auto& [uuid, value] : expected) {
        EXPECT_EQ((*at)->_uuid, uuid);
        ASSERT_TRUE(index.find(uuid)) << uuid;
        EXPECT_EQ(index.find(uuid)->value, value) << uuid;
        ++at;
    }
    for (const std::string absent : {"ABC", "0", "C", "b", "\xFF"})
        EXPECT_FALSE(index.find(absent)) << absent;

    const LuminarEntityIndex<Entity> empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(empty.find(""));
}

} // namespace
} // namespace quor
