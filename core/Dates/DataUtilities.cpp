/*
 * Builds a timestamp formatter with a fixed locale.
 */
#include "core/Dates/DataUtilities.h"

#include <unicode/timezone.h>

namespace quor {

DateFormatter DataUtilities::makeTimestampDateFormatter(const icu::TimeZone* timeZone,
                                                        bool withZoneIdentifier) {
    // The zone is cloned, so the caller keeps its own; hh is the 12-hour clock, hence the a.
    return DateFormatter(withZoneIdentifier ? "yyyy-MM-dd'T'hh:mm:ss a VV" : "yyyy-MM-dd'T'hh:mm:ss a zz",
                         "en_US_POSIX",
                         timeZone ? std::unique_ptr<icu::TimeZone>(timeZone->clone()) : nullptr);
}

} // namespace quor
