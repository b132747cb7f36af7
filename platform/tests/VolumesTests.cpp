/*
 * Checks what the volume provider says about mounted volumes and about the volume that holds a
 * given path. One test asks the machine it runs on and so asserts just what holds on an ordinary
 * Linux system; another feeds a written mount table to the provider for exact results. The last
 * uses a fake with listed volumes and files to check the path lookup, including Mac-style /Volumes
 * paths.
 */
#include "platform/Volumes/VolumeProvider.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

TEST(LinuxVolumeProvider, listsThisMachinesRootFileSystem) {
    const auto volumes = VolumeProvider::system().mountedVolumes();
    // Points into volumes, which must stay alive and unchanged while root is used.
    const VolumeResourceValues* root = nullptr;
    for (const auto& volume : volumes) {
        if (volume.mountPoint == "/")
            root = &volume;
    }
    // Fatal, because the checks below dereference the pointer.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->volumeIsRootFileSystem, true);
    EXPECT_TRUE(root->volumeName.has_value());
    EXPECT_EQ(root->volumeName, root->volumeLocalizedName);
    EXPECT_FALSE(root->fileSystemType.empty());

    // Every existing file lies on some volume; a missing one cannot be asked about.
    auto here = VolumeProvider::system().resourceValues(fs::current_path());
    ASSERT_TRUE(here);
    EXPECT_TRUE(VolumeProvider::system().resourceValues("/").has_value());
    EXPECT_EQ(VolumeProvider::system().resourceValues("/").value().mountPoint, "/");
    // A missing absolute path gets no answer even though it would lie under "/", and a relative
    // one is refused as well.
    EXPECT_FALSE(VolumeProvider::system().resourceValues("/no/such/file/anywhere.jpg"));
    EXPECT_FALSE(VolumeProvider::system().resourceValues("relative/path"));
    // Pseudo file systems are not volumes.
    for (const auto& volume : volumes)
        EXPECT_NE(volume.fileSystemType, "proc");
}

TEST(LinuxVolumeProvider, readsNamesTypesAndFlagsFromTheMountTable) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("quor-volumes-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path table = folder / "mountinfo";
    {
        // The inner scope closes the stream, so the table is complete on disk before the provider
        // reads it.
        std::ofstream out(table);
        out << "22 1 0:21 / /proc rw,relatime - proc proc rw\n"
               "28 1 254:0 / / rw,relatime - ext4 /dev/nonexistent-root rw\n"
               "40 28 0:50 / /media/ann/Holiday\\040Disk ro,relatime - vfat /dev/nonexistent-usb ro\n"
               "41 28 0:51 / /mnt/share rw,relatime - nfs4 server:/export rw\n"
               "42 28 0:52 / /mnt/share rw,relatime - cifs //server/other rw\n";
    }
    // The dev-disk and sys-block folders are never created, so labels, UUIDs and device details
    // are unavailable and the results rest on the table alone.
    LinuxVolumeProvider provider(table, folder / "dev-disk", folder / "sys-block");
    const auto volumes = provider.mountedVolumes();
    // Five lines give three volumes: /proc is dropped and the two mounts on /mnt/share count as
    // one.
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].mountPoint, "/");
    EXPECT_EQ(volumes[0].volumeName, "/");
    EXPECT_EQ(volumes[0].volumeIsInternal, true);
    // The last part of the source /dev/nonexistent-root.
    EXPECT_EQ(volumes[0].deviceName, "nonexistent-root");

    EXPECT_EQ(volumes[1].mountPoint, "/media/ann/Holiday Disk");
    // With no label to read, the name is the last part of the mount point, after \040 has become a
    // space.
    EXPECT_EQ(volumes[1].volumeName, "Holiday Disk");
    EXPECT_EQ(volumes[1].volumeIsReadOnly, true);
    EXPECT_EQ(volumes[1].fileSystemType, "vfat");
    // Without a disk link there is no UUID here, unlike browsableVolumes, which derives a text.
    EXPECT_FALSE(volumes[1].volumeUUIDString);

    // The later of two mounts on one point covers the earlier one.
    EXPECT_EQ(volumes[2].fileSystemType, "cifs");
    EXPECT_EQ(volumes[2].volumeIsNetwork, true);
    EXPECT_EQ(volumes[2].volumeIsInternal, false);
    EXPECT_EQ(volumes[2].volumeIsEjectable, false);
    EXPECT_EQ(volumes[2].volumeIsReadOnly, false);
    fs::remove_all(folder);
}

TEST(VolumeProvider, answersForTheLongestMountPointHoldingAnExistingFile) {
    quor::testing::FakeVolumeProvider provider;
    // "/media/ann/Photos" is a plain string prefix of "/media/ann/PhotosOld", so a lookup that
    // ignores path separators would confuse the two.
    provider.volumes = {
        quor::testing::FakeVolumeProvider::volume("/", "Main", "ROOT-UUID"),
        quor::testing::FakeVolumeProvider::volume("/media/ann/Photos", "Photos", "PHOTOS-UUID"),
        quor::testing::FakeVolumeProvider::volume("/media/ann/PhotosOld", "PhotosOld")};
    // Existence is decided by this list and not by the disk. It includes a mount point itself.
    provider.existingFiles = {"/media/ann/Photos/2020/a.jpg", "/media/ann/PhotosOld/b.jpg", "/home/ann/c.jpg",
                              "/media/ann/Photos"};

    EXPECT_EQ(provider.resourceValues("/media/ann/Photos/2020/a.jpg")->volumeName, "Photos");
    EXPECT_EQ(provider.resourceValues("/media/ann/Photos")->volumeName, "Photos");
    EXPECT_EQ(provider.resourceValues("/media/ann/PhotosOld/b.jpg")->volumeName, "PhotosOld");
    // No longer mount point matches, so the root volume answers.
    EXPECT_EQ(provider.resourceValues("/home/ann/c.jpg")->volumeName, "Main");
    EXPECT_FALSE(provider.resourceValues("/home/ann/missing.jpg"));
    // A Mac volume path is answered at the Linux mount point of the volume with that name.
    EXPECT_EQ(provider.resourceValues("/Volumes/Photos/2020/a.jpg")->volumeUUIDString, "PHOTOS-UUID");
    EXPECT_FALSE(provider.resourceValues("/Volumes/Photos/2020/missing.jpg"));
    // No volume has this name, so there is no mount point to map the path to.
    EXPECT_FALSE(provider.resourceValues("/Volumes/Elsewhere/2020/a.jpg"));
}
