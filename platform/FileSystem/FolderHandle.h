#pragma once

// A folder reached without following a link, the one way the program walks into a folder it writes
// (a conversion's destination, its private temporary folder): from an anchor the caller opened as
// the user named it (links above the anchor are the user's choice), one component at a time with
// O_NOFOLLOW, so that nothing below the anchor can lead anywhere else. A link met on the way is
// refused, whether it leads out or stays inside.
//
// Also the identity of what a folder entry is (which file a name holds now) with the state anyone's
// write changes, and the names of a folder's entries.

#include "core/Base/FileDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quor {

// Which file or folder a directory entry leads to. The birth time tells a file made at the same
// inode later apart where the file system keeps it (0 where it does not); where it does not, the
// inode's generation does, as the file system's handle of the inode carries it (ext4 and tmpfs give a
// reused inode a new one; 0 where the file system gives no handles).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t birthNanoseconds = 0;
    std::uint64_t generation = 0;

    bool operator==(const FileIdentity&) const = default;
    // Whether it tells a file from a later one at the same inode at all: a birth time or a generation.
    bool isWhole() const { return birthNanoseconds != 0 || generation != 0; }
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const noexcept {
        return static_cast<std::size_t>(identity.inode * 0x9E3779B97F4A7C15ull ^ identity.device ^
                                        static_cast<std::uint64_t>(identity.birthNanoseconds) ^
                                        identity.generation);
    }
};

// What a write, a truncation, a copy over the file (which keeps its inode), a rename, a change of its
// rights or attributes or a new link to it changes: the change time (to the nanosecond where the file
// system keeps it, else to the second), the modification time, the size, the rights and the number of
// links. Where a file system keeps no birth times, an identity alone cannot tell a file from a later
// one given the same inode; the identity and this state together can, but for what another hand does
// within the change time's resolution (`toTheSecond`).
struct FileState {
    std::int64_t changeNanoseconds = 0;
    std::int64_t modificationNanoseconds = 0;
    std::uint64_t size = 0;
    std::uint32_t mode = 0;
    std::uint32_t links = 0;

    bool operator==(const FileState&) const = default;
};

// One folder entry as a look finds it.
struct FileEntry {
    FileIdentity identity;
    FileState state;
    bool isFolder = false;
    bool isRegular = false;
    // The file system keeps no birth time and its change time is to the second (ext4 with 128-byte
    // inodes): a change another hand makes in the second of the last one leaves the state as it was.
    bool toTheSecond = false;
};

// What is at `name` in the folder open as `folderFd`, no link followed; nothing when nothing is
// there (or it cannot be looked at). An empty name is the folder itself.
std::optional<FileIdentity> identityAt(int folderFd, const std::string& name);
// The file open as `fd`.
std::optional<FileIdentity> identityOf(int fd);
// The same looks, with the entry's state and kind (one statx each).
std::optional<FileEntry> entryAt(int folderFd, const std::string& name);
std::optional<FileEntry> entryOf(int fd);

// Whether `name` in the folder open as `folderFd` is a symbolic link.
bool isLinkAt(int folderFd, const std::string& name);

// The ways an entry can get a name without replacing what is there: a rename that replaces nothing,
// or a link (which fails on a taken name) and the loss of the first name.
enum class NameWithout {
    renameOrLink, // the rename, else the link where the file system has no such rename
    renaming,     // the rename only
    linking,      // the link only
};

// Gives the entry `from` of the folder open as `fromFolderFd` the name `to` in the folder open as
// `toFolderFd`, never over anything, the way `way` says: 0, else the errno (EEXIST: the name is
// taken; EOPNOTSUPP: the disk names nothing that way, as a folder cannot be linked and exFAT or FAT
// link nothing).
int renameWithoutReplacingAt(int fromFolderFd, const std::string& from, int toFolderFd, const std::string& to,
                             NameWithout way = NameWithout::renameOrLink);

// The names in the folder open as `folderFd` but "." and ".." (the folder's own position is not
// moved); nothing when it cannot be listed (errno tells why).
std::optional<std::vector<std::string>> namesIn(int folderFd);

class FolderHandle {
public:
    FolderHandle() = default;

    // The anchor: the folder at `path` as the user named it (links on the way followed); an unopened
    // handle and `error` when it cannot be opened.
    static FolderHandle open(const std::filesystem::path& path, std::error_code& error);

    // The folder open as `folderFd` (a descriptor of its own), named `path` in what it reports.
    static FolderHandle of(int folderFd, const std::filesystem::path& path, std::error_code& error);

    // The folder `name` of this one, never through a link: `error` is too_many_symbolic_link_levels
    // for a link, not_a_directory for anything else that is no folder, the system's otherwise.
    FolderHandle child(const std::string& name, std::error_code& error) const;

    // The folder `components` below this one. On failure `error` is child()'s for the first component
    // that cannot be opened, and `reached` that component's path.
    FolderHandle walk(const std::vector<std::string>& components, std::error_code& error,
                      std::filesystem::path* reached = nullptr) const;

    // Another handle of the same folder (its own descriptor, its own listing position).
    FolderHandle again(std::error_code& error) const;

    bool isOpen() const { return _fd && _fd->isOpen(); }
    // The descriptor, shared with every copy of this handle.
    std::shared_ptr<const FileDescriptor> descriptor() const { return _fd; }
    int fd() const { return _fd ? _fd->get() : -1; }
    const std::filesystem::path& path() const { return _path; }
    std::optional<FileIdentity> identity() const { return isOpen() ? identityOf(fd()) : std::nullopt; }

private:
    FolderHandle(FileDescriptor fd, std::filesystem::path path);

    std::shared_ptr<FileDescriptor> _fd;
    std::filesystem::path _path;
};

// The components of `path` below `folder` (which it lies in), without "." or empty ones.
std::vector<std::string> componentsBelow(const std::filesystem::path& path,
                                         const std::filesystem::path& folder);

} // namespace quor
