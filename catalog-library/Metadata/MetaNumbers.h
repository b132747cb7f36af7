#pragma once

// Numbers read from metadata texts without the C locale: a decimal point is always ".", whatever the
// process locale says. A text counts only when the whole of it is the number (no blanks around it);
// a leading "+" is accepted.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quor::meta_numbers {

// [+-]digits within the signed 64-bit range.
inline std::optional<std::int64_t> parseInt64(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A decimal or exponent number ([+-]digits[.digits][e[+-]digits], or the texts inf and nan that the
// C library also reads); nothing for anything else or a magnitude beyond the double range.
inline std::optional<double> parseDouble(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// parseDouble() that also refuses infinities and not-a-number.
inline std::optional<double> parseFiniteDouble(std::string_view text) {
    auto value = parseDouble(text);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace quor::meta_numbers
