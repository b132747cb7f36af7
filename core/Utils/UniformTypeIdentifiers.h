#pragma once

// The uniform type identifiers the system works with, looked up by file-name extension (case does
// not matter). The one table of them: type tests elsewhere ask here.

#include <optional>
#include <string_view>

namespace quor {

inline constexpr std::string_view folderTypeIdentifier = "public.folder";
inline constexpr std::string_view dataTypeIdentifier = "public.data";
inline constexpr std::string_view symbolicLinkTypeIdentifier = "public.symlink";

// Nothing for an extension the table does not know.
std::optional<std::string_view> typeIdentifierForPathExtension(std::string_view extension);

} // namespace quor
