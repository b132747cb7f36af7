#pragma once

// The catalog-format generations the Lightroom writer produces, newest first. The raw values are
// stable (they are stored in the application's settings); the name is also the folder of the
// generation's template catalog.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quor {

enum class LRLibraryVersion { v10 = 0, v9 = 1, v8 = 2 };

namespace lr_library_version {

// 0, 1, 2 give v10, v9, v8; any other value nothing.
std::optional<LRLibraryVersion> fromRawValue(std::int64_t rawValue);
std::int64_t rawValue(LRLibraryVersion version);
// "v10", "v9", "v8".
std::string_view name(LRLibraryVersion version);
// The generation whose name equals the ASCII-lower-cased text; v10 for any other text.
LRLibraryVersion fromName(std::string_view text);
// True for the newest generation only.
bool isLatest(LRLibraryVersion version);

} // namespace lr_library_version
} // namespace quor
