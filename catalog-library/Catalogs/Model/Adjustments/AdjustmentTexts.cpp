/*
 * Formats adjustment values as text, with a form of its own for an absent value in each style:
 * nil, a dash or nan.
 */
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"

#include <fmt/format.h>

#include <limits>

namespace quor::adjustment_text {

std::string number(double value) {
    std::string text = fmt::format("{}", value);
    // Gives whole numbers a fraction: 5 formats as "5" and becomes "5.0", while 0.5, 1e+20, inf
    // and nan already contain one of the searched characters.
    if (text.find_first_of(".eEni") == std::string::npos)
        text += ".0";
    return text;
}

std::string optional(const std::optional<double>& value) {
    return value ? "Optional(" + number(*value) + ")" : std::string("nil");
}

std::string optionalText(const std::optional<std::string>& text) {
    return text ? "Optional(" + *text + ")" : std::string("nil");
}

std::string boolean(bool value) {
    return value ? "true" : "false";
}

// Right-aligned to nine characters, so 1.5 with two decimals gets five leading spaces; the dash is
// not padded.
std::string summary(const std::optional<double>& value, int decimals) {
    return value ? fmt::format("{:9.{}f}", *value, decimals) : std::string("-");
}

std::string fixed(const std::optional<double>& value, int decimals) {
    return fmt::format("{:.{}f}", value.value_or(std::numeric_limits<double>::quiet_NaN()), decimals);
}

} // namespace quor::adjustment_text
