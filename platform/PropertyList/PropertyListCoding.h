#pragma once

// The parts of the property-list module that PropertyList.cpp, the keyed archives and the tests
// share: the four format codecs and the text helpers they are built from.

#include "core/Base/Bytes.h"
#include "platform/PropertyList/PropertyList.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quor::propertylist {

PropertyValue readBinary(std::span<const std::uint8_t> data, const PropertyListLimits& limits);
PropertyValue readXML(std::string_view text, const PropertyListLimits& limits);
Bytes writeBinary(const PropertyValue& value, std::size_t maxDepth);
Bytes writeXML(const PropertyValue& value, std::size_t maxDepth);

// The dictionary form of a keyed-archive UID: {"CF$UID": n}.
inline constexpr std::string_view uidKey = "CF$UID";
// The UID a dictionary stands for, when it is exactly {"CF$UID": n} with n in 0…2^32-1.
std::optional<std::uint32_t> uidOf(const PropertyValue::Dictionary& dictionary);

// Base64 (RFC 4648 alphabet, with padding). Decoding skips ASCII white space, accepts missing padding
// and answers nullopt for any other character or a dangling final character.
std::string base64Encoded(std::span<const std::uint8_t> data);
std::optional<Bytes> base64Decoded(std::string_view text);

// UTF-8 helpers. Malformed sequences (overlong forms, surrogates, code points above U+10FFFF,
// truncated sequences) are replaced by U+FFFD one byte at a time.
void appendUTF8(std::string& out, char32_t codePoint);
bool isValidUTF8(std::string_view text);
std::string repairedUTF8(std::string_view text);
std::string utf8FromLatin1(std::span<const std::uint8_t> bytes);
// Big-endian UTF-16 code units; unpaired surrogates become U+FFFD.
std::string utf8FromUTF16BigEndian(std::span<const std::uint8_t> bytes);
// Appends the big-endian UTF-16 form of valid UTF-8 text and answers the number of code units
// appended, or nullopt (appending nothing) when the text is not valid UTF-8.
std::optional<std::size_t> appendUTF16BigEndian(std::string& out, std::string_view text);

// Civil dates in the proleptic Gregorian calendar, as days since 1970-01-01.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};
CivilDate civilFromDays(std::int64_t days);

} // namespace quor::propertylist
