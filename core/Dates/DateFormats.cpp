/*
 * Pairs a few fixed patterns with one fixed locale and serves them in two ways: the make functions
 * return a new formatter on each call, while the accessors hold one in a function-local static,
 * which C++ initializes once even when several threads make the first call together. Reading XMP
 * text goes through a separate set of four formatters, tried in turn, whose time zone comes from
 * defaultDateRegion().
 */
#include "core/Dates/DateFormats.h"

#include <unicode/timezone.h>

#include <array>

namespace quor {

namespace {

constexpr std::string_view posixLocale = "en_US_POSIX";

constexpr std::string_view exifPattern = "yyyy:MM:dd HH:mm:ss";
constexpr std::string_view compactTimestampPattern = "yyyyMMdd'T'HHmmssZ";
constexpr std::string_view iso8601ZonePattern = "yyyy-MM-dd'T'HH:mm:ssZZZZZ";
constexpr std::string_view iso8601LocalPattern = "yyyy-MM-dd'T'HH:mm:ss";

// Tried in this order, which relies on date() refusing text left over after the pattern: otherwise
// the first entry would accept 2021-03-04T05:06:07+01:00 and lose its offset. dateFromXmpString
// picks the entries by index, so a new one needs its own line there.
constexpr std::array<std::string_view, 4> xmpParsePatterns = {
    "yyyy-MM-dd'T'HH:mm:ss",
    "yyyy-MM-dd'T'HH:mm:ss.SSSS",
    "yyyy-MM-dd'T'HH:mm:ssZZZZZ",
    "yyyy-MM-dd'T'HH:mm:ss.SSSSZZZZZ",
};

const DateFormatter& xmpDateFormatter() {
    static const DateFormatter formatter(iso8601LocalPattern, posixLocale);
    return formatter;
}

} // namespace

const DateFormatter& displayDateFormatter() {
    // ICU keeps ownership of the zone that getGMT() returns, hence the clone. With hh and a,
    // 13:05:00 becomes 01:05:00 PM.
    static const DateFormatter formatter("yyyy-MM-dd' @ 'hh:mm:ss a", posixLocale,
                                         std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone()),
                                         "iso8601");
    return formatter;
}

const DateFormatter& exifDateFormatAccessor() {
    static const DateFormatter formatter = makeExifDateFormatter();
    return formatter;
}

const DateFormatter& compactTimestampDateFormatter() {
    static const DateFormatter formatter = makeCompactTimestampDateFormatter();
    return formatter;
}

const DateFormatter& iso8601ZoneDateFormatter() {
    static const DateFormatter formatter = makeIso8601ZoneDateFormatter();
    return formatter;
}

const DateFormatter& iso8601LocalDateFormatter() {
    static const DateFormatter formatter = makeIso8601LocalDateFormatter();
    return formatter;
}

DateFormatter makeExifDateFormatter() {
    return DateFormatter(exifPattern, posixLocale);
}
DateFormatter makeCompactTimestampDateFormatter() {
    return DateFormatter(compactTimestampPattern, posixLocale);
}
DateFormatter makeIso8601ZoneDateFormatter() {
    return DateFormatter(iso8601ZonePattern, posixLocale);
}
DateFormatter makeIso8601LocalDateFormatter() {
    return DateFormatter(iso8601LocalPattern, posixLocale);
}

// The text carries no zone, so it gives back the same instant only when read in the zone it was
// written in.
std::string xmpString(Date date) {
    // The formatter takes its own lock around each use; no queue is needed on top of it.
    return xmpDateFormatter().string(date);
}

const DateRegion& defaultDateRegion() {
    static const DateRegion region = DateRegion::current();
    return region;
}

std::optional<Date> dateFromXmpString(std::string_view text) {
    // XMP dates are Gregorian and written with ASCII digits whatever the user's calendar and
    // language, so only the region's time zone is taken; its calendar and locale would misread them
    // (a Buddhist calendar puts the year 2020 five centuries off).
    static const std::array<DateFormatter, xmpParsePatterns.size()> formatters = [] {
        // Runs once, on the first parse; a later change of the user's time zone has no effect
        // here.
        const DateRegion& region = defaultDateRegion();
        return std::array<DateFormatter, xmpParsePatterns.size()>{
            DateFormatter(xmpParsePatterns[0], posixLocale, region.makeTimeZone(), "gregorian"),
            DateFormatter(xmpParsePatterns[1], posixLocale, region.makeTimeZone(), "gregorian"),
            DateFormatter(xmpParsePatterns[2], posixLocale, region.makeTimeZone(), "gregorian"),
            DateFormatter(xmpParsePatterns[3], posixLocale, region.makeTimeZone(), "gregorian"),
        };
    }();
    for (const DateFormatter& formatter : formatters)
        if (auto date = formatter.date(text))
            return date;
    return std::nullopt;
}

} // namespace quor
