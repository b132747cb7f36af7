#pragma once

// How much disk space the regular files of chosen kinds take inside a folder tree.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace quor {

// The allocated bytes of every regular file below `folder` (hidden files and package insides
// included, symbolic links not followed) whose extension, lower-cased, is in `types` (lower-case,
// without dot). A file with another extension is logged at level warning and skipped; one without
// extension is skipped silently. Throws std::filesystem::filesystem_error when the tree cannot be
// walked or a file cannot be examined (the sum is dropped), and quor::Error when the total does not
// fit in 64 bits.
std::uint64_t allocatedSizeOfDirectory(const std::filesystem::path& folder,
                                       const std::set<std::string>& types);

} // namespace quor
