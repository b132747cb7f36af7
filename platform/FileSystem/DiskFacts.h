#pragma once

// What the disk a run writes to can do, read once when the run claims its folder: which of the calls
// the program's writes rely on it answers, how finely it keeps times, whether a file keeps its
// identity when it is named again, how it compares names and which names and sizes it refuses. A
// photographer's disk is as often exFAT (shared between a Mac and a PC), NTFS, FAT32 or a share on a
// NAS as it is ext4, and each step of a run takes the way that disk can do it.
//
// The facts come from looking at the disk itself (a few files of the run's own, made and removed in
// the folder it claims) and from its format where a look cannot tell (inode numbers that change at
// the next mount, the largest file of FAT32).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quor {

enum class DiskFormat { unknown, ext4, xfs, btrfs, tmpfs, exfat, fat, ntfs, nfs, smb, other };

struct DiskFacts {
    DiskFormat format = DiskFormat::unknown;
    // The format as a photographer knows it, for texts: "exFAT", "NTFS", "FAT32", "ext4", a network
    // share's protocol ("NFS", "SMB"); the file system's own type name for another.
    std::string formatName;
    // Served by a process of its own (FUSE: exfat-fuse, ntfs-3g, fusefat), whose flush is its own. What
    // the look found, for the checks and texts of the disk: the steps of a run ask the facts below.
    bool fuse = false;

    // ----- The calls
    // renameat2(RENAME_NOREPLACE).
    bool renamesWithoutReplacing = true;
    // renameat2(RENAME_EXCHANGE).
    bool exchanges = true;
    // A second name for a file (link()).
    bool hardLinks = true;
    // A file that gets a second name and loses its first keeps the identity a look finds (its inode
    // and handle): false on FUSE file systems of the high-level kind (ntfs-3g), whose handle changes.
    bool identityKeptThroughLinks = true;
    // A file made without a name (O_TMPFILE).
    bool unnamedFiles = true;
    // Extended attributes.
    bool extendedAttributes = true;
    // Birth times (statx's btime).
    bool birthTimes = true;
    // The finest step of the modification time it keeps, in nanoseconds: 1 (ext4, xfs, btrfs), 100
    // (NTFS), 1'000'000'000 (exFAT through FUSE), 2'000'000'000 (FAT).
    std::int64_t timeStepNanoseconds = 1;
    // Rights set with chmod are kept (exFAT and FAT ignore them; ntfs-3g without its user mapping).
    bool keepsRights = true;
    // The inode number of a file is the same at the next mount (and while the file is not open): false
    // on FAT and exFAT (numbers handed out as files are looked at) and on FUSE without its own numbers.
    bool stableInodes = true;

    // ----- How files behave (known by the driver that serves the disk: a look would have to write past
    // the end of a file and grow one to tell)
    // What is written past the end of a file opened again lands there: false on FAT through FUSE
    // (fusefat refuses it with EPERM, and a write that overlaps the end lands elsewhere), true on every
    // other disk (ext4, xfs, btrfs, tmpfs, the kernel's exFAT, vfat and ntfs3, exfat-fuse, ntfs-3g,
    // NFS, SMB). Where it is false, a file the run appends to is written through the descriptor that
    // made it.
    bool appendsToReopenedFiles = true;
    // ftruncate() makes a file longer: false on FAT through FUSE (fusefat grows no file that way), true
    // on every other disk. SQLite grows its shared-memory file so, and its database and journals past
    // their ends in files it opens again: see keepsDatabases().
    bool growsFilesInPlace = true;
    // A file removed while it is still open stays in its folder, under a hidden name of its own, until
    // it is closed (so that the folder is not empty meanwhile): true on every FUSE disk (exfat-fuse,
    // ntfs-3g, fusefat: ".fuse_hidden…") and on network shares (NFS: ".nfs…", SMB), false on the
    // machine's own disks and the kernel's exFAT, vfat and ntfs3.
    bool hidesRemovedOpenFiles = false;
    // A call the disk lacks is answered EXDEV (as if it joined two disks), not EOPNOTSUPP or ENOSYS:
    // true on every FUSE disk (exfat-fuse, ntfs-3g, fusefat), false elsewhere, where EXDEV means two
    // disks.
    bool lacksCallsAsCrossDevice = false;
    // One fsync of any file or folder on the disk puts everything written to it there, every file's
    // bytes and every folder's entries: true on exFAT through FUSE (exfat-fuse writes out all it holds
    // and flushes its whole device at each), false elsewhere (ntfs-3g writes a file's record when the
    // file is released and flushes nothing at a folder's fsync; the kernel's disks flush one file).
    bool flushesWholeDiskAtEachFsync = false;

    // ----- Names
    // Two names that differ only by case are one name here.
    bool foldsCase = false;
    // A composed and a decomposed spelling of one name are one name here.
    bool foldsNormalForm = false;
    // The names Windows refuses are refused here, or cannot be opened by the system that reads this
    // disk (NTFS, exFAT, FAT, SMB): `? : * " < > | \`, control characters, a trailing dot or space,
    // the reserved device names (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9, with any extension).
    bool windowsNames = false;
    // The longest name of one folder entry: in bytes of UTF-8 (255 on Linux's own disks), and in
    // UTF-16 units where the disk counts those (255 on exFAT, FAT and NTFS); 0 where it does not.
    std::uint32_t longestNameBytes = 255;
    std::uint32_t longestNameUtf16 = 0;

    // ----- Room
    // The largest file it holds (FAT32: 4 GiB less a byte); none where there is no such bound.
    std::optional<std::uint64_t> largestFileBytes;
    // What one file takes at least, and the step by which files grow on the disk (its block or cluster
    // size): what the disk's own boot sector says where it can be read (FAT, exFAT and NTFS through
    // FUSE: fusefat answers 1 KB to statfs whatever its clusters), else what statfs answers; for FAT
    // through FUSE whose disk cannot be read, the cluster a FAT32 of its size is formatted with by
    // default (fat32DefaultClusterBytes).
    std::uint64_t allocationBytes = 4096;

    bool operator==(const DiskFacts&) const = default;

    // A catalog's database is whole here: SQLite writes past the end of files it opens again and grows
    // its shared-memory file with ftruncate(). False on FAT through FUSE only (a WAL database fails to
    // open there, a database grown comes back malformed); the folder tree takes such a disk.
    bool keepsDatabases() const { return appendsToReopenedFiles && growsFilesInPlace; }
};

// The cluster of the FAT, exFAT or NTFS file system whose boot sector is `sector` (the disk's first
// `size` bytes, at least 512): bytes per sector times sectors per cluster, as the sector gives them;
// none for another format's sector, or for figures that make no cluster (not a power of two, beyond
// what the format allows).
std::optional<std::uint64_t> clusterBytesOfBootSector(const unsigned char* sector, std::size_t size);
// The cluster a FAT32 file system of `volumeBytes` is given when it is formatted with the defaults of
// Windows, which the sticks and cards sold formatted follow: 4 KB up to 8 GB, 8 KB up to 16 GB, 16 KB
// up to 32 GB, 32 KB beyond (and 4 KB below 8 GB whatever the size, where Windows would give a tiny
// disk less: counting a larger cluster than the disk's only asks for room to spare).
std::uint64_t fat32DefaultClusterBytes(std::uint64_t volumeBytes);

// How a file the program makes whole gets its final name on a disk, never over anything:
enum class WholeNaming {
    // made at a temporary name and renamed without replacing (ext4, xfs, btrfs, tmpfs, the kernel's
    // exFAT, vfat and ntfs3);
    rename,
    // made at a temporary name, linked to its name and unlinked from the first, where the disk has no
    // such rename but keeps links and a file's identity through them;
    link,
    // neither (exFAT, FAT and NTFS through FUSE, NFS, SMB): made new at its free final name and
    // filled there, so that what a kill cuts short lies under its final name, marked as unfinished.
    inPlace,
};
WholeNaming wholeNamingOf(const DiskFacts& facts);

// The facts of the disk the folder open as `folderFd` lies on. The look makes hidden files of its own
// in that folder (named with `tag`, made new, removed again by their identity) and leaves nothing
// else changed; a folder it may not write into answers what its format says.
DiskFacts diskFactsOf(int folderFd, const std::string& tag);

// What the format alone says of the disk the folder open as `folderFd` lies on (its name, the largest
// file, the allocation step, whether it is served by FUSE), without making anything in it: what the
// checks before a run ask of the folder the user chose.
DiskFacts formatFactsOf(int folderFd);

// Tests: replaces what diskFactsOf() and formatFactsOf() answers (given what the look found and the folder)
// while it is in force, to stand for a disk whose driver this machine does not have (the kernel's exFAT,
// vfat, ntfs3, NFS). Empty in a real run.
using DiskFactsOverride = std::function<std::optional<DiskFacts>(const DiskFacts& found, int folderFd)>;
void setDiskFactsOverride(DiskFactsOverride override);

} // namespace quor
