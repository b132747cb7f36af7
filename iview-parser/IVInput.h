#pragma once

// The parser's reading of one source (internal to the parser). Every read names a position and a
// length and either gets all of those bytes or a status: seekFailed for a position before the start,
// shortRead when the bytes run past the end (nothing is allocated for them then), limitExceeded once
// the parse has asked for more than its budget, noMemory when a buffer cannot be had.
//
// view() answers from a window that reads ahead while the reads go forward, so a catalog whose blocks
// follow each other costs one system call per window rather than one per field; its answer lives until
// the next view(). load() gives bytes that stay while other reads go on (a chunk that is walked while
// the INFO blocks it names are read). A source in memory is never copied.

#include "iview-parser/ByteSource.h"
#include "iview-parser/IVParser.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quor {

class IVInput {
public:
    // `budget`: the most bytes the parse may ask for, views and loads together.
    IVInput(const ByteSource& source, std::uint64_t budget);

    std::uint64_t size() const { return _size; }
    // Whether `count` bytes from `position` lie inside the source (no read, no budget).
    bool inside(std::int64_t position, std::uint64_t count) const;

    IVStatus view(std::int64_t position, std::size_t count, std::span<const std::uint8_t>& out);

    // Bytes kept by their holder.
    struct Loaded {
        std::vector<std::uint8_t> buffer;
        std::span<const std::uint8_t> bytes;
    };
    IVStatus load(std::int64_t position, std::uint64_t count, Loaded& out);

    // The bytes asked for so far.
    std::uint64_t consumed() const { return _consumed; }

private:
    IVStatus account(std::int64_t position, std::uint64_t count);

    const ByteSource& _source;
    const std::uint8_t* _memory;
    std::uint64_t _size;
    std::uint64_t _budget;
    std::uint64_t _consumed = 0;
    std::vector<std::uint8_t> _window;
    std::uint64_t _windowStart = 0;
    std::size_t _windowLength = 0;
    std::size_t _readAhead;
};

inline std::uint16_t ivU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t ivU32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline std::uint64_t ivU64(const std::uint8_t* p) {
    return (static_cast<std::uint64_t>(ivU32(p)) << 32) | ivU32(p + 4);
}

} // namespace quor
