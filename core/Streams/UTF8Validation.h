#pragma once

#include <cstddef>
#include <cstdint>

namespace quor {

// Whether the bytes are valid UTF-8 on their own: no stray continuation bytes, no overlong forms,
// no UTF-16 surrogates, nothing above U+10FFFF, no sequence cut short at the end. On x86-64 with
// SSSE3 sixteen bytes are checked at a time, so that line readers keep up with the disk.
bool isValidUTF8(const std::uint8_t* bytes, std::size_t length);

// The same check one byte sequence at a time; the reference the vector form is tested against.
bool isValidUTF8Scalar(const std::uint8_t* bytes, std::size_t length);

} // namespace quor
