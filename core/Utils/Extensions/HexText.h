#pragma once

// Bytes as hexadecimal text and back.

#include "core/Base/Bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// An option set: bit 0 (1) asks for upper-case digits; the empty set gives lower case.
struct HexEncodingOptions {
    std::uint32_t rawValue = 0;

    static constexpr HexEncodingOptions upperCase() { return {1}; }
    bool contains(HexEncodingOptions other) const { return (rawValue & other.rawValue) == other.rawValue; }
    bool operator==(const HexEncodingOptions&) const = default;
};

// Two digits per byte, in byte order, no separators.
std::string hexEncodedString(std::span<const std::uint8_t> data, HexEncodingOptions options = {});

// Decodes two characters at a time (the last step takes one when the length is odd); the first step
// that is not a hexadecimal number ends the decoding, and the bytes before it are the result:
// "ABC" → AB 0C, "12zz34" → 12.
std::vector<std::uint8_t> hexBytes(std::string_view text);
Bytes hexData(std::string_view text);

} // namespace quor
