/*
 * Keeps running totals of file sizes and, beside them, the room those files take at each block
 * size in the table. Each way of adding files updates the count, the bytes and the whole table
 * together, so roomOn can answer later without seeing the files again. Byte and room totals that
 * would pass the 64-bit limit stay at its maximum instead of wrapping round to a small number.
 */
#include "app/src/UI/Conversion/FileRoom.h"

#include <bit>
#include <limits>

namespace quor {

namespace {

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

// The blocks of `block` bytes a file of `bytes` takes, at least one, times the block.
std::uint64_t blocksOf(std::uint64_t bytes, std::uint64_t block) {
    // 5000 bytes at a block of 4096 fill 1 block and leave a remainder, so they take 2 blocks,
    // 8192 bytes.
    const std::uint64_t blocks = bytes == 0 ? 1 : bytes / block + (bytes % block != 0 ? 1 : 0);
    return blocks > std::numeric_limits<std::uint64_t>::max() / block
               ? std::numeric_limits<std::uint64_t>::max()
               : blocks * block;
}

} // namespace

void FileRoomTally::add(std::uint64_t bytes, std::string_view path) {
    ++_count;
    _bytes = saturatingAdd(_bytes, bytes);
    // The empty path stands for no file yet, so a first file of 0 bytes is still named; of equal
    // sizes the first one counted stays.
    if (bytes > _largestBytes || _largestPath.empty()) {
        _largestBytes = bytes;
        _largestPath = path;
    }
    for (std::size_t i = 0; i < _rooms.size(); ++i)
        _rooms[i] = saturatingAdd(_rooms[i], blocksOf(bytes, std::uint64_t{1} << (smallestShift + i)));
}

void FileRoomTally::add(const FileRoomTally& other) {
    if (other._count == 0)
        return;
    _count = saturatingAdd(_count, other._count);
    _bytes = saturatingAdd(_bytes, other._bytes);
    if (other._largestBytes > _largestBytes || _largestPath.empty()) {
        _largestBytes = other._largestBytes;
        _largestPath = other._largestPath;
    }
    for (std::size_t i = 0; i < _rooms.size(); ++i)
        _rooms[i] = saturatingAdd(_rooms[i], other._rooms[i]);
}

// Reckons one file and multiplies, so the cost does not grow with count. The largest file is left
// alone, as these files have no path to show.
void FileRoomTally::addFiles(std::uint64_t count, std::uint64_t bytes) {
    if (count == 0)
        return;
    const auto times = [count](std::uint64_t each) {
        return each != 0 && count > std::numeric_limits<std::uint64_t>::max() / each
                   ? std::numeric_limits<std::uint64_t>::max()
                   : count * each;
    };
    _count = saturatingAdd(_count, count);
    _bytes = saturatingAdd(_bytes, times(bytes));
    for (std::size_t i = 0; i < _rooms.size(); ++i)
        _rooms[i] = saturatingAdd(_rooms[i], times(blocksOf(bytes, std::uint64_t{1} << (smallestShift + i))));
}

std::uint64_t FileRoomTally::roomOn(std::uint64_t allocation) const {
    if (allocation == 0)
        return _bytes;
    if (std::has_single_bit(allocation)) {
        // 4096 is 2^12, so its room is at index 12 - 9 = 3.
        const int shift = std::countr_zero(allocation);
        if (shift >= smallestShift && shift <= largestShift)
            return _rooms[static_cast<std::size_t>(shift - smallestShift)];
    }
    // A file takes less than its bytes and a block more.
    const std::uint64_t slack = _count > std::numeric_limits<std::uint64_t>::max() / allocation
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : _count * allocation;
    return saturatingAdd(_bytes, slack);
}

} // namespace quor
