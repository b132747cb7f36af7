// A capture date as the photographer's wall clock (Model/CaptureDates.h): its fields and texts, the EXIF
// form read, instants and wall clocks read at their zones by the date rule, and the facts a stored
// entity keeps beside the date. The suite also runs with TZ set to Asia/Tokyo, America/New_York and
// Pacific/Honolulu before the program starts (CMakeLists.txt): every answer is the same in each.

#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>

namespace quor {
namespace {

using capture_dates::DatePrecision;
using capture_dates::DateSource;

Date utc(double seconds) {
    return Date::since1970(seconds);
}

// 2019-04-15T10:30:23Z, and the first spring-forward gap of New York in 2019 (2019-03-10 02:00 to
// 03:00 there does not exist).
constexpr double kApril15 = 1555324223.0;
constexpr double kInNewYorksGap = 1552185000.0; // 2019-03-10T02:30:00Z

TEST(WallClockModel, ACaptureDateIsWrittenFromItsUtcFields) {
    struct Case {
        const char* name;
        std::optional<Date> date;
        std::optional<std::int32_t> offset;
        DatePrecision precision;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"a zone east", utc(kApril15), 32400, DatePrecision::seconds, "2019-04-15T10:30:23+09:00"},
        {"a zone west", utc(kApril15), -25200, DatePrecision::seconds, "2019-04-15T10:30:23-07:00"},
        {"half an hour", utc(kApril15), 19800, DatePrecision::seconds, "2019-04-15T10:30:23+05:30"},
        {"UTC itself", utc(kApril15), 0, DatePrecision::seconds, "2019-04-15T10:30:23Z"},
        {"no zone", utc(kApril15), std::nullopt, DatePrecision::seconds, "2019-04-15T10:30:23"},
        {"inside New York's gap", utc(kInNewYorksGap), std::nullopt, DatePrecision::seconds,
         "2019-03-10T02:30:00"},
        {"a day only has no time and no zone", utc(1590969600.0), 32400, DatePrecision::day, "2020-06-01"},
        {"the first instant four hours west", utc(-5364662400.0 - 14400), -14400, DatePrecision::seconds,
         "1799-12-31T20:00:00-04:00"},
        {"a fraction is left out", utc(kApril15 + 0.75), std::nullopt, DatePrecision::seconds,
         "2019-04-15T10:30:23"},
        {"past a year of four digits", utc(253402300800.0), std::nullopt, DatePrecision::seconds,
         std::nullopt},
        {"not a number", utc(std::nan("")), std::nullopt, DatePrecision::seconds, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(capture_dates::wallClockText(*c.date, c.offset, c.precision), c.text);
    }
}

TEST(WallClockModel, FieldsAndDatesOfAWallClockGoBothWays) {
    const auto april = capture_dates::wallClockOf(utc(kApril15 + 0.25));
    ASSERT_TRUE(april);
    EXPECT_EQ(*april, (capture_dates::WallClock{2019, 4, 15, 10, 30, 23, 0.25}));
    // Before 1970 the day still starts at midnight.
    const auto early = capture_dates::wallClockOf(utc(-5364662400.0 - 1));
    ASSERT_TRUE(early);
    EXPECT_EQ(*early, (capture_dates::WallClock{1799, 12, 31, 23, 59, 59, 0}));
    EXPECT_FALSE(capture_dates::wallClockOf(utc(std::nan(""))));
    EXPECT_FALSE(capture_dates::wallClockOf(utc(1e300)));

    EXPECT_EQ(capture_dates::dateOfWallClock(2019, 4, 15, 10, 30, 23), utc(kApril15));
    EXPECT_EQ(capture_dates::dateOfWallClock(2019, 3, 10, 2, 30), utc(kInNewYorksGap));
    EXPECT_EQ(capture_dates::dateOfWallClock(2020, 2, 29), utc(1582934400.0));
    for (const auto& [year, month, day, hour, minute] : {std::tuple{2019, 2, 29, 0, 0},
                                                         {2019, 13, 1, 0, 0},
                                                         {2019, 0, 1, 0, 0},
                                                         {2019, 4, 31, 0, 0},
                                                         {2019, 4, 1, 24, 0},
                                                         {2019, 4, 1, 0, 60}})
        EXPECT_FALSE(capture_dates::dateOfWallClock(year, month, day, hour, minute))
            << year << "-" << month << "-" << day << " " << hour << ":" << minute;
}

TEST(WallClockModel, AnExifTextIsItsWallClock) {
    EXPECT_EQ(capture_dates::exifWallClock("2019:04:15 10:30:23"), utc(kApril15));
    EXPECT_EQ(capture_dates::exifWallClock("2019:03:10 02:30:00"), utc(kInNewYorksGap));
    EXPECT_EQ(capture_dates::exifWallClock("1800:01:01 00:00:00"), utc(-5364662400.0));
    for (const char* text : {"2019-04-15 10:30:23", "2019:04:15", "2019:04:15 10:30:23+09:00", "", "NaN"})
        EXPECT_FALSE(capture_dates::exifWallClock(text)) << text;
}

TEST(WallClockModel, AStoredInstantIsReadAsTheWallClockOfItsZone) {
    struct Case {
        const char* name;
        Date instant;
        std::optional<std::string> zone;
        std::optional<Date> date;
        std::optional<std::int32_t> offset;
        std::optional<std::string> damaged;
        // A zone value that is no zone of the world, named.
        std::optional<std::string> unusedZone = std::nullopt;
    };
    const Date july4 = utc(1562271841.0); // 2019-07-04T20:24:01Z
    const Date first = utc(-5364662400.0);
    const Date pastLast = utc(7289654400.0);
    const Case cases[] = {
        {"Tokyo", utc(kApril15), "Asia/Tokyo", utc(kApril15 + 32400), 32400, std::nullopt},
        {"New York in summer", july4, "America/New_York", utc(1562271841.0 - 14400), -14400, std::nullopt},
        {"New York in winter", utc(1546300800.0), "America/New_York", utc(1546300800.0 - 18000), -18000,
         std::nullopt},
        {"a fixed offset", july4, "GMT-0400", utc(1562271841.0 - 14400), -14400, std::nullopt},
        {"GMT", july4, "GMT", july4, 0, std::nullopt},
        {"a zone no library names is read in UTC", july4, "Nowhere/Else", july4, std::nullopt, std::nullopt,
         "'Nowhere/Else'"},
        // The zones of the world lie from 12 hours west of UTC to 14 east; a custom name beyond them is
        // no zone.
        {"23:59 east", july4, "GMT+23:59", july4, std::nullopt, std::nullopt, "'GMT+23:59'"},
        {"23:59 west", july4, "GMT-2359", july4, std::nullopt, std::nullopt, "'GMT-2359'"},
        {"13 hours west", july4, "GMT-13:00", july4, std::nullopt, std::nullopt, "'GMT-13:00'"},
        {"the easternmost zone", july4, "Pacific/Kiritimati", utc(1562271841.0 + 50400), 50400, std::nullopt},
        {"fourteen hours east", july4, "GMT+14:00", utc(1562271841.0 + 50400), 50400, std::nullopt},
        {"the westernmost zone", july4, "Etc/GMT+12", utc(1562271841.0 - 43200), -43200, std::nullopt},
        {"no zone", july4, std::nullopt, july4, std::nullopt, std::nullopt},
        {"the first instant keeps its date west of UTC", first, "GMT-0400", utc(-5364662400.0 - 14400),
         -14400, std::nullopt},
        {"past the last instant, east", pastLast, "GMT+0400", std::nullopt, std::nullopt, "2201-01-01"},
    };
    capture_dates::CaptureZones zones;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = zones.read(c.instant, c.zone);
        EXPECT_EQ(read.date, c.date);
        EXPECT_EQ(read.zoneOffset, c.offset);
        EXPECT_EQ(read.damaged, c.damaged);
        EXPECT_EQ(read.unusedZone, c.unusedZone);
        // A moment read in UTC has no zone it is known to be of.
        EXPECT_EQ(read.zoneUnknown, read.date && !c.offset);
        if (read.date) {
            EXPECT_EQ(read.instant(), c.instant);
        }
        // The one-off reading agrees with the kept zones, but for the name it does not know of.
        auto oneOff = capture_dates::readInstant(
            c.instant, c.zone ? capture_dates::zoneOffset(*c.zone, c.instant) : std::nullopt);
        oneOff.unusedZone = c.unusedZone;
        EXPECT_EQ(oneOff, read);
    }
    // A stored offset is a zone where the world has one, and named as the zone it would be elsewhere.
    const std::pair<std::int32_t, std::optional<std::string>> offsets[] = {
        {86399, "UTC+23:59:59"}, {-86399, "UTC-23:59:59"}, {50401, "UTC+14:00:01"}, {-46800, "UTC-13:00"},
        {50400, std::nullopt},   {-43200, std::nullopt},   {20700, std::nullopt}};
    for (const auto& [offset, named] : offsets) {
        SCOPED_TRACE(offset);
        const auto read = zones.readAt(july4, offset);
        EXPECT_EQ(read.unusedZone, named);
        EXPECT_EQ(read.zoneOffset, named ? std::nullopt : std::optional(offset));
        EXPECT_EQ(read.date, named ? july4 : utc(1562271841.0 + offset));
        EXPECT_EQ(capture_dates::isZoneOfTheWorld(offset), !named);
    }
}

TEST(WallClockModel, AStoredWallClockIsJudgedByItsInstant) {
    // 1800-01-01T02:00 at +03:00 is 1799-12-31T23:00Z: no date of the rule, named by its instant.
    const auto early = capture_dates::readWallClock(utc(-5364662400.0 + 7200), 10800);
    EXPECT_FALSE(early.date);
    EXPECT_EQ(early.damaged, "1799-12-31");
    // The same wall clock west of UTC is a date, and keeps its zone.
    const auto west = capture_dates::readWallClock(utc(-5364662400.0 + 7200), -10800);
    EXPECT_EQ(west.date, utc(-5364662400.0 + 7200));
    EXPECT_EQ(west.zoneOffset, -10800);
    EXPECT_EQ(west.instant(), utc(-5364662400.0 + 7200 + 10800));
    // Without a zone the wall clock is its own instant.
    const auto gap = capture_dates::readWallClock(utc(kInNewYorksGap));
    EXPECT_EQ(gap.date, utc(kInNewYorksGap));
    EXPECT_EQ(gap.instant(), utc(kInNewYorksGap));
    EXPECT_FALSE(gap.zoneOffset);
}

class Master final : public StoredMaster {
public:
    using StoredMaster::StoredMaster;
    std::optional<std::string> fileName() const override { return std::nullopt; }
    std::optional<std::string> masterPath() const override { return std::nullopt; }
    void readRAWProperties() override {}
};

class Version final : public StoredVersion {
public:
    using StoredVersion::StoredVersion;
    bool isMasterVersion() const override { return true; }
    std::optional<std::string> masterPath() const override { return std::nullopt; }
};

TEST(WallClockModel, AStoredEntityAnswersEveryFactItWasGivenInTheBytesItHad) {
    // The facts take the padding beside the date: an entity is no larger than one keeping the date,
    // its shift and a damaged text.
    EXPECT_LE(sizeof(capture_dates::StoredCaptureDate), 32u);
    for (const auto source : {DateSource::library, DateSource::timeStamp, DateSource::importDate})
        for (const auto precision : {DatePrecision::seconds, DatePrecision::day})
            for (const auto offset :
                 {std::optional<std::int32_t>(), std::optional<std::int32_t>(0),
                  std::optional<std::int32_t>(-36000), std::optional<std::int32_t>(50400)}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(source)) + "/" +
                             std::to_string(static_cast<int>(precision)) + "/" +
                             (offset ? std::to_string(*offset) : std::string("none")));
                capture_dates::ReadCaptureDate read;
                read.date = utc(kApril15);
                read.zoneOffset = offset;
                read.source = source;
                read.precision = precision;
                read.damaged = "'NaN'";
                read.zoneUnknown = !offset;
                read.unusedZone = offset ? std::nullopt : std::optional<std::string>("'GMT+23:59'");
                Master master("M");
                master.takeCaptureDate(read);
                EXPECT_EQ(master.captureDate(), utc(kApril15));
                EXPECT_EQ(master.captureZoneOffset(), offset);
                EXPECT_EQ(master.captureInstant(), utc(kApril15 - offset.value_or(0)));
                EXPECT_EQ(master.captureDateSource(), source);
                EXPECT_EQ(master.captureDatePrecision(), precision);
                EXPECT_EQ(master.damagedCaptureDate(), "'NaN'");
                EXPECT_EQ(master.captureZoneUnknown(), !offset);
                EXPECT_EQ(master.unusedCaptureZone(), read.unusedZone);
                // A record that takes another's capture date takes all of it.
                Version version("V", "M");
                version.takeCaptureDate(capture_dates::captureDateOf(master));
                EXPECT_EQ(capture_dates::captureDateOf(version), read);
            }
    // A master given no capture date says so, and that the date would be the library's own.
    const Master none("N");
    EXPECT_FALSE(none.captureDate());
    EXPECT_FALSE(none.captureZoneOffset());
    EXPECT_EQ(none.captureDateSource(), DateSource::library);
    EXPECT_EQ(none.captureDatePrecision(), DatePrecision::seconds);
}

} // namespace
} // namespace quor
