// The cases of an enumeration numbered without a gap, as the families' tables and statements list them.

#include "catalog-library/Catalogs/Model/DenseEnumeration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace quor {
namespace {

enum class FromZero { a, b, c };
enum class FromOne : std::int64_t { a = 1, b, c };

TEST(DenseEnumeration, CasesRunInRawValueOrderFromTheFirstValue) {
    // Both results are constexpr and checked by static_assert, so a wrong order stops the build
    // instead of failing a run.
    constexpr auto zero = dense_enumeration::allCases<FromZero, 3>();
    static_assert(zero[0] == FromZero::a && zero[1] == FromZero::b && zero[2] == FromZero::c);
    // The last argument is the first raw value; without it, as above, the run starts at 0.
    constexpr auto one = dense_enumeration::allCases<FromOne, 3, 1>();
    static_assert(one[0] == FromOne::a && one[1] == FromOne::b && one[2] == FromOne::c);
    EXPECT_EQ(one.size(), 3u);
}

TEST(DenseEnumeration, ARawValueOutsideTheRunHasNoCase) {
    struct Case {
        std::int64_t raw;
        std::optional<FromOne> fromOne;
        std::optional<FromZero> fromZero;
    };
    // The value 3 is FromOne::c but one past FromZero::c. The extremes test the range check's
    // arithmetic: INT64_MIN - 1 does not fit std::int64_t.
    const Case cases[] = {
        {-1, std::nullopt, std::nullopt},
        {0, std::nullopt, FromZero::a},
        {1, FromOne::a, FromZero::b},
        {3, FromOne::c, std::nullopt},
        {4, std::nullopt, std::nullopt},
        {INT64_MIN, std::nullopt, std::nullopt},
        {INT64_MAX, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The extra parentheses keep the macro from splitting its argument at the template's
        // commas.
        EXPECT_EQ((dense_enumeration::fromRawValue<FromOne, 3, 1>(c.raw)), c.fromOne) << c.raw;
        EXPECT_EQ((dense_enumeration::fromRawValue<FromZero, 3>(c.raw)), c.fromZero) << c.raw;
    }
}

} // namespace
} // namespace quor
