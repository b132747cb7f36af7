#pragma once

// When a photo or video was taken: the one rule on what can be such a date, and the zone a date was
// taken in.
//
// A stored date outside the years 1800 to 2200 of the UTC calendar is no such date (a value a library
// stored in another unit, a damaged field: an image date of 123456789012345 seconds is the year
// 3914190). The rule is applied where a value is read: a reader hands out no capture date that fails
// it and names the value instead (`damagedCaptureDate()` of the entities); the writers apply it again
// to what they write (Conversion/WrittenDates.h) and the metadata writers to the dates of a packet.
//
// A reader that knows the zone a photo was taken in gives as its capture date the instant whose
// wall-clock time on this machine is the photographer's (so that every writer, which writes local
// time, writes what the photographer's clock showed), and the true instant beside it
// (`captureInstant()`): the rule judges the instant, never the moved date, so that a photo of
// 1800-01-01T00:00:00Z taken four hours west of UTC keeps its date.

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

// The seconds east of UTC of the zone named `zone` at `instant`, summer time included: an identifier
// ("America/Los_Angeles") or a fixed offset ("GMT-0400", "GMT+01:00"); nothing for a name no zone has.
std::optional<std::int32_t> zoneOffset(std::string_view zone, Date instant);

// The date whose wall-clock time in this machine's zone is the wall-clock time of `instant` at
// `offsetSeconds` east of UTC: the capture date a reader gives for a photo taken at that offset. The
// machine's offset is the one in force at the moved instant. Reads the current zone at every call.
Date wallClockHere(Date instant, std::int32_t offsetSeconds);

// The seconds from `date` to `instant`, how far a reader moved a date; 0 without both.
std::int32_t zoneShift(const std::optional<Date>& date, const std::optional<Date>& instant);

// The instant of a date moved `zoneShift` seconds from it.
inline std::optional<Date> instantOf(const std::optional<Date>& date, std::int32_t zoneShift) {
    return date ? std::optional<Date>(date->addingTimeInterval(zoneShift)) : std::nullopt;
}

// A capture date as a reader gives it: the date (moved to the photographer's wall clock when the zone
// is known), the seconds from it to the instant it stands for, and a stored value that was no date.
struct ReadCaptureDate {
    std::optional<Date> date;
    std::int32_t zoneShift = 0;
    std::optional<std::string> damaged;

    std::optional<Date> instant() const { return instantOf(date, zoneShift); }
    bool operator==(const ReadCaptureDate&) const = default;
};

// The capture date a stored entity keeps: the date its reader gives (moved to the photographer's wall
// clock), the seconds from it to the instant it stands for, and a stored date that cannot be one. An
// entity answers captureDate(), captureInstant() and damagedCaptureDate() from it.
struct StoredCaptureDate {
    std::optional<Date> _captureDate;
    std::int32_t _captureZoneShift = 0;
    compact::RarelySet<std::string> _damagedCaptureDate;

    std::optional<Date> keptCaptureInstant() const { return instantOf(_captureDate, _captureZoneShift); }
    // Keeps the capture date a reader read by the date rule.
    void takeCaptureDate(ReadCaptureDate read) {
        _captureDate = read.date;
        _captureZoneShift = read.zoneShift;
        _damagedCaptureDate = std::move(read.damaged);
    }
};

// A stored instant read by the rule: the instant itself (moved to `offsetSeconds` when given) when
// it is plausible, else its text as damaged.
ReadCaptureDate readInstant(Date instant, std::optional<std::int32_t> offsetSeconds = std::nullopt);

// The zones one read meets, each made once, and this machine's: a scan of many photos taken in a few
// zones asks the zone library for each name once. Not shared between threads.
class CaptureZones {
public:
    CaptureZones();
    ~CaptureZones();
    CaptureZones(const CaptureZones&) = delete;
    CaptureZones& operator=(const CaptureZones&) = delete;

    // zoneOffset() and readInstant() with the zones kept: by the zone's name, or by its offset.
    std::optional<std::int32_t> offset(std::string_view zone, Date instant);
    ReadCaptureDate read(Date instant, const std::optional<std::string>& zone);
    ReadCaptureDate readAt(Date instant, std::optional<std::int32_t> offsetSeconds);
    // This machine's offset from UTC at `instant`, in whole seconds.
    std::int32_t hereOffset(Date instant) const;

private:
    struct Kept;
    std::unique_ptr<Kept> _kept;
};

} // namespace quor::capture_dates
