/*
 * Compares a MountSnapshot with the live PathMapping and with the volume provider it was taken
 * from. A snapshot must give the same answers for the mounts it saw, but from its own copy. A
 * provider that counts its reads shows that nothing is asked of the mount table again, and a
 * provider whose volumes change shows that an older snapshot stays as it was.
 */
#include "platform/PathMapping/PathMapping.h"
#include "platform/Volumes/MountSnapshot.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

using namespace quor;
using quor::testing::FakeVolumeProvider;

namespace {

// Counts how often the mount table is read.
class CountingProvider final : public FakeVolumeProvider {
public:
    // Mutable because the counted method is const. Tests set it back to 0 just before the calls
    // they want to measure.
    mutable int reads = 0;
    std::vector<VolumeResourceValues> mountedVolumes() const override {
        ++reads;
        return volumes;
    }
};

} // namespace

TEST(MountSnapshot, answersAsPathMappingWithOneReadOfTheMountTable) {
    CountingProvider provider;
    // Two volumes share the label Photos, and one has no label and can only be found by its folder
    // name. The snapshot has to settle both the way the mapping does.
    provider.volumes = {FakeVolumeProvider::volume("/", "Main"),
                        FakeVolumeProvider::volume("/srv/backup", "Photos"),
                        FakeVolumeProvider::volume("/run/media/ann/Photos", "Photos"),
                        FakeVolumeProvider::volume("/mnt/Archive", std::nullopt)};
    provider.existingFiles = {"/mnt/Archive/x.jpg"};
    const MountSnapshot snapshot(provider);
    const PathMapping mapping(provider);
    const char* paths[] = {"/Volumes/Photos/2020/a.jpg",
                           "/Volumes/Photos",
                           "/Volumes/Photos/",
                           "/Volumes/Archive/x.jpg",
                           "/Volumes/Main/a",
                           "/Volumes/Nowhere/x.jpg",
                           "/Volumes/",
                           "/home/ann/x.jpg",
                           "",
                           "/Volumes/PhotosOld/a.jpg"};
    for (const char* path : paths) {
        // The mapping is the reference here, so no expected paths are written out. The list
        // includes a bare prefix, an empty path and PhotosOld, which merely begins like Photos.
        EXPECT_EQ(snapshot.resolve(path), mapping.resolve(path)) << path;
        if (auto name = PathMapping::volumeName(path)) {
            EXPECT_EQ(snapshot.mountPoint(*name), mapping.mountPoint(*name)) << path;
        }
    }
    // Reset after the snapshot was built and the mapping consulted, since both share this
    // provider. From here on only the snapshot is called.
    provider.reads = 0;
    for (int round = 0; round < 3; ++round)
        for (const char* path : paths)
            snapshot.resolve(path);
    EXPECT_EQ(provider.reads, 0);
    EXPECT_TRUE(snapshot.fileExists("/mnt/Archive/x.jpg"));
    EXPECT_FALSE(snapshot.fileExists("/mnt/Archive/y.jpg"));
}

TEST(MountSnapshot, keepsTheVolumesOfItsMomentAndTheNextSnapshotSeesNewOnes) {
    FakeVolumeProvider provider;
    provider.volumes = {FakeVolumeProvider::volume("/", "Main"),
                        FakeVolumeProvider::volume("/media/ann/Photos", "Photos")};
    const MountSnapshot before(provider);
    EXPECT_EQ(before.resolve("/Volumes/Photos/a.jpg"), "/media/ann/Photos/a.jpg");

    // The provider changes under the living snapshot: Photos goes and Card comes. The snapshot
    // must keep answering for Photos.
    provider.volumes = {FakeVolumeProvider::volume("/", "Main"),
                        FakeVolumeProvider::volume("/media/ann/Card", "Card")};
    EXPECT_EQ(before.resolve("/Volumes/Photos/a.jpg"), "/media/ann/Photos/a.jpg");
    // Card was not mounted when the snapshot was taken, so its path comes back unchanged.
    EXPECT_EQ(before.resolve("/Volumes/Card/b.jpg"), "/Volumes/Card/b.jpg");
    EXPECT_EQ(before.mountedVolumes().size(), 2u);

    const MountSnapshot after(provider);
    EXPECT_EQ(after.resolve("/Volumes/Photos/a.jpg"), "/Volumes/Photos/a.jpg");
    EXPECT_EQ(after.resolve("/Volumes/Card/b.jpg"), "/media/ann/Card/b.jpg");
}

// A writer asks the volume of every file it refers to: the snapshot answers as its provider does, the
// innermost mount holding the file and the Mac form of a path included, without reading the table.
TEST(MountSnapshot, answersTheVolumeOfAFileAsItsProviderWithoutReadingTheTableAgain) {
    CountingProvider provider;
    // Inner is mounted within Photos, so the longer mount point has to win for files below it.
    // PhotosOld starts with the same letters as Photos but is a folder of its own, so comparing
    // plain text prefixes would pick the wrong volume.
    provider.volumes = {FakeVolumeProvider::volume("/", "Main"),
                        FakeVolumeProvider::volume("/media/ann/Photos", "Photos"),
                        FakeVolumeProvider::volume("/media/ann/Photos/inner", "Inner"),
                        FakeVolumeProvider::volume("/media/ann/PhotosOld", "Old")};
    provider.existingFiles = {"/home/ann/a.jpg",           "/media/ann/Photos/b.jpg",
                              "/media/ann/Photos/inner/c", "/media/ann/PhotosOld/d.jpg",
                              "/media/ann/Photos",         "/media/ann/Photos/inner"};
    const MountSnapshot snapshot(provider);
    const char* paths[] = {"/home/ann/a.jpg",
                           "/media/ann/Photos/b.jpg",
                           "/media/ann/Photos/inner/c",
                           "/media/ann/PhotosOld/d.jpg",
                           "/Volumes/Photos/b.jpg",
                           "/Volumes/Photos",
                           "/Volumes/Inner",
                           "/media/ann/Photos/none",
                           "relative/a.jpg",
                           ""};
    // The provider's answers are collected before the counter is reset, because asking it may read
    // the table. The loop after the reset then measures the snapshot alone.
    std::vector<std::optional<VolumeResourceValues>> expected;
    for (const char* path : paths)
        expected.push_back(provider.resourceValues(path));
    provider.reads = 0;
    for (std::size_t i = 0; i < std::size(paths); ++i)
        EXPECT_EQ(snapshot.resourceValues(paths[i]), expected[i]) << paths[i];
    EXPECT_EQ(provider.reads, 0);
    // Equal answers could also be equally empty or equally wrong, so a few are pinned: index 2 is
    // the file on the nested mount, 3 the one on PhotosOld, and 7 a path missing from
    // existingFiles, which has no volume.
    ASSERT_TRUE(expected[2]);
    EXPECT_EQ(expected[2]->volumeName, "Inner");
    ASSERT_TRUE(expected[3]);
    EXPECT_EQ(expected[3]->volumeName, "Old");
    EXPECT_FALSE(expected[7]);
}
