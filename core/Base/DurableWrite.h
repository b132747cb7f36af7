#pragma once

// Writes that survive a crash or a power cut: the bytes reach the disk before the file is given its
// name, and the name before the caller goes on. Every flush to the disk in the system goes through
// here, so that what counts as written is decided in one place.

#include <filesystem>
#include <functional>
#include <string>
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

// Called with the temporary file's name once its bytes are on the disk, before it is renamed into
// place (tests use it to stop a write at that point).
using BeforeRename = std::function<void(const std::string& temporaryName)>;

// Writes `bytes` into a new file in the folder open as `folderFd` (a temporary name of its own,
// O_EXCL, no link followed, `mode`), flushes it, renames it to `name` (over what was there) and
// flushes the folder. Nothing is left under the temporary name when it fails.
std::error_code replaceFileAt(int folderFd, const std::string& name, std::string_view bytes, mode_t mode,
                              const BeforeRename& beforeRename = {});

} // namespace quor::durable
