#pragma once

// Where the catalog parser reads its bytes from: a file read with pread (so two parses of one file, or
// one parse on each of two threads, never share a file position), or bytes already in memory. A source
// never changes while it is read; a file that grows or shrinks under the parser only gives short reads.

#include "core/Base/Bytes.h"
#include "core/Base/Expected.h"
#include "core/Base/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace quor {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The number of bytes, as known when the source was opened.
    virtual std::uint64_t size() const = 0;
    // Copies up to `count` bytes from `offset` into `buffer`: the number copied, fewer at the end (0 at
    // or past it), or -1 when the read fails.
    virtual std::int64_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const = 0;
    // The whole content when it already lies in memory (read without copying), else null.
    virtual const std::uint8_t* contiguous() const { return nullptr; }
};

// A file opened read-only; the descriptor is closed with the source.
class FileByteSource final : public ByteSource {
public:
    // The errno of a failed open or fstat; a folder is EISDIR, any other file that is not a regular
    // file (a FIFO, a socket, a device) EINVAL, found without waiting on it.
    static Expected<std::shared_ptr<FileByteSource>, int> open(const std::filesystem::path& path);

    std::uint64_t size() const override { return _size; }
    std::int64_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const override;

    FileByteSource(FileDescriptor fd, std::uint64_t size) : _fd(std::move(fd)), _size(size) {}

private:
    FileDescriptor _fd;
    std::uint64_t _size;
};

// Bytes the source owns, or a view of bytes the caller keeps alive for as long as the source is read.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(Bytes bytes) : _owned(std::move(bytes)), _view(_owned) {}
    explicit MemoryByteSource(std::span<const std::uint8_t> view) : _view(view) {}

    std::uint64_t size() const override { return _view.size(); }
    std::int64_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const override;
    const std::uint8_t* contiguous() const override { return _view.data(); }

private:
    Bytes _owned;
    std::span<const std::uint8_t> _view;
};

} // namespace quor
