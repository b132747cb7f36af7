#pragma once

// File helpers of the archive code: whole-file reads and writes that replace their target only once
// the new contents are complete, so a failure never leaves a half-written file in its place.

#include "core/Base/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <sys/types.h>

namespace quor::archivefiles {

// Throws ArchiveFileError when the file cannot be read.
Bytes readFile(const std::filesystem::path& path);

// Writes into a new file beside `path` and renames it over `path`. Throws ArchiveFileError.
void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, mode_t mode);

// Creates an empty file with a fresh name "<folder>/.<stem>.XXXXXX" (mode 0600) and opens it for
// writing; returns its path and descriptor. Throws ArchiveFileError.
std::filesystem::path makeTemporarySibling(const std::filesystem::path& folder, std::string_view stem,
                                           int& fd);

// Creates a fresh, empty folder "<folder>/.<stem>.XXXXXX" (mode 0700). Throws ArchiveFileError.
std::filesystem::path makeTemporaryFolder(const std::filesystem::path& folder, std::string_view stem);

} // namespace quor::archivefiles
