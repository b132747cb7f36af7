#pragma once

// A small file written so that whoever reads it by its name finds either what was there before or the
// whole new contents, never a part: the contents go into a new file beside it, which is then renamed
// over it.

#include <filesystem>
#include <string_view>

#include <sys/types.h>

namespace quor {

// Writes `contents` into the new file `temporary` (made exclusively with `permissions`, never through
// a link) and renames it to `path`, replacing what is there. No sync: the rename's all-or-nothing is
// what counts, not that the file reached the disk. On failure the temporary file is removed and a
// std::system_error is thrown with the system's error and "cannot create \"<temporary>\"" or "cannot
// write \"<path>\"".
void writeReplacing(const std::filesystem::path& path, const std::filesystem::path& temporary,
                    std::string_view contents, mode_t permissions);

} // namespace quor
