#pragma once

// What a run's copies take on the disk they go to. A disk gives every file whole blocks (clusters on
// exFAT, FAT and NTFS): 4 KB on ext4, up to 128 KB a file on exFAT. Twenty thousand small photos take
// far more room there than their bytes, so the room is reckoned file by file. The disk is often chosen
// after the files were counted, so the tally keeps, as it counts, the room at every block size a disk
// format uses (the powers of two from 512 bytes to 64 MB): a few numbers however many files it holds.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quor {

class FileRoomTally {
public:
    // A file of `bytes` at `path` (the file the run copies).
    void add(std::uint64_t bytes, std::string_view path);
    // Every file of `other` too.
    void add(const FileRoomTally& other);
    // `count` files of `bytes` each that the run writes itself (sidecars, derivatives), which no path
    // names before the run.
    void addFiles(std::uint64_t count, std::uint64_t bytes);

    std::uint64_t count() const { return _count; }
    std::uint64_t bytes() const { return _bytes; }
    // The largest file counted and where it lies; empty when none was.
    std::uint64_t largestBytes() const { return _largestBytes; }
    const std::string& largestPath() const { return _largestPath; }

    // The room the files take on a disk that gives a file `allocation` bytes at a time, each file at
    // least one block: exact for a power of two from 512 bytes to 64 MB, and bounded from above for
    // any other (each file then counted a whole block more than its bytes). Their bytes when the block
    // is not known (0).
    std::uint64_t roomOn(std::uint64_t allocation) const;

    bool operator==(const FileRoomTally&) const = default;

private:
    static constexpr int smallestShift = 9;
    static constexpr int largestShift = 26;

    std::uint64_t _count = 0;
    std::uint64_t _bytes = 0;
    std::uint64_t _largestBytes = 0;
    std::string _largestPath;
    // The room at 2^(smallestShift + i) bytes a block.
    std::array<std::uint64_t, largestShift - smallestShift + 1> _rooms{};
};

} // namespace quor
