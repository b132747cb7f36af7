// A constant text joined at compile time from constant parts.

#include "catalog-library/Catalogs/Model/JoinedText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quor {
namespace {

constexpr std::string_view kSelect = "SELECT a\nFROM t\n";
constexpr std::string_view kWhere = "WHERE a = ?";
constexpr std::string_view kNothing = "";

TEST(JoinedText, ThePartsFollowEachOtherWithNothingBetweenOrAfterThem) {
    constexpr auto joined = joinedText<kSelect, kWhere>;
    static_assert(joined == "SELECT a\nFROM t\nWHERE a = ?");
    static_assert(joined.size() == kSelect.size() + kWhere.size());
    // An empty part adds nothing, wherever it stands; one part is itself.
    static_assert(joinedText<kNothing, kSelect, kNothing, kWhere, kNothing> == joined);
    static_assert(joinedText<kWhere> == kWhere);
    static_assert(joinedText<kNothing>.empty());
    EXPECT_EQ(joined.back(), '?');
}

} // namespace
} // namespace quor
