#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quor {

// Whether the bytes are valid UTF-8 on their own: no stray continuation bytes, no overlong forms,
// no UTF-16 surrogates, nothing above U+10FFFF, no sequence cut short at the end. On x86-64 with
// SSSE3 sixteen bytes are checked at a time, so that line readers keep up with the disk.
bool isValidUTF8(const std::uint8_t* bytes, std::size_t length);

// The same check one byte sequence at a time; the reference the vector form is tested against.
bool isValidUTF8Scalar(const std::uint8_t* bytes, std::size_t length);

// Finds every occurrence of one ASCII byte in a text and checks the text as UTF-8 in the same pass,
// sixty-four bytes at a time, for readers that cut lines at that byte. The text is scanned in
// stretches that follow one another; the scanner keeps what it needs of the bytes before each.
class UTF8ByteScanner {
public:
    // Whether the processor can run it (x86-64 with AVX2); scan() does nothing otherwise.
    static bool isAvailable();

    // Starts a new text: the bytes before it count as ASCII.
    void reset() { std::memset(_previous, 0, sizeof _previous); }

    // Scans the whole blocks of sixty-four bytes of data[from, to), which follow the bytes scanned
    // before, until `count` reaches `limit`: the position of every `byte` found goes to
    // found[count++] (`found` has room for `limit` + 64 more). Where the text shows not to be valid
    // UTF-8, `firstError` (when it is still SIZE_MAX) becomes the position of the first byte where
    // it shows and `lastError` that of the last; a sequence cut short at the end of what was scanned
    // shows only once the next bytes come. Answers where the scan stopped.
    std::size_t scan(const std::uint8_t* data, std::size_t from, std::size_t to, std::uint8_t byte,
                     std::size_t* found, std::size_t& count, std::size_t limit, std::size_t& firstError,
                     std::size_t& lastError);

private:
    std::uint8_t _previous[32] = {}; // the last bytes scanned
};

} // namespace quor
