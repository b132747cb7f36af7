#pragma once

// An owned file descriptor: the parent's end of a pipe to a child process. Closed on destruction.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fileDescriptor) : _fd(fileDescriptor) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int fileDescriptor() const { return _fd; }
    bool isOpen() const { return _fd >= 0; }
    void close();

    // Writes all of `data`. A reader that went away is a ProcessError (ioFailed), never a SIGPIPE
    // that ends our own process.
    void write(std::string_view data);

    // Up to `maximum` bytes, waiting until some arrive; empty at end of file. Throws ProcessError
    // (ioFailed) on a read error.
    std::string read(std::size_t maximum = 65536);
    // As read(maximum), but nullopt when nothing arrived within `timeout`.
    std::optional<std::string> read(std::size_t maximum, std::chrono::milliseconds timeout);
    // Everything up to end of file.
    std::string readToEnd();

private:
    int _fd = -1;
};

} // namespace quor
