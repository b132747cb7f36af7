#pragma once

// How a writer's preparation makes its template copies: a copy never replaces anything, never comes
// from a folder, a device or a pipe, and is made at the temporary name DestinationClaim hands it, which
// the claim renames into place only when the copy is whole.

#include <filesystem>
#include <functional>
#include <system_error>

namespace quor::destination_files {

// True when anything (a file, a folder, a link, even a dangling one) is at `path`.
bool isTaken(const std::filesystem::path& path);

// Copies the regular file `from` into the new file `to`: never over anything already there
// (O_EXCL: `error` is then file_exists), never from a folder, a device or a pipe, and with the
// system's own error when it fails.
void copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::error_code& error);

// What writes a new file or folder at the place it is handed (a temporary name, which the caller
// then renames into place when whole); it sets `error` or throws when it cannot.
using MakeAt = std::function<void(const std::filesystem::path& at, std::error_code& error)>;

// A MakeAt that copies the regular file `from` (or, with `folder`, the folder `from`: its folders and
// regular files, nothing else). A source of the other kind is invalid_argument.
MakeAt copyOf(const std::filesystem::path& from, bool folder);

} // namespace quor::destination_files
