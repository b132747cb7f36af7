#pragma once

// The shared date formatters: every component that turns dates into text, or text back into dates,
// uses one of these, so that an instant gives the same text everywhere whatever the user's language
// settings are. Each shared formatter is made on first use and kept for the life of the process; it
// keeps the time zone that was current when it was made. Dates written to files or compared use the
// fixed locale "en_US_POSIX".

#include "core/Base/Date.h"
#include "core/Dates/DateFormatter.h"
#include "core/Dates/DateRegion.h"

#include <optional>
#include <string>
#include <string_view>

namespace quor {

// "yyyy-MM-dd' @ 'hh:mm:ss a", ISO 8601 calendar, UTC: names of import groups and unnamed projects.
const DateFormatter& displayDateFormatter();
// "yyyy:MM:dd HH:mm:ss", current time zone: EXIF date texts.
const DateFormatter& exifDateFormatAccessor();
// "yyyyMMdd'T'HHmmssZ", current time zone.
const DateFormatter& compactTimestampDateFormatter();
// "yyyy-MM-dd'T'HH:mm:ssZZZZZ", current time zone (offset as +01:00, or Z when zero).
const DateFormatter& iso8601ZoneDateFormatter();
// "yyyy-MM-dd'T'HH:mm:ss", current time zone, no zone designator.
const DateFormatter& iso8601LocalDateFormatter();

// New formatters built exactly like the shared ones, with the time zone current now.
DateFormatter makeExifDateFormatter();
DateFormatter makeCompactTimestampDateFormatter();
DateFormatter makeIso8601ZoneDateFormatter();
DateFormatter makeIso8601LocalDateFormatter();

// The date as local time without a zone designator, e.g. 2021-03-04T05:06:07. Any thread may
// call it: the shared formatter takes its own lock.
std::string xmpString(Date date);

// The date of an XMP date text in one of the shapes yyyy-MM-ddTHH:mm:ss, with four fraction digits
// (.SSSS), with a zone offset, or with both, read in the time zone of defaultDateRegion(); nothing
// for a text of any other shape.
std::optional<Date> dateFromXmpString(std::string_view text);

// The user's calendar, time zone and locale, taken once on first use.
const DateRegion& defaultDateRegion();

} // namespace quor
