/*
 * Writes bytes to descriptors and flushes files, folders or whole file systems, handing failures
 * back as error codes. Most flushes share one fsync loop, while syncDisk uses syncfs. After a
 * successful flush, tell reports it to the watch held in one process-wide state, which
 * setFlushWatch replaces.
 */
#include "core/Base/DurableWrite.h"

#include "core/Base/FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quor::durable {

namespace {

// Call this straight after the failing call, since any later call may change errno.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// The watch a test installed, and whether there is one: asked first, so that a real run's flushes
// take no lock.
struct Watching {
    std::atomic<bool> installed{false};
    std::mutex mutex;
    FlushWatch watch;
};

Watching& watching() {
    static Watching state;
    return state;
}

void tell(Flushed what, int fd) {
    Watching& state = watching();
    if (!state.installed.load(std::memory_order_acquire))
        return;
    FlushWatch watch;
    {
        std::lock_guard lock(state.mutex);
        // The watch is copied under the lock and called outside it, so a watch may itself flush or
        // call setFlushWatch without deadlocking. A copy taken just before a replacement can still
        // run after it.
        watch = state.watch;
    }
    // The watch may have been removed between the check of the flag and the lock.
    if (watch)
        watch(what, fd);
}

std::error_code flushDescriptor(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return lastError();
    }
    return {};
}

} // namespace

std::error_code writeAll(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A short write only moves the offset: if 4 of 10 bytes were taken, the next call asks for
        // the remaining 6.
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
    const std::error_code error = flushDescriptor(fd);
    if (!error)
        tell(Flushed::file, fd);
    return error;
}

std::error_code syncFolder(int folderFd) {
    std::error_code error = flushDescriptor(folderFd);
    // Some file systems cannot flush a folder on its own; their entries are written with the data.
    if (error == std::errc::invalid_argument || error == std::errc::operation_not_supported)
        error.clear();
    if (!error)
        tell(Flushed::folder, folderFd);
    return error;
}

std::error_code syncFolder(const std::filesystem::path& folder) {
    // A folder can be opened only for reading, which is enough for fsync. O_DIRECTORY makes the
    // call fail on anything else.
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
    // If fstatfs itself fails, the disk still counts as honouring the flush, and syncfs gives the
    // answer.
    honoured = !(::fstatfs(fd, &disk) == 0 && disk.f_type == fuseMagic);
    if (!honoured)
        return {};
    while (::syncfs(fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) {
            // No error together with honoured == false means that nothing was flushed, so callers
            // must look at both results.
            honoured = false;
            return {};
        }
        return lastError();
    }
    tell(Flushed::disk, fd);
    return {};
}

std::error_code syncDiskThroughFile(int fd) {
    const std::error_code error = flushDescriptor(fd);
    // The same fsync as in syncFile, but reported to the watch as a flush of the whole disk.
    if (!error)
        tell(Flushed::disk, fd);
    return error;
}

std::optional<std::uint64_t> bytesOnTheirWay() {
    const FileDescriptor fd(::open("/proc/meminfo", O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen())
        return std::nullopt;
    char text[8192];
    // One byte is kept back for the terminator that strstr needs.
    const ssize_t got = ::read(fd.get(), text, sizeof text - 1);
    if (got <= 0)
        return std::nullopt;
    text[got] = '\0';
    std::uint64_t kilobytes = 0;
    int found = 0;
    // The leading newline ties each name to the start of a line. strtoull skips the padding and
    // stops at the unit: "Dirty: 120 kB" and "Writeback: 8 kB" add up to 128, returned as 131072
    // bytes. One of the two fields is enough for a result.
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

void setFlushWatch(FlushWatch watch) {
    Watching& state = watching();
    std::lock_guard lock(state.mutex);
    // Flag and watch change under one lock, so a flush that sees the flag set waits there until
    // the watch is in place.
    state.installed = static_cast<bool>(watch);
    state.watch = std::move(watch);
}

} // namespace quor::durable
