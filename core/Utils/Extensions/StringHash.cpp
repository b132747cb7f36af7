/*
 * Computes a 64-bit text hash by mixing UTF-16 code units into a running value that starts at the
 * text's length. UTF-8 input is first decoded by utf16Units and then takes the same path, so both
 * overloads agree on the same text. Everything is unsigned arithmetic that wraps, and no state is
 * kept between calls.
 */
#include "core/Utils/Extensions/StringHash.h"

#include <cstddef>

namespace quor {

namespace {

constexpr std::size_t kWholeTextLimit = 96;
constexpr std::size_t kSampleLength = 32;

// Folds units [begin, end) into hash, four at a time and the rest one by one.
std::uint64_t fold(std::uint64_t hash, const char16_t* begin, const char16_t* end) {
    const char16_t* p = begin;
    // The group step is not a shortcut for four single steps: 67503105 is 257^4 reduced to 32
    // bits, while the running hash has 64. Moving the boundary between groups and tail therefore
    // changes the result.
    for (; end - p >= 4; p += 4) {
        hash = hash * 67503105u + std::uint64_t(p[0]) * 16974593u + std::uint64_t(p[1]) * 66049u +
               std::uint64_t(p[2]) * 257u + std::uint64_t(p[3]);
    }
    for (; p < end; ++p)
        hash = hash * 257u + std::uint64_t(*p);
    return hash;
}

} // namespace

std::uint64_t platformStringHash(std::u16string_view text) {
    const std::size_t length = text.size();
    const char16_t* units = text.data();
    std::uint64_t hash = length;
    if (length <= kWholeTextLimit) {
        hash = fold(hash, units, units + length);
    } else {
        hash = fold(hash, units, units + kSampleLength);
        // At 97 units the windows are 0–31, 32–63 and 65–96, so unit 64 is not read. Long texts of
        // equal length that differ only between the windows hash alike.
        const char16_t* middle = units + length / 2 - kSampleLength / 2;
        hash = fold(hash, middle, middle + kSampleLength);
        hash = fold(hash, units + length - kSampleLength, units + length);
    }
    // For "a" the fold gives 1 * 257 + 97 = 354, and the shift by 1 makes it 354 + 708 = 1062.
    return hash + (hash << (length & 31u));
}

std::u16string utf16Units(std::string_view utf8) {
    std::u16string out;
    // Enough for the whole result: no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    // The bounds test makes a sequence cut off by the end of the text invalid instead of reading
    // past it.
    const auto continuation = [&](std::size_t i) { return i < utf8.size() && (byte(i) & 0xC0u) == 0x80u; };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = byte(i);
        char32_t code = 0;
        std::size_t count = 0;
        char32_t minimum = 0;
        if (lead < 0x80u) {
            code = lead;
        } else if ((lead & 0xE0u) == 0xC0u) {
            code = lead & 0x1Fu, count = 1, minimum = 0x80;
        } else if ((lead & 0xF0u) == 0xE0u) {
            code = lead & 0x0Fu, count = 2, minimum = 0x800;
        } else if ((lead & 0xF8u) == 0xF0u) {
            code = lead & 0x07u, count = 3, minimum = 0x10000;
        } else {
            // Stray continuation bytes and leads from 0xF8 up end here.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool valid = true;
        for (std::size_t k = 1; k <= count; ++k) {
            if (!continuation(i + k)) {
                valid = false;
                break;
            }
            code = (code << 6) | (byte(i + k) & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no characters.
        if (!valid || code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            out.push_back(u'\uFFFD');
            // Only the lead is skipped, so the bytes after it are examined afresh: the overlong
            // pair C0 80 gives two U+FFFD.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FFu)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += count + 1;
    }
    return out;
}

std::uint64_t platformStringHash(std::string_view utf8) {
    return platformStringHash(utf16Units(utf8));
}

} // namespace quor
