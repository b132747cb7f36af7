/*
 * Turns bytes into hexadecimal digits and back without reporting errors: decoding stops quietly at
 * the first bad step and hands back what it has so far.
 */
#include "core/Utils/Extensions/HexText.h"

#include "core/Base/HexDigit.h"

#include "core/Utils/Extensions/Graphemes.h"

#include <algorithm>

namespace quor {

std::string hexEncodedString(std::span<const std::uint8_t> data, HexEncodingOptions options) {
    const char* digits =
        options.contains(HexEncodingOptions::upperCase()) ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string result;
    result.reserve(data.size() * 2);
    for (const std::uint8_t byte : data) {
        // The high half of the byte comes first: 0xAB gives index 10, then 11, so "ab" in lower
        // case.
        result += digits[byte >> 4];
        result += digits[byte & 0x0F];
    }
    return result;
}

namespace {} // namespace

std::vector<std::uint8_t> hexBytes(std::string_view text) {
    // Steps are of two characters, not bytes: a digit followed by a combining mark is one character
    // and is no digit.
    const std::vector<std::size_t> boundaries = graphemeBoundaries(text);
    std::vector<std::uint8_t> result;
    result.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < boundaries.size(); i += 2) {
        // The index is capped at the last boundary, so an odd count ends in a step of one
        // character: for "ABC", i = 2 gives min(4, 3) = 3 and the step "C", which becomes 0C.
        const std::size_t end = boundaries[std::min(i + 2, boundaries.size() - 1)];
        const std::string_view step = text.substr(boundaries[i], end - boundaries[i]);
        int value = 0;
        // Two digits take two bytes, so a longer step must hold something else.
        bool valid = !step.empty() && step.size() <= 2;
        for (const char c : step) {
            const int digit = hexDigitValue(c);
            if (digit < 0) {
                valid = false;
                break;
            }
            value = value * 16 + digit;
        }
        if (!valid)
            break;
        result.push_back(static_cast<std::uint8_t>(value));
    }
    return result;
}

Bytes hexData(std::string_view text) {
    return hexBytes(text);
}

} // namespace quor
