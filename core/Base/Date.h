#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace quor {

// An instant in time: seconds as a double since 2001-01-01 00:00:00 UTC (the epoch Apple Photos
// and Aperture catalogs store), with conversions to Unix time. Local dates, calendars and texts
// go through ICU (see DateFormats); this type only carries the instant.
class Date {
public:
    // Seconds from 1970-01-01 to 2001-01-01.
    static constexpr double timeIntervalBetween1970AndReferenceDate = 978307200.0;

    constexpr Date() = default;

    static constexpr Date sinceReferenceDate(double seconds) { return Date(seconds); }
    static constexpr Date since1970(double seconds) {
        return Date(seconds - timeIntervalBetween1970AndReferenceDate);
    }
    static Date now();
    // The earliest and latest dates the project uses as "no date" sentinels.
    static constexpr Date distantPast() { return Date(-63114076800.0); }
    static constexpr Date distantFuture() { return Date(63113904000.0); }

    constexpr double timeIntervalSinceReferenceDate() const { return _seconds; }
    constexpr double timeIntervalSince1970() const {
        return _seconds + timeIntervalBetween1970AndReferenceDate;
    }
    constexpr double timeIntervalSince(Date other) const { return _seconds - other._seconds; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(_seconds + seconds); }

    // ISO 8601 in UTC with milliseconds, e.g. "2020-01-02T03:04:05.678Z": for logs and debug texts.
    std::string iso8601() const;

    constexpr auto operator<=>(const Date&) const = default;

private:
    constexpr explicit Date(double seconds) : _seconds(seconds) {}
    double _seconds = 0.0;
};

} // namespace quor
