#pragma once

// The hash the platform's string class gives a text, which other applications use as a stable name:
// Luminar files an image's preview-cache entries and folders under the decimal form of the hash of
// the image's identifier. Being a name on disk, it must match bit for bit; it is no hash for our own
// tables.

#include <cstdint>
#include <string>
#include <string_view>

namespace quor {

// The 64-bit hash of a text given as UTF-16 code units. The hash starts at the text's length; texts
// of at most 96 units are folded in whole, longer ones by their first, middle and last 32 units;
// units are folded four at a time (multipliers 67503105, 16974593, 66049, 257, 1), a tail of fewer
// than four one at a time (257, 1); the result is finally added to itself shifted left by the length
// modulo 32. All arithmetic wraps at 64 bits.
std::uint64_t platformStringHash(std::u16string_view text);
// The same for a UTF-8 text, taken as its UTF-16 code units; a byte that starts no valid sequence
// counts as U+FFFD.
std::uint64_t platformStringHash(std::string_view utf8);

// The UTF-16 code units of a UTF-8 text, U+FFFD for each byte that starts no valid sequence.
std::u16string utf16Units(std::string_view utf8);

} // namespace quor
