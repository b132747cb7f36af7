#pragma once

// The one rule by which a name read from a catalog (an album, a folder, a file name, a volume name)
// becomes a single path component, and the check that a path stays inside its folder. Every writer
// that turns catalog text into a path goes through here.

#include <filesystem>
#include <string>
#include <string_view>

namespace quor {

inline constexpr std::size_t maximumComponentBytes = 255;

// `name` as one safe path component:
// - "/", NUL and control characters (U+0000–U+001F, U+007F–U+009F) and bytes that are not UTF-8
//   become "_";
// - "", "." and ".." become `fallback` (itself made safe; "_" if that is empty too);
// - at most 255 bytes, cut on a UTF-8 character boundary, keeping the extension.
std::string safeComponent(std::string_view name, std::string_view fallback = "_");

// `name` cut to at most `maxBytes` bytes on a UTF-8 character boundary.
std::string truncatedUTF8(std::string_view name, std::size_t maxBytes);

// True when `path`, read lexically, is `folder` or lies below it.
bool isPathInside(const std::filesystem::path& path, const std::filesystem::path& folder);

// `folder` / safeComponent(name, fallback), checked to lie inside `folder` (it always does once
// cleaned; the check guards against future changes of the rule). Throws quor::Error otherwise.
std::filesystem::path appendingSafeComponent(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view fallback = "_");

} // namespace quor
