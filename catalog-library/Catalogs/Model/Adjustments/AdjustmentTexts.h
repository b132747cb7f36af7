#pragma once

// The pieces of the adjustments' debug and summary texts. None depends on the C locale.

#include <optional>
#include <string>

namespace quor::adjustment_text {

// The shortest decimal form that reads back to the same double; a whole number keeps one decimal
// place of zero (4000 → "4000.0", 0.1 → "0.1", −0 → "-0.0"). Exponent forms, "nan" and "inf" are
// left as they are.
std::string number(double value);

// A field of a dump: "Optional(4000.0)" for a present number, "nil" for an absent one.
std::string optional(const std::optional<double>& value);
std::string optionalText(const std::optional<std::string>& text);

// "true" or "false".
std::string boolean(bool value);

// A number of a summary: printf's "%9.<decimals>f" of the value, "-" when it is absent.
std::string summary(const std::optional<double>& value, int decimals = 3);

// printf's "%.<decimals>f", with NaN for an absent value.
std::string fixed(const std::optional<double>& value, int decimals);

} // namespace quor::adjustment_text
