#pragma once

// Tests that need small or read-only file systems (a full disk, a destination turning read-only) run
// in a mount namespace of their own, where they may mount tmpfs file systems that nobody else sees.
//
// The test runs itself again as a fresh process of the same program (a fork of a threaded test
// program would inherit queues whose workers it does not have), with an environment variable that
// tells the new process it is the one to enter the namespace:
//
//   TEST(Suite, Name) {
//       QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
//       // from here on in the new process, in its own namespace
//       mountTmpfs(folder, "size=4m");
//   }
//
// As root the new process only unshares the mount namespace; otherwise it enters a user namespace
// first. Where neither is allowed the test is skipped, and so it is where the new process skips it
// (a disk it cannot set up): the runner reports it skipped, never passed.
//
// The new process's temporary folder is a folder of its own under the system's one, with a tmpfs
// mounted on it: the test's mount points go away with the namespace, and nothing else under the
// system's temporary folder (a build tree, the test program itself) is hidden from the test.

#include "platform/FileSystem/DiskCalls.h"
#include "platform/FileSystem/DiskFacts.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quor::testing {

inline constexpr const char* ownMountNamespaceVariable = "QUOR_TEST_IN_OWN_MOUNT_NAMESPACE";
// The exit status of a new process that could not enter a namespace.
inline constexpr int noMountNamespaceStatus = 77;
// The exit status of a new process whose test skipped itself.
inline constexpr int skippedInsideStatus = 78;

enum class MountNamespaceSide { runner, inside, unavailable, skipped };

namespace detail {

inline bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

inline bool enterNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const bool isolated = uid == 0
                              ? ::unshare(CLONE_NEWNS) == 0
                              : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
                                    writeProcFile("/proc/self/setgroups", "deny") &&
                                    writeProcFile("/proc/self/uid_map", fmt::format("{} {} 1", uid, uid)) &&
                                    writeProcFile("/proc/self/gid_map", fmt::format("{} {} 1", gid, gid));
    return isolated && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Ends the new process with skippedInsideStatus once its test skipped itself, saying why.
class SkipReporter final : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (!test.result()->Skipped())
            return;
        for (int i = 0; i < test.result()->total_part_count(); ++i)
            if (test.result()->GetTestPartResult(i).skipped())
                std::fprintf(stderr, "skipped in its own process: %s\n",
                             test.result()->GetTestPartResult(i).message());
        std::fflush(nullptr);
        std::_Exit(skippedInsideStatus);
    }
};

} // namespace detail

// Starts the current test again as a new process of this program, with `environment` added to this
// process's environment; its id, or -1 (errno set) when it could not start.
inline pid_t spawnThisTest(const std::vector<std::string>& environment) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = fmt::format("--gtest_filter={}.{}", test->test_suite_name(), test->name());
    char* arguments[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> variables = environment;
    for (char** variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    std::vector<char*> pointers;
    for (auto& variable : variables)
        pointers.push_back(variable.data());
    pointers.push_back(nullptr);
    pid_t child = 0;
    const int failure = ::posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, pointers.data());
    if (failure != 0) {
        errno = failure;
        return -1;
    }
    return child;
}

// In the test's own process: runs the current test again in a new process and answers `runner` once
// it ended (its failures are added to this test) or `unavailable` when it could not enter a
// namespace. In the new process: enters the namespace and answers `inside`.
inline MountNamespaceSide runInOwnMountNamespace() {
    if (const char* scratch = std::getenv(ownMountNamespaceVariable)) {
        if (!detail::enterNamespace())
            std::_Exit(noMountNamespaceStatus);
        // The test's scratch folders hold the tmpfs mount points, which cannot be removed while mounted:
        // a private temporary folder takes them, and everything in it, away with the namespace.
        if (::mount("tmpfs", scratch, "tmpfs", 0, "mode=1777") != 0 || ::setenv("TMPDIR", scratch, 1) != 0) {
            std::fprintf(stderr, "no private temporary folder at %s: %s\n", scratch, std::strerror(errno));
            std::_Exit(1);
        }
        ::testing::UnitTest::GetInstance()->listeners().Append(new detail::SkipReporter);
        return MountNamespaceSide::inside;
    }
    // The folder the new process mounts its temporary folder on; in this namespace it stays empty.
    std::string scratch = (std::filesystem::temp_directory_path() / "quor-mount-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) {
        ADD_FAILURE() << "no folder for the test's own temporary folder: " << std::strerror(errno);
        return MountNamespaceSide::runner;
    }
    struct RemoveScratch {
        std::filesystem::path path;
        ~RemoveScratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeScratch{scratch};
    const pid_t child = spawnThisTest({std::string(ownMountNamespaceVariable) + "=" + scratch});
    if (child < 0) {
        ADD_FAILURE() << "the test could not run itself again: " << std::strerror(errno);
        return MountNamespaceSide::runner;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << "the test's own process did not end normally";
        return MountNamespaceSide::runner;
    }
    if (WEXITSTATUS(status) == noMountNamespaceStatus)
        return MountNamespaceSide::unavailable;
    if (WEXITSTATUS(status) == skippedInsideStatus)
        return MountNamespaceSide::skipped;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed in its own mount namespace (its output is above)";
    return MountNamespaceSide::runner;
}

// Mounts a tmpfs with `options` ("size=4m") on the existing folder `at`; false when it cannot.
inline bool mountTmpfs(const std::filesystem::path& at, const std::string& options) {
    return ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Changes a tmpfs mounted at `at` (its size, or read-only with MS_RDONLY in `flags`).
inline bool remountTmpfs(const std::filesystem::path& at, const std::string& options,
                         unsigned long flags = 0) {
    return ::mount("tmpfs", at.c_str(), "tmpfs", MS_REMOUNT | flags, options.c_str()) == 0;
}

// Unmounts the disk at `at` as a photographer ejects it: its driver writes out what it holds first. A
// disk still busy a moment (a killed process's descriptors not yet closed) is asked again; only one
// still busy after that is detached lazily, and then a remount may not see what its driver held yet.
inline void unmountAt(const std::filesystem::path& at) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::umount2(at.c_str(), 0) == 0)
            return;
        if (errno != EBUSY)
            break;
        ::usleep(50 * 1000);
    }
    ::umount2(at.c_str(), MNT_DETACH);
}

// An ext4 file system in an image file, mounted on a loop device at a folder (inside the test's own
// mount namespace): a real disk's journal, flushes and failures, which a power cut can be made on.
class LoopDisk {
public:
    // Makes the image (`size`: "64M"; `options`: more of mkfs.ext4's, "-I 128" for a disk that keeps
    // no birth times and times only to the second) and mounts it at `at`; false, and why, when it
    // cannot (no loop device here).
    bool make(const std::filesystem::path& image, const std::filesystem::path& at, const std::string& size,
              const std::string& options = {}, std::string* why = nullptr) {
        _image = image;
        _at = at;
        if (std::system(
                fmt::format("mkfs.ext4 -q -F {} '{}' {} >/dev/null 2>&1", options, image.string(), size)
                    .c_str()) != 0) {
            if (why)
                *why = "mkfs.ext4 failed";
            return false;
        }
        if (!mount()) {
            if (why)
                *why = "no ext4 file system on a loop device here";
            return false;
        }
        return true;
    }
    bool mount() {
        _mounted =
            std::system(
                fmt::format("mount -o loop '{}' '{}' 2>/dev/null", _image.string(), _at.string()).c_str()) ==
            0;
        return _mounted;
    }
    // A power cut: the file system stops at once and drops whatever it had not flushed to its disk (the
    // ext4 shutdown without flushing its journal); every later write to it fails. False, and why, when
    // it cannot.
    bool cutPower(std::string* why = nullptr) {
        const int fd = ::open(_at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // EXT4_IOC_SHUTDOWN with EXT4_GOING_FLAGS_NOLOGFLUSH.
        std::uint32_t flags = 2;
        const bool shutDown = fd >= 0 && ::ioctl(fd, _IOR('X', 125, std::uint32_t), &flags) == 0;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!shutDown && why)
            *why = std::string("the disk cannot be shut down: ") + std::strerror(error);
        return shutDown;
    }
    // The restart after a power cut: the disk is checked (its journal replayed) and mounted again. False,
    // and why, when it cannot be.
    bool restart(std::string* why = nullptr) {
        unmount();
        // 0: clean, 1: errors corrected (what a cut leaves for the journal to replay).
        const int checked =
            std::system(fmt::format("e2fsck -fy '{}' >/dev/null 2>&1", _image.string()).c_str());
        if (!WIFEXITED(checked) || WEXITSTATUS(checked) > 1) {
            if (why)
                *why = "e2fsck could not mend the disk";
            return false;
        }
        if (!mount()) {
            if (why)
                *why = "the disk does not mount again";
            return false;
        }
        return true;
    }
    void unmount() {
        if (_mounted)
            unmountAt(_at);
        _mounted = false;
    }
    ~LoopDisk() { unmount(); }

private:
    std::filesystem::path _image;
    std::filesystem::path _at;
    bool _mounted = false;
};

// A disk a photographer carries, in an image file mounted at a folder (inside the test's own mount
// namespace) as this system mounts such disks: exFAT through exfat-fuse (on a loop device, which it
// needs), NTFS through ntfs-3g (with or without its `windows_names` option), FAT32 through fusefat.
enum class CarriedFormat { exfat, ntfs, ntfsWindowsNames, fat32 };

inline const char* carriedFormatName(CarriedFormat format) {
    switch (format) {
    case CarriedFormat::exfat:
        return "exFAT";
    case CarriedFormat::ntfs:
        return "NTFS";
    case CarriedFormat::ntfsWindowsNames:
        return "NTFS-windows_names";
    case CarriedFormat::fat32:
        return "FAT32";
    }
    return "?";
}

// Fills the disk `file` lies on with it, to the last byte the disk takes (another program's file that
// fills a photographer's disk); false when nothing could be written.
inline bool fillDiskWith(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const std::string block(64 * 1024, 'f');
    std::size_t written = 0;
    for (std::size_t size = block.size(); size >= 512;) {
        const ssize_t n = ::write(fd, block.data(), size);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else
            size /= 2;
    }
    ::fsync(fd);
    ::close(fd);
    return written > 0;
}

// Fills the disk `file` lies on at its first call (another program's file taking the room left), and
// holds every call made meanwhile until it has: the run's copies going on beside the one whose file
// made the call meet the full disk, never a disk with room left that a loaded machine let them take.
class DiskFiller {
public:
    explicit DiskFiller(std::filesystem::path file) : _file(std::move(file)) {}
    void operator()() {
        std::call_once(_once, [this] { _filled = fillDiskWith(_file); });
    }
    // Whether it filled the disk (false before its first call).
    bool filled() const { return _filled; }

private:
    std::filesystem::path _file;
    std::once_flag _once;
    std::atomic<bool> _filled{false};
};

// A loop device made for the image at `image` (exfat-fuse and mount want a device, not a file); empty
// where none can be made here.
inline std::string attachedLoopDevice(const std::filesystem::path& image) {
    std::FILE* loop = ::popen(fmt::format("losetup -f --show '{}' 2>/dev/null", image.string()).c_str(), "r");
    char line[256] = {};
    const bool read = loop && std::fgets(line, sizeof line, loop);
    if (loop)
        ::pclose(loop);
    std::string device = read ? line : "";
    while (!device.empty() && (device.back() == '\n' || device.back() == ' '))
        device.pop_back();
    return device;
}

// Lets go of a loop device attachedLoopDevice() made, and forgets it.
inline void detachLoopDevice(std::string& device) {
    if (!device.empty())
        (void)!std::system(fmt::format("losetup -d '{}' >/dev/null 2>&1", device).c_str());
    device.clear();
}

class CarriedDisk {
public:
    // Makes the image (`size`: "64M") and mounts it at `at`; false, and why, when it cannot (a tool or
    // FUSE missing here).
    bool make(CarriedFormat format, const std::filesystem::path& image, const std::filesystem::path& at,
              const std::string& size = "64M", std::string* why = nullptr) {
        _format = format;
        _image = image;
        _at = at;
        const char* maker = format == CarriedFormat::exfat   ? "mkfs.exfat"
                            : format == CarriedFormat::fat32 ? "mkfs.vfat -F 32"
                                                             : "mkntfs -F -Q -q";
        if (std::system(fmt::format("truncate -s {} '{}' && {} '{}' >/dev/null 2>&1", size, image.string(),
                                    maker, image.string())
                            .c_str()) != 0) {
            if (why)
                *why = fmt::format("the {} image cannot be made", carriedFormatName(format));
            return false;
        }
        if (!mount()) {
            if (why)
                *why = fmt::format("no {} disk through FUSE here", carriedFormatName(format));
            return false;
        }
        return true;
    }
    // Mounts the image again (after unmount()): a disk taken out and put back.
    bool mount() {
        std::string device = _image.string();
        if (_format == CarriedFormat::exfat) {
            _loop = attachedLoopDevice(_image);
            if (_loop.empty())
                return false;
            device = _loop;
        }
        const std::string command =
            _format == CarriedFormat::exfat ? fmt::format("mount.exfat-fuse '{}' '{}'", device, _at.string())
            // fusefat serves requests on one thread: on several, two requests seek and read the one
            // device at once and each may get the other's bytes (a removal refused at random).
            : _format == CarriedFormat::fat32
                ? fmt::format("fusefat -s -o rw+ '{}' '{}'", device, _at.string())
            : _format == CarriedFormat::ntfsWindowsNames
                ? fmt::format("ntfs-3g -o windows_names '{}' '{}'", device, _at.string())
                : fmt::format("ntfs-3g '{}' '{}'", device, _at.string());
        _mounted = std::system((command + " >/dev/null 2>&1").c_str()) == 0;
        if (!_mounted)
            detachLoop();
        return _mounted;
    }
    // Unmounts it, its FUSE process flushing what it holds first.
    void unmount() {
        if (_mounted)
            unmountAt(_at);
        _mounted = false;
        detachLoop();
    }
    ~CarriedDisk() { unmount(); }

    CarriedFormat format() const { return _format; }
    const std::filesystem::path& at() const { return _at; }

private:
    void detachLoop() { detachLoopDevice(_loop); }

    CarriedFormat _format = CarriedFormat::exfat;
    std::filesystem::path _image;
    std::filesystem::path _at;
    std::string _loop;
    bool _mounted = false;
};

// The kernel's drivers of the disks a photographer carries, which this machine does not have.
enum class KernelDriver { exfat, vfat, ntfs3, nfs };

inline const char* kernelDriverName(KernelDriver driver) {
    switch (driver) {
    case KernelDriver::exfat:
        return "kernel exFAT";
    case KernelDriver::vfat:
        return "kernel vfat";
    case KernelDriver::ntfs3:
        return "kernel ntfs3";
    case KernelDriver::nfs:
        return "NFS";
    }
    return "?";
}

// A disk of this machine (a tmpfs or an ext4 loop disk, in the test's own mount namespace) answering
// as one of those drivers does, while the shim lives: the calls that driver lacks are refused with its
// errno (the kernel's exFAT and vfat link nothing, EPERM; none of them exchanges files or makes one
// without a name; NFS takes no rename flags at all; exFAT, vfat and NFS keep no extended attributes),
// birth times and time steps are those of the driver (exFAT whole seconds, vfat two seconds, NTFS 100
// ns; no birth times but on NTFS), exFAT and vfat give no handles, and their inode numbers change as
// the driver's do when an inode leaves the kernel's cache (renumber()) or the disk is mounted again.
// The claim's look at the disk then finds what that driver offers; what a look cannot find (the
// format, its names, its largest file) the facts' override says. A step that still calls what the
// driver lacks fails the test as it would fail a photographer.
class DriverShim {
public:
    DriverShim(KernelDriver driver, const std::filesystem::path& onDisk)
        : _seam(std::make_shared<Seam>(driver)) {
        attach(onDisk);
        disk_calls::installSeam(_seam);
        const auto seam = _seam;
        setDiskFactsOverride([seam](const DiskFacts& found, int folderFd) -> std::optional<DiskFacts> {
            struct stat folder {};
            if (::fstat(folderFd, &folder) != 0 || folder.st_dev != seam->device())
                return std::nullopt;
            return seam->facts(found);
        });
    }
    ~DriverShim() {
        disk_calls::installSeam(nullptr);
        setDiskFactsOverride(nullptr);
    }
    DriverShim(const DriverShim&) = delete;
    DriverShim& operator=(const DriverShim&) = delete;

    // The disk the shim stands for is the one `onDisk` lies on (again, after it was mounted again: every
    // inode number changes then, as nothing was held across the mount).
    void attach(const std::filesystem::path& onDisk) {
        struct stat disk {};
        EXPECT_EQ(::stat(onDisk.c_str(), &disk), 0) << onDisk;
        _seam->attach(disk.st_dev);
    }
    // Every inode that no descriptor of this process holds leaves the kernel's cache: on exFAT and vfat
    // it has another number at the next look.
    void renumber() { _seam->renumber(); }
    KernelDriver driver() const { return _seam->driver(); }
    // The calls as the driver answers them, for a seam of a test's own to pass its calls on to.
    std::shared_ptr<disk_calls::Seam> calls() const { return _seam; }

private:
    class Seam final : public disk_calls::Seam {
    public:
        explicit Seam(KernelDriver driver) : _driver(driver) {}

        KernelDriver driver() const { return _driver; }
        dev_t device() const {
            std::lock_guard lock(_mutex);
            return _device;
        }
        void attach(dev_t device) {
            std::lock_guard lock(_mutex);
            if (_device != 0)
                renumberLocked({});
            _device = device;
        }
        void renumber() {
            std::unordered_set<std::uint64_t> held;
            if (DIR* fds = ::opendir("/proc/self/fd")) {
                while (const dirent* entry = ::readdir(fds)) {
                    struct stat status {};
                    if (entry->d_name[0] != '.' && ::fstat(std::atoi(entry->d_name), &status) == 0 &&
                        status.st_dev == device())
                        held.insert(status.st_ino);
                }
                ::closedir(fds);
            }
            std::lock_guard lock(_mutex);
            renumberLocked(held);
        }

        DiskFacts facts(const DiskFacts& found) const {
            DiskFacts facts = found;
            facts.fuse = false;
            facts.keepsRights = _driver == KernelDriver::ntfs3 || _driver == KernelDriver::nfs;
            switch (_driver) {
            case KernelDriver::exfat:
                facts.format = DiskFormat::exfat, facts.formatName = "exFAT";
                facts.stableInodes = false, facts.windowsNames = true, facts.foldsCase = true;
                facts.longestNameUtf16 = 255, facts.allocationBytes = 128 * 1024;
                break;
            case KernelDriver::vfat:
                facts.format = DiskFormat::fat, facts.formatName = "FAT32";
                facts.stableInodes = false, facts.windowsNames = true, facts.foldsCase = true;
                facts.longestNameUtf16 = 255, facts.allocationBytes = 32 * 1024;
                facts.largestFileBytes = (std::uint64_t{1} << 32) - 1;
                break;
            case KernelDriver::ntfs3:
                facts.format = DiskFormat::ntfs, facts.formatName = "NTFS";
                facts.windowsNames = true, facts.longestNameUtf16 = 255;
                break;
            case KernelDriver::nfs:
                facts.format = DiskFormat::nfs, facts.formatName = "NFS";
                facts.hidesRemovedOpenFiles = true;
                break;
            }
            return facts;
        }

        int renameAt(int fromFolderFd, const char* from, int toFolderFd, const char* to,
                     unsigned flags) override {
            if (flags != 0 && isOurs(fromFolderFd, from)) {
                if ((flags & RENAME_EXCHANGE) || _driver == KernelDriver::nfs)
                    return refuse(EINVAL);
            }
            return disk_calls::system::renameAt(fromFolderFd, from, toFolderFd, to, flags);
        }
        int linkAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, int flags) override {
            if ((_driver == KernelDriver::exfat || _driver == KernelDriver::vfat) && isOurs(toFolderFd, ""))
                return refuse(EPERM);
            return disk_calls::system::linkAt(fromFolderFd, from, toFolderFd, to, flags);
        }
        int openUnnamedAt(int folderFd, int flags, mode_t mode) override {
            if (isOurs(folderFd, ""))
                return refuse(EOPNOTSUPP);
            return disk_calls::system::openUnnamedAt(folderFd, flags, mode);
        }
        int statxAt(int folderFd, const char* name, int flags, unsigned mask, struct statx* status) override {
            const int answer = disk_calls::system::statxAt(folderFd, name, flags, mask, status);
            if (answer != 0 || ::makedev(status->stx_dev_major, status->stx_dev_minor) != device())
                return answer;
            if (_driver != KernelDriver::ntfs3) {
                status->stx_mask &= ~STATX_BTIME;
                status->stx_btime = {};
            }
            for (auto* time : {&status->stx_mtime, &status->stx_ctime, &status->stx_atime})
                roundTime(*time);
            if (_driver == KernelDriver::exfat || _driver == KernelDriver::vfat) {
                std::lock_guard lock(_mutex);
                status->stx_ino = reportedLocked(status->stx_ino);
            }
            return 0;
        }
        int nameToHandleAt(int folderFd, const char* name, struct file_handle* handle, int* mountId,
                           int flags) override {
            if ((_driver == KernelDriver::exfat || _driver == KernelDriver::vfat) && isOurs(folderFd, name))
                return refuse(EOPNOTSUPP);
            return disk_calls::system::nameToHandleAt(folderFd, name, handle, mountId, flags);
        }
        int setAttribute(int fd, const char* name, const void* value, std::size_t size, int flags) override {
            if (_driver != KernelDriver::ntfs3 && isOurs(fd, ""))
                return refuse(EOPNOTSUPP);
            return disk_calls::system::setAttribute(fd, name, value, size, flags);
        }
        // exFAT and vfat keep the rights their mount gives every file, and refuse another.
        int changeMode(int fd, mode_t mode) override {
            if ((_driver == KernelDriver::exfat || _driver == KernelDriver::vfat) && isOurs(fd, ""))
                return refuse(EPERM);
            return disk_calls::system::changeMode(fd, mode);
        }

    private:
        static int refuse(int error) {
            errno = error;
            return -1;
        }
        // Whether `name` of the folder open as `folderFd` (the folder, or the file, itself for an
        // empty name) lies on the disk the shim stands for.
        bool isOurs(int folderFd, const char* name) const {
            struct stat status {};
            const bool found = name && name[0]
                                   ? ::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 ||
                                         ::fstat(folderFd, &status) == 0
                                   : ::fstat(folderFd, &status) == 0;
            return found && status.st_dev == device();
        }
        void roundTime(struct statx_timestamp& time) const {
            switch (_driver) {
            case KernelDriver::exfat:
                time.tv_nsec = 0;
                break;
            case KernelDriver::vfat:
                time.tv_nsec = 0;
                time.tv_sec -= time.tv_sec % 2;
                break;
            case KernelDriver::ntfs3:
                time.tv_nsec -= time.tv_nsec % 100;
                break;
            case KernelDriver::nfs:
                break;
            }
        }
        std::uint64_t reportedLocked(std::uint64_t inode) const {
            if (const auto fixed = _fixed.find(inode); fixed != _fixed.end())
                return fixed->second;
            return inode + _epoch * (std::uint64_t{1} << 40);
        }
        void renumberLocked(const std::unordered_set<std::uint64_t>& held) {
            std::unordered_map<std::uint64_t, std::uint64_t> fixed;
            for (const auto inode : held)
                fixed.emplace(inode, reportedLocked(inode));
            ++_epoch;
            _fixed = std::move(fixed);
        }

        const KernelDriver _driver;
        mutable std::mutex _mutex;
        dev_t _device = 0;
        std::uint64_t _epoch = 0;
        std::unordered_map<std::uint64_t, std::uint64_t> _fixed;
    };

    std::shared_ptr<Seam> _seam;
};

// Kills this process, as a kill at that very moment would, at the `killAt`-th call that names a file
// (a rename or a link) on any disk: the calls before it are passed on to `calls` (the system's without
// one).
class KillWhenNaming final : public disk_calls::Seam {
public:
    KillWhenNaming(int killAt, std::shared_ptr<disk_calls::Seam> calls)
        : _left(killAt), _calls(std::move(calls)) {}

    int renameAt(int fromFolderFd, const char* from, int toFolderFd, const char* to,
                 unsigned flags) override {
        naming();
        return _calls ? _calls->renameAt(fromFolderFd, from, toFolderFd, to, flags)
                      : disk_calls::system::renameAt(fromFolderFd, from, toFolderFd, to, flags);
    }
    int linkAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, int flags) override {
        naming();
        return _calls ? _calls->linkAt(fromFolderFd, from, toFolderFd, to, flags)
                      : disk_calls::system::linkAt(fromFolderFd, from, toFolderFd, to, flags);
    }
    int openUnnamedAt(int folderFd, int flags, mode_t mode) override {
        return _calls ? _calls->openUnnamedAt(folderFd, flags, mode)
                      : disk_calls::system::openUnnamedAt(folderFd, flags, mode);
    }
    int statxAt(int folderFd, const char* name, int flags, unsigned mask, struct statx* status) override {
        return _calls ? _calls->statxAt(folderFd, name, flags, mask, status)
                      : disk_calls::system::statxAt(folderFd, name, flags, mask, status);
    }
    int nameToHandleAt(int folderFd, const char* name, struct file_handle* handle, int* mountId,
                       int flags) override {
        return _calls ? _calls->nameToHandleAt(folderFd, name, handle, mountId, flags)
                      : disk_calls::system::nameToHandleAt(folderFd, name, handle, mountId, flags);
    }
    int setAttribute(int fd, const char* name, const void* value, std::size_t size, int flags) override {
        return _calls ? _calls->setAttribute(fd, name, value, size, flags)
                      : disk_calls::system::setAttribute(fd, name, value, size, flags);
    }
    int changeMode(int fd, mode_t mode) override {
        return _calls ? _calls->changeMode(fd, mode) : disk_calls::system::changeMode(fd, mode);
    }

private:
    void naming() {
        if (--_left == 0)
            ::kill(::getpid(), SIGKILL);
    }

    int _left;
    std::shared_ptr<disk_calls::Seam> _calls;
};

} // namespace quor::testing

#define QUOR_RUN_IN_OWN_MOUNT_NAMESPACE()                                                                    \
    do {                                                                                                     \
        const auto side_ = ::quor::testing::runInOwnMountNamespace();                                        \
        if (side_ == ::quor::testing::MountNamespaceSide::unavailable)                                       \
            GTEST_SKIP() << "no private mount namespace for small file systems here";                        \
        if (side_ == ::quor::testing::MountNamespaceSide::skipped)                                           \
            GTEST_SKIP() << "its own process skipped it (the reason is above)";                              \
        if (side_ == ::quor::testing::MountNamespaceSide::runner)                                            \
            return;                                                                                          \
    } while (false)
