/*
 * Pins the exact text that byte counts and plain numbers turn into, under fixed US English and
 * German locales, so the machine's own locale can't sway the results. The table tests run each row
 * through one call and print the input on a mismatch; since EXPECT doesn't stop a test, the
 * remaining rows are still checked.
 */
#include "core/Views/ByteCountFormatter.h"
#include "core/Views/LocaleNumberFormats.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

TEST(ByteCountFormatterTest, FileCountsInTheLargestUnitThatFits) {
    const ByteCountFormatter formatter(english);
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The unit is settled after rounding: 999,999 would round to 1,000 KB, so it moves up to 1 MB.
    // Zero is a word, one byte is singular, and a negative count takes the unit of its magnitude.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1'500'000, "1.5 MB"},
        {1'000'000, "1 MB"},
        {999'999, "1 MB"}, // not "1,000 KB"
        {1'480'000'000, "1.48 GB"},
        {3'000'000'000, "3 GB"},
        {2'730'000'000'000, "2.73 TB"},
        {-1'500'000, "-1.5 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatter.string(c.bytes).toStdString(), c.text) << c.bytes;
    }
}

TEST(ByteCountFormatterTest, StylesUnitsAndLocale) {
    ByteCountFormatter memory(english);
    memory.setCountStyle(ByteCountFormatter::CountStyle::memory);
    EXPECT_EQ(memory.string(1024), QStringLiteral("1 KB"));
    // 1.5 × 1024 × 1024; with steps of 1000 the same count would be about 1.57 MB.
    EXPECT_EQ(memory.string(1'572'864), QStringLiteral("1.5 MB"));

    ByteCountFormatter bytesOnly(english);
    bytesOnly.setAllowedUnits(ByteCountFormatter::useBytes);
    EXPECT_EQ(bytesOnly.string(1'234'567), QStringLiteral("1,234,567 bytes"));

    ByteCountFormatter inGerman(german);
    EXPECT_EQ(inGerman.string(1'500'000), QStringLiteral("1,5 MB"));
    inGerman.setAllowedUnits(ByteCountFormatter::useBytes);
    // The dot is German digit grouping, not a decimal point, while the unit word stays English.
    EXPECT_EQ(inGerman.string(1500), QStringLiteral("1.500 bytes"));
}

TEST(ByteCountFormatterTest, CountAndUnitAreTheTwoHalvesAndLeaveTheSettingsAlone) {
    ByteCountFormatter formatter(english);
    formatter.setIncludesUnit(false);
    // Both halves come back although the unit is switched off, and string() must still leave it
    // out afterwards.
    const auto [count, unit] = formatter.countAndUnit(2'730'000'000);
    EXPECT_EQ(count, QStringLiteral("2.73"));
    EXPECT_EQ(unit, QStringLiteral("GB"));
    EXPECT_FALSE(formatter.includesUnit());
    EXPECT_TRUE(formatter.includesCount());
    EXPECT_EQ(formatter.string(2'730'000'000), QStringLiteral("2.73"));

    EXPECT_EQ(formatter.countAndUnit(0), (std::pair{QStringLiteral("Zero"), QStringLiteral("KB")}));
    EXPECT_EQ(formatter.countAndUnit(1), (std::pair{QStringLiteral("1"), QStringLiteral("byte")}));
}

TEST(LocaleNumberFormatsTest, ExactFractionDigitsInTheLocalesSymbols) {
    struct Case {
        double value;
        int digits;
        // A reference is enough because the rows bind to the namespace-scope locales, which
        // outlive the table.
        const QLocale& locale;
        const char* text;
    };
    // -0.125 and 2.5 are exact in binary, so they are true ties and go to the even digit: -0.12
    // and 2. A digit count of -1 gives no fraction, as 0 does. Without a grouping argument,
    // thousands stay unseparated.
    const Case cases[] = {
        {1.5, 2, english, "1.50"},     {1.5, 2, german, "1,50"}, {12345.678, 1, english, "12345.7"},
        {-0.125, 2, english, "-0.12"}, {2.5, 0, english, "2"},   {0.1, -1, english, "0"},
        {1e6, 0, german, "1000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formattedNumber(c.value, c.digits, c.locale).toStdString(), c.text) << c.value;
    }
    EXPECT_EQ(formattedNumber(1234567.5, 1, english, DigitGrouping::locale), QStringLiteral("1,234,567.5"));
    // Only a non-empty result is required for infinity; its wording is left open.
    EXPECT_FALSE(formattedNumber(std::numeric_limits<double>::infinity(), 2, english).isEmpty());
}

TEST(LocaleNumberFormatsTest, TwentyFourHourClock) {
    EXPECT_FALSE(uses24HourClock(english));
    EXPECT_TRUE(uses24HourClock(german));
    // Same language as the first case but another territory, so language alone can't decide the
    // clock.
    EXPECT_TRUE(uses24HourClock(QLocale(QLocale::English, QLocale::UnitedKingdom)));
}

} // namespace
} // namespace quor
