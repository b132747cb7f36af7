#pragma once

// Small text operations the catalog code shares. Texts are UTF-8; counts and comparisons are by
// user-perceived characters with canonical equivalence (see Graphemes.h), so an NFD name read from a
// Mac catalog matches its NFC spelling.

#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace quor {

// The text begins (ends) with `prefix` (`suffix`), compared character by character. An empty
// prefix or suffix always matches. "\r\n" is one character, so "\r\n" does not begin with "\r".
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);

// Without as many leading (trailing) characters as the prefix (suffix) has, when the text begins
// (ends) with it; otherwise unchanged.
std::string removingPrefix(std::string_view text, std::string_view prefix);
std::string removingSuffix(std::string_view text, std::string_view suffix);

// Trailing characters whose first code point is white space (spaces, tabs, line breaks of every
// kind) removed; white space at the front stays.
std::string trimmingTrailingWhitespace(std::string_view text);

// "<text without extension><suffix>.<extension>": "photo.jpg" + "_2" → "photo_2.jpg". The dot is
// always written, so a name without extension ends with one ("photo" → "photo_2."), as the names
// already stored by earlier conversions do.
std::string appendingToFileName(std::string_view text, std::string_view suffix);

// True when the text holds a character other than ASCII letters and digits, white space, "(" and
// ")" to "/" (")*+,-./").
bool hasSpecialCharacters(std::string_view text);

// The elements in their order, each kept at its first occurrence only.
template <class Range>
auto uniqued(const Range& range) {
    using Element = std::decay_t<decltype(*std::begin(range))>;
    std::unordered_set<Element> seen;
    std::vector<Element> result;
    for (const auto& element : range)
        if (seen.insert(element).second)
            result.push_back(element);
    return result;
}

// A stable identifier for a catalog object read from a catalog without identifiers of its own:
// SHA-256 of "io.quor" + a + b, cut to 16 bytes and marked as a version-5 style UUID, written as
// the canonical upper-case UUID text. Only the concatenation counts: ("ab", "") == ("a", "b").
std::string deterministicUUIDString(std::string_view a, std::string_view b);

// The canonical UUID text (upper-case, 8-4-4-4-12) of 16 bytes.
std::string uuidString(const unsigned char (&bytes)[16]);
// The same 36 characters written at `text`, for a caller that keeps them in a buffer of its own.
void writeUUIDText(const unsigned char (&bytes)[16], char* text) noexcept;

// The MD5 of the text's bytes as 32 lower-case hexadecimal digits (an identity, not a protection).
std::string md5Hex(std::string_view text);

// A new random (version 4) UUID text, upper-case.
std::string randomUUIDString();
// The 16 bytes of a new random (version 4) UUID, for a caller that keeps the bytes as well as the text.
void randomUUIDBytes(unsigned char (&bytes)[16]);

} // namespace quor
