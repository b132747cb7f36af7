#include "platform/FileSystem/DiskFacts.h"

#include "core/Base/FileDescriptor.h"
#include "platform/FileSystem/DiskCalls.h"
#include "platform/FileSystem/FolderHandle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quor {

namespace {

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

DiskFactsOverride& installedOverride() {
    static DiskFactsOverride override;
    return override;
}

// The statfs types of the disks the program tells apart.
constexpr long kExt4 = 0xEF53;
constexpr long kXfs = 0x58465342;
constexpr long kBtrfs = 0x9123683E;
constexpr long kTmpfs = 0x01021994;
constexpr long kMsdos = 0x4d44;
constexpr long kExfat = 0x2011BAB0;
constexpr long kNtfs3 = 0x7366746e;
constexpr long kNtfsOld = 0x5346544e;
constexpr long kNfs = 0x6969;
constexpr long kSmb2 = static_cast<long>(0xFE534D42u);
constexpr long kCifs = static_cast<long>(0xFF534D42u);
constexpr long kSmb = 0x517B;
constexpr long kFuse = 0x65735546;

// The mount's type, source and mount point as the mount table gives them, for the device `device`.
struct MountEntry {
    std::string type;
    std::string source;
    std::string point;
};

// A field of the mount table with its escapes ("\040" for a space) read back.
std::string unescapedField(const std::string& field) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

std::optional<MountEntry> mountOf(std::uint64_t major, std::uint64_t minor) {
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major) + ":" + std::to_string(minor);
    std::string line;
    std::optional<MountEntry> found;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (device != wanted)
            continue;
        const auto separator = line.find(" - ");
        if (separator == std::string::npos)
            continue;
        std::istringstream rest(line.substr(separator + 3));
        MountEntry entry;
        rest >> entry.type >> entry.source;
        entry.source = unescapedField(entry.source);
        entry.point = unescapedField(point);
        // The last mount of that device is the one a path reaches.
        found = entry;
    }
    return found;
}

// The format of the block device `source` as its first sector names it (exFAT, NTFS, FAT), or as the
// device manager recorded it where the device cannot be read; unknown otherwise.
DiskFormat formatOfDevice(const std::string& source, std::string& name) {
    struct stat device {};
    if (::stat(source.c_str(), &device) == 0 && S_ISBLK(device.st_mode)) {
        std::ifstream record("/run/udev/data/b" + std::to_string(major(device.st_rdev)) + ":" +
                             std::to_string(minor(device.st_rdev)));
        std::string line;
        while (std::getline(record, line)) {
            if (line == "E:ID_FS_TYPE=exfat")
                return name = "exFAT", DiskFormat::exfat;
            if (line == "E:ID_FS_TYPE=ntfs")
                return name = "NTFS", DiskFormat::ntfs;
            if (line == "E:ID_FS_TYPE=vfat")
                return name = "FAT32", DiskFormat::fat;
        }
    }
    const FileDescriptor fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    unsigned char sector[512] = {};
    if (!fd.isOpen() || ::pread(fd.get(), sector, sizeof sector, 0) != static_cast<ssize_t>(sizeof sector))
        return DiskFormat::unknown;
    const auto at = [&](std::size_t offset, std::string_view text) {
        return std::memcmp(sector + offset, text.data(), text.size()) == 0;
    };
    if (at(3, "EXFAT   "))
        return name = "exFAT", DiskFormat::exfat;
    if (at(3, "NTFS    "))
        return name = "NTFS", DiskFormat::ntfs;
    if (at(82, "FAT32   "))
        return name = "FAT32", DiskFormat::fat;
    if (at(54, "FAT16   ") || at(54, "FAT12   "))
        return name = "FAT", DiskFormat::fat;
    return DiskFormat::unknown;
}

// The disk a FUSE process that names no source in the mount table (fusefat names itself there) serves
// at `point`: the device or image file its command line names before the mount point, as the process
// sees it. The process is the one named as the mount's subtype (`program`, "fusefat"); empty when no
// such process is found or its command line cannot be read.
std::string fuseSourceAt(const std::string& point, const std::string& program) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file("/proc/" + pid + "/cmdline", std::ios::binary);
        std::vector<std::string> arguments;
        std::string argument;
        while (std::getline(file, argument, '\0'))
            arguments.push_back(argument);
        if (arguments.empty() || std::filesystem::path(arguments.front()).filename() != program)
            continue;
        // The arguments that are no option nor an option's value: the disk, then the mount point.
        std::vector<std::string> plain;
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (arguments[i] == "-o") {
                ++i;
                continue;
            }
            if (!arguments[i].empty() && arguments[i].front() != '-')
                plain.push_back(arguments[i]);
        }
        if (plain.size() < 2)
            continue;
        std::error_code error;
        const std::filesystem::path cwd = std::filesystem::read_symlink("/proc/" + pid + "/cwd", error);
        const auto resolved = [&](const std::string& path) {
            const std::filesystem::path given(path);
            return (given.is_absolute() || error ? given : cwd / given).lexically_normal();
        };
        if (resolved(plain.back()) != std::filesystem::path(point).lexically_normal())
            continue;
        found = resolved(plain[plain.size() - 2]).string();
        break;
    }
    ::closedir(proc);
    return found;
}

// The cluster the boot sector of the disk or image at `source` gives; none when it cannot be read.
std::optional<std::uint64_t> clusterBytesAt(const std::string& source) {
    const FileDescriptor fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    unsigned char sector[512] = {};
    if (!fd.isOpen() || ::fstat(fd.get(), &status) != 0 ||
        (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) ||
        ::pread(fd.get(), sector, sizeof sector, 0) != static_cast<ssize_t>(sizeof sector))
        return std::nullopt;
    return clusterBytesOfBootSector(sector, sizeof sector);
}

void formatFromType(long type, DiskFacts& facts) {
    switch (type) {
    case kExt4:
        facts.format = DiskFormat::ext4, facts.formatName = "ext4";
        break;
    case kXfs:
        facts.format = DiskFormat::xfs, facts.formatName = "XFS";
        break;
    case kBtrfs:
        facts.format = DiskFormat::btrfs, facts.formatName = "Btrfs";
        break;
    case kTmpfs:
        facts.format = DiskFormat::tmpfs, facts.formatName = "tmpfs";
        break;
    case kMsdos:
        facts.format = DiskFormat::fat, facts.formatName = "FAT32";
        break;
    case kExfat:
        facts.format = DiskFormat::exfat, facts.formatName = "exFAT";
        break;
    case kNtfs3:
    case kNtfsOld:
        facts.format = DiskFormat::ntfs, facts.formatName = "NTFS";
        break;
    case kNfs:
        facts.format = DiskFormat::nfs, facts.formatName = "NFS";
        break;
    case kSmb2:
    case kCifs:
    case kSmb:
        facts.format = DiskFormat::smb, facts.formatName = "SMB";
        break;
    case kFuse:
        facts.fuse = true;
        break;
    default:
        facts.format = DiskFormat::other;
        break;
    }
}

// The hidden files the look makes, each removed again while its name still holds it.
class ProbeFiles {
public:
    ProbeFiles(int folderFd, std::string base) : _folderFd(folderFd), _base(std::move(base)) {}
    ~ProbeFiles() {
        for (const auto& [name, made] : _made) {
            struct stat now {};
            if (::fstatat(_folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_dev == made.st_dev && now.st_ino == made.st_ino)
                ::unlinkat(_folderFd, name.c_str(), 0);
        }
    }
    ProbeFiles(const ProbeFiles&) = delete;
    ProbeFiles& operator=(const ProbeFiles&) = delete;

    std::string name(std::string_view suffix) const { return _base + std::string(suffix); }

    // A new file of the look's at `suffix`, open for writing; -1 (errno set) when it cannot be made.
    FileDescriptor make(std::string_view suffix) {
        const std::string at = name(suffix);
        FileDescriptor fd(
            ::openat(_folderFd, at.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.isOpen())
            noteAt(at, fd.get());
        return fd;
    }
    // The file open as `fd` is the look's under `name` now.
    void noteAt(const std::string& at, int fd) {
        struct stat status {};
        if (::fstat(fd, &status) == 0)
            _made.emplace_back(at, status);
    }

private:
    int _folderFd;
    std::string _base;
    std::vector<std::pair<std::string, struct stat>> _made;
};

bool refusedAsUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// The file system's handle of the entry as bytes; empty where it gives none. A file that keeps its
// identity through a new name keeps its handle too.
std::string handleAt(int folderFd, const std::string& name) {
    alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + MAX_HANDLE_SZ] = {};
    auto* handle = reinterpret_cast<struct file_handle*>(storage);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (disk_calls::nameToHandleAt(folderFd, name.c_str(), handle, &mount, 0) != 0 ||
        handle->handle_bytes > MAX_HANDLE_SZ)
        return {};
    return std::string(reinterpret_cast<const char*>(storage),
                       sizeof(struct file_handle) + handle->handle_bytes);
}

// What a look at the disk finds of its calls, times and names, in the folder open as `folderFd`.
void look(int folderFd, const std::string& tag, DiskFacts& facts) {
    ProbeFiles files(folderFd, ".brontavel-disk-" + tag + "-");
    FileDescriptor first = files.make("a");
    if (!first.isOpen())
        return; // a folder it may not write into: its format says what it can
    const int firstFd = first.get();
    (void)!::write(firstFd, "disk", 4);

    // Renames.
    std::string current = files.name("a");
    const std::string renamed = files.name("b");
    // Where the disk renames nothing without replacing, the look keeps its first name: it never names
    // a file over whatever may be at another.
    facts.renamesWithoutReplacing =
        disk_calls::renameAt(folderFd, current.c_str(), folderFd, renamed.c_str(), RENAME_NOREPLACE) == 0;
    if (facts.renamesWithoutReplacing) {
        current = renamed;
        files.noteAt(current, firstFd);
    }
    FileDescriptor second = files.make("c");
    if (second.isOpen()) {
        const std::string other = files.name("c");
        if (disk_calls::renameAt(folderFd, current.c_str(), folderFd, other.c_str(), RENAME_EXCHANGE) == 0) {
            facts.exchanges = true;
            disk_calls::renameAt(folderFd, current.c_str(), folderFd, other.c_str(), RENAME_EXCHANGE);
        } else {
            facts.exchanges = false;
        }
    }

    // Links, and whether a file keeps what a look finds of it through one: its identity and its
    // handle (a FUSE process numbers a linked name's record anew).
    const auto before = identityAt(folderFd, current);
    const std::string handleBefore = handleAt(folderFd, current);
    const std::string linked = files.name("l");
    if (disk_calls::linkAt(folderFd, current.c_str(), folderFd, linked.c_str(), 0) == 0) {
        facts.hardLinks = true;
        files.noteAt(linked, firstFd);
        ::unlinkat(folderFd, current.c_str(), 0);
        const auto after = identityAt(folderFd, linked);
        facts.identityKeptThroughLinks =
            before && after && *before == *after && handleAt(folderFd, linked) == handleBefore;
        current = linked;
    } else {
        facts.hardLinks = false;
        facts.identityKeptThroughLinks = true;
    }

    // Files without a name.
    const FileDescriptor unnamed(disk_calls::openUnnamedAt(folderFd, O_WRONLY | O_CLOEXEC, 0600));
    facts.unnamedFiles = unnamed.isOpen();

    // Attributes and rights.
    facts.extendedAttributes = disk_calls::setAttribute(firstFd, "user.brontavel.disk", "1", 1, 0) == 0 ||
                               !refusedAsUnsupported(errno);
    if (disk_calls::changeMode(firstFd, 0600) == 0) {
        struct stat status {};
        facts.keepsRights = ::fstatat(folderFd, current.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                            (status.st_mode & 0777) == 0600;
    } else {
        facts.keepsRights = false;
    }

    // Times: an odd second with nanoseconds, read back as the disk keeps it.
    const struct timespec wanted = {1'600'000'001, 123'456'789};
    const struct timespec times[2] = {wanted, wanted};
    struct statx status {};
    if (::futimens(firstFd, times) == 0 && disk_calls::statxAt(folderFd, current.c_str(), AT_SYMLINK_NOFOLLOW,
                                                               STATX_MTIME | STATX_BTIME, &status) == 0) {
        facts.birthTimes = (status.stx_mask & STATX_BTIME) != 0 &&
                           (status.stx_btime.tv_sec != 0 || status.stx_btime.tv_nsec != 0);
        const auto kept = status.stx_mtime;
        if (kept.tv_sec != wanted.tv_sec)
            facts.timeStepNanoseconds = 2'000'000'000;
        else if (kept.tv_nsec == 0)
            facts.timeStepNanoseconds = 1'000'000'000;
        else if (kept.tv_nsec == wanted.tv_nsec)
            facts.timeStepNanoseconds = 1;
        else if (kept.tv_nsec % 100 == 0)
            facts.timeStepNanoseconds = 100;
        else
            facts.timeStepNanoseconds = 1'000;
    }

    // Names: another case, another normal form, a character Windows refuses. The names are the look's
    // own (its tag is the run's), so whatever answers to another spelling of one is that file; its
    // inode number is no proof on FUSE, which numbers what each name finds.
    std::string otherCase = current;
    otherCase.back() = static_cast<char>(otherCase.back() - 'a' + 'A');
    struct stat found {};
    facts.foldsCase = ::fstatat(folderFd, otherCase.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
    if (files.make("\xc3\xa9").isOpen())
        facts.foldsNormalForm =
            ::fstatat(folderFd, files.name("e\xcc\x81").c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
    FileDescriptor windows = files.make("?");
    if (!windows.isOpen())
        facts.windowsNames = true;
}

} // namespace

namespace {

DiskFacts factsOf(int folderFd, const std::string* tag) {
    DiskFacts facts;
    struct statfs disk {};
    if (::fstatfs(folderFd, &disk) == 0) {
        formatFromType(static_cast<long>(disk.f_type), facts);
        // A share answers its transfer size there (a megabyte), not what its server's disk gives a file:
        // the common block stands in, which counts small files as the server most likely stores them.
        if (facts.format == DiskFormat::nfs)
            facts.allocationBytes = 4096;
        else if (disk.f_frsize > 0)
            facts.allocationBytes = static_cast<std::uint64_t>(disk.f_frsize);
        else if (disk.f_bsize > 0)
            facts.allocationBytes = static_cast<std::uint64_t>(disk.f_bsize);
        if (disk.f_namelen > 0 && disk.f_namelen < 255)
            facts.longestNameBytes = static_cast<std::uint32_t>(disk.f_namelen);
    }
    struct statx self {};
    std::optional<MountEntry> fuseMount;
    if (facts.fuse && ::statx(folderFd, "", AT_EMPTY_PATH, STATX_INO, &self) == 0)
        fuseMount = mountOf(self.stx_dev_major, self.stx_dev_minor);
    if (const auto& mount = fuseMount) {
        std::string name;
        DiskFormat format = DiskFormat::unknown;
        if (mount->type == "fuse.fusefat")
            format = DiskFormat::fat, name = "FAT32";
        else if (mount->type == "fuse.exfat" || mount->type == "fuseblk.exfat")
            format = DiskFormat::exfat, name = "exFAT";
        else if (mount->type == "fuse.ntfs-3g" || mount->type == "fuseblk.ntfs-3g")
            format = DiskFormat::ntfs, name = "NTFS";
        else if (!mount->source.empty() && mount->source.front() == '/')
            format = formatOfDevice(mount->source, name);
        facts.format = format == DiskFormat::unknown ? DiskFormat::other : format;
        facts.formatName = name.empty() ? mount->type : name;
    }
    // A FUSE process answers statfs as it likes (fusefat: 1 KB whatever its clusters): the disk's own
    // boot sector says what a file takes there, where the disk or image it serves can be read.
    if (fuseMount && (facts.format == DiskFormat::fat || facts.format == DiskFormat::exfat ||
                      facts.format == DiskFormat::ntfs)) {
        std::string source = fuseMount->source;
        if (source.empty() || source.front() != '/') {
            const auto dot = fuseMount->type.find('.');
            source = dot == std::string::npos
                         ? std::string()
                         : fuseSourceAt(fuseMount->point, fuseMount->type.substr(dot + 1));
        }
        if (const auto cluster = source.empty() ? std::nullopt : clusterBytesAt(source))
            facts.allocationBytes = *cluster;
        else if (facts.format == DiskFormat::fat)
            facts.allocationBytes = fat32DefaultClusterBytes(
                static_cast<std::uint64_t>(disk.f_blocks) *
                static_cast<std::uint64_t>(disk.f_frsize > 0 ? disk.f_frsize : disk.f_bsize));
    }
    if (tag)
        look(folderFd, *tag, facts);
    // A FUSE process of the high-level kind names a file's record anew when the file gets another
    // name, and numbers its files as it meets them unless the format numbers them itself (NTFS). It
    // keeps a file removed while open under a hidden name until it is closed, and answers a call it
    // lacks with EXDEV.
    if (facts.fuse) {
        if (facts.hardLinks)
            facts.identityKeptThroughLinks = false;
        if (facts.format != DiskFormat::ntfs)
            facts.stableInodes = false;
        facts.hidesRemovedOpenFiles = true;
        facts.lacksCallsAsCrossDevice = true;
        // fusefat writes nothing past the end of a file opened again and grows no file with ftruncate().
        if (facts.format == DiskFormat::fat)
            facts.appendsToReopenedFiles = false, facts.growsFilesInPlace = false;
        // exfat-fuse writes out every file and folder it holds and flushes its device at any fsync.
        if (facts.format == DiskFormat::exfat)
            facts.flushesWholeDiskAtEachFsync = true;
    }
    // A network share's client keeps a removed file it still holds open under a name of its own.
    if (facts.format == DiskFormat::nfs || facts.format == DiskFormat::smb)
        facts.hidesRemovedOpenFiles = true;
    // What a look cannot tell, the format says.
    switch (facts.format) {
    case DiskFormat::fat:
        facts.largestFileBytes = (std::uint64_t{1} << 32) - 1;
        [[fallthrough]];
    case DiskFormat::exfat:
        facts.stableInodes = false;
        facts.windowsNames = true;
        facts.longestNameUtf16 = 255;
        break;
    case DiskFormat::ntfs:
    case DiskFormat::smb:
        facts.windowsNames = true;
        facts.longestNameUtf16 = 255;
        break;
    default:
        break;
    }
    if (facts.formatName.empty())
        facts.formatName = "unknown";
    DiskFactsOverride override;
    {
        std::lock_guard lock(overrideMutex());
        override = installedOverride();
    }
    if (override)
        if (auto replaced = override(facts, folderFd))
            return *replaced;
    return facts;
}

} // namespace

std::optional<std::uint64_t> clusterBytesOfBootSector(const unsigned char* sector, std::size_t size) {
    if (!sector || size < 512)
        return std::nullopt;
    const auto at = [&](std::size_t offset, std::string_view text) {
        return std::memcmp(sector + offset, text.data(), text.size()) == 0;
    };
    const auto le16 = [&](std::size_t offset) {
        return static_cast<std::uint64_t>(sector[offset]) | static_cast<std::uint64_t>(sector[offset + 1])
                                                                << 8;
    };
    const auto powerOfTwo = [](std::uint64_t value) { return value != 0 && (value & (value - 1)) == 0; };
    if (at(3, "EXFAT   ")) {
        // Both as powers of two: bytes per sector 2^9 to 2^12, a cluster at most 32 MB.
        const unsigned sectorShift = sector[108];
        const unsigned clusterShift = sector[109];
        if (sectorShift < 9 || sectorShift > 12 || sectorShift + clusterShift > 25)
            return std::nullopt;
        return std::uint64_t{1} << (sectorShift + clusterShift);
    }
    const std::uint64_t bytesPerSector = le16(11);
    if (!powerOfTwo(bytesPerSector) || bytesPerSector < 256 || bytesPerSector > 4096)
        return std::nullopt;
    if (at(3, "NTFS    ")) {
        // Sectors per cluster; above 128, the cluster's bytes as a negative power of two (64 KB and up).
        const unsigned perCluster = sector[13];
        if (perCluster > 0x80) {
            const unsigned shift = 256 - perCluster;
            return shift <= 31 ? std::optional<std::uint64_t>(std::uint64_t{1} << shift) : std::nullopt;
        }
        if (!powerOfTwo(perCluster))
            return std::nullopt;
        return bytesPerSector * perCluster;
    }
    const bool fat = at(82, "FAT32   ") || at(54, "FAT12   ") || at(54, "FAT16   ") || at(54, "FAT     ");
    if (!fat || sector[510] != 0x55 || sector[511] != 0xAA)
        return std::nullopt;
    const std::uint64_t perCluster = sector[13];
    if (!powerOfTwo(perCluster) || bytesPerSector * perCluster > 256 * 1024)
        return std::nullopt;
    return bytesPerSector * perCluster;
}

std::uint64_t fat32DefaultClusterBytes(std::uint64_t volumeBytes) {
    constexpr std::uint64_t gigabyte = std::uint64_t{1} << 30;
    if (volumeBytes <= 8 * gigabyte)
        return 4096;
    if (volumeBytes <= 16 * gigabyte)
        return 8192;
    if (volumeBytes <= 32 * gigabyte)
        return 16384;
    return 32768;
}

WholeNaming wholeNamingOf(const DiskFacts& facts) {
    if (facts.renamesWithoutReplacing)
        return WholeNaming::rename;
    // Where a file still open is hidden under a name of its own when its first name goes, a link and an
    // unlink leave names behind.
    if (facts.hardLinks && facts.identityKeptThroughLinks && !facts.hidesRemovedOpenFiles)
        return WholeNaming::link;
    return WholeNaming::inPlace;
}

DiskFacts diskFactsOf(int folderFd, const std::string& tag) {
    return factsOf(folderFd, &tag);
}

DiskFacts formatFactsOf(int folderFd) {
    return factsOf(folderFd, nullptr);
}

void setDiskFactsOverride(DiskFactsOverride override) {
    std::lock_guard lock(overrideMutex());
    installedOverride() = std::move(override);
}

} // namespace quor
