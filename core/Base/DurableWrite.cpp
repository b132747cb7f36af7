#include "core/Base/DurableWrite.h"

#include "core/Base/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

std::error_code syncDisk(int fd, bool& honoured) {
    // A FUSE file system's own process decides what reaches its disk; syncfs only asks the kernel's
    // page cache.
    constexpr decltype(statfs::f_type) fuseMagic = 0x65735546;
    struct statfs disk {};
    honoured = !(::fstatfs(fd, &disk) == 0 && disk.f_type == fuseMagic);
    if (!honoured)
        return {};
    while (::syncfs(fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) {
            honoured = false;
            return {};
        }
        return lastError();
    }
    return {};
}

} // namespace quor::durable
