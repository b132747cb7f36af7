#pragma once

// Writes that survive a crash or a power cut: the bytes reach the disk before the file is given its
// name, and the name before the caller goes on. Every flush to the disk in the system goes through
// here, so that what counts as written is decided in one place; a small file written whole under its
// name is platform/FileSystem/WholeFile.h's, over these.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace quor::durable {

// Every byte of `bytes` to `fd`, retrying short writes and interruptions.
std::error_code writeAll(int fd, std::string_view bytes);

// The file's data and size on the disk.
std::error_code syncFile(int fd);

// The folder's entries (names made, renamed or removed in it) on the disk.
std::error_code syncFolder(int folderFd);
std::error_code syncFolder(const std::filesystem::path& folder);

// Everything written to the file system that the file or folder open as `fd` lies on, on the disk:
// every file's bytes and size and every folder's entries, in one flush (syncfs), as a journaling file
// system commits them. `honoured` is false where the file system does not flush that way (one served
// by a process of its own, FUSE, or one that answers that it cannot): the caller then flushes each
// file and folder it wrote itself. An error (a failing disk) says that not all of it is there.
std::error_code syncDisk(int fd, bool& honoured);

// Everything written to a disk whose every fsync flushes all of it (DiskFacts::flushesWholeDiskAtEachFsync:
// exfat-fuse writes out all it holds and flushes its device): one fsync of the file open as `fd` on
// it, which counts as a flush of the whole disk.
std::error_code syncDiskThroughFile(int fd);

// What the kernel holds of all writes to every disk that has not reached its disk yet (its dirty
// pages and those being written back), in bytes; nothing where it cannot be read. One look at a small
// file of the kernel's: a flush that takes a while says how far it is by it.
std::optional<std::uint64_t> bytesOnTheirWay();

// What a flush put on the disk: a file's data, a folder's entries, or everything on the disk a
// descriptor lies on.
enum class Flushed { file, folder, disk };
// Tests: told of every flush that reached the disk, as it returns (`fd`: the descriptor it was asked
// of, still open), while it is in force; a flush of the whole disk only where the disk honoured it.
// Empty in a real run.
using FlushWatch = std::function<void(Flushed what, int fd)>;
void setFlushWatch(FlushWatch watch);

} // namespace quor::durable
