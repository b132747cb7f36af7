/*
 * Reads the Lua-style text "s = { … }" that holds a version's develop settings. parseDevelopText
 * checks the text's presence, prefix and size, then a recursive-descent Parser turns the table
 * into a JSON value. luaTextToJSON dumps that value, while asSettings decodes it into typed
 * settings and turns decoding failures into LightroomError. The tone-curve functions bypass the
 * parser: they search the raw text for a named table and divide its integers by 255, giving
 * nothing instead of throwing when no usable curve is found.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopText.h"

#include "core/Base/HexDigit.h"

#include "catalog-library/QuorCatalogKit.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <locale.h>
#include <utility>
#include <vector>

namespace quor::lightroom_develop {

namespace {

using nlohmann::json;

// MARK: UTF-8

// The length of the well-formed sequence at `p` (Unicode table 3-7), or 0 with `subpart` set to the
// length of its longest well-formed prefix (at least 1): what one U+FFFD replaces.
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end, std::size_t& subpart) {
    // The caller guarantees p < end, as the lead byte is read unchecked.
    const unsigned char lead = *p;
    subpart = 1;
    std::size_t length = 0;
    // These bounds hold for the second byte only. The narrower ones below shut out overlong forms
    // (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so neither
    // is a lead: they end in the return of 0 with a subpart of 1.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (p + i >= end)
            return 0;
        const unsigned char byte = p[i];
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (byte < min || byte > max)
            return 0;
        // Counts the bytes accepted so far. For E2 82 41 it ends at 2, so one U+FFFD replaces E2
        // 82 and the "A" survives. For ED A0 80 it stays 1, and each of the three bytes gets its
        // own replacement.
        subpart = i + 1;
    }
    return length;
}

// The text with every ill-formed sequence replaced by U+FFFD (one per maximal subpart).
void appendValidUTF8(std::string& out, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // Start of the bytes that are checked but not yet copied. They are flushed only at an
    // ill-formed sequence or at the end, so well-formed text is copied in a single append.
    const auto* run = p;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::size_t subpart = 0;
        const std::size_t length = utf8SequenceLength(p, end, subpart);
        if (length) {
            p += length;
            continue;
        }
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        out.append("\xEF\xBF\xBD");
        p += subpart;
        run = p;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
}

// Encodes c as one to four bytes, for example 0x20AC as E2 82 AC. The caller keeps c at or below
// 0x10FFFF. Surrogates are encoded like other values here; appendValidUTF8 replaces them when
// parseString finishes the string.
void appendCodePoint(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// MARK: Numbers

// strtod in the C locale, for the numbers from_chars reports out of range (denormals, underflow).
double cLocaleStrtod(const std::string& text) {
    // Created once, on first use, and kept for the life of the process. Plain strtod follows the
    // process locale, where the decimal separator may be a comma.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// MARK: Parser

class Parser {
public:
    // Only a view is kept, so the text must outlive the parser. The offset counts from the start
    // of the whole text, which makes the offsets in error messages refer to it too.
    Parser(std::string_view text, std::size_t offset) : _text(text), _p(offset) {}

    json parseDocument() {
        skipSpace();
        // The settings themselves are keyed even when there are none.
        json value = parseTable(0, false);
        skipSpace();
        if (_p != _text.size())
            fail("text after the closing brace");
        return value;
    }

private:
    // Being noreturn, it can end a function that returns a value without a dummy return after it.
    [[noreturn]] void fail(std::string_view what) const {
        throw LightroomError::malformedAdjustmentsInDB(
            fmt::format("The adjustment text is not a valid settings table: {} at offset {}", what, _p));
    }

    bool atEnd() const { return _p >= _text.size(); }
    // Gives '\0' at the end, so callers can compare without a bounds check. A NUL byte inside the
    // text looks the same, hence the separate atEnd() where the difference matters.
    char peek() const { return _p < _text.size() ? _text[_p] : '\0'; }

    // Spelled out instead of using isspace, whose answer depends on the locale.
    static bool isSpace(char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
    }
    static bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

    void skipSpace() {
        while (_p < _text.size() && isSpace(_text[_p]))
            ++_p;
    }

    void expect(char c, std::string_view what) {
        if (peek() != c)
            fail(what);
        ++_p;
    }

    // Checks only the later characters of a name: callers test isNameStart first, otherwise a
    // leading digit would pass or the result could be empty.
    std::string_view parseName() {
        const std::size_t start = _p;
        while (_p < _text.size() && isNameChar(_text[_p]))
            ++_p;
        return _text.substr(start, _p - start);
    }

    // Lightroom writes its keys in ascending order, so a key usually goes at the end of the object;
    // a repeated key replaces the earlier value.
    static void insert(json& object, std::string key, json value) {
        // Works on the underlying map, because the json interface has no hinted insertion. With
        // the end as a correct hint, an ascending key costs amortised constant time instead of a
        // search.
        auto& entries = object.get_ref<json::object_t&>();
        // The comparison is strict, so an equal key takes the assignment below. emplace_hint would
        // leave the earlier value in place.
        if (entries.empty() || std::prev(entries.end())->first < key)
            entries.emplace_hint(entries.end(), std::move(key), std::move(value));
        else
            entries[std::move(key)] = std::move(value);
    }

    // An empty table is an empty list as the value of a name ("RedEyeInfo = {  }") and an empty
    // keyed table anywhere else (an entry of a list of tables, the value of a bracketed key).
    json parseTable(int depth, bool emptyIsList) {
        // parseTable and parseValue call each other, so this bound keeps deeply nested input from
        // exhausting the stack. The outermost table has depth 0, which allows maximumDepth levels
        // in all.
        if (depth >= maximumDepth)
            fail("tables nested too deeply");
        expect('{', "expected '{'");
        // Keyed and positional entries are gathered apart, since whether the table is a list or an
        // object is known only at its closing brace.
        json object = json::object();
        json::array_t list;
        bool hasKeys = false;
        skipSpace();
        while (peek() != '}') {
            // At the end peek() is '\0', not '}', so the loop is entered and has to stop here.
            if (atEnd())
                fail("unterminated table");
            const char c = peek();
            if (c == '[') {
                ++_p;
                skipSpace();
                std::string key;
                // A quoted key loses its brackets and quotes: ["Name"] = 1 and Name = 1 set the
                // same entry, and the later one wins.
                if (peek() == '"' || peek() == '\'')
                    key = parseString();
                else if (peek() == '-' || peek() == '.' || isDigit(peek())) {
                    // A numbered key keeps its brackets, so that it stays apart from the names.
                    const std::size_t start = _p;
                    // Called for its checks and to advance; the value is dropped. The key is the
                    // number as written, so [1] and [1.0] become two different keys, "[1]" and
                    // "[1.0]".
                    parseNumber();
                    key = "[" + std::string(_text.substr(start, _p - start)) + "]";
                } else
                    fail("expected a string or a number key");
                skipSpace();
                expect(']', "expected ']'");
                skipSpace();
                expect('=', "expected '=' after a key");
                skipSpace();
                insert(object, std::move(key), parseValue(depth, false));
                hasKeys = true;
            } else if (isNameStart(c)) {
                const std::size_t start = _p;
                const std::string_view name = parseName();
                skipSpace();
                // A name is a key only if '=' follows. The three literals are never keys, so "true
                // = 1" reads true as a list entry and then fails at the '='.
                if (peek() == '=' && (name != "true" && name != "false" && name != "nil")) {
                    ++_p;
                    skipSpace();
                    insert(object, std::string(name), parseValue(depth, true));
                    hasKeys = true;
                } else {
                    // Goes back to the start of the name so that parseValue reads it again. It
                    // accepts true, false and nil, and reports other names at their first
                    // character.
                    _p = start;
                    list.push_back(parseValue(depth, false));
                }
            } else {
                list.push_back(parseValue(depth, false));
            }
            skipSpace();
            // A separator may stand before the closing brace, as in "{ 1, }", because the loop
            // tests for '}' next. "{ , }" fails, since parseValue finds no value at the comma.
            if (peek() == ',' || peek() == ';') {
                ++_p;
                skipSpace();
            } else if (peek() != '}') {
                fail("expected ',' or '}'");
            }
        }
        ++_p;
        // "{ 1, 2 }" becomes an array. "{ }" becomes an array or an object as emptyIsList says,
        // and one key is enough to make the table an object.
        if (!hasKeys && (!list.empty() || emptyIsList))
            return json(std::move(list));
        // Positional entries among named ones take Lua's indices 1, 2, …; a bracketed key of the same
        // index keeps its own value (the serializer writes neither mix).
        for (std::size_t index = 0; index < list.size(); ++index) {
            // For example "{ 5, a = 1, 6 }" becomes {"1":5,"2":6,"a":1}. These indices carry no
            // brackets, so they never meet a numeric bracketed key, only a quoted one such as
            // ["1"].
            const std::string key = std::to_string(index + 1);
            if (!object.contains(key))
                object[key] = std::move(list[index]);
        }
        return object;
    }

    // Chooses by the first character alone; callers have skipped the space before it. emptyIsList
    // matters only if the value is a table. A nil becomes a JSON null that is stored under its
    // key, where Lua itself would leave the key out.
    json parseValue(int depth, bool emptyIsList) {
        const char c = peek();
        if (c == '{')
            return parseTable(depth + 1, emptyIsList);
        if (c == '"' || c == '\'')
            return json(parseString());
        if (c == '-' || c == '.' || isDigit(c))
            return parseNumber();
        if (isNameStart(c)) {
            const std::size_t start = _p;
            const std::string_view name = parseName();
            if (name == "true")
                return json(true);
            if (name == "false")
                return json(false);
            if (name == "nil")
                return json(nullptr);
            // Moves back so that the reported offset is the start of the unknown word, not its
            // end.
            _p = start;
            fail("expected a value");
        }
        fail(atEnd() ? "unexpected end of text" : "expected a value");
    }

    json parseNumber() {
        const std::size_t start = _p;
        if (peek() == '-')
            ++_p;
        // Counts digits on both sides of the point, so ".5" and "5." are accepted while "-" and
        // "." alone are refused.
        std::size_t digits = 0;
        while (isDigit(peek())) {
            ++_p;
            ++digits;
        }
        bool isInteger = true;
        if (peek() == '.') {
            isInteger = false;
            ++_p;
            while (isDigit(peek())) {
                ++_p;
                ++digits;
            }
        }
        if (digits == 0)
            fail("expected a number");
        if (peek() == 'e' || peek() == 'E') {
            isInteger = false;
            ++_p;
            if (peek() == '+' || peek() == '-')
                ++_p;
            if (!isDigit(peek()))
                fail("expected the digits of an exponent");
            while (isDigit(peek()))
                ++_p;
        }
        // Stops "12abc" or "0x1F" from being taken as 12 or 0 with a remainder.
        if (isNameChar(peek()))
            fail("unexpected character in a number");
        const char* first = _text.data() + start;
        const char* last = _text.data() + _p;
        // Negative integers are stored signed and the others unsigned, which covers -2^63 to
        // 2^64-1 exactly. An integer beyond that falls through to the double conversion:
        // 18446744073709551616 is kept as a floating-point number.
        if (isInteger) {
            if (*first == '-') {
                std::int64_t value = 0;
                const auto result = std::from_chars(first, last, value);
                if (result.ec == std::errc() && result.ptr == last)
                    return json(value);
            } else {
                std::uint64_t value = 0;
                const auto result = std::from_chars(first, last, value);
                if (result.ec == std::errc() && result.ptr == last)
                    return json(value);
            }
        }
        double value = 0;
        const auto result = std::from_chars(first, last, value);
        if (result.ec == std::errc() && result.ptr == last)
            return json(value);
        // from_chars reports overflow and underflow alike. strtod tells them apart: 1e-400 gives a
        // finite 0 and is accepted, 1e400 gives infinity and is refused.
        if (result.ec == std::errc::result_out_of_range) {
            value = cLocaleStrtod(std::string(first, last));
            if (std::isfinite(value))
                return json(value);
            fail("number out of range");
        }
        fail("malformed number");
    }

    // Expects _p at the opening quote and leaves it after the closing one. The string must end
    // with the same kind of quote, so the other kind may appear inside unescaped.
    std::string parseString() {
        const char quote = _text[_p++];
        std::string raw;
        bool escaped = false;
        // Start of the characters not yet copied to raw. Without an escape raw stays empty and the
        // string is taken straight from the text.
        std::size_t run = _p;
        for (;;) {
            if (atEnd())
                fail("unterminated string");
            const char c = _text[_p];
            if (c == quote)
                break;
            if (c == '\n' || c == '\r')
                fail("line break in a string");
            // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all
            // 0x80 or above and cannot be mistaken for a quote or a backslash.
            if (c != '\\') {
                ++_p;
                continue;
            }
            escaped = true;
            raw.append(_text.substr(run, _p - run));
            ++_p;
            if (atEnd())
                fail("unterminated string");
            const char e = _text[_p++];
            switch (e) {
            case 'a':
                raw.push_back('\a');
                break;
            case 'b':
                raw.push_back('\b');
                break;
            case 'f':
                raw.push_back('\f');
                break;
            case 'n':
                raw.push_back('\n');
                break;
            case 'r':
                raw.push_back('\r');
                break;
            case 't':
                raw.push_back('\t');
                break;
            case 'v':
                raw.push_back('\v');
                break;
            case '\\':
                raw.push_back('\\');
                break;
            case '"':
                raw.push_back('"');
                break;
            case '\'':
                raw.push_back('\'');
                break;
            case '\n':
            case '\r':
                // An escaped line break (one of \n, \r, \r\n, \n\r) stands for a line feed.
                if ((peek() == '\n' || peek() == '\r') && peek() != e)
                    ++_p;
                raw.push_back('\n');
                break;
            case 'x': {
                const int high = hexDigitValue(peek());
                // The second digit is looked at only when the first is valid, and with its own
                // bounds check. \x41 gives 4 * 16 + 1 = 65, the letter A.
                const int low = high < 0 ? -1 : hexDigitValue(_p + 1 < _text.size() ? _text[_p + 1] : '\0');
                if (high < 0 || low < 0)
                    fail("invalid \\x escape");
                _p += 2;
                raw.push_back(static_cast<char>(high * 16 + low));
                break;
            }
            // \z drops the whitespace that follows it, line breaks included, so a long string can
            // continue on the next line.
            case 'z':
                skipSpace();
                break;
            case 'u': {
                expect('{', "invalid \\u escape");
                std::uint32_t code = 0;
                std::size_t count = 0;
                while (hexDigitValue(peek()) >= 0) {
                    code = code * 16 + static_cast<std::uint32_t>(hexDigitValue(peek()));
                    ++_p;
                    // Checked after every digit: code is at most 0x10FFFF before the next
                    // multiplication by 16, so it cannot overflow 32 bits. The count also refuses
                    // more than eight digits when they are leading zeros.
                    if (++count > 8 || code > 0x10FFFF)
                        fail("invalid \\u escape");
                }
                if (count == 0)
                    fail("invalid \\u escape");
                expect('}', "invalid \\u escape");
                appendCodePoint(raw, code);
                break;
            }
            default:
                // Takes up to three decimal digits: \065 is 65, \1234 is 123 followed by the
                // character 4, and \256 fails because it does not fit a byte.
                if (isDigit(e)) {
                    int value = e - '0';
                    for (int i = 0; i < 2 && isDigit(peek()); ++i)
                        value = value * 10 + (_text[_p++] - '0');
                    if (value > 255)
                        fail("decimal escape too large");
                    raw.push_back(static_cast<char>(value));
                    break;
                }
                fail("invalid escape sequence");
            }
            // The next run starts after the whole escape, so its source characters are not copied
            // along with its value.
            run = _p;
        }
        std::string out;
        if (!escaped) {
            appendValidUTF8(out, _text.substr(run, _p - run));
        } else {
            // Validity is checked on the joined bytes, not per escape, because several byte
            // escapes may form one character: \226\130\172 is E2 82 AC, the euro sign.
            raw.append(_text.substr(run, _p - run));
            appendValidUTF8(out, raw);
        }
        ++_p;
        return out;
    }

    std::string_view _text;
    std::size_t _p;
};

std::string missingKeyDetail(const AdobeDevelopSettingsDecodingError& error) {
    return "Unable to convert to JSON because of expected XMP key that was absent : \"" + error.key() +
           "\". This probably means that the settings object should have that attribute as optional or that "
           "the "
           "attribute is missing.";
}

// MARK: Curves

// ICU's \s (White_Space) and \d (decimal digits), with the comma and the letter R that the curve
// pattern's class [\s\d\R,] holds (inside a class ICU reads \R as the letter).
bool isCurveClassCodePoint(UChar32 c) {
    // This class is wider than what curveNumbers accepts. A table with a no-break space or
    // non-ASCII digits is therefore matched as a curve and then rejected, which ends the search
    // instead of moving it to an earlier table.
    return c == ',' || c == 'R' || u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) ||
           u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

// The length of the run of class characters at `p`, which ends at the first other character.
std::size_t curveClassRun(std::string_view text, std::size_t p) {
    // Positions and the result are in bytes, although the test is per code point.
    const std::size_t start = p;
    while (p < text.size()) {
        const auto byte = static_cast<unsigned char>(text[p]);
        if (byte < 0x80) {
            if (!isCurveClassCodePoint(byte))
                break;
            ++p;
            continue;
        }
        std::size_t subpart = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t length = utf8SequenceLength(bytes + p, bytes + text.size(), subpart);
        // An ill-formed sequence ends the run like any character outside the class; nothing is
        // replaced here.
        if (length == 0)
            break;
        UChar32 c = 0;
        switch (length) {
        case 2:
            c = ((bytes[p] & 0x1F) << 6) | (bytes[p + 1] & 0x3F);
            break;
        case 3:
            c = ((bytes[p] & 0x0F) << 12) | ((bytes[p + 1] & 0x3F) << 6) | (bytes[p + 2] & 0x3F);
            break;
        default:
            c = ((bytes[p] & 0x07) << 18) | ((bytes[p + 1] & 0x3F) << 12) | ((bytes[p + 2] & 0x3F) << 6) |
                (bytes[p + 3] & 0x3F);
            break;
        }
        if (!isCurveClassCodePoint(c))
            break;
        p += length;
    }
    return p - start;
}

// The numbers of one curve's table, read as the JSON array "[ <numbers> ]" of 64-bit integers:
// blanks (space, tab, line feed, carriage return) around each, no empty element, no leading zero.
std::optional<std::vector<std::int64_t>> curveNumbers(std::string_view numbers) {
    // A blank table gives an empty list, which is a valid result; nullopt is kept for malformed
    // input.
    std::vector<std::int64_t> values;
    const auto isJSONSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t p = 0;
    const auto skip = [&] {
        while (p < numbers.size() && isJSONSpace(numbers[p]))
            ++p;
    };
    skip();
    if (p == numbers.size())
        return values;
    for (;;) {
        const std::size_t start = p;
        while (p < numbers.size() && numbers[p] >= '0' && numbers[p] <= '9')
            ++p;
        // Refuses a missing number, as in "1,,2" or after a trailing comma, and leading zeros as
        // in "007". A single 0 is fine.
        if (p == start || (numbers[start] == '0' && p - start > 1))
            return std::nullopt;
        std::int64_t value = 0;
        const auto result = std::from_chars(numbers.data() + start, numbers.data() + p, value);
        // Only digits reach this point, so the one possible failure is a value above the 64-bit
        // signed range.
        if (result.ec != std::errc())
            return std::nullopt;
        values.push_back(value);
        skip();
        if (p == numbers.size())
            return values;
        if (numbers[p] != ',')
            return std::nullopt;
        ++p;
        skip();
    }
}

} // namespace

nlohmann::json parseDevelopText(const std::optional<std::string_view>& text) {
    if (!text)
        throw LightroomError::noAdjustmentsInDB();
    // substr from 0 cannot throw, and a text shorter than the prefix simply compares unequal.
    // Passing this test also guarantees that offset 4, where the parser starts, lies within the
    // text.
    if (text->substr(0, textPrefix.size()) != textPrefix)
        throw LightroomError::malformedAdjustmentsInDB("The adjustment text did not start with s = {");
    // A text of exactly maximumTextSize bytes is still accepted. The size is tested before parsing
    // so that an oversized text costs no further work.
    if (text->size() > maximumTextSize)
        throw LightroomError::malformedAdjustmentsInDB(fmt::format(
            "The adjustment text is {} bytes long, more than the {} bytes a version's settings may take",
            text->size(), maximumTextSize));
    // "s = " is followed by the table itself.
    return Parser(*text, 4).parseDocument();
}

std::string luaTextToJSON(const std::optional<std::string_view>& text) {
    // Compact output with non-ASCII characters left as UTF-8. The replace handler makes dump
    // substitute invalid bytes where the default one would throw. Keys come out in the map's
    // ascending order, not in that of the text.
    return parseDevelopText(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

AdobeDevelopSettings asSettings(const std::optional<std::string_view>& text,
                                const std::optional<std::string>& versionIdentifier) {
    // Parsed outside the try block: a missing or malformed text reaches the caller with its own
    // code and is not reported as a conversion failure.
    const json object = parseDevelopText(text);
    try {
        return AdobeDevelopSettings::decode(object);
    } catch (const AdobeDevelopSettingsDecodingError& error) {
        switch (error.kind()) {
        case AdobeDevelopSettingsDecodingError::Kind::keyNotFound:
            throw LightroomError::unableToConvertAdjustmentToJSON(missingKeyDetail(error));
        case AdobeDevelopSettingsDecodingError::Kind::dataCorrupted:
            throw LightroomError::unableToConvertAdjustmentToJSON(
                "Unable to convert to JSON because of corrupted data : " + error.description());
        // Leaves the switch for the log entry and the general message below. The two kinds above
        // throw at once without logging; versionIdentifier serves only that log entry.
        case AdobeDevelopSettingsDecodingError::Kind::other:
            break;
        }
        QUOR_CATALOG_LOG(
            LogLevel::severe, "asSettings(forVersion:)",
            "Some Adjustements could not be read for version {} from LR because of a decoding error: {}",
            versionIdentifier.value_or("-"), error.description());
        throw LightroomError::unableToConvertAdjustmentToJSON(
            "Unable to convert to JSON because of error : " + error.description());
    }
}

std::optional<CurvePoints> curvePoints(std::string_view name, const std::optional<std::string_view>& text) {
    if (!text)
        return std::nullopt;
    // The needle runs up to the brace, so "ToneCurvePV2012" does not match the entry
    // "ToneCurvePV2012Red = {".
    const std::string needle = std::string(name) + " = {";
    // Exclusive end of the area in which a match may lie. The search runs backwards, so the last
    // suitable table in the text wins.
    std::size_t searchEnd = text->size();
    while (searchEnd >= needle.size()) {
        // rfind takes the greatest allowed start of a match, hence the subtraction, which the loop
        // condition keeps from wrapping below zero.
        const std::size_t found = text->rfind(needle, searchEnd - needle.size());
        if (found == std::string_view::npos)
            return std::nullopt;
        const std::size_t numbersStart = found + needle.size();
        const std::size_t run = curveClassRun(*text, numbersStart);
        // Only a table made up of class characters up to its '}' counts. One that holds a quote, a
        // minus sign or a nested table is passed over, and the search goes on before it.
        if (numbersStart + run < text->size() && (*text)[numbersStart + run] == '}') {
            const auto numbers = curveNumbers(text->substr(numbersStart, run));
            if (!numbers) {
                QUOR_CATALOG_LOG(LogLevel::error, "_extractCurve(named:)",
                                 "Failed to decode LR Curve from text");
                return std::nullopt;
            }
            // The numbers are x, y pairs in sequence, so an odd count cannot be a curve.
            if (numbers->size() % 2 != 0)
                return std::nullopt;
            std::vector<CurvePoint> points;
            points.reserve(numbers->size() / 2);
            // "0, 0, 128, 140, 255, 255" gives (0, 0), (0.502, 0.549) and (1, 1). Values are not
            // clamped, so a number above 255 yields a coordinate above 1. An empty table yields an
            // empty list of points, which differs from nullopt.
            for (std::size_t i = 0; i + 1 < numbers->size(); i += 2)
                points.push_back(CurvePoint{static_cast<double>((*numbers)[i]) / 255.0,
                                            static_cast<double>((*numbers)[i + 1]) / 255.0, false});
            return CurvePoints(std::move(points));
        }
        if (found == 0)
            return std::nullopt;
        // Ends the area one byte before the end of the rejected match, so the next match must
        // start earlier and the loop terminates.
        searchEnd = found + needle.size() - 1;
    }
    return std::nullopt;
}

// This and the three functions below differ only in the key they look for. Each one scans the text
// again and gives nullopt on its own, so one curve may be absent while the others are found.
std::optional<CurvePoints> toneCurvePoints(const std::optional<std::string_view>& text) {
    return curvePoints("ToneCurvePV2012", text);
}

std::optional<CurvePoints> redToneCurvePoints(const std::optional<std::string_view>& text) {
    return curvePoints("ToneCurvePV2012Red", text);
}

std::optional<CurvePoints> greenToneCurvePoints(const std::optional<std::string_view>& text) {
    return curvePoints("ToneCurvePV2012Green", text);
}

std::optional<CurvePoints> blueToneCurvePoints(const std::optional<std::string_view>& text) {
    return curvePoints("ToneCurvePV2012Blue", text);
}

} // namespace quor::lightroom_develop
