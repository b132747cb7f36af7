/*
 * Converts, looks up, prints and compares property values, whose content sits in the variant
 * _storage under the kind that type() reports. There are two families of conversions: the as
 * accessors answer only when nothing is lost, while the lenient ones also truncate reals and read
 * numbers from the start of a string through the text helpers. Both return nullopt for kinds they
 * do not convert. Lookups that find nothing return one shared null value, so they can be chained
 * without checks. Printing and comparison recurse through arrays and dictionaries.
 */
#include "platform/PropertyValue/PropertyValue.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

namespace quor {

namespace {

// A single object created on first use and kept until the program ends, so the references handed
// out by both subscript operators stay valid. This is what lets value["a"]["b"] work when "a" is
// missing.
const PropertyValue& nullValue() {
    static const PropertyValue value;
    return value;
}

// A real truncated toward zero, when the result is an int64 (the NSNumber rule for integer accessors;
// NaN, infinities and out-of-range values have no sound answer there, so they give none here).
std::optional<std::int64_t> truncatedReal(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // The fraction is dropped before the range test, so -1.9 gives -1 and 1.9 gives 1.
    const double truncated = std::trunc(value);
    // -2^63 is exact as a double; 2^63 is the first value beyond the range.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    // The cast is undefined for values outside the int64 range, so it must stay behind the test
    // above.
    return static_cast<std::int64_t>(truncated);
}

// The length of the white-space code point at the start of text, 0 when there is none: ASCII white
// space, U+0085, no-break space, and the Unicode space and line separators.
std::size_t whiteSpaceLength(std::string_view text) {
    if (text.empty())
        return 0;
    // The bytes are compared as unsigned, because a plain char may be signed and 0xC2 would then
    // be negative.
    const auto c0 = static_cast<unsigned char>(text[0]);
    if (c0 == ' ' || (c0 >= '\t' && c0 <= '\r'))
        return 1;
    // U+0085 is encoded as C2 85 and the no-break space as C2 A0. Any other pair starting with C2
    // is a different character, so the answer is final here.
    if (text.size() >= 2 && c0 == 0xC2) {
        const auto c1 = static_cast<unsigned char>(text[1]);
        return (c1 == 0x85 || c1 == 0xA0) ? 2 : 0;
    }
    // The remaining spaces take three bytes each in UTF-8; the size test keeps the reads within
    // the text when a sequence is cut off at its end.
    if (text.size() >= 3) {
        const auto c1 = static_cast<unsigned char>(text[1]);
        const auto c2 = static_cast<unsigned char>(text[2]);
        if (c0 == 0xE1 && c1 == 0x9A && c2 == 0x80) // U+1680
            return 3;
        if (c0 == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
            return 3;                               // U+2000…U+200A, U+2028, U+2029, U+202F
        if (c0 == 0xE2 && c1 == 0x81 && c2 == 0x9F) // U+205F
            return 3;
        if (c0 == 0xE3 && c1 == 0x80 && c2 == 0x80) // U+3000
            return 3;
    }
    return 0;
}

// Removes whole code points, never part of one, and ends when the length is 0, which includes
// empty text.
std::string_view skipWhiteSpace(std::string_view text) {
    while (const std::size_t n = whiteSpaceLength(text))
        text.remove_prefix(n);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads white space, one optional sign and the digits up to the first other character: "12abc"
// gives 12, "abc" and "" give 0. Results beyond the int64 range are held at its ends instead of
// wrapping.
std::int64_t textIntValue(std::string_view text) {
    text = skipWhiteSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Accumulated as a negative number so that INT64_MIN itself is reachable.
    constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool saturated = false;
    for (char c : text) {
        if (!isDigit(c))
            break;
        const int digit = c - '0';
        if (!saturated) {
            // Tests whether value * 10 - digit would pass the minimum, without computing it. With
            // value at -922337203685477580, digit 8 has exactly that bound, so the step is taken
            // and reaches INT64_MIN. Digit 9 has the bound -922337203685477579, which value is
            // below, so the result saturates.
            if (value < (minimum + digit) / 10)
                saturated = true;
            else
                value = value * 10 - digit;
        }
    }
    if (saturated)
        return negative ? minimum : std::numeric_limits<std::int64_t>::max();
    if (negative)
        return value;
    // Negating INT64_MIN would overflow, so "9223372036854775808" without a minus gives the int64
    // maximum.
    return value == minimum ? std::numeric_limits<std::int64_t>::max() : -value;
}

// Finds the extent of the number itself and passes only that to from_chars. Trailing text is
// therefore ignored, as in "1.5kg", and words such as "inf", which from_chars would accept, give
// 0.
double textDoubleValue(std::string_view text) {
    text = skipWhiteSpace(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The sign stays outside the parsed range, since from_chars refuses a plus; a minus is applied
    // at the end.
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    // The decimal exponent of the first nonzero digit, to tell overflow from underflow.
    long leadingExponent = 0;
    bool seenNonZero = false;
    long integerDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        // Leading zeros do not count toward the size: "00123" has three significant integer
        // digits, so its leading exponent is 2.
        if (!seenNonZero && text[i] != '0') {
            seenNonZero = true;
            integerDigits = 0;
        }
        if (seenNonZero)
            ++integerDigits;
        ++i;
        ++digits;
    }
    if (seenNonZero)
        leadingExponent = integerDigits - 1;
    if (i < text.size() && text[i] == '.') {
        ++i;
        long position = 0;
        while (i < text.size() && isDigit(text[i])) {
            // Positions after the point count down from -1, so the first nonzero digit of "0.005"
            // has the exponent -3.
            --position;
            if (!seenNonZero && text[i] != '0') {
                seenNonZero = true;
                leadingExponent = position;
            }
            ++i;
            ++digits;
        }
    }
    // A digit on either side of the point is enough, so ".5" and "5." are numbers, while "." alone
    // gives 0.
    if (digits == 0)
        return 0.0;
    // The end moves past the 'e' only when at least one digit follows it; "2e" and "2e+" are read
    // as 2.
    std::size_t end = i;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            exponentNegative = text[j] == '-';
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                // Stops accumulating once the exponent has six digits. That is far beyond the
                // range of a double and keeps a long run of digits from overflowing the variable;
                // the loop still consumes them all.
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (exponentNegative)
                exponent = -exponent;
            end = j;
        }
    }
    const std::string_view number = text.substr(mantissaStart, end - mantissaStart);
    double value = 0.0;
    const auto result =
        std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    // from_chars reports overflow and underflow alike and leaves value at 0, so the decimal
    // exponent decides. "0.001e400" has -3 + 400 = 397 and becomes infinite; "123e-400" has 2 -
    // 400 = -398 and becomes 0.
    if (result.ec == std::errc::result_out_of_range)
        value = (seenNonZero && leadingExponent + exponent > 0) ? HUGE_VAL : 0.0;
    // Applied last, so that it also reaches zero and infinity: "-0" gives -0.0.
    return negative ? -value : value;
}

// After white space, one sign and any zeros, the next character alone decides: "yes", "T" and
// "+07" are true; "no", "000" and "" are false.
bool textBoolValue(std::string_view text) {
    text = skipWhiteSpace(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    while (!text.empty() && text[0] == '0')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char c = text[0];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// NaN is handled apart because fmt prints the sign of a negative one. Infinities come out as "inf"
// and "-inf", unlike the names the XML writer uses.
std::string realText(double value) {
    if (std::isnan(value))
        return "nan";
    return fmt::format("{}", value);
}

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
            else
                out += c;
        }
    }
    out += '"';
}

// Appends to one string throughout, calling itself for the elements of collections. Strings and
// keys are quoted, so they cannot be confused with the words and numbers of other kinds.
void appendDescription(std::string& out, const PropertyValue& value) {
    switch (value.type()) {
    case PropertyValue::Type::null:
        out += "null";
        break;
    case PropertyValue::Type::boolean:
        out += value.boolValue() ? "true" : "false";
        break;
    case PropertyValue::Type::integer:
        out += fmt::format("{}", value.intValue());
        break;
    case PropertyValue::Type::real: {
        // Always with a point or an exponent, so that a real is not mistaken for an int.
        std::string text = realText(value.realValue());
        // The 'n' in the set matches both "nan" and "inf", which must not get a fraction. So 2.0,
        // formatted as "2", becomes "2.0", while "1e+20" stays as it is.
        if (text.find_first_of(".en") == std::string::npos)
            text += ".0";
        out += text;
        break;
    }
    case PropertyValue::Type::string:
        appendQuoted(out, value.stringValue());
        break;
    case PropertyValue::Type::date:
        out += "date(" + value.dateValue().iso8601() + ")";
        break;
    case PropertyValue::Type::data: {
        // At most 32 bytes are shown, as 64 hexadecimal digits; longer data adds its full length,
        // so 40 bytes end in "… 40 bytes".
        constexpr std::size_t shown = 32;
        const Bytes& bytes = value.dataValue();
        out += '<';
        for (std::size_t i = 0; i < bytes.size() && i < shown; ++i)
            out += fmt::format("{:02x}", bytes[i]);
        if (bytes.size() > shown)
            out += fmt::format("… {} bytes", bytes.size());
        out += '>';
        break;
    }
    case PropertyValue::Type::array: {
        out += '[';
        bool first = true;
        for (const PropertyValue& element : value.arrayValue()) {
            if (!first)
                out += ", ";
            first = false;
            appendDescription(out, element);
        }
        out += ']';
        break;
    }
    case PropertyValue::Type::dictionary: {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.dictionaryValue()) {
            if (!first)
                out += ", ";
            first = false;
            appendQuoted(out, key);
            out += ": ";
            appendDescription(out, element);
        }
        out += '}';
        break;
    }
    }
}

} // namespace

// These names go into the type mismatch message. The switch has no default, so compilers can warn
// when a new kind is not handled; the last return serves only values outside the enumerators.
std::string_view toString(PropertyValue::Type type) {
    switch (type) {
    case PropertyValue::Type::null:
        return "null";
    case PropertyValue::Type::boolean:
        return "bool";
    case PropertyValue::Type::integer:
        return "int";
    case PropertyValue::Type::real:
        return "real";
    case PropertyValue::Type::string:
        return "string";
    case PropertyValue::Type::date:
        return "date";
    case PropertyValue::Type::data:
        return "data";
    case PropertyValue::Type::array:
        return "array";
    case PropertyValue::Type::dictionary:
        return "dictionary";
    }
    return "unknown";
}

// Puts both the kind held and the kind wanted into the message, for example "The property value is
// a string, not a real".
void PropertyValue::throwTypeMismatch(Type expected) const {
    throw PropertyValueError(
        fmt::format("The property value is a {}, not a {}", toString(type()), toString(expected)));
}

// Numbers convert only when they are exactly 0 or 1, so 2 and 0.5 give nothing. Strings are not
// read here; lenientBool does that.
std::optional<bool> PropertyValue::asBool() const {
    switch (type()) {
    case Type::boolean:
        return std::get<bool>(_storage);
    case Type::integer: {
        const std::int64_t n = std::get<std::int64_t>(_storage);
        return n == 0 || n == 1 ? std::optional<bool>(n == 1) : std::nullopt;
    }
    case Type::real: {
        const double x = std::get<double>(_storage);
        return x == 0.0 || x == 1.0 ? std::optional<bool>(x == 1.0) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::int64_t> PropertyValue::asInt() const {
    switch (type()) {
    case Type::boolean:
        return std::get<bool>(_storage) ? 1 : 0;
    case Type::integer:
        return std::get<std::int64_t>(_storage);
    case Type::real: {
        const double x = std::get<double>(_storage);
        const auto n = truncatedReal(x);
        // Converting back shows whether a fraction was lost: 3.0 gives 3, while 3.5 truncates to
        // 3, differs from the original and gives nothing. NaN and infinities have already been
        // refused by truncatedReal.
        if (!n || static_cast<double>(*n) != x)
            return std::nullopt;
        return n;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> PropertyValue::asDouble() const {
    switch (type()) {
    case Type::boolean:
        return std::get<bool>(_storage) ? 1.0 : 0.0;
    case Type::integer: {
        const std::int64_t n = std::get<std::int64_t>(_storage);
        // A double holds every integer only up to 2^53. 9007199254740993 rounds to
        // 9007199254740992, which differs after the cast back, so it gives nothing.
        const auto x = static_cast<double>(n);
        // 2^63 is the one double the cast back cannot represent; it is never exact here.
        if (x >= 9223372036854775808.0 || static_cast<std::int64_t>(x) != n)
            return std::nullopt;
        return x;
    }
    case Type::real:
        return std::get<double>(_storage);
    default:
        return std::nullopt;
    }
}

// Only a real string answers; numbers are not formatted here, as lenientString does.
std::optional<std::string> PropertyValue::asString() const {
    if (const auto* text = std::get_if<std::string>(&_storage))
        return *text;
    return std::nullopt;
}

std::optional<bool> PropertyValue::lenientBool() const {
    switch (type()) {
    case Type::boolean:
        return std::get<bool>(_storage);
    case Type::integer:
        return std::get<std::int64_t>(_storage) != 0;
    case Type::real:
        // NaN is unequal to zero and therefore counts as true.
        return std::get<double>(_storage) != 0.0;
    case Type::string:
        return textBoolValue(std::get<std::string>(_storage));
    default:
        return std::nullopt;
    }
}

// Reals lose their fraction, -2.7 giving -2, and those without an int64 result give nothing. A
// string always yields a number, 0 when it does not start with one, so nullopt does not reveal a
// string that is no number.
std::optional<std::int64_t> PropertyValue::lenientInt() const {
    switch (type()) {
    case Type::boolean:
        return std::get<bool>(_storage) ? 1 : 0;
    case Type::integer:
        return std::get<std::int64_t>(_storage);
    case Type::real:
        return truncatedReal(std::get<double>(_storage));
    case Type::string:
        return textIntValue(std::get<std::string>(_storage));
    default:
        return std::nullopt;
    }
}

std::optional<double> PropertyValue::lenientDouble() const {
    switch (type()) {
    case Type::boolean:
        return std::get<bool>(_storage) ? 1.0 : 0.0;
    case Type::integer:
        // Large integers are rounded to the nearest double here, where asDouble would refuse them.
        return static_cast<double>(std::get<std::int64_t>(_storage));
    case Type::real:
        return std::get<double>(_storage);
    case Type::string:
        return textDoubleValue(std::get<std::string>(_storage));
    default:
        return std::nullopt;
    }
}

// Booleans become "1" and "0", not the words used by debugDescription, and 2.0 becomes "2" without
// a fraction. Null, dates, data and collections have no text form here.
std::optional<std::string> PropertyValue::lenientString() const {
    switch (type()) {
    case Type::boolean:
        return std::string(std::get<bool>(_storage) ? "1" : "0");
    case Type::integer:
        return fmt::format("{}", std::get<std::int64_t>(_storage));
    case Type::real:
        return realText(std::get<double>(_storage));
    case Type::string:
        return std::get<std::string>(_storage);
    default:
        return std::nullopt;
    }
}

// A missing key and a value that is no dictionary both give the shared null; use find to tell an
// absent key from a stored null.
const PropertyValue& PropertyValue::operator[](std::string_view key) const {
    const PropertyValue* value = find(key);
    return value ? *value : nullValue();
}

const PropertyValue& PropertyValue::operator[](std::size_t index) const {
    // An index past the end is not an error but gives null, as does any index into a value that is
    // no array.
    if (const auto* array = std::get_if<Array>(&_storage); array && index < array->size())
        return (*array)[index];
    return nullValue();
}

// The pointer leads into this value's own dictionary, so it must not be used after the entry is
// removed or the value destroyed.
const PropertyValue* PropertyValue::find(std::string_view key) const {
    if (const auto* dictionary = std::get_if<Dictionary>(&_storage)) {
        if (const auto it = dictionary->find(key); it != dictionary->end())
            return &it->second;
    }
    return nullptr;
}

// Counts elements or entries only. Strings and data also give 0, so 0 does not mean that a value
// has no content.
std::size_t PropertyValue::size() const {
    if (const auto* array = std::get_if<Array>(&_storage))
        return array->size();
    if (const auto* dictionary = std::get_if<Dictionary>(&_storage))
        return dictionary->size();
    return 0;
}

std::string PropertyValue::debugDescription() const {
    std::string out;
    appendDescription(out, *this);
    return out;
}

bool operator==(const PropertyValue& a, const PropertyValue& b) {
    // There is no conversion between kinds: the integer 1, the real 1.0 and true are all
    // different.
    if (a.type() != b.type())
        return false;
    // Ordinary comparison makes NaN unequal to itself, and a value holding one would differ from
    // its own copy. Positive and negative zero remain equal.
    const auto sameReal = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    switch (a.type()) {
    case PropertyValue::Type::null:
        return true;
    case PropertyValue::Type::real:
        return sameReal(a.realValue(), b.realValue());
    // A date is a real too: a NaN date equals itself.
    case PropertyValue::Type::date:
        return sameReal(a.dateValue().timeIntervalSinceReferenceDate(),
                        b.dateValue().timeIntervalSinceReferenceDate());
    case PropertyValue::Type::dictionary: {
        // Equal entries in any order.
        const auto& x = a.dictionaryValue();
        const auto& y = b.dictionaryValue();
        // With equal sizes and unique keys, finding each entry of x in y is enough; y cannot hold
        // a further one.
        if (x.size() != y.size())
            return false;
        for (const auto& [key, value] : x) {
            const auto it = y.find(key);
            if (it == y.end() || !(it->second == value))
                return false;
        }
        return true;
    }
    default:
        // Arrays also arrive here; their elements are compared with this same operator, so the
        // rules for NaN and for dictionaries hold at every level.
        return a._storage == b._storage;
    }
}

std::ostream& operator<<(std::ostream& stream, const PropertyValue& value) {
    return stream << value.debugDescription();
}

} // namespace quor
