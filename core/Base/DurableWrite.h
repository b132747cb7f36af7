#pragma once

// Writes that survive a crash or a power cut: the bytes reach the disk before the file is given its
// name, and the name before the caller goes on. Every flush to the disk in the system goes through
// here, so that what counts as written is decided in one place; a small file written whole under its
// name is platform/FileSystem/WholeFile.h's, over these.

#include <filesystem>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace quor::durable {

// Every byte of `bytes` to `fd`, retrying short writes and interruptions.
std::error_code writeAll(int fd, std::string_view bytes);

// The file's data and size on the disk.
std::error_code syncFile(int fd);

// The folder's entries (names made, renamed or removed in it) on the disk.
std::error_code syncFolder(int folderFd);
std::error_code syncFolder(const std::filesystem::path& folder);

} // namespace quor::durable
