// Reader of XML property lists. Only what the format uses is understood: the prolog (XML declaration,
// comments, a document type declaration, which is skipped and never expanded), the <plist> element and
// the ten value elements, the five predefined entities, numeric character references and CDATA
// sections. Nothing here allocates more than a small multiple of the input.

#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quor::propertylist {

namespace {

// Compares against the four characters XML counts as white space, so the result does not depend on
// the locale as std::isspace would.
bool isXMLWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The result is a view into the argument, so the text behind it has to outlive the result. Text
// that is empty or all white space gives an empty view.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isXMLWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isXMLWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. Only ASCII letters are folded; other bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// A recursive-descent reader with one cursor, _position. Parsing methods start at the cursor and
// leave it just past what they consumed, so the order of calls is the grammar. Errors leave by
// exception, and since the cursor is not rewound, one reader serves one read().
class XMLReader {
public:
    // Neither argument is copied: the characters and the limits object both have to outlive the
    // reader.
    XMLReader(std::string_view text, const PropertyListLimits& limits) : _text(text), _limits(limits) {}

    PropertyValue read() {
        // A UTF-16 byte-order mark is recognised before parsing, so that such input gets a message
        // about its encoding instead of a complaint about a missing element.
        if (_text.size() >= 2 &&
            ((_text[0] == '\xFE' && _text[1] == '\xFF') || (_text[0] == '\xFF' && _text[1] == '\xFE')))
            fail("only UTF-8 property lists are read");
        // The UTF-8 byte-order mark is three bytes long and is not XML white space, so openTag
        // would stumble over it if it were not stepped over here.
        if (_text.substr(0, 3) == "\xEF\xBB\xBF")
            _position = 3;
        skipMisc(true);
        Tag tag = openTag();
        // The plist element is optional: a document whose root is already a value element is read
        // too. The flag remembers whether an end tag is owed after the value.
        bool inPlist = false;
        if (tag.name == "plist") {
            if (tag.empty)
                fail("the plist element is empty");
            inPlist = true;
            skipMisc(false);
            tag = openTag();
        }
        // The qualification with this-> is needed because the new variable hides the method of the
        // same name already within its own initializer.
        PropertyValue value = this->value(tag, 0);
        skipMisc(false);
        if (inPlist)
            closeTag("plist");
        skipMisc(false);
        // Exactly one value is allowed. A second value inside plist already fails in closeTag;
        // this catches whatever follows the root element.
        if (_position != _text.size())
            fail("there is more after the property list");
        return value;
    }

private:
    // An opening tag that has been consumed up to and including its '>'. The name is a view into
    // the input, not a copy.
    struct Tag {
        std::string_view name;
        bool empty = false; // written as <name/>
    };

    [[noreturn]] void fail(std::string_view what) const {
        const std::size_t end = std::min(_position, _text.size());
        const auto line =
            1 + std::count(_text.begin(), _text.begin() + static_cast<std::ptrdiff_t>(end), '\n');
        throw PropertyListError(PropertyListError::Reason::malformed,
                                fmt::format("The XML property list is damaged at line {}: {}", line, what));
    }

    // At the end of the input substr gives an empty view and the answer is false. It would throw
    // std::out_of_range for a cursor beyond the end, which is why _position must never pass
    // _text.size().
    bool startsWith(std::string_view prefix) const {
        return _text.substr(_position, prefix.size()) == prefix;
    }

    // Leaves the cursor behind the terminator. On failure the cursor has not moved, so the
    // reported line is the one where the unclosed construct begins.
    void skipPast(std::string_view terminator, std::string_view what) {
        const std::size_t end = _text.find(terminator, _position);
        if (end == std::string_view::npos)
            fail(fmt::format("{} is not closed", what));
        _position = end + terminator.size();
    }

    // White space, comments and processing instructions; in the prolog also the document type
    // declaration (with an internal subset, which is skipped as a whole and never interpreted).
    void skipMisc(bool prolog) {
        // These constructs may follow each other in any number and order, so each one skipped
        // starts the search again. The loop ends at the first thing that is none of them,
        // including the end of the input.
        for (;;) {
            while (_position < _text.size() && isXMLWhiteSpace(_text[_position]))
                ++_position;
            if (startsWith("<!--")) {
                skipPast("-->", "a comment");
            } else if (startsWith("<?")) {
                // The start is kept because the declaration can be examined only once its end is
                // known. The slice handed on includes both the opening and the closing mark.
                const std::size_t start = _position;
                skipPast("?>", "a processing instruction");
                checkDeclaration(_text.substr(start, _position - start));
            } else if (prolog && startsWith("<!DOCTYPE")) {
                skipDoctype();
            } else {
                return;
            }
        }
    }

    // Refuses an XML declaration that names another encoding than UTF-8.
    void checkDeclaration(std::string_view declaration) const {
        // Other processing instructions have no say about the encoding and are passed over.
        if (declaration.substr(0, 5) != "<?xml")
            return;
        const std::size_t at = declaration.find("encoding");
        // Without an encoding the text is taken as UTF-8, which is also XML's default.
        if (at == std::string_view::npos)
            return;
        // 8 is the length of "encoding"; the value is looked for behind it.
        std::string_view rest = declaration.substr(at + 8);
        const std::size_t quote = rest.find_first_of("\"'");
        if (quote == std::string_view::npos)
            return;
        // The value ends at the same kind of quote that opened it, so both encoding="UTF-8" and
        // encoding='utf-8' are accepted.
        const char q = rest[quote];
        rest.remove_prefix(quote + 1);
        const std::size_t close = rest.find(q);
        const std::string_view encoding = rest.substr(0, close);
        if (!equalsIgnoringCase(encoding, "UTF-8") && !equalsIgnoringCase(encoding, "UTF8"))
            fail(fmt::format("the encoding {} is not supported (only UTF-8 is read)", encoding));
    }

    // Finds the '>' that really ends the declaration. In <!DOCTYPE plist [<!ENTITY a "x>y">]> the
    // first '>' is inside quotes, the second comes while brackets is 1, and only the third, with
    // brackets back at 0, ends the skip.
    void skipDoctype() {
        int brackets = 0;
        for (++_position; _position < _text.size(); ++_position) {
            const char c = _text[_position];
            if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '"' || c == '\'') {
                // Jumps to the closing quote so that brackets and '>' within a literal do not
                // count; the loop's own increment then steps over the quote.
                const std::size_t end = _text.find(c, _position + 1);
                if (end == std::string_view::npos)
                    break;
                _position = end;
            } else if (c == '>' && brackets <= 0) {
                ++_position;
                return;
            }
        }
        fail("the document type declaration is not closed");
    }

    // Reads <name ...> or <name ...\/> and returns with the cursor behind the '>'. Callers run
    // skipMisc first, since the cursor has to stand exactly on the '<'.
    Tag openTag() {
        if (_position >= _text.size() || _text[_position] != '<')
            fail("a value element was expected");
        ++_position;
        // An end tag or a declaration in this place means that the value is missing.
        if (_position < _text.size() && (_text[_position] == '/' || _text[_position] == '!'))
            fail("a value element was expected");
        const std::size_t nameStart = _position;
        while (_position < _text.size() && !isXMLWhiteSpace(_text[_position]) && _text[_position] != '>' &&
               _text[_position] != '/')
            ++_position;
        Tag tag{_text.substr(nameStart, _position - nameStart)};
        // Attributes are skipped, quoted values included.
        while (_position < _text.size() && _text[_position] != '>') {
            const char c = _text[_position];
            // A quoted value is jumped over as a whole, because it may contain '>' or '/' that do
            // not end the tag.
            if (c == '"' || c == '\'') {
                const std::size_t end = _text.find(c, _position + 1);
                if (end == std::string_view::npos)
                    fail("an attribute value is not closed");
                _position = end + 1;
                continue;
            }
            // A slash marks an empty element only directly before the '>'. The cursor moves onto
            // the '>', which then ends the loop.
            if (c == '/' && _position + 1 < _text.size() && _text[_position + 1] == '>') {
                tag.empty = true;
                ++_position;
                continue;
            }
            ++_position;
        }
        if (_position >= _text.size())
            fail(fmt::format("the element <{}> is not closed", tag.name));
        ++_position; // '>'
        // Catches input such as <>, where the name loop stops at once.
        if (tag.name.empty())
            fail("an element has no name");
        return tag;
    }

    // After the name only white space and '>' may follow, so </dictionary> is not taken for
    // </dict>.
    void closeTag(std::string_view name) {
        // The test for "</" comes first: it proves that two characters are there, which keeps the
        // substr after it within the text.
        if (!startsWith("</") || _text.substr(_position + 2, name.size()) != name)
            fail(fmt::format("</{}> was expected", name));
        _position += 2 + name.size();
        while (_position < _text.size() && isXMLWhiteSpace(_text[_position]))
            ++_position;
        if (_position >= _text.size() || _text[_position] != '>')
            fail(fmt::format("</{}> was expected", name));
        ++_position;
    }

    // The character data of a text element up to its end tag, entities and CDATA resolved; comments
    // are dropped.
    std::string text(const Tag& tag) {
        // Returns the raw bytes without trimming or checking them. Trimming is left to the number
        // and date parsers, UTF-8 repair to the string and key callers.
        std::string out;
        if (tag.empty)
            return out;
        for (;;) {
            if (_position >= _text.size())
                fail(fmt::format("<{}> is not closed", tag.name));
            const char c = _text[_position];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    // 9 is the length of the opening mark. The terminator cannot overlap it, so
                    // the length computed below, less the 3 characters of "]]>", is never
                    // negative.
                    const std::size_t start = _position + 9;
                    skipPast("]]>", "a CDATA section");
                    out.append(_text.substr(start, _position - 3 - start));
                } else if (startsWith("<!--")) {
                    skipPast("-->", "a comment");
                } else {
                    // Any other '<' has to be this element's own end tag; a nested element
                    // therefore fails here.
                    closeTag(tag.name);
                    return out;
                }
            } else if (c == '&') {
                entity(out);
            } else {
                // Plain text is copied in runs. The current character is neither '<' nor '&', so
                // each run has at least one character and the loop always advances.
                const std::size_t end = _text.find_first_of("<&", _position);
                const std::size_t stop = end == std::string_view::npos ? _text.size() : end;
                out.append(_text.substr(_position, stop - _position));
                _position = stop;
            }
        }
    }

    // Starts on the '&', appends the decoded character and leaves the cursor behind the ';'.
    void entity(std::string& out) {
        const std::size_t end = _text.find(';', _position);
        // The distance limit keeps a stray '&' from swallowing text up to some distant ';'. The
        // longest reference needed without leading zeros, &#x10FFFF;, has its ';' 9 characters
        // after the '&' and fits.
        if (end == std::string_view::npos || end - _position > 12)
            fail("an entity reference is not closed");
        const std::string_view name = _text.substr(_position + 1, end - _position - 1);
        _position = end + 1;
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            // Both &#65; and &#x41; give 'A': the prefix chooses the base and only the digits are
            // handed to from_chars.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t codePoint = 0;
            const auto result =
                std::from_chars(digits.data(), digits.data() + digits.size(), codePoint, hex ? 16 : 10);
            // The whole of digits has to be consumed, so &#6z; fails although from_chars reads the
            // 6. The limit 0x10FFFF is the last Unicode code point, and 0 is refused.
            if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size() ||
                codePoint == 0 || codePoint > 0x10FFFF)
                fail(fmt::format("the character reference &{}; is invalid", name));
            appendUTF8(out, codePoint);
        } else {
            fail(fmt::format("the entity &{}; is unknown", name));
        }
    }

    // Turns a tag that openTag has already consumed into a value, reading the content and end tag.
    // The depth is the number of collections around it, 0 for the root.
    PropertyValue value(const Tag& tag, std::size_t depth) {
        const std::string_view name = tag.name;
        if (name == "dict")
            return dictionary(tag, depth);
        if (name == "array")
            return array(tag, depth);
        if (name == "string")
            return PropertyValue(repairedUTF8(text(tag)));
        if (name == "true" || name == "false") {
            // <true></true> means the same as <true/>. Text between the two tags makes closeTag
            // fail.
            if (!tag.empty) {
                skipMisc(false);
                closeTag(name);
            }
            return PropertyValue(name == "true");
        }
        if (name == "integer")
            return integer(text(tag));
        if (name == "real")
            return real(text(tag));
        if (name == "date")
            return date(text(tag));
        if (name == "data") {
            auto bytes = base64Decoded(text(tag));
            if (!bytes)
                fail("a data element is not base64");
            return PropertyValue(std::move(*bytes));
        }
        fail(fmt::format("<{}> is not a property-list element", name));
    }

    // Called by array and dictionary before they read content, which bounds the recursion through
    // value. With maxDepth 1 an array of strings passes at depth 0, while an array inside it fails
    // at depth 1. Scalars do not count as a level.
    void enter(std::size_t depth) const {
        if (depth >= _limits.maxDepth)
            throw PropertyListError(
                PropertyListError::Reason::limitExceeded,
                fmt::format("The property list nests deeper than {} levels", _limits.maxDepth));
    }

    PropertyValue array(const Tag& tag, std::size_t depth) {
        enter(depth);
        PropertyValue::Array elements;
        if (!tag.empty) {
            for (;;) {
                skipMisc(false);
                // Any end tag stops the loop; closeTag below then checks that it is the right one.
                if (startsWith("</"))
                    break;
                elements.push_back(value(openTag(), depth + 1));
            }
            closeTag("array");
        }
        return PropertyValue(std::move(elements));
    }

    PropertyValue dictionary(const Tag& tag, std::size_t depth) {
        enter(depth);
        PropertyValue::Dictionary entries;
        if (!tag.empty) {
            for (;;) {
                skipMisc(false);
                if (startsWith("</"))
                    break;
                // Entries are strict pairs: a key element, then one value element. Misc content
                // may stand between them.
                const Tag keyTag = openTag();
                if (keyTag.name != "key")
                    fail(fmt::format("<key> was expected in a dictionary, not <{}>", keyTag.name));
                std::string key = repairedUTF8(text(keyTag));
                skipMisc(false);
                // Checked separately so that the message can name the key, instead of the general
                // one openTag would give.
                if (startsWith("</"))
                    fail(fmt::format("the key \"{}\" has no value", key));
                PropertyValue element = value(openTag(), depth + 1);
                // When a key is repeated, the last value wins.
                entries.insert_or_assign(std::move(key), std::move(element));
            }
            closeTag("dict");
        }
        return PropertyValue(std::move(entries));
    }

    // Accepts one optional sign, then decimal digits or 0x and hexadecimal digits. For "-0x10" the
    // sign is taken off, base becomes 16, the magnitude is 16 and the result is -16.
    PropertyValue integer(const std::string& content) {
        std::string_view text = trimmed(content);
        bool negative = false;
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
            negative = text[0] == '-';
            text.remove_prefix(1);
        }
        int base = 10;
        // More than two characters are required, so a bare "0x" stays decimal; parsing then stops
        // at the 'x' and the text is refused.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            text.remove_prefix(2);
        }
        std::uint64_t magnitude = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
        // Tested before the range, because from_chars moves past all digits even when they
        // overflow. Too many digits followed by a letter are thus reported as no integer, not as
        // too large.
        if (text.empty() || result.ptr != text.data() + text.size())
            fail(fmt::format("\"{}\" is not an integer", content));
        if (result.ec == std::errc::result_out_of_range)
            fail(fmt::format("the integer {} is too large", content));
        if (negative) {
            // The magnitude 2^63 itself is allowed, since it is the magnitude of the smallest
            // int64.
            if (magnitude > std::uint64_t{1} << 63)
                fail(fmt::format("the integer {} is too small", content));
            // The subtraction is unsigned and wraps: for 5 it gives 2^64 - 5, which becomes -5 as
            // an int64. Negating a signed value instead would overflow for 2^63.
            return PropertyValue(static_cast<std::int64_t>(0 - magnitude));
        }
        return PropertyValue(magnitude); // above the int64 range: the nearest real
    }

    PropertyValue real(const std::string& content) {
        std::string_view text = trimmed(content);
        // The named values are matched first, without regard to case.
        if (equalsIgnoringCase(text, "nan"))
            return PropertyValue(std::numeric_limits<double>::quiet_NaN());
        for (const std::string_view infinity : {"inf", "infinity", "+inf", "+infinity"})
            if (equalsIgnoringCase(text, infinity))
                return PropertyValue(HUGE_VAL);
        for (const std::string_view infinity : {"-inf", "-infinity"})
            if (equalsIgnoringCase(text, infinity))
                return PropertyValue(-HUGE_VAL);
        // std::from_chars does not accept a leading plus, so it is removed by hand. The later test
        // for '-' after a plus refuses "+-1", which would otherwise pass.
        const bool plus = !text.empty() && text[0] == '+';
        if (plus)
            text.remove_prefix(1);
        double value = 0;
        const auto result =
            std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
        if (text.empty() || result.ptr != text.data() + text.size() ||
            (plus && !text.empty() && text[0] == '-'))
            fail(fmt::format("\"{}\" is not a real", content));
        // from_chars leaves value unmodified when the result is out of range, so the result has to
        // be chosen from the text.
        if (result.ec == std::errc::result_out_of_range) {
            // Too large is infinite, too small is zero (with the sign kept).
            const bool negative = text[0] == '-';
            const std::size_t e = text.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && text.find('-', e) != std::string_view::npos;
            value = tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
        }
        return PropertyValue(value);
    }

    // yyyy-mm-ddThh:mm:ssZ in UTC, the year with at least one digit and an optional minus sign.
    PropertyValue date(const std::string& content) {
        const std::string_view text = trimmed(content);
        // Both lambdas below share this index by reference; each call continues where the previous
        // one stopped.
        std::size_t i = 0;
        // Reads as many digits as it finds, up to maxDigits, and tells whether there were at least
        // minDigits. The cap of nine for the year keeps the later arithmetic far inside int64.
        const auto number = [&](std::size_t minDigits, std::size_t maxDigits, std::int64_t& out) {
            const std::size_t start = i;
            out = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < maxDigits)
                out = out * 10 + (text[i++] - '0');
            return i - start >= minDigits;
        };
        // Advances even when the character is wrong, which does not matter because a mismatch ends
        // the whole parse.
        const auto expect = [&](char c) { return i < text.size() && text[i++] == c; };
        const bool negative = !text.empty() && text[0] == '-';
        if (negative)
            ++i;
        std::int64_t year, month, day, hour, minute, second;
        // The operands run strictly left to right, each moving the index, so their order is the
        // date's layout. The range tests come last, when all six numbers have been set. Second 60
        // is let through for leap seconds and counts as the first second of the next minute.
        if (!number(1, 9, year) || !expect('-') || !number(2, 2, month) || !expect('-') ||
            !number(2, 2, day) || !expect('T') || !number(2, 2, hour) || !expect(':') ||
            !number(2, 2, minute) || !expect(':') || !number(2, 2, second) || !expect('Z') ||
            i != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
            second > 60)
            fail(fmt::format("\"{}\" is not a date", content));
        if (negative)
            year = -year;
        const std::int64_t days =
            daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
        // Whole seconds, counted in integers so that the result is exact.
        const std::int64_t sinceReference =
            days * 86400 + hour * 3600 + minute * 60 + second -
            static_cast<std::int64_t>(Date::timeIntervalBetween1970AndReferenceDate);
        return PropertyValue(Date::sinceReferenceDate(static_cast<double>(sinceReference)));
    }

    std::string_view _text;
    const PropertyListLimits& _limits;
    // Never greater than _text.size(); startsWith and the substr calls rely on that.
    std::size_t _position = 0;
};

} // namespace

// The text is needed only during the call: strings and data are copied into the result while
// parsing.
PropertyValue readXML(std::string_view text, const PropertyListLimits& limits) {
    return XMLReader(text, limits).read();
}

} // namespace quor::propertylist
