// Base64, UTF-8/UTF-16 and civil-date helpers of the property-list codecs.

#include "platform/PropertyList/PropertyListCoding.h"

#include <array>

namespace quor::propertylist {

namespace {

// A character's position is the six-bit value it stands for.
constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeBase64Table() {
    std::array<std::int8_t, 256> table{};
    // Zero is the value of 'A', so characters outside the alphabet need the distinct mark -1.
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(base64Alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto base64Table = makeBase64Table();

// The characters are listed outright, so the answer does not depend on the locale.
bool isASCIIWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr char32_t replacementCharacter = 0xFFFD;

// The length of the well-formed UTF-8 sequence at the start of text, or 0 when it is malformed.
std::size_t sequenceLength(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The text must not be empty; callers loop while it has bytes. They use codePoint only after a
    // nonzero result, since on failure it may be unset or half built.
    const unsigned char c0 = byte(0);
    if (c0 < 0x80) {
        codePoint = c0;
        return 1;
    }
    std::size_t length;
    char32_t minimum;
    // C0 and C1 are left out because they could only start overlong forms of ASCII. Lead bytes
    // above F4 would exceed U+10FFFF.
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        length = 2;
        codePoint = c0 & 0x1F;
        minimum = 0x80;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        length = 3;
        codePoint = c0 & 0x0F;
        minimum = 0x800;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        length = 4;
        codePoint = c0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    // Catches what the lead byte alone cannot show: E0 80 80 decodes to 0, below the minimum for
    // three bytes; ED A0 80 gives the surrogate D800; F4 90 80 80 gives 0x110000.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string base64Encoded(std::span<const std::uint8_t> data) {
    std::string out;
    // Each started group of three bytes yields four characters, so 4 bytes give 8.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // Three bytes form 24 bits, cut into four sextets from the top: 4D 61 6E gives 19, 22, 5,
        // 46, which is "TWFu".
        const std::uint32_t n =
            (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
        out += base64Alphabet[(n >> 18) & 63];
        out += base64Alphabet[(n >> 12) & 63];
        out += base64Alphabet[(n >> 6) & 63];
        out += base64Alphabet[n & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        // The one or two remaining bytes sit at the top of the group, with zero bits below. 4D
        // alone becomes "TQ==" and 4D 61 becomes "TWE=".
        std::uint32_t n = std::uint32_t(data[i]) << 16;
        if (rest == 2)
            n |= std::uint32_t(data[i + 1]) << 8;
        out += base64Alphabet[(n >> 18) & 63];
        out += base64Alphabet[(n >> 12) & 63];
        out += rest == 2 ? base64Alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<Bytes> base64Decoded(std::string_view text) {
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t accumulator = 0;
    int pending = 0; // sextets in the accumulator
    bool padding = false;
    for (const char c : text) {
        if (isASCIIWhiteSpace(c))
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        // The cast keeps the index non-negative where char is signed.
        const int sextet = base64Table[static_cast<unsigned char>(c)];
        // Once a '=' has been seen, only white space and further '=' may follow.
        if (sextet < 0 || padding)
            return std::nullopt;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(sextet);
        if (++pending == 4) {
            out.push_back(static_cast<std::uint8_t>(accumulator >> 16));
            out.push_back(static_cast<std::uint8_t>(accumulator >> 8));
            out.push_back(static_cast<std::uint8_t>(accumulator));
            accumulator = 0;
            pending = 0;
        }
    }
    // A lone sextet carries 6 bits, too few for a byte.
    if (pending == 1)
        return std::nullopt;
    // Two sextets hold 12 bits, of which the low 4 are dropped: "TQ" accumulates 1232, and 1232 >>
    // 4 is 77, or 4D. Three sextets hold 18 bits and lose the low 2.
    if (pending == 2) {
        out.push_back(static_cast<std::uint8_t>(accumulator >> 4));
    } else if (pending == 3) {
        out.push_back(static_cast<std::uint8_t>(accumulator >> 10));
        out.push_back(static_cast<std::uint8_t>(accumulator >> 2));
    }
    return out;
}

// Surrogates and values beyond U+10FFFF are replaced before the length is chosen. The lead byte
// then takes the top bits and each later byte six more, so U+20AC becomes E2 82 AC.
void appendUTF8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = replacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isValidUTF8(std::string_view text) {
    while (!text.empty()) {
        char32_t codePoint;
        const std::size_t length = sequenceLength(text, codePoint);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string repairedUTF8(std::string_view text) {
    // Valid text, the empty string included, is copied whole without being rebuilt.
    if (isValidUTF8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    while (!text.empty()) {
        char32_t codePoint;
        const std::size_t length = sequenceLength(text, codePoint);
        if (length == 0) {
            appendUTF8(out, replacementCharacter);
            // Skipping a single byte lets decoding resume at the next possible start: E2 82 41
            // becomes two U+FFFD followed by 'A', so the intact letter survives.
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

std::string utf8FromLatin1(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Latin-1 byte values equal their code points, so E9 becomes U+00E9, written as C3 A9.
    for (const std::uint8_t b : bytes)
        appendUTF8(out, b);
    return out;
}

std::string utf8FromUTF16BigEndian(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Only whole units are read; an odd last byte is ignored.
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) { return char32_t((bytes[2 * i] << 8) | bytes[2 * i + 1]); };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            // If no low surrogate follows, just the current unit is consumed and the next one is
            // examined afresh, so a valid character after a stray surrogate is kept.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half contributes ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200, which is U+1F600.
                appendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUTF8(out, u); // an unpaired surrogate becomes U+FFFD there
    }
    return out;
}

std::optional<std::size_t> appendUTF16BigEndian(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    std::size_t units = 0;
    const auto appendUnit = [&](char32_t u) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
        ++units;
    };
    while (!text.empty()) {
        char32_t c;
        const std::size_t length = sequenceLength(text, c);
        if (length == 0) {
            // Units already appended are removed again, while whatever the caller had in out
            // before stays.
            out.resize(start);
            return std::nullopt;
        }
        text.remove_prefix(length);
        if (c >= 0x10000) {
            // Splits the value into ten high and ten low bits: U+1F600 leaves 0xF600, giving D83D
            // DE00. This adds two units to the count.
            c -= 0x10000;
            appendUnit(0xD800 + (c >> 10));
            appendUnit(0xDC00 + (c & 0x3FF));
        } else {
            // Cannot be a surrogate, because sequenceLength() rejects those.
            appendUnit(c);
        }
    }
    return units;
}

// The days/civil conversions below are the well-known era-based algorithms for the proleptic
// Gregorian calendar; they are exact for every year an int64 day count can reach here.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // falls in era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<std::int64_t>(year - era * 400);
    // Counts from March as month 0; the fraction yields the days before each month, 31 for April
    // and 61 for May. Month and day are not range-checked.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the sum is 4 * 146097 + 135080 = 719468, so the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Leap days are taken out before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399 rather than 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Reverses the month formula of daysFromCivil(): day 30 is still month 0, March, and day 31 is
    // month 1, April.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close the March-based year, so their civil year is one higher.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

} // namespace quor::propertylist
