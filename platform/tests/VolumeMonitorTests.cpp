/*
 * Checks how mount table text becomes a list of volumes, and how a monitor turns changes of that
 * table into reports. The parser and the volume filter are fed literal mountinfo lines, so no real
 * mounts are needed. The monitor tests point it at a table file, replace that file, and run the
 * main queue by hand through a manual executor before looking at what the callbacks recorded. That
 * executor is installed globally, so it is set before the monitor is built and cleared at the end.
 */
#include "platform/Volumes/VolumeMonitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>
#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// Temporary directory removed with its scope. The monitors are declared after it, so they are gone
// before their table file is.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "quor-volume-monitor-XXXXXX").string();
        // mkdtemp writes the chosen name into the string's own buffer, which data() exposes as
        // writable and NUL-terminated.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp");
        _path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// Replaced in one step, as the kernel's table is: a poller must never read a half-written file.
void write(const fs::path& path, const std::string& text) {
    // The new text goes beside the target, so the rename stays within one file system, where it is
    // atomic.
    const fs::path next = path.string() + ".next";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename.
    std::ofstream(next, std::ios::trunc) << text;
    fs::rename(next, path);
}

// A mountinfo line: mount id 22, parent id 1, device 8:2, root within the file system, mount
// point, options, optional fields up to the lone dash, then type, source and super options.
const char* kRoot = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n";

} // namespace

TEST(MountTable, decodesEscapesAndFieldsAfterTheOptionalOnes) {
    // The first line has two optional fields and the second none, so the type must be found from
    // the dash and not by a fixed position. The octal escapes are \040 for a space, \134 for a
    // backslash and \011 for a tab.
    const auto entries = mount_table::parse(
        "36 35 8:17 / /media/ann/My\\040Photos rw,nosuid shared:7 master:2 - vfat /dev/sdb1 rw\n"
        "37 35 0:40 / /mnt/a\\134b\\011c rw - tmpfs tmpfs rw\n"
        "garbage line\n"
        "38 35 0:41 / relative rw - tmpfs tmpfs rw\n");
    // The line without the right fields and the one with a relative mount point are dropped
    // without stopping the parse.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mountPoint, "/media/ann/My Photos");
    EXPECT_EQ(entries[0].fileSystemType, "vfat");
    EXPECT_EQ(entries[0].source, "/dev/sdb1");
    EXPECT_EQ(entries[0].major, 8u);
    EXPECT_EQ(entries[0].minor, 17u);
    EXPECT_EQ(entries[1].mountPoint, "/mnt/a\\b\tc");
}

TEST(MountTable, listsTheRootAndWhatIsMountedInTheVolumeRootsOnly) {
    Folder folder;
    fs::create_directories(folder.path() / "by-uuid");
    // The link's name is the UUID and the last part of its target, sdb1, matches the source
    // /dev/sdb1. The target does not exist here, so the match must not depend on opening it.
    fs::create_symlink("../../sdb1", folder.path() / "by-uuid" / "1234-ABCD");

    const std::string table = std::string(kRoot) +
                              "40 22 8:17 / /media/ann/My\\040Photos rw - vfat /dev/sdb1 rw\n"
                              // A bind mount of a folder into a volume root is a volume of its own.
                              "41 22 8:2 /home/ann/pics /mnt/pics rw - ext4 /dev/sda2 rw\n"
                              "42 22 0:50 / /mnt/scratch rw - tmpfs tmpfs rw\n"
                              "43 22 0:51 / /mnt/nas rw - nfs4 server:/export rw\n"
                              // Snap packages, a bind mount elsewhere and an autofs trigger are not volumes.
                              "44 22 7:3 / /snap/core/123 ro - squashfs /dev/loop3 ro\n"
                              "45 22 8:2 /var/lib /srv/data rw - ext4 /dev/sda2 rw\n"
                              "46 22 0:52 / /media/ann/auto rw - autofs systemd-1 rw\n"
                              "47 22 0:53 / /media/ann rw - tmpfs tmpfs rw\n"
                              "48 22 0:54 / /run/media/ann/Card rw - exfat /dev/sdc1 rw\n"
                              "49 22 0:55 / /mnt/deep/inside rw - tmpfs tmpfs rw\n";
    // The user name selects /media/ann and /run/media/ann as volume roots. /media/ann itself is a
    // root and not a volume, and /mnt/deep/inside lies two levels below /mnt, so both are left
    // out.
    const auto volumes = mount_table::browsableVolumes(mount_table::parse(table), folder.path(), "ann");

    std::vector<std::string> points;
    for (const auto& volume : volumes)
        points.push_back(volume.mountPoint);
    // Volumes come out in table order, which the indexes used below rely on.
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/media/ann/My Photos", "/mnt/pics", "/mnt/scratch",
                                                "/mnt/nas", "/run/media/ann/Card"}));
    EXPECT_TRUE(volumes[0].isRootFileSystem);
    EXPECT_EQ(volumes[0].name, "/");
    EXPECT_EQ(volumes[1].name, "My Photos");
    EXPECT_EQ(volumes[1].uuid, "1234-ABCD");
    // Without a by-uuid link the text is derived, stable, and differs per mount.
    EXPECT_EQ(volumes[3].uuid.rfind("mount-", 0), 0u);
    EXPECT_NE(volumes[3].uuid, volumes[4].uuid);
    // Parsing the same table again must give the same derived text.
    EXPECT_EQ(mount_table::browsableVolumes(mount_table::parse(table), folder.path(), "ann")[3].uuid,
              volumes[3].uuid);
}

TEST(MountTable, worksWithoutAnyDiskFolder) {
    const auto volumes = mount_table::browsableVolumes(
        mount_table::parse(std::string(kRoot) + "40 22 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw\n"),
        "/nonexistent/dev/disk", "ann");
    ASSERT_EQ(volumes.size(), 2u);
    // A missing disk folder is no error: the volume is still listed, with a non-empty identifier.
    EXPECT_FALSE(volumes[1].uuid.empty());
}

TEST(MountTable, theLastMountOnAPointIsTheOneSeen) {
    // The second line has parent 40, so the tmpfs lies on top of the vfat mount and hides it. One
    // entry per mount point remains.
    const auto volumes = mount_table::browsableVolumes(
        mount_table::parse(std::string(kRoot) + "40 22 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw\n"
                                                "41 40 0:60 / /mnt/usb rw - tmpfs tmpfs rw\n"),
        "/nonexistent", "ann");
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[1].fileSystemType, "tmpfs");
}

TEST(VolumeMonitor, reportsMountsUnmountsAndSkippedChangesInOrder) {
    Folder folder;
    const fs::path table = folder.path() / "mountinfo";
    write(table, kRoot);

    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    // The callbacks hold this by reference, so it is declared before the monitor and outlives it.
    std::vector<std::string> seen;
    VolumeMonitor::Options options;
    options.mountInfo = table;
    options.devDisk = folder.path();
    options.user = "ann";
    // With the kernel monitor off and start() not called, the explicit refresh() calls are what
    // detects changes here.
    options.useKernelMonitor = false;
    VolumeMonitor monitor(options, DispatchQueue::main(),
                          {[&](const MountedVolume& volume, bool mounted) {
                               seen.push_back((mounted ? "+" : "-") + volume.mountPoint + " " +
                                              volume.fileSystemType);
                           },
                           [&](const std::string& point, bool mounted) {
                               seen.push_back((mounted ? "skip+" : "skip-") + point);
                           }});
    // The root is known from construction and never shows up in the recorded events: mounts
    // present at the start are not reported as new.
    ASSERT_EQ(monitor.volumes().size(), 1u);

    write(table, std::string(kRoot) + "40 22 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw\n"
                                      "44 22 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n");
    monitor.refresh();
    monitor.refresh(); // nothing changed: nothing reported
    executor->drain();
    // The skipped mount is reported first although the table lists it second; the same holds for
    // the unmounts below.
    EXPECT_EQ(seen, (std::vector<std::string>{"skip+/snap/core/1", "+/mnt/usb vfat"}));

    seen.clear();
    write(table, kRoot);
    monitor.refresh();
    executor->drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"skip-/snap/core/1", "-/mnt/usb vfat"}));
    setMainExecutor(nullptr);
}

TEST(VolumeMonitor, pollsWhenTheTableIsNotTheKernelsOwn) {
    Folder folder;
    const fs::path table = folder.path() / "mountinfo";
    write(table, kRoot);
    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    std::vector<std::string> mounted;
    VolumeMonitor::Options options;
    options.mountInfo = table;
    options.devDisk = folder.path();
    options.user = "ann";
    // A short interval keeps the wait in runUntil brief. useKernelMonitor keeps its default, so
    // falling back to polling must come from the table path.
    options.pollInterval = std::chrono::milliseconds(20);
    VolumeMonitor monitor(
        options, DispatchQueue::main(),
        {[&](const MountedVolume& volume, bool) { mounted.push_back(volume.mountPoint); }, {}});
    ASSERT_TRUE(monitor.start());
    // A second start on a running monitor is refused.
    EXPECT_FALSE(monitor.start());
    write(table, std::string(kRoot) + "40 22 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw\n");
    // No refresh() is called here, so polling has to notice the new line; runUntil runs queued
    // work until the callback has recorded a mount.
    EXPECT_TRUE(executor->runUntil([&] { return !mounted.empty(); }));
    EXPECT_FALSE(monitor.usesKernelMonitor());
    monitor.stop();
    EXPECT_EQ(mounted, (std::vector<std::string>{"/mnt/usb"}));
    setMainExecutor(nullptr);
}
