/*
 * Checks small number and date helpers against values worked out by hand. The number tests
 * concentrate on edges such as empty ranges, negative input and the smallest 64-bit integer. The
 * time zone test depends on ICU's process-wide default zone, which DefaultTimeZone swaps for the
 * length of one scope.
 */
#include "core/Utils/Extensions/DateOperations.h"
#include "core/Utils/Extensions/Numeric.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cstdint>
#include <limits>
#include <memory>

using namespace quor;

TEST(NumericOperations, ClampingLeavesAOneValueRangeAlone) {
    EXPECT_EQ(clamped(5, 0, 1), 1);
    EXPECT_EQ(clamped(-5, 0, 1), 0);
    EXPECT_EQ(clamped(0.5, 0, 1), 0.5);
    // The limits apply only when the lower is below the upper; with 3 to 3 or 4 to 3 the value
    // passes unchanged.
    EXPECT_EQ(clamped(5, 3, 3), 5);
    EXPECT_EQ(clamped(5, 4, 3), 5);
}

TEST(NumericOperations, ScalingAndMappingKeepTheValueForEmptySpans) {
    EXPECT_EQ(scaled(7, 0, 100), 7);
    EXPECT_EQ(scaled(7, 10, 100), 70);
    // Halfway from 0 to 1 is halfway from -100 to 100: -100 + 0.5 * 200 = 0.
    EXPECT_EQ(mapped(0.5, 0, 1, -100, 100), 0);
    EXPECT_EQ(mapped(25, 0, 100, 0, 2), 0.5);
    EXPECT_EQ(mapped(3, 1, 1, 0, 100), 3);
}

TEST(NumericOperations, EqualityByDecimalsAndByTolerance) {
    // With two decimals 1.004 and 1.0049 both round to 100 hundredths, while 1.006 rounds to 101.
    EXPECT_TRUE(isEqual(1.004, 1.0049, 2));
    EXPECT_FALSE(isEqual(1.006, 1.0049, 2));
    EXPECT_TRUE(isEqual(1.25, 1.3, 1)); // 12.5 rounds away from zero to 13
    // The sign of the tolerance doesn't matter.
    EXPECT_TRUE(isApproximatelyEqual(1.0, 1.1, -0.1 - 1e-12));
    // 0.1 + 0.2 misses 0.3 by about 5.6e-17, which passes even at tolerance 0; a gap of 1e-9
    // doesn't.
    EXPECT_TRUE(isApproximatelyEqual(0.1 + 0.2, 0.3, 0));
    EXPECT_FALSE(isApproximatelyEqual(1.0, 1.0 + 1e-9, 0));
}

TEST(NumericOperations, DigitCounts) {
    // The sign is no digit. The smallest value has no positive counterpart in 64 bits, so simply
    // negating it would overflow.
    const std::pair<std::int64_t, int> counts[] = {{0, 1},
                                                   {9, 1},
                                                   {-9, 1},
                                                   {-10, 2},
                                                   {12345, 5},
                                                   {-99999, 5},
                                                   {std::numeric_limits<std::int64_t>::min(), 19}};
    for (const auto& [value, expected] : counts)
        EXPECT_EQ(digitCount(value), expected) << value;
    // Counts the digits that divide the number, repeats included and zeros skipped: 10 gives 1.
    // The smallest value is -2^63, so only its three 2s, one 4 and three 8s count, 7 in all.
    const std::pair<std::int64_t, int> dividing[] = {
        {124, 3}, {10, 1}, {0, 0}, {-124, 3}, {7, 1}, {13, 1}, {std::numeric_limits<std::int64_t>::min(), 7}};
    for (const auto& [value, expected] : dividing)
        EXPECT_EQ(dividingDigitCount(value), expected) << value;
}

TEST(NumericOperations, BooleanTexts) {
    EXPECT_EQ(yesNo(true), "yes");
    EXPECT_EQ(yesNo(false), "no");
    EXPECT_EQ(onOff(true), "On");
    EXPECT_EQ(onOff(false), "Off");
}

TEST(DateOperations, TruncationIsTowardZeroInUnixTime) {
    EXPECT_EQ(truncatedToSeconds(Date::since1970(1000.9)).timeIntervalSince1970(), 1000);
    // Rounding down would give -1001.
    EXPECT_EQ(truncatedToSeconds(Date::since1970(-1000.9)).timeIntervalSince1970(), -1000);
    // Dates are kept as seconds since 2001 in a double: about 0.1 µs of resolution around 1970.
    EXPECT_NEAR(truncatedToMilliseconds(Date::since1970(1000.12345)).timeIntervalSince1970(), 1000.123, 1e-6);
    EXPECT_NEAR(truncatedToMilliseconds(Date::since1970(-1000.12345)).timeIntervalSince1970(), -1000.123,
                1e-6);
    EXPECT_NEAR(truncatedToMilliseconds(Date::sinceReferenceDate(5.6789)).timeIntervalSinceReferenceDate(),
                5.678, 1e-6);
}

namespace {
// The default ICU zone, for one test, put back afterwards.
class DefaultTimeZone {
public:
    explicit DefaultTimeZone(const char* id) : _saved(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
    }
    // adoptDefault takes ownership, so the pointer is released to it and not deleted twice.
    ~DefaultTimeZone() { icu::TimeZone::adoptDefault(_saved.release()); }

private:
    std::unique_ptr<icu::TimeZone> _saved;
};
} // namespace

TEST(DateOperations, LocalTimeZoneOffsetFollowsDaylightSaving) {
    DefaultTimeZone zone("Europe/Paris");
    const Date winter = Date::since1970(1577880000); // 2020-01-01 12:00 UTC
    const Date summer = Date::since1970(1593604800); // 2020-07-01 12:00 UTC
    // Paris is one hour ahead of UTC in winter and two in summer, so the offset must come from the
    // date itself.
    EXPECT_EQ(removingLocalTimeZoneOffset(winter).timeIntervalSince1970(), 1577880000 - 3600);
    EXPECT_EQ(removingLocalTimeZoneOffset(summer).timeIntervalSince1970(), 1593604800 - 7200);
    EXPECT_EQ(addingLocalTimeZoneOffset(summer).timeIntervalSince1970(), 1593604800 + 7200);
}
