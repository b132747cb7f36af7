/*
 * Parses two text forms of a colour into a QColor, giving nothing when the text does not fit. Both
 * parsers convert the text to UTF-8 and let a TextScanner check the prefix. The calibrated form
 * stays with the scanner to the end, while the hexadecimal form passes the scanner's position to
 * scanHexLow24, which reads the digits from the same string.
 */
#include "core/Views/ColorExtensions.h"

#include "core/Utils/TextScanner.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace quor {

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Lies below every digit's value, so callers test for >= 0 before they use the result.
    return -1;
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Hexadecimal digits at `position` (after white space and an optional "0x"), keeping the lowest
// 24 bits of the number; nothing without a digit.
std::optional<std::uint32_t> scanHexLow24(std::string_view text, std::size_t position) {
    while (position < text.size() && isWhiteSpace(text[position])) {
        ++position;
    }
    // The prefix is skipped only when a digit follows it; "0x" before anything else reads as the
    // number 0, ending at the x.
    if (position + 2 < text.size() && text[position] == '0' &&
        (text[position + 1] == 'x' || text[position + 1] == 'X') && hexDigitValue(text[position + 2]) >= 0) {
        position += 2;
    }
    std::uint32_t value = 0;
    bool sawDigit = false;
    for (; position < text.size() && hexDigitValue(text[position]) >= 0; ++position) {
        // Masking at each step keeps the value within 24 bits, so the shift cannot overflow
        // however long the number is: 12345678 ends as 0x345678.
        value = ((value << 4) | static_cast<std::uint32_t>(hexDigitValue(text[position]))) & 0xFFFFFFu;
        sawDigit = true;
    }
    if (!sawDigit) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<QColor> colorFromCalibratedString(QStringView text) {
    const std::string utf8 = text.toString().toStdString();
    TextScanner scanner(utf8);
    if (!scanner.scanString("NSCalibratedRGBColorSpace")) {
        return std::nullopt;
    }
    float components[4] = {};
    for (float& component : components) {
        const std::optional<double> value = scanner.scanFloat();
        if (!value) {
            return std::nullopt;
        }
        component = static_cast<float>(std::clamp(*value, 0.0, 1.0));
    }
    if (!scanner.isAtEnd()) {
        return std::nullopt;
    }
    return QColor::fromRgbF(components[0], components[1], components[2], components[3]);
}

std::optional<QColor> colorFromHexString(QStringView text, qreal alpha) {
    const std::string utf8 = text.toString().toStdString();
    TextScanner scanner(utf8);
    if (!scanner.scanString("#")) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> value = scanHexLow24(utf8, scanner.position());
    if (!value) {
        return std::nullopt;
    }
    // Short forms are not expanded: "#FFF" is 0x000FFF, which gives red 0, green 15 and blue 255.
    QColor color(static_cast<int>((*value >> 16) & 0xFF), static_cast<int>((*value >> 8) & 0xFF),
                 static_cast<int>(*value & 0xFF));
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

} // namespace quor
