#pragma once

// The catalog's texts to UTF-8: Mac Roman (the INFO block's texts, IPTC records marked 0x1C, the atoms'
// texts, the source URL) and UTF-16 (file, folder, set and user-field names; big-endian unless a
// byte-order mark says otherwise). Both go through ICU converters: the "macintosh" table, and "UTF-16",
// which honours a byte-order mark and reads big-endian without one.
//
// A text ends at its first NUL (the catalog's readers treat every text as a C string), and an invalid
// sequence (an unpaired surrogate, an odd last byte) ends the text there, keeping what came before. The
// UTF-8 result is at most three bytes per input byte.
//
// One converter belongs to one parse: it keeps ICU state and one output buffer, so the text it returns
// lives until its next conversion.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct UConverter;

namespace quor {

class IVTextConverter {
public:
    IVTextConverter();
    ~IVTextConverter();
    IVTextConverter(const IVTextConverter&) = delete;
    IVTextConverter& operator=(const IVTextConverter&) = delete;

    std::string_view macRoman(std::span<const std::uint8_t> bytes);
    std::string_view utf16(std::span<const std::uint8_t> bytes);
    // The bytes as stored, up to the first NUL (8-bit folder names, IPTC records marked 0x1D).
    static std::string_view raw(std::span<const std::uint8_t> bytes);

private:
    // The UTF-8 form of each Mac Roman byte, built from ICU's table once per converter; length 0 for
    // NUL and for a byte the table does not map.
    std::array<std::array<char, 4>, 256> _macRoman{};
    std::array<std::uint8_t, 256> _macRomanLength{};
    // Room for `count` bytes of output, kept from one text to the next.
    char* room(std::size_t count);

    UConverter* _utf16 = nullptr;
    std::u16string _units;
    std::unique_ptr<char[]> _out;
    std::size_t _capacity = 0;
};

} // namespace quor
