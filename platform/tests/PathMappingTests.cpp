/*
 * Checks the translation of Mac paths under /Volumes into paths on this machine. The static
 * functions work on the text alone, while a PathMapping looks the volume name up among the mounts
 * of its provider and puts the rest of the path behind the mount point.
 */
#include "platform/PathMapping/PathMapping.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

using namespace quor;

TEST(PathMapping, volumeNamesAndPrefixStripping) {
    EXPECT_EQ(PathMapping::volumeName("/Volumes/Photos/2020/a.jpg"), "Photos");
    EXPECT_EQ(PathMapping::volumeName("/Volumes/Photos"), "Photos");
    EXPECT_EQ(PathMapping::volumeName("/Volumes/Photos/"), "Photos");
    // /Volumes with nothing behind it names no volume, with or without the final slash. The folder
    // also has to stand at the start of the path.
    EXPECT_FALSE(PathMapping::volumeName("/Volumes"));
    EXPECT_FALSE(PathMapping::volumeName("/Volumes/"));
    EXPECT_FALSE(PathMapping::volumeName("/Users/ann/Volumes/Photos"));

    // The name is given separately from the path, so a path of another volume, or one that merely
    // begins with the same letters, must come back whole.
    struct Case {
        const char* path;
        const char* name;
        const char* stripped;
    };
    const Case cases[] = {
        {"/Volumes/Photos/2020/a.jpg", "Photos", "/2020/a.jpg"},
        {"/Volumes/Photos", "Photos", ""},
        {"/Volumes/PhotosOld/a.jpg", "Photos", "/Volumes/PhotosOld/a.jpg"},
        // Only a leading prefix goes, never one further along.
        {"/Volumes/Photos/Volumes/Photos/a.jpg", "Photos", "/Volumes/Photos/a.jpg"},
        {"/Users/x/Volumes/Photos/a.jpg", "Photos", "/Users/x/Volumes/Photos/a.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathMapping::stripVolumePrefix(c.path, c.name), c.stripped) << c.path;
}

TEST(PathMapping, mapsMacVolumePathsToTheMountPointOfTheNamedVolume) {
    quor::testing::FakeVolumeProvider provider;
    // Two volumes are labelled Photos, and the less usual place is listed first, so taking the
    // first match would give the wrong one.
    provider.volumes = {quor::testing::FakeVolumeProvider::volume("/", "Main"),
                        quor::testing::FakeVolumeProvider::volume("/srv/backup", "Photos"),
                        quor::testing::FakeVolumeProvider::volume("/run/media/ann/Photos", "Photos"),
                        quor::testing::FakeVolumeProvider::volume("/mnt/Archive", std::nullopt)};
    PathMapping mapping(provider);

    // A labelled volume in the usual removable-media folders is preferred.
    EXPECT_EQ(mapping.mountPoint("Photos"), "/run/media/ann/Photos");
    // A volume without that label is still found by the name of its folder under /mnt.
    EXPECT_EQ(mapping.mountPoint("Archive"), "/mnt/Archive");
    // Main is the label of the root volume, and yet it yields no mount point.
    EXPECT_FALSE(mapping.mountPoint("Main"));
    EXPECT_FALSE(mapping.mountPoint("Nowhere"));

    EXPECT_EQ(mapping.mountedPath("/Volumes/Photos/2020/a.jpg"), "/run/media/ann/Photos/2020/a.jpg");
    EXPECT_EQ(mapping.mountedPath("/Volumes/Photos"), "/run/media/ann/Photos");
    // mountedPath reports a volume that is not mounted as no value. resolve, further down, returns
    // the path it was given instead, so its callers always have a path.
    EXPECT_FALSE(mapping.mountedPath("/Volumes/Nowhere/a.jpg"));
    EXPECT_FALSE(mapping.mountedPath("/Users/ann/a.jpg"));
    EXPECT_EQ(mapping.resolve("/Volumes/Archive/x.jpg"), "/mnt/Archive/x.jpg");
    EXPECT_EQ(mapping.resolve("/Volumes/Nowhere/x.jpg"), "/Volumes/Nowhere/x.jpg");
    EXPECT_EQ(mapping.resolve("/home/ann/x.jpg"), "/home/ann/x.jpg");
}
