#pragma once

// The number texts of Capture One's columns, read and written the same way everywhere: one strict
// grammar (optional sign, digits, optional "." and fraction digits, optional exponent), converted with
// from_chars, so that the user's locale never changes what a text means. "inf", "nan", hexadecimal
// forms and magnitudes beyond the type's range are no numbers. Writing goes through fmt, never through
// the C locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quor::capture_one_text {

// The whole text is one number of the grammar (no blanks around it), as a double.
std::optional<double> parseDouble(std::string_view text);

// Reads tokens from a text, skipping blanks and line breaks before each token; after the last token
// only blanks and line breaks may remain (atEnd). A failed token consumes nothing.
class TupleScanner {
public:
    explicit TupleScanner(std::string_view text) : _text(text) {}

    std::optional<double> scanDouble();
    // Read as single precision (correctly rounded from the decimal text), widened.
    std::optional<double> scanFloat();
    // Optional sign and digits, within the 64-bit range.
    std::optional<long long> scanInteger();
    // Consumes the character when it comes next.
    bool scanSeparator(char separator);
    bool atEnd();

private:
    void skipBlanks();
    template <class T>
    std::optional<T> scanNumber();

    std::string_view _text;
    std::size_t _position = 0;
};

// "%.6f" and "%.3f" of a number, "." as the decimal separator.
std::string sixDecimals(double value);
std::string threeDecimals(double value);

// The value rounded to `decimals` decimal places on its exact decimal expansion, halves away from zero
// (0.0625 → 0.063, where printf's ties-to-even on the binary value would give 0.062).
double roundedHalfAwayFromZero(double value, int decimals);

// How the descriptions and log lines print values: a double always with a fraction ("90.0", "0.5",
// "1e+20"), an optional text as Optional("x") or nil.
std::string doubleText(double value);
std::string optionalText(const std::optional<std::string>& text);
std::string optionalDoubleText(const std::optional<double>& value);

} // namespace quor::capture_one_text
