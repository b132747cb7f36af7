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

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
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
        if (_mounted && ::umount2(_at.c_str(), 0) != 0)
            ::umount2(_at.c_str(), MNT_DETACH);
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
            std::FILE* loop =
                ::popen(fmt::format("losetup -f --show '{}' 2>/dev/null", _image.string()).c_str(), "r");
            char line[256] = {};
            const bool read = loop && std::fgets(line, sizeof line, loop);
            if (loop)
                ::pclose(loop);
            if (!read)
                return false;
            _loop = line;
            while (!_loop.empty() && (_loop.back() == '\n' || _loop.back() == ' '))
                _loop.pop_back();
            device = _loop;
        }
        const std::string command =
            _format == CarriedFormat::exfat ? fmt::format("mount.exfat-fuse '{}' '{}'", device, _at.string())
            : _format == CarriedFormat::fat32 ? fmt::format("fusefat -o rw+ '{}' '{}'", device, _at.string())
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
        if (_mounted && ::umount2(_at.c_str(), 0) != 0)
            ::umount2(_at.c_str(), MNT_DETACH);
        _mounted = false;
        detachLoop();
    }
    ~CarriedDisk() { unmount(); }

    CarriedFormat format() const { return _format; }
    const std::filesystem::path& at() const { return _at; }

private:
    void detachLoop() {
        if (!_loop.empty())
            (void)!std::system(fmt::format("losetup -d '{}' >/dev/null 2>&1", _loop).c_str());
        _loop.clear();
    }

    CarriedFormat _format = CarriedFormat::exfat;
    std::filesystem::path _image;
    std::filesystem::path _at;
    std::string _loop;
    bool _mounted = false;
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
