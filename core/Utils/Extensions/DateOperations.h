#pragma once

#include "core/Base/Date.h"

namespace quor {

// The date at its whole second (seconds since 1970 truncated toward zero).
Date truncatedToSeconds(Date date);
// The date at its whole millisecond (truncated toward zero).
Date truncatedToMilliseconds(Date date);

// The offset of the current time zone from GMT at `date`, in seconds.
double localTimeZoneOffset(Date date);
// Catalogs that store local clock times as if they were GMT are read by taking the offset away.
Date removingLocalTimeZoneOffset(Date date);
Date addingLocalTimeZoneOffset(Date date);

} // namespace quor
