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
    mutable int reads = 0;
    std::vector<VolumeResourceValues> mountedVolumes() const override {
        ++reads;
        return volumes;
    }
};

} // namespace

TEST(MountSnapshot, answersAsPathMappingWithOneReadOfTheMountTable) {
    CountingProvider provider;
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
        EXPECT_EQ(snapshot.resolve(path), mapping.resolve(path)) << path;
        if (auto name = PathMapping::volumeName(path)) {
            EXPECT_EQ(snapshot.mountPoint(*name), mapping.mountPoint(*name)) << path;
        }
    }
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

    provider.volumes = {FakeVolumeProvider::volume("/", "Main"),
                        FakeVolumeProvider::volume("/media/ann/Card", "Card")};
    EXPECT_EQ(before.resolve("/Volumes/Photos/a.jpg"), "/media/ann/Photos/a.jpg");
    EXPECT_EQ(before.resolve("/Volumes/Card/b.jpg"), "/Volumes/Card/b.jpg");
    EXPECT_EQ(before.mountedVolumes().size(), 2u);

    const MountSnapshot after(provider);
    EXPECT_EQ(after.resolve("/Volumes/Photos/a.jpg"), "/Volumes/Photos/a.jpg");
    EXPECT_EQ(after.resolve("/Volumes/Card/b.jpg"), "/media/ann/Card/b.jpg");
}
