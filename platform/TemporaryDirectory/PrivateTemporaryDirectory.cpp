#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include "core/Base/FileDescriptor.h"
#include "platform/FileSystem/TreeRemoval.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

using Code = TemporaryDirectoryError::Code;

bool isPlainName(std::string_view name) {
    return name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

int openFolder(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Takes the lock of `fd` (exclusive, waiting when `wait`); false when it is held elsewhere or the
// file system has no such locks.
bool takeLock(int fd, bool wait) {
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Everything in a process's own folder is the process's: nothing else writes there.
TreeRemovalOutcome removeContents(int folder) {
    std::error_code error;
    const FolderHandle handle = FolderHandle::of(folder, {}, error);
    if (error)
        return {false, error.message()};
    return removeOwnedContents(handle, owningEverything());
}

// Removes the folders of ended processes in the open user's folder (whose lock the caller holds),
// but `keep`. A folder counts as an ended process's only when it is a folder of ours, not a link,
// named as processes name theirs, and its lock can be taken.
std::size_t removeEndedProcessesFoldersIn(int user, std::string_view keep) {
    std::vector<std::string> names;
    for (auto& name : namesIn(user).value_or(std::vector<std::string>{})) {
        if (name.rfind(PrivateTemporaryDirectory::processFolderPrefix, 0) == 0 && name != keep)
            names.push_back(std::move(name));
    }
    std::size_t removed = 0;
    for (const std::string& name : names) {
        const FileDescriptor folder(openFolder(user, name.c_str()));
        if (!folder.isOpen())
            continue;
        struct stat info {};
        if (::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (!takeLock(folder.get(), false))
            continue; // its process lives (or the file system cannot tell)
        if (removeContents(folder.get()).removed && ::unlinkat(user, name.c_str(), AT_REMOVEDIR) == 0)
            ++removed;
    }
    return removed;
}

// Opens the user's folder `<base>/<name>`, making it when needed, after the checks that it is ours.
FileDescriptor openUserFolder(const std::filesystem::path& base, const std::filesystem::path& path) {
    // The base may be a link (a configured $TMPDIR often is), but if anyone may write into it, only
    // the sticky bit keeps them from renaming our folder away and putting theirs in its place.
    struct stat baseInfo {};
    if (::stat(base.c_str(), &baseInfo) != 0)
        throw TemporaryDirectoryError(Code::cannotCreate, base, std::strerror(errno));
    if (!S_ISDIR(baseInfo.st_mode))
        throw TemporaryDirectoryError(Code::unsafeLocation, base, "not a folder");
    if ((baseInfo.st_mode & S_IWOTH) != 0 && (baseInfo.st_mode & S_ISVTX) == 0)
        throw TemporaryDirectoryError(Code::unsafeLocation, base,
                                      "writable by everyone without the sticky bit");

    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw TemporaryDirectoryError(Code::cannotCreate, path, std::strerror(errno));

    FileDescriptor folder(openFolder(AT_FDCWD, path.c_str()));
    if (!folder.isOpen()) {
        const int error = errno;
        if (error == ELOOP)
            throw TemporaryDirectoryError(Code::unsafeLocation, path, "is a symbolic link");
        if (error == ENOTDIR)
            throw TemporaryDirectoryError(Code::unsafeLocation, path, "not a folder");
        throw TemporaryDirectoryError(Code::cannotCreate, path, std::strerror(error));
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0)
        throw TemporaryDirectoryError(Code::cannotCreate, path, std::strerror(errno));
    if (info.st_uid != ::geteuid())
        throw TemporaryDirectoryError(Code::unsafeLocation, path, "owned by another user");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw TemporaryDirectoryError(Code::unsafeLocation, path, "writable by other users");
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0)
        throw TemporaryDirectoryError(Code::unsafeLocation, path,
                                      std::string("cannot restrict permissions: ") + std::strerror(errno));
    return folder;
}

// Whether the folder open as `fd` is still the one at `path` (not removed or replaced since).
bool isStillAt(int fd, const std::filesystem::path& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && S_ISDIR(named.st_mode) &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Removes the user's folder at `path` when nothing is left in it, under its lock, so that the last
// process to end leaves the temporary folder as it found it. A process making its folder there holds
// the lock (this one then leaves the folder to it), and re-checks after taking the lock that the folder
// is still at its path.
void removeUserFolderWhenEmpty(const std::filesystem::path& path) {
    const FileDescriptor user(openFolder(AT_FDCWD, path.c_str()));
    if (!user.isOpen() || !takeLock(user.get(), false) || !isStillAt(user.get(), path))
        return;
    ::rmdir(path.c_str()); // only when empty: a hand-off file or another process's folder keeps it
}

} // namespace

PrivateTemporaryDirectory::PrivateTemporaryDirectory(std::filesystem::path base, std::string folderName)
    : _base(std::move(base)), _folderName(std::move(folderName)) {}

PrivateTemporaryDirectory::~PrivateTemporaryDirectory() {
    std::lock_guard lock(_mutex);
    removeProcessFolder();
}

const PrivateTemporaryDirectory& PrivateTemporaryDirectory::shared() {
    // Never destroyed, so that what is destroyed at exit after it may still ask for it (and be told
    // that the process is ending).
    static const PrivateTemporaryDirectory& instance = *[] {
        const auto* made = new PrivateTemporaryDirectory(defaultBase(), defaultFolderName());
        std::atexit([] { shared().end(); });
        return made;
    }();
    return instance;
}

std::filesystem::path PrivateTemporaryDirectory::defaultBase() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && tmpdir[0] == '/')
        return tmpdir;
    return "/tmp";
}

std::string PrivateTemporaryDirectory::defaultFolderName() {
    return fmt::format("quor-{}", ::geteuid());
}

std::filesystem::path PrivateTemporaryDirectory::userRoot() const {
    const std::filesystem::path path = _base / _folderName;
    openUserFolder(_base, path);
    return path;
}

std::filesystem::path PrivateTemporaryDirectory::root() const {
    std::lock_guard lock(_mutex);
    if (_ended)
        throw TemporaryDirectoryError(Code::cannotCreate, _base / _folderName, "the process is ending");
    if (_processFolder >= 0 && _owner == ::getpid()) {
        struct stat info {};
        if (::lstat(_processPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_dev == _processDevice && info.st_ino == _processInode)
            return _processPath;
        // Removed under the process (someone emptied the temporary folder): a new one is made.
    }
    if (_processFolder >= 0) {
        // A child of fork() closes only its copy: the lock stays with the parent's.
        ::close(_processFolder);
        _processFolder = -1;
    }

    const std::filesystem::path userPath = _base / _folderName;
    FileDescriptor user = openUserFolder(_base, userPath);
    // Held until the folder is made and locked and the ended processes' folders are gone (released when
    // `user` closes).
    bool locked = takeLock(user.get(), true);
    // The last process to end removes the user's folder when it is empty, under this lock: one removed
    // between the opening and the lock is made again.
    for (int attempt = 0; locked && !isStillAt(user.get(), userPath) && attempt < 8; ++attempt) {
        user = openUserFolder(_base, userPath);
        locked = takeLock(user.get(), true);
    }
    const std::string pattern =
        (userPath / fmt::format("{}{}-XXXXXX", processFolderPrefix, ::getpid())).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw TemporaryDirectoryError(Code::cannotCreate, pattern, std::strerror(errno));
    const std::filesystem::path made(buffer.data());
    FileDescriptor folder(openFolder(user.get(), made.filename().c_str()));
    struct stat info {};
    if (!folder.isOpen() || ::fstat(folder.get(), &info) != 0) {
        const int error = errno;
        ::unlinkat(user.get(), made.filename().c_str(), AT_REMOVEDIR);
        throw TemporaryDirectoryError(Code::cannotCreate, made, std::strerror(error));
    }
    takeLock(folder.get(), false);
    if (locked)
        removeEndedProcessesFoldersIn(user.get(), made.filename().string());

    _processFolder = folder.release();
    _processPath = made;
    _processDevice = info.st_dev;
    _processInode = info.st_ino;
    _owner = ::getpid();
    return _processPath;
}

std::filesystem::path PrivateTemporaryDirectory::makeUniqueDirectory(std::string_view prefix) const {
    if (!isPlainName(prefix))
        throw TemporaryDirectoryError(Code::invalidName, _base / _folderName, "invalid folder prefix");
    const std::string pattern = (root() / (std::string(prefix) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw TemporaryDirectoryError(Code::cannotCreate, pattern, std::strerror(errno));
    return std::filesystem::path(buffer.data());
}

void PrivateTemporaryDirectory::removeItem(std::string_view name) const {
    if (name.empty() || !isPlainName(name))
        throw TemporaryDirectoryError(Code::invalidName, _base / _folderName, "invalid item name");
    const std::filesystem::path folderPath = root();
    std::error_code error;
    const FolderHandle folder = FolderHandle::open(folderPath, error);
    if (error)
        throw TemporaryDirectoryError(Code::cannotRemove, folderPath, error.message());
    const auto outcome = removeOwnedEntry(folder, std::string(name), owningEverything());
    if (!outcome.removed)
        throw TemporaryDirectoryError(Code::cannotRemove, folderPath / std::string(name), outcome.failure);
}

std::size_t PrivateTemporaryDirectory::removeEndedProcessesFolders() const {
    // In the order root() takes them: this object's lock, then the user's folder's.
    std::lock_guard lock(_mutex);
    const std::filesystem::path userPath = _base / _folderName;
    const FileDescriptor user = openUserFolder(_base, userPath);
    if (!takeLock(user.get(), true))
        return 0;
    const std::string own = _processFolder >= 0 ? _processPath.filename().string() : std::string();
    return removeEndedProcessesFoldersIn(user.get(), own);
}

void PrivateTemporaryDirectory::end() const {
    std::lock_guard lock(_mutex);
    removeProcessFolder();
    _ended = true;
}

void PrivateTemporaryDirectory::removeProcessFolder() const {
    if (_processFolder < 0)
        return;
    if (_owner == ::getpid()) {
        // The folder is removed only while its path still leads to it.
        struct stat info {};
        if (removeContents(_processFolder).removed && ::lstat(_processPath.c_str(), &info) == 0 &&
            info.st_dev == _processDevice && info.st_ino == _processInode &&
            ::rmdir(_processPath.c_str()) == 0)
            removeUserFolderWhenEmpty(_processPath.parent_path());
    }
    ::close(_processFolder);
    _processFolder = -1;
}

std::filesystem::path temporaryDirectory() {
    return PrivateTemporaryDirectory::shared().root();
}

} // namespace quor
