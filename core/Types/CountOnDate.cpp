/*
 * Formats a record as one line of text, count first.
 */
#include "core/Types/CountOnDate.h"

#include <fmt/format.h>

namespace quor {

std::string CountOnDate::debugDescription() const {
    return fmt::format("Count: {} onDate: {}", count, date.iso8601());
}

} // namespace quor
