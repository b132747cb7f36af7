#pragma once

// How a writer's preparation makes its template copies: a copy never replaces anything, never comes
// from a folder, a device or a pipe, and is made where DestinationClaim hands it (a file at a temporary
// name of the run's, which the claim renames into place only when the copy is whole; a folder at its
// name, already stamped as the run's). And the two ways a writer's task makes and takes back a small
// file of its own at a place of the destination.

#include "platform/FileSystem/DiskFacts.h"
#include "platform/FileSystem/FolderHandle.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quor {
class DestinationClaim;
}

namespace quor::destination_files {

// What a failure of the destination with the system's `error` says to the user: the disk became
// read-only, the disk is full (each with the system's own text), else the system's text.
std::string reasonOf(int error);

// The same where the destination's disk is known (the disk of the folder `folder` the user chose):
// where the disk itself is the cause, the text names its format and what to choose, never the bare
// system text: a file larger than the disk holds (FAT32's 4 GB), a name it refuses (`name`, the one
// being written), a call it lacks (a disk without links answers "Operation not permitted", which is
// no permission the user could give).
std::string reasonOf(int error, const DiskFacts& disk, const std::filesystem::path& folder,
                     std::string_view name = {});

// Whether `disk` refuses the name `name` for one of its entries (a character, a trailing dot or space,
// a reserved device name, a length it does not hold).
// The errno of a write into the file open as `fd` that failed with `error`, `left` bytes still to
// write: ENOSPC where the disk has no room for them (and the allocation unit they may round up to),
// whatever its driver answered (fusefat refuses a write to a full FAT32 disk with EPERM), else `error`.
int fullDiskOr(int error, int fd, std::uint64_t left);

bool refusesName(const DiskFacts& disk, std::string_view name);

// True when anything (a file, a folder, a link, even a dangling one) is at `path`.
bool isTaken(const std::filesystem::path& path);

// Copies the regular file `from` into the new file `to`: never over anything already there
// (O_EXCL: `error` is then file_exists), never from a folder, a device or a pipe, and with the
// system's own error when it fails.
void copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::error_code& error);

// Copies the regular file `from` into the empty file at `to` that a whole put made for it, never into
// anything else at that name (file_exists then), never through a link.
void copyIntoEmptyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error);

// What writes the file at the place it is handed (the empty file at a temporary name, which the caller
// then renames into place when whole: written into, never replaced), or fills the new, empty folder it
// is handed; it sets `error` or throws when it cannot. The place is reached through the folder's
// descriptor, so its path is no path of the user's.
using MakeAt = std::function<void(const std::filesystem::path& at, std::error_code& error)>;

// A MakeAt that copies the regular file `from` (or, with `folder`, the contents of the folder `from`:
// its folders and regular files, nothing else). A source of the other kind is invalid_argument.
MakeAt copyOf(const std::filesystem::path& from, bool folder);

// Writes `bytes` as the new file `name` of the folder open as `folderFd` (at `folder`): never over
// anything (file_exists then), never through a link, all of it or nothing of it left; written down as
// the run's in `claim` when there is one. `made` is set to the file as it was left.
std::error_code writeNewFileAt(int folderFd, const std::string& name, std::string_view bytes,
                               DestinationClaim* claim, std::optional<FileEntry>* made = nullptr);

// Writes `bytes` into the empty file the run reserved at `name` of the folder open as `folderFd` (a
// sidecar's place taken with its copy), through a descriptor of its own: only while that file is the
// run's as it left it (through `claim`; without one, while it is the empty regular file `reserved`
// was, or any empty regular file without `reserved`), never through a link, never exchanged in. A failure
// takes the file back and is the answer (operation_not_permitted: the file at the name is not the run's).
std::error_code fillReservedFileAt(int folderFd, const std::string& name, std::string_view bytes,
                                   DestinationClaim* claim,
                                   const std::optional<FileEntry>& reserved = std::nullopt);

// Writes what the file open as `from` holds over the file open as `to` from its first byte, and cuts
// `to` to that length: its inode and name stay (no O_TRUNC, no rename).
std::error_code copyInPlace(int from, int to);

// Puts what the file open as `fromFd` holds in the place of the file `name` of the folder open as
// `folderFd`, whole or not at all (a new file beside it, exchanged with it), never through a link:
// through the run's claim, only while it is a file the run made as it left it; without a claim (a
// task run on its own), while it is the regular file found there. A failure leaves it as it was.
std::error_code rewriteFileAt(int folderFd, const std::string& name, int fromFd, DestinationClaim* claim);

// Takes back a file a task made at `name` of the folder open as `folderFd`: through the run's claim,
// which removes it only while it is what the run left; without a claim only while it is still `made`.
// True when it is gone.
bool takeBackFileAt(int folderFd, const std::string& name, DestinationClaim* claim,
                    const std::optional<FileEntry>& made);

} // namespace quor::destination_files
