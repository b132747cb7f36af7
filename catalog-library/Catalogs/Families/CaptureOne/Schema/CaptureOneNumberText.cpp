#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace quor::capture_one_text {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The length of the longest number of the grammar at the start of `text` (0 when none): sign, digits
// with an optional "." and fraction (a digit on at least one side of the point), then an exponent
// only when digits follow its letter and sign.
std::size_t numberLength(std::string_view text) {
    std::size_t p = 0;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        ++p;
    std::size_t digits = 0;
    while (p < text.size() && isDigit(text[p])) {
        ++p;
        ++digits;
    }
    if (p < text.size() && text[p] == '.') {
        ++p;
        while (p < text.size() && isDigit(text[p])) {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        std::size_t e = p + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < text.size() && isDigit(text[e])) {
            while (e < text.size() && isDigit(text[e]))
                ++e;
            p = e;
        }
    }
    return p;
}

// The exact fast path of decimal conversion: a mantissa of at most 2^53 (2^24 for float) scaled by a
// power of ten that the type holds exactly takes one correctly rounded operation, so the result is
// the one from_chars gives, without its cost. Layer texts ("0.950000", "0.125") always take it.
// Nothing when the number needs the general conversion.
template <class T>
std::optional<T> exactFastPath(std::string_view number) {
    constexpr int maxExponent = std::is_same_v<T, float> ? 10 : 22;
    constexpr std::uint64_t maxMantissa = std::is_same_v<T, float> ? (1ull << 24) : (1ull << 53);
    static constexpr T powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    std::size_t p = 0;
    const auto digit = [&](bool fraction) {
        const char c = number[p++];
        if (mantissa != 0 || c != '0') {
            if (++significant > 19)
                return false;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (fraction)
            --exponent;
        return true;
    };
    while (p < number.size() && isDigit(number[p]))
        if (!digit(false))
            return std::nullopt;
    if (p < number.size() && number[p] == '.') {
        ++p;
        while (p < number.size() && isDigit(number[p]))
            if (!digit(true))
                return std::nullopt;
    }
    if (p < number.size()) {
        // The exponent: at most a few digits reach the fast path.
        ++p;
        bool negative = false;
        if (number[p] == '+' || number[p] == '-')
            negative = number[p++] == '-';
        int value = 0;
        for (; p < number.size(); ++p) {
            value = value * 10 + (number[p] - '0');
            if (value > 1000)
                return std::nullopt;
        }
        exponent += negative ? -value : value;
    }
    if (mantissa == 0)
        return T(0);
    if (mantissa > maxMantissa || exponent < -maxExponent || exponent > maxExponent)
        return std::nullopt;
    const T value = static_cast<T>(mantissa);
    return exponent < 0 ? value / powers[-exponent] : value * powers[exponent];
}

// Converts a text that numberLength accepted whole. from_chars takes no "+", so the sign is applied
// here; out-of-range magnitudes (overflow and underflow alike) are refused rather than guessed.
template <class T>
std::optional<T> convert(std::string_view number) {
    bool negative = false;
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    if constexpr (std::is_floating_point_v<T>)
        if (const auto fast = exactFastPath<T>(number))
            return negative ? -*fast : *fast;
    T value{};
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<double> parseDouble(std::string_view text) {
    if (text.empty() || numberLength(text) != text.size())
        return std::nullopt;
    return convert<double>(text);
}

void TupleScanner::skipBlanks() {
    while (_position < _text.size() && isBlank(_text[_position]))
        ++_position;
}

template <class T>
std::optional<T> TupleScanner::scanNumber() {
    skipBlanks();
    const auto rest = _text.substr(_position);
    const std::size_t length = numberLength(rest);
    if (length == 0)
        return std::nullopt;
    auto value = convert<T>(rest.substr(0, length));
    if (value)
        _position += length;
    return value;
}

std::optional<double> TupleScanner::scanDouble() {
    return scanNumber<double>();
}

std::optional<double> TupleScanner::scanFloat() {
    const auto value = scanNumber<float>();
    if (!value)
        return std::nullopt;
    return static_cast<double>(*value);
}

std::optional<long long> TupleScanner::scanInteger() {
    skipBlanks();
    std::size_t p = _position;
    if (p < _text.size() && (_text[p] == '+' || _text[p] == '-'))
        ++p;
    const std::size_t digitsStart = p;
    while (p < _text.size() && isDigit(_text[p]))
        ++p;
    if (p == digitsStart)
        return std::nullopt;
    auto value = convert<long long>(_text.substr(_position, p - _position));
    if (value)
        _position = p;
    return value;
}

bool TupleScanner::scanSeparator(char separator) {
    skipBlanks();
    if (_position < _text.size() && _text[_position] == separator) {
        ++_position;
        return true;
    }
    return false;
}

bool TupleScanner::atEnd() {
    skipBlanks();
    return _position >= _text.size();
}

std::string sixDecimals(double value) {
    return fmt::format("{:.6f}", value);
}

std::string threeDecimals(double value) {
    return fmt::format("{:.3f}", value);
}

double roundedHalfAwayFromZero(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    // fmt rounds its fixed form correctly, ties to even: the two rules differ only on an exact tie.
    // Past decimals + 25 digits no double can hide a difference from a tie at decimals + 1 (its ulp is
    // far larger), so those digits tell a true tie from a near one.
    const double magnitude = std::fabs(value);
    const std::string wide = fmt::format("{:.{}f}", magnitude, decimals + 25);
    const std::size_t point = wide.find('.');
    std::string rounded;
    const std::size_t tieDigit = point + 1 + static_cast<std::size_t>(decimals);
    const bool tie = wide[tieDigit] == '5' && wide.find_first_not_of('0', tieDigit + 1) == std::string::npos;
    if (tie) {
        const double truncated = *convert<double>(std::string_view(wide).substr(0, tieDigit));
        rounded = fmt::format("{:.{}f}", truncated + std::pow(10.0, -decimals), decimals);
    } else {
        rounded = fmt::format("{:.{}f}", magnitude, decimals);
    }
    const double result = *convert<double>(rounded);
    return std::signbit(value) ? -result : result;
}

std::string doubleText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

std::string optionalText(const std::optional<std::string>& text) {
    return text ? "Optional(\"" + *text + "\")" : std::string("nil");
}

std::string optionalDoubleText(const std::optional<double>& value) {
    return value ? "Optional(" + doubleText(*value) + ")" : std::string("nil");
}

} // namespace quor::capture_one_text
