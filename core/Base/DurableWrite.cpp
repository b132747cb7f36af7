#include "core/Base/DurableWrite.h"

#include "core/Base/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace quor::durable {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

} // namespace

std::error_code writeAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        written += static_cast<std::size_t>(n);
    }
    return {};
}

std::error_code syncFile(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return lastError();
    }
    return {};
}

std::error_code syncFolder(int folderFd) {
    const std::error_code error = syncFile(folderFd);
    // Some file systems cannot flush a folder on its own; their entries are written with the data.
    if (error == std::errc::invalid_argument || error == std::errc::operation_not_supported)
        return {};
    return error;
}

std::error_code syncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return lastError();
    return syncFolder(fd.get());
}

std::error_code replaceFileAt(int folderFd, const std::string& name, std::string_view bytes, mode_t mode,
                              const BeforeRename& beforeRename) {
    std::random_device random;
    FileDescriptor file;
    std::string temporary;
    for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
        temporary = "." + name + "." + std::to_string(random()) + ".tmp";
        file.reset(::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            mode));
        if (!file.isOpen() && errno != EEXIST)
            return lastError();
    }
    if (!file.isOpen())
        return std::make_error_code(std::errc::file_exists);
    const auto fail = [&](std::error_code error) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return error;
    };
    // The mode given at creation is narrowed by the umask: the file gets exactly `mode`.
    if (::fchmod(file.get(), mode) != 0)
        return fail(lastError());
    if (auto error = writeAll(file.get(), bytes))
        return fail(error);
    if (auto error = syncFile(file.get()))
        return fail(error);
    if (::close(file.release()) != 0)
        return fail(lastError());
    if (beforeRename)
        beforeRename(temporary);
    if (::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
        return fail(lastError());
    return syncFolder(folderFd);
}

} // namespace quor::durable
