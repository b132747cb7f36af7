#pragma once

#include <cstddef>

namespace quor {

// The one bounds check of the parsers of outside data: does [offset, offset + length) lie inside a
// buffer of `size` bytes? Written so that no sum can wrap around; call it before any arithmetic on
// an offset or a length read from a file.
constexpr bool rangeFits(std::size_t offset, std::size_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

} // namespace quor
