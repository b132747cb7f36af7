/*
 * Tests how a file path is assigned to the disk it lies on, whether that disk is mounted or not. A
 * fake provider stands in for the operating system: it lists the mounted volumes and the paths
 * that exist, and a test changes those lists to change the answers. CatalogVolume keeps its URLs
 * in the Mac form /Volumes/<name>, even for a disk mounted elsewhere on Linux. The later tests
 * cover equality, path normalisation, status texts and the JSON form.
 */
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Localization/Localized.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace quor;
using Fake = quor::testing::FakeVolumeProvider;

namespace {

// A Mac-like machine: the start-up disk "Main" (also reachable as /Volumes/Main), a mounted
// "Photos" disk, and nothing else.
Fake machine() {
    // The root volume comes first and Photos second; the status test relies on that order when it
    // changes volumes[1]. The photo is listed only under /media/ann/Photos, so a lookup through
    // /Volumes/Photos succeeds only if the path is mapped to the mount point.
    Fake provider;
    auto root = Fake::volume("/", "Main", "MAIN-UUID");
    root.volumeIsInternal = true;
    auto photos = Fake::volume("/media/ann/Photos", "Photos", "PHOTOS-UUID");
    photos.volumeIsInternal = false;
    photos.volumeIsReadOnly = true;
    photos.volumeIsEjectable = true;
    provider.volumes = {root, photos};
    provider.existingFiles = {"/", "/Users/a.jpg", "/media/ann/Photos", "/media/ann/Photos/2020/a.jpg"};
    return provider;
}

} // namespace

TEST(CatalogVolume, volumesOfMountedAndUnmountedFiles) {
    Fake provider = machine();

    auto photos = CatalogVolume::make("/Volumes/Photos/2020/a.jpg", false, provider);
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->name(), "Photos");
    EXPECT_EQ(photos->volumeURL(), "/Volumes/Photos");
    EXPECT_EQ(photos->volumeUUID(), "PHOTOS-UUID");
    EXPECT_TRUE(photos->isOnline());
    // The same file through its Linux mount point lies on the same volume.
    EXPECT_TRUE(photos->contains("/media/ann/Photos/2020/a.jpg", false, provider));

    // An unmounted disk: none without allowOffline, an offline volume with it.
    EXPECT_FALSE(CatalogVolume::make("/Volumes/Trips/2020/a.jpg", false, provider));
    auto trips = CatalogVolume::make("/Volumes/Trips/2020/a.jpg", true, provider);
    ASSERT_TRUE(trips);
    EXPECT_FALSE(trips->isOnline());
    EXPECT_EQ(trips->name(), "Trips");
    EXPECT_EQ(trips->localizedName(), "Trips");
    EXPECT_EQ(trips->volumeURL(), "/Volumes/Trips");
    // With no mounted disk to ask, the UUID is the MD5 of the volume's URL, so the same missing
    // disk gets the same UUID each time. Its 32 hex digits do not match the UUID the disk reports
    // once mounted.
    EXPECT_EQ(trips->volumeUUID(), CatalogVolume::md5Text("/Volumes/Trips"));
    EXPECT_EQ(trips->volumeUUID().size(), 32u);
    EXPECT_EQ(trips->statusText(provider), "Unknown (offline)");

    // "/Volumes" itself leaves one component once the leading "/" is removed.
    EXPECT_FALSE(CatalogVolume::make("/Volumes", true, provider));
    // A missing file outside /Volumes lies on the root file system, online.
    auto missing = CatalogVolume::make("/Users/missing.jpg", true, provider);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isOnline());
    EXPECT_EQ(missing->volumeURL(), "/");
    EXPECT_EQ(missing->name(), "Main");
    EXPECT_EQ(missing->volumeUUID(), "MAIN-UUID");

    // Known digest of the empty text, as a check of the digest itself.
    EXPECT_EQ(CatalogVolume::md5Text(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CatalogVolume, fileURLInitialiser) {
    Fake provider = machine();
    provider.existingFiles.clear(); // nothing answers: the path rules decide
    EXPECT_FALSE(CatalogVolume::fromFileURL(std::nullopt, provider));
    // Only file URLs and plain paths can lie on a volume. A Time Machine snapshot, the bare
    // "/Volumes" and "/" are refused too, so callers must handle an empty result.
    EXPECT_FALSE(CatalogVolume::fromFileURL(std::string("https://example.com/a.jpg"), provider));
    EXPECT_FALSE(
        CatalogVolume::fromFileURL(std::string("/Volumes/com.apple.TimeMachine@snap-123/a.jpg"), provider));
    EXPECT_FALSE(CatalogVolume::fromFileURL(std::string("/Volumes"), provider));
    EXPECT_FALSE(CatalogVolume::fromFileURL(std::string("/"), provider));
    // The path does not begin with /Volumes, so it falls to the root volume even though the
    // provider knows no files.
    auto root = CatalogVolume::fromFileURL(std::string("file:///Users/x/a.jpg"), provider);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->volumeURL(), "/");
    auto offline = CatalogVolume::fromPath("/Volumes/Old%20Disk/a.jpg", provider);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->name(), "Old%20Disk"); // a plain path is not percent-decoded
    auto decoded = CatalogVolume::fromFileURL(std::string("file:///Volumes/Old%20Disk/a.jpg"), provider);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name(), "Old Disk");
    // The original URL here is that of the volume, not of the file a.jpg that was passed in.
    EXPECT_EQ(decoded->originalFileURL(), "/Volumes/Old Disk");
}

TEST(CatalogVolume, volumesFromGivenValuesAndEquality) {
    CatalogVolume unnamed("U1", std::nullopt, std::nullopt);
    EXPECT_EQ(unnamed.name(), "NoName");
    EXPECT_EQ(unnamed.localizedName(), "NoName");
    EXPECT_EQ(unnamed.volumeURL(), "/");
    EXPECT_TRUE(unnamed.isOnline());
    EXPECT_EQ(unnamed.originalFileURL(), "/");
    // The disk identifier decides between the two: disk0s2 puts the volume at "/" in spite of its
    // name, while disk4s1 gives the URL built from the name.
    EXPECT_EQ(CatalogVolume("U2", std::string("Data"), std::string("disk0s2")).volumeURL(), "/");
    EXPECT_EQ(CatalogVolume("U3", std::string("Data"), std::string("disk4s1")).volumeURL(), "/Volumes/Data");

    // Same URL, different UUIDs; different URLs, same UUID: equal either way.
    EXPECT_EQ(CatalogVolume("A", std::string("Data"), std::nullopt),
              CatalogVolume("B", std::string("Data"), std::nullopt));
    EXPECT_EQ(CatalogVolume("A", std::string("One"), std::nullopt),
              CatalogVolume("A", std::string("Two"), std::nullopt));
    EXPECT_FALSE(CatalogVolume("A", std::string("One"), std::nullopt) ==
                 CatalogVolume("B", std::string("Two"), std::nullopt));
    EXPECT_EQ(CatalogVolume("A", std::string("Data"), std::nullopt).description(),
              "[CatalogVolume: Data  UUID:A url:/Volumes/Data]");

    Fake nothing;
    // With no root volume reported, a placeholder is made that still counts as online. Its UUID is
    // the MD5 of "NoName", not of its URL as for an offline disk.
    auto placeholder = CatalogVolume::makeRootVolume(nothing);
    EXPECT_EQ(placeholder.name(), "NoName");
    EXPECT_EQ(placeholder.volumeUUID(), CatalogVolume::md5Text("NoName"));
    EXPECT_TRUE(placeholder.isOnline());
    // This machine's root volume is always there.
    EXPECT_EQ(CatalogVolume::rootVolume().volumeURL(), "/");
}

TEST(CatalogVolume, normalizedAndRelativePaths) {
    Fake provider = machine();
    // The start-up disk reached through /Volumes/Main.
    provider.existingFiles.insert("/Volumes/Main/Users/a.jpg");
    provider.volumes.push_back(Fake::volume("/Volumes/Main", "Main", "MAIN-UUID"));
    // This flag turns the volume's URL into "/" although it was found at /Volumes/Main; paths
    // below it then lose the /Volumes/Main prefix.
    provider.volumes.back().volumeIsRootFileSystem = true;
    provider.existingFiles.insert("/Volumes/Main");

    auto main = CatalogVolume::make("/Volumes/Main/Users/a.jpg", false, provider);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->volumeURL(), "/");
    EXPECT_EQ(main->normalizedPath(), "/Users/a.jpg");
    // The volume's URL is cut from the front of the normalised path. Cutting "/" from
    // "/Users/a.jpg" leaves "Users/a.jpg", while cutting "/Volumes/Photos" from
    // "/Volumes/Photos/2020/a.jpg" leaves "/2020/a.jpg". The leading slash thus depends on the
    // volume, which matters when joining the parts again.
    EXPECT_EQ(main->pathRelativeToVolume(provider), "Users/a.jpg");
    // The mount point itself becomes "/" and not an empty path.
    EXPECT_EQ(CatalogVolume::make("/Volumes/Main", false, provider)->normalizedPath(), "/");

    auto photos = CatalogVolume::make("/Volumes/Photos/2020/a.jpg", false, provider);
    ASSERT_TRUE(photos);
    EXPECT_EQ(photos->normalizedPath(), "/Volumes/Photos/2020/a.jpg");
    EXPECT_EQ(photos->pathRelativeToVolume(provider), "/2020/a.jpg");
    auto linuxPath = CatalogVolume::make("/media/ann/Photos/2020/a.jpg", false, provider);
    ASSERT_TRUE(linuxPath);
    EXPECT_EQ(linuxPath->pathRelativeToVolume(provider), "/2020/a.jpg");

    // A relative path belongs to no volume and comes back unchanged.
    EXPECT_EQ(CatalogVolume::normalizedPath("relative/a.jpg", provider), "relative/a.jpg");
    EXPECT_EQ(CatalogVolume::normalizedPath("/Volumes/Main/Users/a.jpg", provider), "/Users/a.jpg");
}

TEST(CatalogVolume, statusTexts) {
    Fake provider = machine();
    // An empty table keeps translations set elsewhere from changing the English texts expected
    // below.
    setLocalizationTable({});
    auto root = CatalogVolume::make("/Users/a.jpg", false, provider);
    ASSERT_TRUE(root);
    const std::string internal = localized("Volume.Internal", "", "Volume.Internal");
    EXPECT_EQ(root->statusText(provider), internal);
    auto photos = CatalogVolume::make("/media/ann/Photos/2020/a.jpg", false, provider);
    EXPECT_EQ(photos->statusText(provider), "Read-Only");
    // statusText() asks the provider on each call, so the same volume object reports the new
    // state. A known read-only flag is used first; only when it is unset does the ejectable flag
    // decide, giving no text if true and the internal text if false.
    provider.volumes[1].volumeIsReadOnly = false;
    EXPECT_EQ(photos->statusText(provider), "Read-Write");
    provider.volumes[1].volumeIsReadOnly.reset();
    EXPECT_EQ(photos->statusText(provider), std::nullopt); // ejectable
    provider.volumes[1].volumeIsEjectable = false;
    EXPECT_EQ(photos->statusText(provider), internal);
}

TEST(CatalogVolume, codingKeepsEveryFieldAndRequiresEveryKey) {
    CatalogVolume volume("A-UUID", std::string("Old Disk"), std::nullopt);
    const auto json = volume.toJSON();
    // The text is compared whole, so the order of the keys is fixed too. Paths are written as
    // percent-encoded file URLs, "Old Disk" becoming "Old%20Disk", and are turned back into plain
    // paths when read.
    EXPECT_EQ(json.dump(), "{\"_volumeURL\":\"file:///Volumes/Old%20Disk\",\"_name\":\"Old Disk\","
                           "\"_localizedName\":\"Old Disk\",\"_volumeUUID\":\"A-UUID\",\"_isOnline\":true,"
                           "\"_originalFileURL\":\"file:///\"}");
    auto decoded = CatalogVolume::fromJSON(nlohmann::json::parse(json.dump()));
    EXPECT_EQ(decoded.volumeURL(), "/Volumes/Old Disk");
    EXPECT_EQ(decoded.name(), "Old Disk");
    EXPECT_EQ(decoded.volumeUUID(), "A-UUID");
    EXPECT_TRUE(decoded.isOnline());
    EXPECT_EQ(decoded.originalFileURL(), "/");

    // Parsed again from the full text so that the one erased key is the only reason to throw; no
    // default is filled in for it.
    auto incomplete = nlohmann::json::parse(json.dump());
    incomplete.erase("_originalFileURL");
    EXPECT_THROW(CatalogVolume::fromJSON(incomplete), nlohmann::json::exception);
    auto wrongType = nlohmann::json::parse(json.dump());
    wrongType["_isOnline"] = "yes";
    EXPECT_THROW(CatalogVolume::fromJSON(wrongType), nlohmann::json::exception);
}
