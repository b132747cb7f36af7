#include "core/Base/DurableWrite.h"

#include "core/Base/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

std::optional<std::uint64_t> bytesOnTheirWay() {
    const FileDescriptor fd(::open("/proc/meminfo", O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen())
        return std::nullopt;
    char text[8192];
    const ssize_t got = ::read(fd.get(), text, sizeof text - 1);
    if (got <= 0)
        return std::nullopt;
    text[got] = '\0';
    std::uint64_t kilobytes = 0;
    int found = 0;
    for (const char* field : {"\nDirty:", "\nWriteback:"}) {
        const char* at = std::strstr(text, field);
        if (!at)
            continue;
        kilobytes += std::strtoull(at + std::strlen(field), nullptr, 10);
        ++found;
    }
    if (found == 0)
        return std::nullopt;
    return kilobytes * 1024;
}

} // namespace quor::durable
