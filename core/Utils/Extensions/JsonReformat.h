#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quor {

// Limits for JSON from outside: larger or deeper documents are refused (nothing).
inline constexpr std::size_t maximumReformattedJSONBytes = 64u * 1024u * 1024u;
inline constexpr int maximumReformattedJSONDepth = 512;

// JSON bytes (an object or an array at the top) written again as indented text: two spaces per
// level, " : " between key and value, keys in their order, "/" written as "\/", as the platform's
// JSON writer lays it out. Nothing when the bytes are not such JSON or exceed the limits.
std::optional<std::string> prettyPrintedJSONString(std::span<const std::uint8_t> data);

// A value written in the same form: members in their order, UTF-8 as it is, whole numbers without
// ".0", a number that is not finite as null (JSON has no text for it). No newline after the last
// brace.
std::string prettyJSONString(const nlohmann::ordered_json& value);

} // namespace quor
