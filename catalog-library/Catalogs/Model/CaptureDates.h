#pragma once

// When a photo or video was taken: the one rule on what can be such a date, the zone a date was taken
// in, and the wall clock a capture date stands for.
//
// A capture date is the photographer's wall clock: a Date whose UTC calendar fields are the time the
// camera's clock showed where the photo was taken (so 10:30 in Tokyo is the Date 10:30Z). Whoever turns
// one into text or fields reads it in UTC (wallClockOf(), wallClockText()), never in this machine's
// zone, so that no written time depends on the computer that converts. Beside it a reader gives the
// zone's offset where its source records the zone, and the instant the date stands for (the wall clock
// moved back by that offset; the date itself without a zone): a source that stores an instant and a
// zone gives the wall clock of the instant in that zone, one that stores an instant alone its wall
// clock in UTC, and one that stores a wall clock alone that wall clock.
//
// A stored date outside the years 1800 to 2200 of the UTC calendar is no such date (a value a library
// stored in another unit, a damaged field: an image date of 123456789012345 seconds is the year
// 3914190). The rule is applied where a value is read, to the instant: a reader hands out no capture
// date whose instant fails it and names the value instead (`damagedCaptureDate()` of the entities); the
// writers apply it again to what they write (Conversion/WrittenDates.h) and the metadata writers to the
// dates of a packet. A photo of 1800-01-01T00:00:00Z taken four hours west of UTC keeps its date (its
// wall clock 1799-12-31T20:00), and one of 2201-01-01T00:00:00Z is left out whatever its wall clock.

#include "catalog-library/Catalogs/Model/CaptureDateFacts.h"
#include "catalog-library/Catalogs/Model/CompactFields.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor::capture_dates {

// 1800-01-01T00:00:00Z and 2201-01-01T00:00:00Z (the first instant past the rule), in seconds since
// 1970 and since 2001-01-01, for readers that bound a query with them.
inline constexpr double earliestSince1970 = -5364662400.0;
inline constexpr double pastLatestSince1970 = 7289654400.0;
inline constexpr double earliestSinceReferenceDate =
    earliestSince1970 - Date::timeIntervalBetween1970AndReferenceDate;
inline constexpr double pastLatestSinceReferenceDate =
    pastLatestSince1970 - Date::timeIntervalBetween1970AndReferenceDate;

// Whether `instant` can be a date a photo was taken: from 1800-01-01T00:00:00Z up to, not including,
// 2201-01-01T00:00:00Z. A date that is not a finite number is none.
bool isPlausible(Date instant);

// `instant` when it is plausible; nothing otherwise.
std::optional<Date> plausible(const std::optional<Date>& instant);

// How the report shows a stored instant that cannot be a date: its day in the UTC calendar
// ("3914190-11-26", "1601-01-01", "-0001-12-31"), or, beyond any calendar, the number of seconds
// since 2001-01-01 the value stands for ("1e+300").
std::string instantText(Date instant);

// How the report shows a stored text that is no date: quoted, cut after 40 bytes at a character's
// start ("'NaN'", "'3914190-06-01T12:00:00'").
std::string storedText(std::string_view text);

// The zones of the world lie from 12 hours west of UTC (Baker Island) to 14 hours east (the Line
// Islands). An offset beyond them (a stored value just under a day, a custom name such as "GMT+23:59")
// is no zone a photo was taken in: a reader takes no zone from it and names the value instead.
inline constexpr std::int32_t westmostZoneOffset = -12 * 3600;
inline constexpr std::int32_t eastmostZoneOffset = 14 * 3600;

// Whether `offsetSeconds` east of UTC is the offset of a zone of the world (a number that is not
// finite is none).
constexpr bool isZoneOfTheWorld(double offsetSeconds) {
    return offsetSeconds >= westmostZoneOffset && offsetSeconds <= eastmostZoneOffset;
}

// How the report names a zone value a reader did not use: a name quoted as it is stored
// ("'GMT+23:59'", "'Mars/Olympus'"), an offset as the zone it would be ("UTC+23:59:59", "UTC-13:00").
std::string zoneNameText(std::string_view name);
std::string zoneOffsetText(double offsetSeconds);

// The seconds east of UTC of the zone named `zone` at `instant`, summer time included: an identifier
// ("America/Los_Angeles") or a fixed offset ("GMT-0400", "GMT+01:00"); nothing for a name no zone has,
// or one whose offset there is no zone of the world ("GMT+23:59").
std::optional<std::int32_t> zoneOffset(std::string_view zone, Date instant);

// The wall clock of `instant` at `offsetSeconds` east of UTC, as a capture date (read in UTC).
inline Date wallClockAt(Date instant, std::int32_t offsetSeconds) {
    return instant.addingTimeInterval(offsetSeconds);
}

// The seconds from `date` to `instant`, how far an entity's instant lies from its wall clock; 0 without
// both, or for anything farther than a zone lies.
std::int32_t zoneShift(const std::optional<Date>& date, const std::optional<Date>& instant);

// The instant of a date moved `zoneShift` seconds from it.
inline std::optional<Date> instantOf(const std::optional<Date>& date, std::int32_t zoneShift) {
    return date ? std::optional<Date>(date->addingTimeInterval(zoneShift)) : std::nullopt;
}

// The calendar fields of a capture date's wall clock (its UTC fields), for a writer that stores them or
// a text of its own. Years reach as far as the date does; `fraction` is the part of a second, in [0, 1).
struct WallClock {
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    double fraction = 0;

    bool operator==(const WallClock&) const = default;
};
// Nothing for a date that is not a finite number or lies beyond any calendar of 64-bit days.
std::optional<WallClock> wallClockOf(Date date);

// The capture date of a wall clock's fields (proleptic Gregorian calendar); nothing for a day or a time
// that does not exist (2019-02-29, 24:00, a minute of 60) or a year beyond the date's reach.
std::optional<Date> dateOfWallClock(std::int64_t year, int month, int day, int hour = 0, int minute = 0,
                                    int second = 0);

// The ISO 8601 text of a capture date, whole seconds: "2019-04-15T10:30:23" without a zone,
// "2019-04-15T10:30:23+09:00" (or "Z" at UTC) with the zone's offset, and the day alone
// ("2020-06-01") for a date of precision `day`, which has no time and so no zone. Nothing for a date
// beyond a year of four digits (0 to 9999).
std::optional<std::string> wallClockText(Date date, const std::optional<std::int32_t>& offsetSeconds,
                                         DatePrecision precision = DatePrecision::seconds);

// The wall clock of an EXIF date text, "yyyy:MM:dd HH:mm:ss" (what cameras write, what a library
// copies from a file): read as a capture date, in UTC whatever this machine's zone; nothing for a text
// of another form. Any thread may call it.
std::optional<Date> exifWallClock(std::string_view text);

// A capture date as a reader gives it: the wall clock, the zone's offset where the source records it,
// where the date came from and how much of it the source holds, and a stored value that was no date.
// Beside them, what is known of a date without a zone: `zoneUnknown` where the source keeps the
// moment and no zone (its date is the wall clock of UTC, which the photographer's clock may not have
// shown), and `unusedZone`, a zone value the source stores that is no zone of the world or has no
// zone of that name, as the report names it (the date was read without it).
struct ReadCaptureDate {
    std::optional<Date> date;
    std::optional<std::int32_t> zoneOffset;
    DateSource source = DateSource::library;
    DatePrecision precision = DatePrecision::seconds;
    std::optional<std::string> damaged;
    bool zoneUnknown = false;
    std::optional<std::string> unusedZone;

    // The wall clock moved back by the zone's offset; the date itself without a zone.
    std::optional<Date> instant() const { return instantOf(date, zoneOffset ? -*zoneOffset : 0); }
    bool operator==(const ReadCaptureDate&) const = default;
};

// The capture date a stored entity keeps: the wall clock its reader gives, the seconds from it to the
// instant it stands for (minus the zone's offset), the facts beside it packed in one byte (whether the
// zone is known, or unknown for a moment kept without one, the source, the precision: they take the
// padding the date already had, so a record is no larger), and what the reader could not use, kept
// apart where a reader met any (a stored date that cannot be one, a zone value that is no zone). An
// entity answers captureDate(), captureInstant(), captureZoneOffset(), captureDateSource(),
// captureDatePrecision(), captureZoneUnknown(), damagedCaptureDate() and unusedCaptureZone() from it.
struct StoredCaptureDate {
    // The values a reader read and could not use; most photos have none.
    struct Unusable {
        std::optional<std::string> date;
        std::optional<std::string> zone;
    };

    std::optional<Date> _captureDate;
    std::int32_t _captureZoneShift = 0;
    std::uint8_t _captureFacts = 0;
    compact::RarelySet<Unusable> _unusableCapture;

    std::optional<Date> keptCaptureInstant() const { return instantOf(_captureDate, _captureZoneShift); }
    std::optional<std::int32_t> keptCaptureZoneOffset() const {
        return (_captureFacts & kZoneKnown) != 0 ? std::optional<std::int32_t>(-_captureZoneShift)
                                                 : std::nullopt;
    }
    DateSource keptCaptureDateSource() const {
        return static_cast<DateSource>((_captureFacts & kSourceMask) >> kSourceShift);
    }
    DatePrecision keptCaptureDatePrecision() const {
        return (_captureFacts & kDayOnly) != 0 ? DatePrecision::day : DatePrecision::seconds;
    }
    bool keptCaptureZoneUnknown() const { return (_captureFacts & kZoneUnknown) != 0; }
    std::optional<std::string> keptDamagedCaptureDate() const {
        return _unusableCapture ? _unusableCapture->date : std::nullopt;
    }
    std::optional<std::string> keptUnusedCaptureZone() const {
        return _unusableCapture ? _unusableCapture->zone : std::nullopt;
    }
    // Keeps the capture date a reader read by the date rule.
    void takeCaptureDate(ReadCaptureDate read) {
        _captureDate = read.date;
        _captureZoneShift = read.zoneOffset ? -*read.zoneOffset : 0;
        _captureFacts = static_cast<std::uint8_t>((read.zoneOffset ? kZoneKnown : 0) |
                                                  (static_cast<unsigned>(read.source) << kSourceShift) |
                                                  (read.precision == DatePrecision::day ? kDayOnly : 0) |
                                                  (read.zoneUnknown && !read.zoneOffset ? kZoneUnknown : 0));
        if (read.damaged || read.unusedZone)
            _unusableCapture.emplace(Unusable{std::move(read.damaged), std::move(read.unusedZone)});
        else
            _unusableCapture.reset();
    }

private:
    static constexpr std::uint8_t kZoneKnown = 0x01;
    static constexpr unsigned kSourceShift = 1;
    static constexpr std::uint8_t kSourceMask = 0x06;
    static constexpr std::uint8_t kDayOnly = 0x08;
    static constexpr std::uint8_t kZoneUnknown = 0x10;
};

// The capture date an entity answers, as a reader gives it: for a record that takes another's (a
// version its master's, the second file of a pair its first's).
template <class Entity>
ReadCaptureDate captureDateOf(const Entity& entity) {
    return {entity.captureDate(),          entity.captureZoneOffset(),  entity.captureDateSource(),
            entity.captureDatePrecision(), entity.damagedCaptureDate(), entity.captureZoneUnknown(),
            entity.unusedCaptureZone()};
}

// A stored instant read by the rule: its wall clock at `offsetSeconds` when the instant is plausible,
// else its text as damaged. Without an offset it is the wall clock of UTC, and the zone unknown.
ReadCaptureDate readInstant(Date instant, std::optional<std::int32_t> offsetSeconds = std::nullopt);

// A stored wall clock read by the rule: the wall clock itself, at `offsetSeconds` where the source
// names the zone, when the instant it stands for is plausible; else the instant's text as damaged.
ReadCaptureDate readWallClock(Date wallClock, std::optional<std::int32_t> offsetSeconds = std::nullopt);

// The zones one read meets, each made once: a scan of many photos taken in a few zones asks the zone
// library for each name once. Not shared between threads.
class CaptureZones {
public:
    CaptureZones();
    ~CaptureZones();
    CaptureZones(const CaptureZones&) = delete;
    CaptureZones& operator=(const CaptureZones&) = delete;

    // zoneOffset() and readInstant() with the zones kept: by the zone's name, or by its offset. A zone
    // value that gives no zone of the world (a name no zone has, "GMT+23:59", an offset of 86,399 s)
    // reads the instant without a zone and names the value as unused; no zone at all reads it in UTC
    // with the zone unknown.
    std::optional<std::int32_t> offset(std::string_view zone, Date instant);
    ReadCaptureDate read(Date instant, const std::optional<std::string>& zone);
    ReadCaptureDate readAt(Date instant, std::optional<std::int32_t> offsetSeconds);

private:
    struct Kept;
    std::unique_ptr<Kept> _kept;
};

} // namespace quor::capture_dates
