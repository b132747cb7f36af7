#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quor {

// Walks a text part by part, skipping white space (spaces, tabs, line breaks) before each part, in
// the manner of the platform's text scanner that the system's text forms were written for. Numbers
// are read without the C locale: a decimal point is always ".".
class TextScanner {
public:
    explicit TextScanner(std::string_view text) : _text(text) {}

    // Consumes `literal` when the text continues with it.
    bool scanString(std::string_view literal);
    // A decimal floating-point number (sign, digits, fraction, exponent), read as single precision
    // and widened; nothing (and nothing consumed) when no number follows.
    std::optional<double> scanFloat();
    // True when only white space is left.
    bool isAtEnd();

    std::size_t position() const { return _position; }

private:
    void skipWhitespace();

    std::string_view _text;
    std::size_t _position = 0;
};

} // namespace quor
