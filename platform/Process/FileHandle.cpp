/*
 * Owns one file descriptor, with -1 meaning none, and turns failed system calls into ProcessError.
 * write() returns only after all data has gone out, while read() returns whatever one successful
 * call delivers. An empty string from a read means end of file, and readToEnd() relies on that to
 * stop.
 */
#include "platform/Process/FileHandle.h"

#include "platform/Process/ProcessError.h"
#include "platform/Process/SigpipeBlocker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <poll.h>
#include <unistd.h>

namespace quor {

namespace {

// Takes the error as a value, since building the message could change errno.
[[noreturn]] void throwIOError(const char* what, int error) {
    throw ProcessError(ProcessError::Code::ioFailed, std::string(what) + ": " + std::strerror(error));
}

} // namespace

FileHandle::~FileHandle() {
    close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        _fd = std::exchange(other._fd, -1);
    }
    return *this;
}

void FileHandle::close() {
    // The member becomes -1 before the call, so a second close() does nothing; the system may
    // already have given the same number to another file.
    if (_fd >= 0)
        ::close(std::exchange(_fd, -1));
}

void FileHandle::write(std::string_view data) {
    if (_fd < 0)
        throwIOError("write to a closed handle", EBADF);
    // Must live through the whole loop, as any pass can meet a pipe whose reader has gone, which
    // raises SIGPIPE as well as failing with EPIPE.
    SigpipeBlocker blocker;
    while (!data.empty()) {
        const ssize_t written = ::write(_fd, data.data(), data.size());
        if (written < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            // A non-blocking descriptor has no room just now; poll waits for it without a time
            // limit instead of spinning.
            if (error == EAGAIN) {
                pollfd pfd{_fd, POLLOUT, 0};
                ::poll(&pfd, 1, -1);
                continue;
            }
            if (error == EPIPE)
                blocker.noteBrokenPipe();
            throwIOError("write", error);
        }
        // One call may accept only part: if 4 of 10 bytes were written, the next pass sends the
        // other 6.
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string FileHandle::read(std::size_t maximum) {
    if (_fd < 0)
        throwIOError("read from a closed handle", EBADF);
    // At least one byte, because a read into an empty buffer returns 0 and would look like end of
    // file.
    std::string buffer(std::max<std::size_t>(maximum, 1), '\0');
    for (;;) {
        const ssize_t count = ::read(_fd, buffer.data(), buffer.size());
        if (count >= 0) {
            buffer.resize(static_cast<std::size_t>(count));
            return buffer;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            pollfd pfd{_fd, POLLIN, 0};
            ::poll(&pfd, 1, -1);
            continue;
        }
        throwIOError("read", errno);
    }
}

std::optional<std::string> FileHandle::read(std::size_t maximum, std::chrono::milliseconds timeout) {
    if (_fd < 0)
        throwIOError("read from a closed handle", EBADF);
    std::string buffer(std::max<std::size_t>(maximum, 1), '\0');
    // Fixed once, so interrupted waits do not lengthen the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Rounded up so that 0.4 ms left waits 1 ms rather than polling with 0 in a tight loop. A
        // deadline already passed is clamped to 0, as a negative value would make poll wait
        // forever.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{_fd, POLLIN, 0};
        const int ready =
            ::poll(&pfd, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 1'000'000'000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throwIOError("poll", errno);
        }
        // Time ran out: nullopt, distinct from the empty string of end of file.
        if (ready == 0)
            return std::nullopt;
        const ssize_t count = ::read(_fd, buffer.data(), buffer.size());
        if (count >= 0) {
            buffer.resize(static_cast<std::size_t>(count));
            return buffer;
        }
        if (errno != EINTR && errno != EAGAIN)
            throwIOError("read", errno);
    }
}

std::string FileHandle::readToEnd() {
    std::string all;
    for (;;) {
        std::string chunk = read();
        // On a pipe this comes only once every write end is closed, so the call can block until
        // then.
        if (chunk.empty())
            return all;
        all += chunk;
    }
}

} // namespace quor
