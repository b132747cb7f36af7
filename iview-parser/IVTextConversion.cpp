/*
 * Converts stored texts to UTF-8 and hands them out as views. Mac Roman needs no ICU call during a
 * conversion: the constructor asks ICU once for the character of each non-zero byte and keeps its
 * UTF-8 form in a table. UTF-16 goes through ICU on each call, into 16-bit units that are then
 * encoded by hand. Both write into the one buffer that room() provides, so a second conversion
 * overwrites or frees what the first returned.
 */
#include "iview-parser/IVTextConversion.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quor {

namespace {

// Writes the UTF-8 form of a code point at `out`; the byte after it.
char* putUTF8(char* out, char32_t c) {
    // Callers must keep surrogates out. U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29
    // give C3 A9.
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

} // namespace

IVTextConverter::IVTextConverter() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> mac(ucnv_open("macintosh", &status));
    if (U_FAILURE(status) || !mac)
        throw std::runtime_error("ICU has no Mac Roman converter");
    // Makes ICU fail on an unmapped byte instead of writing a substitute character, so that such a
    // byte keeps length 0 in the table.
    ucnv_setToUCallBack(mac.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (unsigned byte = 1; byte < 256; ++byte) {
        ucnv_reset(mac.get());
        status = U_ZERO_ERROR;
        const char in = static_cast<char>(byte);
        UChar units[4];
        const int32_t count = ucnv_toUChars(mac.get(), units, 4, &in, 1, &status);
        if (U_FAILURE(status) || count != 1 || (units[0] >= 0xD800 && units[0] <= 0xDFFF))
            continue;
        char* end = putUTF8(_macRoman[byte].data(), units[0]);
        _macRomanLength[byte] = static_cast<std::uint8_t>(end - _macRoman[byte].data());
    }

    status = U_ZERO_ERROR;
    _utf16 = ucnv_open("UTF-16", &status);
    if (U_FAILURE(status) || !_utf16)
        throw std::runtime_error("ICU has no UTF-16 converter");
    ucnv_setToUCallBack(_utf16, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
}

IVTextConverter::~IVTextConverter() {
    if (_utf16)
        ucnv_close(_utf16);
}

char* IVTextConverter::room(std::size_t count) {
    // Growing discards the old contents, so room must be asked for before the first byte is
    // written. With 80 held, a request for 100 gives 160.
    if (count > _capacity) {
        _capacity = std::max(count, 2 * _capacity);
        _out = std::make_unique<char[]>(_capacity);
    }
    return _out.get();
}

std::string_view IVTextConverter::macRoman(std::span<const std::uint8_t> bytes) {
    // The extra byte is for the four-byte copy below: the last of n characters may start at 3(n -
    // 1), and its copy then ends at 3n + 1.
    char* const start = room(bytes.size() * 3 + 1);
    char* out = start;
    const std::uint8_t* in = bytes.data();
    const std::uint8_t* const end = in + bytes.size();
    while (in < end) {
        // Eight bytes of ASCII without NUL at a time, the common case of these texts.
        if (end - in >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            const bool highBit = (word & 0x8080808080808080ull) != 0;
            // Subtracting 1 from a zero byte borrows and sets its top bit, while ~word masks bytes
            // whose top bit was set before. 0x00 leaves 0x80, 0x41 leaves 0.
            const bool zeroByte = ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
            if (!highBit && !zeroByte) {
                std::memcpy(out, in, 8);
                in += 8;
                out += 8;
                continue;
            }
        }
        const std::uint8_t byte = *in++;
        // For NUL the unsigned subtraction wraps to a huge value, so one comparison turns away
        // both 0 and everything from 0x80 up.
        if (byte - 1u < 0x7Fu) { // ASCII but NUL
            *out++ = static_cast<char>(byte);
            continue;
        }
        const std::uint8_t length = _macRomanLength[byte];
        if (length == 0)
            break;
        // Copies a fixed four bytes whatever the length; the surplus is overwritten by the next
        // character or lies past the returned length.
        std::memcpy(out, _macRoman[byte].data(), 4);
        out += length;
    }
    return {start, static_cast<std::size_t>(out - start)};
}

std::string_view IVTextConverter::utf16(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return {};
    // Drops the byte order learnt from the previous text, which would otherwise carry over into
    // this one.
    ucnv_reset(_utf16);
    _units.resize(bytes.size() / 2 + 1);
    const char* source = reinterpret_cast<const char*>(bytes.data());
    UChar* target = _units.data();
    UErrorCode status = U_ZERO_ERROR;
    // The true argument marks the end of the input, so a leftover odd byte counts as truncated
    // rather than being held for a later call.
    ucnv_toUnicode(_utf16, &target, _units.data() + _units.size(), &source, source + bytes.size(), nullptr,
                   true, &status);
    // On an invalid or truncated sequence the converter stops there: what it wrote before stays.
    const std::size_t count = static_cast<std::size_t>(target - _units.data());
    char* const start = room(count * 3 + 1);
    char* out = start;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = _units[i];
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= count || _units[i + 1] < 0xDC00 || _units[i + 1] > 0xDFFF)
                break;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600: four bytes from two units,
            // within the three per unit reserved above.
            c = 0x10000 + ((c - 0xD800) << 10) + (_units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            break;
        }
        out = putUTF8(out, c);
    }
    return {start, static_cast<std::size_t>(out - start)};
}

std::string_view IVTextConverter::raw(std::span<const std::uint8_t> bytes) {
    std::size_t length = 0;
    while (length < bytes.size() && bytes[length] != 0)
        ++length;
    // Points into the caller's bytes, not the output buffer: it lives as long as they do and
    // outlasts later conversions.
    return {reinterpret_cast<const char*>(bytes.data()), length};
}

} // namespace quor
