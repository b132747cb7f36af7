/*
 * Cuts dates to whole seconds or milliseconds and shifts them by the default time zone's offset,
 * which is looked up afresh on each call.
 */
#include "core/Utils/Extensions/DateOperations.h"

#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace quor {

// Truncation goes towards zero: 1.5 becomes 1, but -1.5 becomes -1, a later moment.
Date truncatedToSeconds(Date date) {
    return Date::since1970(std::trunc(date.timeIntervalSince1970()));
}

Date truncatedToMilliseconds(Date date) {
    return Date::since1970(std::trunc(date.timeIntervalSince1970() * 1000.0) / 1000.0);
}

double localTimeZoneOffset(Date date) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (!zone)
        return 0.0;
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes milliseconds; false marks the date as UTC, not local time.
    zone->getOffset(date.timeIntervalSince1970() * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status))
        return 0.0;
    return (static_cast<double>(raw) + static_cast<double>(dst)) / 1000.0;
}

Date removingLocalTimeZoneOffset(Date date) {
    return date.addingTimeInterval(-localTimeZoneOffset(date));
}

Date addingLocalTimeZoneOffset(Date date) {
    return date.addingTimeInterval(localTimeZoneOffset(date));
}

} // namespace quor
