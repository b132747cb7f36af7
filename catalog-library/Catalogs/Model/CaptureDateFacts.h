#pragma once

// What a reader knows of a capture date besides its value: where it came from and how much of it the
// source holds. Small enumerations only, so that the entity interfaces can answer them without the
// date rule's header.

#include <cstdint>

namespace quor::capture_dates {

// Where a capture date came from.
enum class DateSource : std::uint8_t {
    // The date the library itself shows for the photo (its own field, with any correction the
    // photographer made there).
    library,
    // The camera's time stamp, where the library holds no usable date of its own.
    timeStamp,
    // When the photo was added to the library, standing in for a date the library does not hold: a
    // substitution the report names.
    importDate,
};

// How much of the moment the source holds.
enum class DatePrecision : std::uint8_t {
    // A wall-clock time to the second (or finer).
    seconds,
    // A day only: the date's wall clock is that day's midnight, and only the day is meant.
    day,
};

} // namespace quor::capture_dates
