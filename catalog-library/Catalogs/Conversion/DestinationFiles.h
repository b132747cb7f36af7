#pragma once

// The file operations a writer's preparation puts its template copies and folders into the
// destination with: a copy never replaces anything, and every folder made is remembered so that a
// failed preparation can take back exactly what it made. DestinationClaim puts each copy into place
// whole under the run's own temporary name.

#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

namespace quor::destination_files {

// True when anything (a file, a folder, a link, even a dangling one) is at `path`.
bool isTaken(const std::filesystem::path& path);

// Copies the regular file `from` into the new file `to`: never over anything already there
// (O_EXCL: `error` is then file_exists), never from a folder, a device or a pipe, and with the
// system's own error when it fails.
void copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::error_code& error);

// Gives `from` the name `to` unless something already has it (file_exists then).
void renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::error_code& error);

// What writes a new file or folder at the place it is handed (a temporary name, which the caller
// then renames into place when whole); it sets `error` or throws when it cannot.
using MakeAt = std::function<void(const std::filesystem::path& at, std::error_code& error)>;

// A MakeAt that copies the regular file `from` (or, with `folder`, the folder `from`: its folders and
// regular files, nothing else). A source of the other kind is invalid_argument.
MakeAt copyOf(const std::filesystem::path& from, bool folder);

// The folder and its missing parents; each folder made is appended to `made`, outermost first. A
// plain file in the way is not_a_directory.
void makeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made,
                 std::error_code& error);

} // namespace quor::destination_files
