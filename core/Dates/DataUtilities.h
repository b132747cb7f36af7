#pragma once

#include "core/Dates/DateFormatter.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace quor {

class DataUtilities {
public:
    // A new formatter on each call, never shared: "yyyy-MM-dd'T'hh:mm:ss a VV" (zone identifier such
    // as Europe/Paris) when `withZoneIdentifier` is set, "yyyy-MM-dd'T'hh:mm:ss a zz" (short zone
    // name) when it is clear; locale "en_US_POSIX"; the given time zone, or the current one when null.
    static DateFormatter makeTimestampDateFormatter(const icu::TimeZone* timeZone, bool withZoneIdentifier);
};

} // namespace quor
