/*
 * Applies the capture-date rule to stored values and converts dates to and from calendar fields
 * and text. readInstant() and readWallClock() each work out the missing one of instant and wall
 * clock, then hand both to judged(), which tests the instant and keeps the wall clock.
 * CaptureZones sits in front of readInstant(): it turns a zone name into an offset, or checks a
 * given one, and records a zone value it could not use. Calendar arithmetic goes through day
 * counts from 1970, rounded down so that earlier dates land on the right day.
 */
#include "catalog-library/Catalogs/Model/CaptureDates.h"

#include "core/Dates/DateFormatter.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace quor::capture_dates {

namespace {

// Beyond this many seconds from 1970 a day no longer fits the calendar's integers.
constexpr double kCalendarLimit = 6.0e16;

} // namespace

bool isPlausible(Date instant) {
    const double seconds = instant.timeIntervalSince1970();
    // NaN fails both comparisons and an infinity fails one, so no separate finiteness test is
    // needed.
    return seconds >= earliestSince1970 && seconds < pastLatestSince1970;
}

std::optional<Date> plausible(const std::optional<Date>& instant) {
    if (instant && isPlausible(*instant))
        return instant;
    return std::nullopt;
}

std::string instantText(Date instant) {
    const double seconds = std::floor(instant.timeIntervalSince1970());
    // Tested before the cast below, because converting NaN or a number too large for the integer
    // type is undefined.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= kCalendarLimit)
        return fmt::format("{}", instant.timeIntervalSinceReferenceDate());
    // Rounds down rather than towards zero: -1 second is day -1, 1969-12-31, not day 0.
    const auto days = static_cast<std::int64_t>(std::floor(seconds / 86400.0));
    const propertylist::CivilDate day = propertylist::civilFromDays(days);
    // The sign is written apart because a padded width counts it: -1 would come out as "-001"
    // instead of "-0001".
    return fmt::format("{}{:04d}-{:02d}-{:02d}", day.year < 0 ? "-" : "", day.year < 0 ? -day.year : day.year,
                       day.month, day.day);
}

std::string storedText(std::string_view text) {
    constexpr std::size_t shown = 40;
    if (text.size() <= shown)
        return "'" + std::string(text) + "'";
    std::size_t cut = shown;
    // text[cut] is the first byte left out. While it is a UTF-8 continuation byte the cut would
    // split a character, so it moves back: with a three-byte character at bytes 39 to 41, the cut
    // goes from 40 to 39 and the whole character is dropped.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return "'" + std::string(text.substr(0, cut)) + "\u2026'";
}

std::string zoneNameText(std::string_view name) {
    return storedText(name);
}

std::string zoneOffsetText(double offsetSeconds) {
    if (!std::isfinite(offsetSeconds) || std::fabs(offsetSeconds) >= 1e9)
        return fmt::format("{} s", offsetSeconds);
    // The magnitude is split and the sign added separately: -12600 gives 3 hours and 30 minutes,
    // "UTC-03:30". Seconds are appended only when there are some.
    const auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(offsetSeconds)));
    std::string text =
        fmt::format("UTC{}{:02}:{:02}", offsetSeconds < 0 ? '-' : '+', seconds / 3600, seconds / 60 % 60);
    if (seconds % 60 != 0)
        text += fmt::format(":{:02}", seconds % 60);
    return text;
}

namespace {

// The zone of a name; nothing for a name no zone has.
std::unique_ptr<icu::TimeZone> zoneNamed(std::string_view zone) {
    if (zone.empty())
        return nullptr;
    std::unique_ptr<icu::TimeZone> found(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(zone.data(), static_cast<std::int32_t>(zone.size())))));
    // For a name it doesn't know ICU returns its "unknown" zone, not null, and that zone has the
    // offset of GMT. Without this comparison a misspelt name would pass as UTC.
    if (!found || *found == icu::TimeZone::getUnknown())
        return nullptr;
    return found;
}

// The seconds east of UTC of `zone` at `instant`, summer time included.
std::optional<std::int32_t> offsetIn(const icu::TimeZone& zone, Date instant) {
    if (!std::isfinite(instant.timeIntervalSince1970()))
        return std::nullopt;
    std::int32_t raw = 0;
    std::int32_t summer = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds; false says the time given is UTC, not local. New York in summer
    // gives -18000000 and 3600000, so the result is -14400 seconds.
    zone.getOffset(instant.timeIntervalSince1970() * 1000.0, false, raw, summer, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return (raw + summer) / 1000;
}

// The instant decides and the wall clock is kept. On failure only the damaged text is set, leaving
// date and offset empty.
ReadCaptureDate judged(Date instant, Date wallClock, const std::optional<std::int32_t>& offsetSeconds) {
    ReadCaptureDate read;
    if (!isPlausible(instant)) {
        read.damaged = instantText(instant);
        return read;
    }
    read.date = wallClock;
    read.zoneOffset = offsetSeconds;
    return read;
}

bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

// Makes the zone anew on each call; CaptureZones::offset() gives the same answer from kept zones.
std::optional<std::int32_t> zoneOffset(std::string_view zone, Date instant) {
    const auto found = zoneNamed(zone);
    const auto offset = found ? offsetIn(*found, instant) : std::nullopt;
    return offset && isZoneOfTheWorld(*offset) ? offset : std::nullopt;
}

std::int32_t zoneShift(const std::optional<Date>& date, const std::optional<Date>& instant) {
    if (!date || !instant)
        return 0;
    // This is the zone's offset with its sign turned: a wall clock of 10:30 in Tokyo stands for
    // 01:30 UTC, which gives -32400.
    const double seconds = instant->timeIntervalSince(*date);
    // A zone lies less than a day from UTC; anything else is no move of a reader's.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 2 * 86400.0)
        return 0;
    return static_cast<std::int32_t>(std::llround(seconds));
}

std::optional<WallClock> wallClockOf(Date date) {
    const double seconds = date.timeIntervalSince1970();
    if (!std::isfinite(seconds) || std::fabs(seconds) >= kCalendarLimit)
        return std::nullopt;
    const double whole = std::floor(seconds);
    const auto wholeSeconds = static_cast<std::int64_t>(whole);
    std::int64_t days = wholeSeconds / 86400;
    std::int64_t rest = wholeSeconds % 86400;
    // Integer division rounds towards zero, so times before 1970 can leave a negative rest. For -1
    // second, day 0 and rest -1 become day -1 and rest 86399, which is 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const propertylist::CivilDate day = propertylist::civilFromDays(days);
    WallClock clock;
    clock.year = day.year;
    clock.month = static_cast<int>(day.month);
    clock.day = static_cast<int>(day.day);
    clock.hour = static_cast<int>(rest / 3600);
    clock.minute = static_cast<int>(rest / 60 % 60);
    clock.second = static_cast<int>(rest % 60);
    // Measured from the rounded-down second, so it is never negative: -0.25 is second -1 plus
    // 0.75.
    clock.fraction = seconds - whole;
    return clock;
}

std::optional<Date> dateOfWallClock(std::int64_t year, int month, int day, int hour, int minute, int second) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes the table of lengths below. The year limit keeps
    // the total seconds small enough for a double to hold exactly.
    if (month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || std::llabs(year) > 100'000'000)
        return std::nullopt;
    if (day > lengths[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0))
        return std::nullopt;
    const std::int64_t days =
        propertylist::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return Date::since1970(static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second));
}

std::optional<std::string> wallClockText(Date date, const std::optional<std::int32_t>& offsetSeconds,
                                         DatePrecision precision) {
    const auto clock = wallClockOf(date);
    if (!clock || clock->year < 0 || clock->year > 9999)
        return std::nullopt;
    // Returns before the offset is looked at, so a day-only date never carries a zone.
    if (precision == DatePrecision::day)
        return fmt::format("{:04}-{:02}-{:02}", clock->year, clock->month, clock->day);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", clock->year, clock->month,
                                   clock->day, clock->hour, clock->minute, clock->second);
    if (offsetSeconds) {
        if (*offsetSeconds == 0)
            return text + "Z";
        // Works on the magnitude and writes the sign apart: -12600 becomes 210 minutes, then
        // "-03:30".
        const std::int32_t minutes = std::abs(*offsetSeconds) / 60;
        text += fmt::format("{}{:02}:{:02}", *offsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return text;
}

// The formatter is built once, on the first call. ICU keeps ownership of its GMT zone, so the
// formatter gets a clone that it can own.
std::optional<Date> exifWallClock(std::string_view text) {
    // The EXIF form read in UTC: its fields are the wall clock's. The formatter takes its own lock.
    static const DateFormatter formatter("yyyy:MM:dd HH:mm:ss", "en_US_POSIX",
                                         std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone()));
    return formatter.date(text);
}

ReadCaptureDate readInstant(Date instant, std::optional<std::int32_t> offsetSeconds) {
    ReadCaptureDate read =
        judged(instant, offsetSeconds ? wallClockAt(instant, *offsetSeconds) : instant, offsetSeconds);
    // Stays false for a damaged value, which has no date for the zone to qualify.
    read.zoneUnknown = read.date && !offsetSeconds;
    return read;
}

ReadCaptureDate readWallClock(Date wallClock, std::optional<std::int32_t> offsetSeconds) {
    // The offset is subtracted to find the instant to judge: 2200-12-31T20:00 at four hours west
    // is 2201-01-01T00:00Z, so it is refused although its wall clock lies within the range.
    return judged(offsetSeconds ? wallClock.addingTimeInterval(-*offsetSeconds) : wallClock, wallClock,
                  offsetSeconds);
}

struct CaptureZones::Kept {
    // The transparent comparison lets find() take a string_view without building a string for each
    // lookup.
    std::map<std::string, std::unique_ptr<icu::TimeZone>, std::less<>> zones;
};

CaptureZones::CaptureZones() : _kept(std::make_unique<Kept>()) {}

// Defined here, where Kept is complete; the unique_ptr could not delete it from the header.
CaptureZones::~CaptureZones() = default;

std::optional<std::int32_t> CaptureZones::offset(std::string_view zone, Date instant) {
    auto found = _kept->zones.find(zone);
    // A name that gives no zone is kept as a null pointer, so it too is looked up only once. The
    // offset is still worked out for each instant, since summer time changes it.
    if (found == _kept->zones.end())
        found = _kept->zones.emplace(std::string(zone), zoneNamed(zone)).first;
    const auto offset = found->second ? offsetIn(*found->second, instant) : std::nullopt;
    return offset && isZoneOfTheWorld(*offset) ? offset : std::nullopt;
}

ReadCaptureDate CaptureZones::read(Date instant, const std::optional<std::string>& zone) {
    // An implausible instant is reported as damaged without any zone lookup, and its zone is not
    // reported as unused.
    if (!zone || !isPlausible(instant))
        return readInstant(instant);
    const auto found = offset(*zone, instant);
    ReadCaptureDate read = readInstant(instant, found);
    if (!found && read.date)
        read.unusedZone = zoneNameText(*zone);
    return read;
}

ReadCaptureDate CaptureZones::readAt(Date instant, std::optional<std::int32_t> offsetSeconds) {
    if (!isPlausible(instant))
        return readInstant(instant);
    // An offset of 86399 seconds lies beyond the 50400 allowed, so the instant is read as UTC and
    // "UTC+23:59:59" is recorded. A missing offset skips this branch and gives an unknown zone.
    if (offsetSeconds && !isZoneOfTheWorld(*offsetSeconds)) {
        ReadCaptureDate read = readInstant(instant);
        read.unusedZone = zoneOffsetText(*offsetSeconds);
        return read;
    }
    return readInstant(instant, offsetSeconds);
}

} // namespace quor::capture_dates
