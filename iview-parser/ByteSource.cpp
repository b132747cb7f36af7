/*
 * Opens files for the parser and copies bytes out of them or out of memory. Opening admits regular
 * files only and notes the size once. Both readers take an explicit offset and give a short count
 * at the end of the data, so a caller has to compare the count with what it asked for.
 */
#include "iview-parser/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

Expected<std::shared_ptr<FileByteSource>, int> FileByteSource::open(const std::filesystem::path& path) {
    // Opened without blocking, so that a FIFO or a device never makes the open wait; only a regular
    // file is read, and it is read in blocking mode.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.isOpen())
        return Unexpected(errno);
    struct stat status {};
    // The type is taken from the open descriptor, not the path, so the file checked is the one
    // read even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &status) != 0)
        return Unexpected(errno);
    if (S_ISDIR(status.st_mode))
        return Unexpected(EISDIR);
    if (!S_ISREG(status.st_mode))
        return Unexpected(EINVAL);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Unexpected(errno);
    const auto size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    return std::make_shared<FileByteSource>(std::move(fd), size);
}

std::int64_t FileByteSource::readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // A larger offset would turn negative in the cast to off_t.
    if (offset > largest)
        return 0;
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        if (at > largest)
            break;
        // One pread may return fewer bytes than asked for, so the loop goes on until the count is
        // met or the file ends.
        const ssize_t got = ::pread(_fd.get(), buffer + done, count - done, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Bytes copied before the error are not counted.
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t MemoryByteSource::readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const {
    if (offset >= _view.size())
        return 0;
    // The test above keeps the subtraction from wrapping. With 10 bytes, offset 8 and count 5,
    // this gives 2.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, _view.size() - offset));
    std::memcpy(buffer, _view.data() + offset, n);
    return static_cast<std::int64_t>(n);
}

} // namespace quor
