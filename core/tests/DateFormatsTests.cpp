// These tests run twice: in the main core test program (the machine's time zone) and in a program of
// their own built with QUOR_TEST_TIME_ZONE="Europe/Paris", which sets TZ before anything starts,
// since the shared formatters take the zone that is current when they are made. Expectations are
// computed in the current zone; the Paris run checks the written offsets literally as well.

#include "core/Dates/DataUtilities.h"
#include "core/Dates/DateFormats.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

std::string currentZoneId() {
    // createDefault hands over a copy that the caller must delete, hence the unique_ptr.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
}

bool inParis() {
    // Decided by the zone in force, not by the build, so the main program also takes the Paris
    // branches on a machine set to that zone.
    return currentZoneId() == "Europe/Paris";
}

#ifdef QUOR_TEST_TIME_ZONE
// Named apart, so that the two runs are told apart in the test list.
#define DATE_FORMATS_SUITE DateFormatsInOwnZone

// Before main(), so that no formatter and no ICU default zone exists yet.
const bool zoneIsSet = [] {
    ::setenv("TZ", QUOR_TEST_TIME_ZONE, 1);
    ::tzset();
    // The value only gives the constant something to hold. What matters is that its initialiser
    // runs the calls above during static initialisation.
    return true;
}();

TEST(DATE_FORMATS_SUITE, RunsInItsOwnTimeZone) {
    EXPECT_TRUE(zoneIsSet);
    // If the zone did not take effect, inParis() would be false and the literal checks would be
    // skipped without a word. This makes such a run fail.
    EXPECT_EQ(currentZoneId(), QUOR_TEST_TIME_ZONE);
}
#else
#define DATE_FORMATS_SUITE DateFormats
#endif

// The instant of a wall-clock time in the current time zone.
Date localDate(int year, int month, int day, int hour, int minute, int second, double fraction = 0) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::Locale("en_US_POSIX"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    // set() below leaves the milliseconds alone, so without clearing they would keep those of the
    // current moment and break exact comparisons.
    calendar->clear();
    // ICU counts months from 0, so January is passed as 0.
    calendar->set(year, month - 1, day, hour, minute, second);
    const UDate millis = calendar->getTime(status);
    return Date::since1970(millis / 1000.0 + fraction);
}

// The zone designator ZZZZZ writes for the current zone at that instant.
std::string expectedOffset(Date date) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // False says that the instant is given in UTC, not local time. Both offsets come back in
    // milliseconds: Paris in July has 3600000 + 3600000, which is 120 minutes and gives "+02:00".
    zone->getOffset(date.timeIntervalSince1970() * 1000.0, false, raw, dst, status);
    const int minutes = (raw + dst) / 60000;
    if (minutes == 0)
        return "Z";
    // The sign is written separately and the parts use the absolute value. For -150 minutes that
    // gives "-02:30", where plain division and remainder would both be negative.
    return fmt::format("{}{:02}:{:02}", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                       std::abs(minutes) % 60);
}

// 2020-01-02 15:04:05 UTC
const Date january2At1504UTC = Date::since1970(1577977445);

TEST(DATE_FORMATS_SUITE, DisplayFormatterIsTheSameEverywhere) {
    const DateFormatter& formatter = displayDateFormatter();
    // The text shows UTC whatever the current zone is: 15:04:05 becomes 03:04:05 PM, even in the
    // Paris run, where the clock reads 04:04:05 PM.
    EXPECT_EQ(formatter.string(january2At1504UTC), "2020-01-02 @ 03:04:05 PM");
    EXPECT_EQ(formatter.date("2020-01-02 @ 03:04:05 PM"), january2At1504UTC);
    // ICU 72 names its ISO 8601 calendar (Gregorian with ISO week rules) "gregorian"; later versions
    // name it "iso8601".
    const std::string calendar = formatter.calendarType();
    EXPECT_TRUE(calendar == "iso8601" || calendar == "gregorian") << calendar;
    EXPECT_EQ(formatter.localeIdentifier(), "en_US_POSIX");
    // The " @ " is required when parsing, so a text without it is refused.
    EXPECT_EQ(formatter.date("2020-01-02 03:04:05 PM"), std::nullopt);
}

TEST(DATE_FORMATS_SUITE, ExifFormatterUsesLocalTimeAnd24Hours) {
    // Built from wall-clock fields, so the expected text is the same in any zone.
    const Date date = localDate(2020, 1, 2, 15, 4, 5);
    EXPECT_EQ(exifDateFormatAccessor().string(date), "2020:01:02 15:04:05");
    EXPECT_EQ(exifDateFormatAccessor().date("2020:01:02 15:04:05"), date);
    // Parsing must match the whole text: other separators, a missing time, trailing words and the
    // all-zero date give no value instead of a nearby date.
    for (const char* text :
         {"2020-01-02 15:04:05", "2020:01:02", "2020:01:02 15:04:05 extra", "", "0000:00:00 00:00:00"})
        EXPECT_EQ(exifDateFormatAccessor().date(text), std::nullopt) << text;
    EXPECT_EQ(makeExifDateFormatter().string(date), "2020:01:02 15:04:05");
}

TEST(DATE_FORMATS_SUITE, IsoFormattersWriteTheCurrentZone) {
    const Date winter = localDate(2020, 1, 2, 15, 4, 5);
    // One date in each half of the year, so that zones with daylight saving exercise both of their
    // offsets.
    const Date summer = localDate(2020, 7, 2, 15, 4, 5);
    EXPECT_EQ(iso8601ZoneDateFormatter().string(winter), "2020-01-02T15:04:05" + expectedOffset(winter));
    EXPECT_EQ(iso8601ZoneDateFormatter().string(summer), "2020-07-02T15:04:05" + expectedOffset(summer));
    EXPECT_EQ(iso8601ZoneDateFormatter().date(iso8601ZoneDateFormatter().string(summer)), summer);
    EXPECT_EQ(iso8601LocalDateFormatter().string(winter), "2020-01-02T15:04:05");
    // This text carries no offset, so it is read back in the formatter's own zone.
    EXPECT_EQ(iso8601LocalDateFormatter().date("2020-01-02T15:04:05"), winter);
    EXPECT_EQ(makeIso8601ZoneDateFormatter().string(winter), iso8601ZoneDateFormatter().string(winter));
    EXPECT_EQ(makeIso8601LocalDateFormatter().string(winter), "2020-01-02T15:04:05");

    if (inParis()) {
        // Literal texts back up expectedOffset(), which could otherwise share a mistake with the
        // formatter. 15:04:05 UTC is 16:04:05 in Paris in winter.
        EXPECT_EQ(iso8601ZoneDateFormatter().string(january2At1504UTC), "2020-01-02T16:04:05+01:00");
        EXPECT_EQ(iso8601ZoneDateFormatter().string(summer), "2020-07-02T15:04:05+02:00");
        EXPECT_EQ(compactTimestampDateFormatter().string(january2At1504UTC), "20200102T160405+0100");
    } else if (expectedOffset(january2At1504UTC) == "Z") {
        EXPECT_EQ(iso8601ZoneDateFormatter().string(january2At1504UTC), "2020-01-02T15:04:05Z");
        // The two styles differ at offset zero: the ISO formatter writes "Z", the compact one
        // "+0000".
        EXPECT_EQ(compactTimestampDateFormatter().string(january2At1504UTC), "20200102T150405+0000");
    }
    EXPECT_EQ(compactTimestampDateFormatter().date(compactTimestampDateFormatter().string(winter)), winter);
    EXPECT_EQ(makeCompactTimestampDateFormatter().string(winter),
              compactTimestampDateFormatter().string(winter));
}

TEST(DATE_FORMATS_SUITE, TimestampFormatter) {
    std::unique_ptr<icu::TimeZone> paris(icu::TimeZone::createTimeZone("Europe/Paris"));
    EXPECT_EQ(DataUtilities::makeTimestampDateFormatter(paris.get(), true).string(january2At1504UTC),
              "2020-01-02T04:04:05 PM Europe/Paris");
    const std::string shortName =
        DataUtilities::makeTimestampDateFormatter(paris.get(), false).string(january2At1504UTC);
    // rfind with position 0 tests for a prefix. The prefix is 23 characters long, so substr(23)
    // below is exactly the zone part.
    EXPECT_EQ(shortName.rfind("2020-01-02T04:04:05 PM ", 0), 0u) << shortName;
    EXPECT_EQ(shortName.substr(23), "GMT+1");

    // Without a zone: the current one.
    const DateFormatter current = DataUtilities::makeTimestampDateFormatter(nullptr, true);
    // A null zone falls back to the one that is current when the formatter is made.
    EXPECT_EQ(current.timeZoneIdentifier(), currentZoneId());
    if (inParis()) {
        EXPECT_EQ(current.string(january2At1504UTC), "2020-01-02T04:04:05 PM Europe/Paris");
    }
}

TEST(DATE_FORMATS_SUITE, XmpStringIsLocalTimeWithoutZone) {
    const Date date = localDate(2021, 3, 4, 5, 6, 7);
    EXPECT_EQ(xmpString(date), "2021-03-04T05:06:07");

    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and needs no lock. The
    // results are read only after all joins.
    std::vector<std::string> results(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[i] = xmpString(date.addingTimeInterval(i)); });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(results[i], fmt::format("2021-03-04T05:06:{:02}", 7 + i));
}

TEST(DATE_FORMATS_SUITE, DateFromXmpString) {
    const Date local = localDate(2020, 1, 2, 3, 4, 5);
    struct Case {
        const char* text;
        std::optional<Date> expected;
    };
    // Without an offset the text is read in the current zone. With one, the offset is subtracted:
    // 03:04:05+01:00 is 02:04:05 UTC, and 03:04:05.25-02:30 is 05:34:05.25 UTC. A space in place
    // of the T, a missing time or a trailing blank gives no value.
    const Case cases[] = {
        {"2020-01-02T03:04:05", local},
        {"2020-01-02T03:04:05.5000", local.addingTimeInterval(0.5)},
        {"2020-01-02T03:04:05+01:00", Date::since1970(1577930645)},
        {"2020-01-02T03:04:05Z", Date::since1970(1577934245)},
        {"2020-01-02T03:04:05.2500-02:30", Date::since1970(1577943245.25)},
        {"2020-01-02 03:04:05", std::nullopt},
        {"2020-01-02", std::nullopt},
        {"2020-01-02T03:04:05 ", std::nullopt},
        {"", std::nullopt},
        {"not a date", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = dateFromXmpString(c.text);
        // An assertion, so the test stops on a mismatch and the expected value below is read only
        // when it exists.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_NEAR(parsed->timeIntervalSince1970(), c.expected->timeIntervalSince1970(), 1e-3) << c.text;
        }
    }
    EXPECT_EQ(defaultDateRegion().timeZoneIdentifier(), currentZoneId());
}

TEST(DATE_FORMATS_SUITE, SharedFormattersKeepTheZoneTheyWereMadeIn) {
    const Date date = localDate(2020, 1, 2, 15, 4, 5);
    // This use makes sure the shared formatter exists before the default zone changes.
    const std::string before = iso8601ZoneDateFormatter().string(date);
    const std::string zoneBefore = iso8601ZoneDateFormatter().timeZoneIdentifier();

    // The default zone belongs to the whole process, so it is kept here and put back for the tests
    // that follow. adoptDefault takes ownership of its argument, which is why release() is used.
    std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Tokyo"));
    const std::string after = iso8601ZoneDateFormatter().string(date);
    const std::string fresh = makeIso8601ZoneDateFormatter().string(Date::since1970(1577977445));
    icu::TimeZone::adoptDefault(saved.release());

    EXPECT_EQ(after, before);
    EXPECT_EQ(iso8601ZoneDateFormatter().timeZoneIdentifier(), zoneBefore);
    // A newly made formatter does pick up the changed zone: 15:04:05 UTC plus nine hours is
    // 00:04:05 on the next day.
    EXPECT_EQ(fresh, "2020-01-03T00:04:05+09:00");
}

TEST(DATE_FORMATS_SUITE, SharedFormattersAreSafeAcrossThreads) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // t * 200 + i runs from 0 to 1599 without repeats, so every call uses a different
                // day and a result mixed up between threads would show.
                const Date date = january2At1504UTC.addingTimeInterval(86400.0 * (t * 200 + i));
                const std::string text = displayDateFormatter().string(date);
                // The text holds whole seconds and these dates have no fraction, so the round trip
                // must be exact.
                if (displayDateFormatter().date(text) != date)
                    ++failures[t];
            }
        });
    for (auto& t : threads)
        t.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

} // namespace
} // namespace quor
