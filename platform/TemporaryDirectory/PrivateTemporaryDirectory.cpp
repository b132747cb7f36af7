#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include "core/Base/FileDescriptor.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

using Code = TemporaryDirectoryError::Code;

bool isPlainName(std::string_view name) {
    return name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

PrivateTemporaryDirectory::PrivateTemporaryDirectory(std::filesystem::path base, std::string folderName)
    : _base(std::move(base)), _folderName(std::move(folderName)) {}

const PrivateTemporaryDirectory& PrivateTemporaryDirectory::shared() {
    static const PrivateTemporaryDirectory instance(defaultBase(), defaultFolderName());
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

std::filesystem::path PrivateTemporaryDirectory::root() const {
    const std::filesystem::path path = _base / _folderName;

    // The base may be a link (a configured $TMPDIR often is), but if anyone may write into it, only
    // the sticky bit keeps them from renaming our folder away and putting theirs in its place.
    struct stat baseInfo {};
    if (::stat(_base.c_str(), &baseInfo) != 0)
        throw TemporaryDirectoryError(Code::cannotCreate, _base, std::strerror(errno));
    if (!S_ISDIR(baseInfo.st_mode))
        throw TemporaryDirectoryError(Code::unsafeLocation, _base, "not a folder");
    if ((baseInfo.st_mode & S_IWOTH) != 0 && (baseInfo.st_mode & S_ISVTX) == 0)
        throw TemporaryDirectoryError(Code::unsafeLocation, _base,
                                      "writable by everyone without the sticky bit");

    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw TemporaryDirectoryError(Code::cannotCreate, path, std::strerror(errno));

    const FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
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
    return path;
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
    const std::filesystem::path path = root() / std::string(name);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec)
        throw TemporaryDirectoryError(Code::cannotRemove, path, ec.message());
}

std::filesystem::path temporaryDirectory() {
    return PrivateTemporaryDirectory::shared().root();
}

} // namespace quor
