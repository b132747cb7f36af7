#include "platform/FileSystem/FolderHandle.h"

#include "platform/FileSystem/DiskCalls.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

std::int64_t nanoseconds(const struct statx_timestamp& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Whether the folder open as `folderFd` lies on a disk served by a process of its own (FUSE): its
// handles name the process's own record of a file, which it numbers anew when the file gets another
// name or leaves the kernel's cache, so they say nothing lasting of the file. On FUSE each fstatfs is a
// round trip to that process, and a run looks at thousands of entries of its disk: a FUSE mount found
// is remembered by the thread (by its device and the mount's own number, `status`'s). Only FUSE is
// remembered: a later mount given both numbers again that is none would only lose the generation
// (kept where there is no birth time), never take a FUSE handle for a lasting one.
bool onFuse(int folderFd, const struct statx& status) {
    constexpr decltype(statfs::f_type) fuseMagic = 0x65735546;
    const std::uint64_t device =
        (static_cast<std::uint64_t>(status.stx_dev_major) << 32) | status.stx_dev_minor;
    const bool mountKnown = (status.stx_mask & STATX_MNT_ID) != 0 && status.stx_mnt_id != 0;
    struct FuseMount {
        std::uint64_t device = 0;
        std::uint64_t id = 0;
    };
    thread_local std::array<FuseMount, 4> known{};
    thread_local std::size_t next = 0;
    if (mountKnown)
        for (const auto& mount : known)
            if (mount.id == status.stx_mnt_id && mount.device == device)
                return true;
    struct statfs disk {};
    const bool fuse = ::fstatfs(folderFd, &disk) == 0 && disk.f_type == fuseMagic;
    if (fuse && mountKnown) {
        known[next] = {device, status.stx_mnt_id};
        next = (next + 1) % known.size();
    }
    return fuse;
}

// What the file system's handle of the entry says of its inode beyond the number, folded into one
// number (never 0); 0 where the file system gives no handles, or none that last (FUSE). Nothing is
// opened and no link followed.
std::uint64_t generationAt(int folderFd, const std::string& name, const struct statx& status) {
    alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + MAX_HANDLE_SZ] = {};
    auto* handle = reinterpret_cast<struct file_handle*>(storage);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    const int saved = errno;
    const int flags = name.empty() ? AT_EMPTY_PATH : 0;
    const bool known = !onFuse(folderFd, status) &&
                       disk_calls::nameToHandleAt(folderFd, name.c_str(), handle, &mount, flags) == 0;
    errno = saved;
    if (!known || handle->handle_bytes > MAX_HANDLE_SZ)
        return 0;
    std::uint64_t folded = 0xCBF29CE484222325ull ^ static_cast<std::uint32_t>(handle->handle_type);
    const unsigned char* bytes = storage + offsetof(struct file_handle, f_handle);
    for (unsigned i = 0; i < handle->handle_bytes; ++i)
        folded = (folded ^ bytes[i]) * 0x100000001B3ull;
    return folded == 0 ? 1 : folded;
}

FileIdentity identityFrom(const struct statx& status, int folderFd, const std::string& name) {
    FileIdentity identity;
    identity.device = (static_cast<std::uint64_t>(status.stx_dev_major) << 32) | status.stx_dev_minor;
    identity.inode = status.stx_ino;
    if (status.stx_mask & STATX_BTIME)
        identity.birthNanoseconds = nanoseconds(status.stx_btime);
    if (identity.birthNanoseconds == 0)
        identity.generation = generationAt(folderFd, name, status);
    return identity;
}

constexpr unsigned kEntryMask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_BTIME |
                                STATX_CTIME | STATX_MTIME | STATX_SIZE | STATX_MNT_ID;

std::optional<FileEntry> entryFrom(int folderFd, const std::string& name) {
    struct statx status {};
    const int flags = AT_SYMLINK_NOFOLLOW | (name.empty() ? AT_EMPTY_PATH : 0);
    if (disk_calls::statxAt(folderFd, name.c_str(), flags, kEntryMask, &status) != 0)
        return std::nullopt;
    FileEntry entry;
    entry.identity = identityFrom(status, folderFd, name);
    entry.state.changeNanoseconds = nanoseconds(status.stx_ctime);
    entry.state.modificationNanoseconds = nanoseconds(status.stx_mtime);
    entry.state.size = status.stx_size;
    entry.state.mode = status.stx_mode;
    entry.state.links = status.stx_nlink;
    entry.isFolder = S_ISDIR(status.stx_mode);
    entry.isRegular = S_ISREG(status.stx_mode);
    entry.toTheSecond = entry.identity.birthNanoseconds == 0 && status.stx_ctime.tv_nsec == 0;
    return entry;
}

} // namespace

std::optional<FileIdentity> identityAt(int folderFd, const std::string& name) {
    struct statx status {};
    const int flags = AT_SYMLINK_NOFOLLOW | (name.empty() ? AT_EMPTY_PATH : 0);
    if (disk_calls::statxAt(folderFd, name.c_str(), flags, STATX_INO | STATX_BTIME | STATX_MNT_ID, &status) !=
        0)
        return std::nullopt;
    return identityFrom(status, folderFd, name);
}

std::optional<FileIdentity> identityOf(int fd) {
    return identityAt(fd, std::string());
}

std::optional<FileEntry> entryAt(int folderFd, const std::string& name) {
    return entryFrom(folderFd, name);
}

std::optional<FileEntry> entryOf(int fd) {
    return entryFrom(fd, std::string());
}

bool isLinkAt(int folderFd, const std::string& name) {
    struct stat status {};
    return ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

int renameWithoutReplacingAt(int fromFolderFd, const std::string& from, int toFolderFd, const std::string& to,
                             NameWithout way) {
    if (way == NameWithout::renameOrLink || way == NameWithout::renaming) {
        if (disk_calls::renameAt(fromFolderFd, from.c_str(), toFolderFd, to.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        if (way == NameWithout::renaming)
            return EOPNOTSUPP;
    }
    struct stat status {};
    if (::fstatat(fromFolderFd, from.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EOPNOTSUPP;
    if (disk_calls::linkAt(fromFolderFd, from.c_str(), toFolderFd, to.c_str(), 0) != 0) {
        // A disk without links answers EPERM (exFAT, FAT) or that it cannot: neither is the user's
        // permission to give.
        const int error = errno;
        return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL ? EOPNOTSUPP
                                                                                           : error;
    }
    ::unlinkat(fromFolderFd, from.c_str(), 0);
    return 0;
}

std::optional<std::vector<std::string>> namesIn(int folderFd) {
    // A descriptor of its own: a listing moves the position of the descriptor it reads.
    const int listing = ::openat(folderFd, ".", kFolderFlags);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        const int error = errno;
        if (listing >= 0)
            ::close(listing);
        errno = error;
        return std::nullopt;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return names;
}

FolderHandle::FolderHandle(FileDescriptor fd, fs::path path)
    : _fd(std::make_shared<FileDescriptor>(std::move(fd))), _path(std::move(path)) {}

FolderHandle FolderHandle::open(const fs::path& path, std::error_code& error) {
    FileDescriptor fd(::open(path.c_str(), kFolderFlags));
    if (!fd.isOpen()) {
        error = lastError();
        return {};
    }
    error.clear();
    return FolderHandle(std::move(fd), path);
}

FolderHandle FolderHandle::of(int folderFd, const fs::path& path, std::error_code& error) {
    FileDescriptor fd(::openat(folderFd, ".", kFolderFlags));
    if (!fd.isOpen()) {
        error = lastError();
        return {};
    }
    error.clear();
    return FolderHandle(std::move(fd), path);
}

FolderHandle FolderHandle::child(const std::string& name, std::error_code& error) const {
    if (!isOpen()) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return {};
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        error = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    FileDescriptor next(::openat(fd(), name.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!next.isOpen()) {
        const int failure = errno;
        // O_NOFOLLOW answers ELOOP for a link, O_DIRECTORY ENOTDIR for a link to a folder on some
        // kernels: the entry itself tells which.
        if ((failure == ELOOP || failure == ENOTDIR) && isLinkAt(fd(), name))
            error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        else
            error.assign(failure, std::generic_category());
        return {};
    }
    error.clear();
    return FolderHandle(std::move(next), _path / name);
}

FolderHandle FolderHandle::walk(const std::vector<std::string>& components, std::error_code& error,
                                fs::path* reached) const {
    if (reached)
        *reached = _path;
    FolderHandle current = again(error);
    if (error)
        return {};
    for (const auto& component : components) {
        if (reached)
            *reached /= component;
        current = current.child(component, error);
        if (error)
            return {};
    }
    return current;
}

FolderHandle FolderHandle::again(std::error_code& error) const {
    if (!isOpen()) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return {};
    }
    return of(fd(), _path, error);
}

std::vector<std::string> componentsBelow(const fs::path& path, const fs::path& folder) {
    std::vector<std::string> parts;
    for (const auto& part : path.lexically_relative(folder)) {
        std::string text = part.string();
        if (!text.empty() && text != ".")
            parts.push_back(std::move(text));
    }
    return parts;
}

} // namespace quor
