/*
 * Reads literals and numbers from a text through one cursor, which moves forward over whatever was
 * accepted. Each scan first skips white space, then tests what follows, and reports failure
 * through its return value so that the caller can try another form at the same place.
 */
#include "core/Utils/TextScanner.h"

#include <charconv>
#include <limits>
#include <string>

namespace quor {

namespace {

bool isScannerWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void TextScanner::skipWhitespace() {
    while (_position < _text.size() && isScannerWhitespace(_text[_position]))
        ++_position;
}

bool TextScanner::scanString(std::string_view literal) {
    skipWhitespace();
    // An empty literal matches. On a mismatch the cursor stays behind the white space already
    // skipped.
    if (_text.substr(_position).starts_with(literal)) {
        _position += literal.size();
        return true;
    }
    return false;
}

std::optional<double> TextScanner::scanFloat() {
    skipWhitespace();
    // The number is explored with a local position; the cursor moves only once the conversion has
    // succeeded.
    std::size_t p = _position;
    bool negative = false;
    if (p < _text.size() && (_text[p] == '+' || _text[p] == '-')) {
        negative = _text[p] == '-';
        ++p;
    }
    const std::size_t numberStart = p;
    std::size_t digits = 0;
    while (p < _text.size() && isDigit(_text[p])) {
        ++p;
        ++digits;
    }
    if (p < _text.size() && _text[p] == '.') {
        ++p;
        while (p < _text.size() && isDigit(_text[p])) {
            ++p;
            ++digits;
        }
    }
    // A lone sign or point is no number, while "5." and ".5" both pass with one digit.
    if (digits == 0)
        return std::nullopt;
    if (p < _text.size() && (_text[p] == 'e' || _text[p] == 'E')) {
        std::size_t e = p + 1;
        if (e < _text.size() && (_text[e] == '+' || _text[e] == '-'))
            ++e;
        // An exponent counts only with a digit behind it: "5em" reads as 5 and leaves "em" for the
        // next scan, whereas "5e-3" is taken whole.
        if (e < _text.size() && isDigit(_text[e])) {
            while (e < _text.size() && isDigit(_text[e]))
                ++e;
            p = e;
        }
    }
    // from_chars takes no leading "+" and is fussy about "5." on some libraries: hand it a clean copy.
    std::string number(_text.substr(numberStart, p - numberStart));
    // The copy is not empty here, since at least one digit was found. "5." becomes "5" and ".5"
    // becomes "0.5".
    if (number.back() == '.')
        number.pop_back();
    if (number.front() == '.')
        number.insert(number.begin(), '0');
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    _position = p;
    if (negative)
        value = -value;
    // Out of single-precision range reads as infinity (a plain cast would be undefined there).
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<double>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<double>::infinity();
    // Passing through float drops the extra precision: "0.1" comes back as about 0.10000000149.
    return static_cast<double>(static_cast<float>(value));
}

bool TextScanner::isAtEnd() {
    skipWhitespace();
    return _position >= _text.size();
}

} // namespace quor
