// The Aperture records: the root rule, sizes as shown, identity, digests and descriptions.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureEntities.h"
#include "catalog-library/Catalogs/ReaderBase/EntityDigests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace quor {
namespace {

// Checks the Aperture record types by themselves, with no library or database: each test fills the
// fields of a record by hand and compares what the record derives from them. The tables pair
// ordinary values with missing, zero or odd ones, since the fallback results are as much a part of
// the rules as the regular ones. Where two record types or a free function follow the same rule,
// both are asked with the same input and have to agree.
TEST(ApertureRecords, TheRootOfAnItemComesFromItsParentUuid) {
    // The match is exact. The lower-case spellings, an ordinary uuid and a missing parent all
    // leave the root unset.
    const std::vector<std::pair<std::optional<std::string>, OrganizableRootType>> cases{
        {"AllProjectsItem", OrganizableRootType::projects},
        {"TopLevelAlbums", OrganizableRootType::albums},
        {"allprojectsitem", OrganizableRootType::unset},
        {"toplevelalbums", OrganizableRootType::unset},
        {"dmCBXs4sSXaZ8nEJV+AM%A", OrganizableRootType::unset},
        {std::nullopt, OrganizableRootType::unset},
    };
    for (const auto& [parent, root] : cases) {
        SCOPED_TRACE(parent.value_or("none"));
        EXPECT_EQ(aperture_records::rootType(parent), root);
        // The project works out its root from the parent it is given, so it must agree with the
        // free function for the same input.
        EXPECT_EQ(ApertureProjectDefinition("P", "u", parent, 1).typeOfRoot(), root);
    }
}

TEST(ApertureRecords, SizesAreShownTurnedAtNinetyAndTwoSeventyDegrees) {
    struct Case {
        std::optional<double> width, height;
        std::optional<std::int64_t> rotation;
        std::optional<double> shownWidth, shownHeight;
        double ratio;
    };
    // A quarter turn swaps the sides: 4000 by 3000 at 90 degrees is shown as 3000 by 4000, a ratio
    // of 0.75. No rotation counts as 0. A missing or zero side gives a ratio of 0 instead of a
    // division by zero, also when the turn moves the zero from width to height as in the last row.
    const Case cases[] = {
        {4000, 3000, 90, 3000, 4000, 0.75},
        {4000, 3000, 270, 3000, 4000, 0.75},
        {4000, 3000, 180, 4000, 3000, 4 / 3.0},
        {4000, 3000, 0, 4000, 3000, 4 / 3.0},
        {4000, 3000, std::nullopt, 4000, 3000, 4 / 3.0},
        {4000, std::nullopt, 0, 4000, std::nullopt, 0},
        {4000, 0, 0, 4000, 0, 0},
        {0, 4000, 90, 4000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width.value_or(-1) << "x" << c.height.value_or(-1) << " at "
                                          << c.rotation.value_or(-1));
        ApertureMasterDefinition master;
        master._fileWidth = c.width;
        master._fileHeight = c.height;
        master._rotation = c.rotation;
        EXPECT_EQ(master.pixelWidth(), c.shownWidth);
        EXPECT_EQ(master.pixelHeight(), c.shownHeight);
        EXPECT_DOUBLE_EQ(master.aspectRatio(), c.ratio);
        // The ratio for the catalog says "unknown" by having no value, where aspectRatio() says it
        // with 0.
        EXPECT_EQ(master.catalogAspectRatio().has_value(), c.ratio != 0);

        // A version keeps its own copy of its master's size and rotation, and has to turn them in
        // the same way as the master does.
        AperturePhotoVersionDefinition version;
        version._masterFileWidth = c.width;
        version._masterFileHeight = c.height;
        version._masterRotation = c.rotation;
        EXPECT_EQ(version.masterPixelWidth(), c.shownWidth);
        EXPECT_DOUBLE_EQ(version.masterAspectRatio(), c.ratio);
    }
    // The version's own ratio ignores its rotation.
    AperturePhotoVersionDefinition version;
    version._pixelWidth = 4000;
    version._pixelHeight = 3000;
    version._rotation = 90;
    EXPECT_DOUBLE_EQ(version.versionAspectRatio(), 4 / 3.0);
    // The same holds for video: 1920 by 1080 at 90 degrees still gives 1920/1080.
    ApertureVideoVersionDefinition video("v", "m");
    video.pixelWidth = 1920;
    video.pixelHeight = 1080;
    video._rotation = 90;
    EXPECT_DOUBLE_EQ(*video.catalogAspectRatio(), 1920 / 1080.0);
}

TEST(ApertureRecords, AVersionIsItsMastersOwnByItsNumberAlone) {
    // Each row is the version number, the isOriginal flag and the expected answer. Numbers 0, 1
    // and -1 belong to the master although the flag is false; number 2 does not although it is
    // true.
    const std::vector<std::tuple<std::int64_t, bool, bool>> cases{
        {0, false, true}, {1, false, true}, {2, true, false}, {3, false, false}, {-1, false, true}};
    for (const auto& [number, original, own] : cases) {
        SCOPED_TRACE(number);
        AperturePhotoVersionDefinition version;
        version.versionNumber = number;
        version.isOriginal = original;
        EXPECT_EQ(version.isMasterVersion(), own);
        ApertureVideoVersionDefinition video;
        video.versionNumber = number;
        video.isOriginal = original;
        EXPECT_EQ(video.isMasterVersion(), own);
    }
}

TEST(ApertureRecords, RecordsAreEqualAndHashedByUuidAlone) {
    ApertureMasterDefinition a;
    a._uuid = "M1";
    a.path = "/a/IMG_1.CR2";
    // A copy shares the uuid; path and name are then changed to show that they count for neither
    // equality nor hash.
    ApertureMasterDefinition b = a;
    b.path = "/b/other.jpg";
    b.name = "Other";
    EXPECT_EQ(a, b);
    EXPECT_EQ(ApertureRecordHash()(a), ApertureRecordHash()(b));
    // The set relies on both rules together: equal records need equal hashes, or b would be kept
    // as a second entry.
    std::unordered_set<ApertureMasterDefinition, ApertureRecordHash> masters{a, b};
    EXPECT_EQ(masters.size(), 1u);
    ApertureMasterDefinition c = a;
    c._uuid = "M2";
    EXPECT_FALSE(a == c);

    // Two distinct stack objects of one uuid are equal.
    EXPECT_EQ(ApertureStackDefinition("S"), ApertureStackDefinition("S", true));
    // Apart from the uuid, every argument of the two albums differs, and they are still equal.
    EXPECT_EQ(ApertureAlbumDefinition("A", std::nullopt, "one", std::nullopt, 1, OrganizableRootType::unset),
              ApertureAlbumDefinition("A", std::vector<std::string>{"v"}, "two", "P", 2,
                                      OrganizableRootType::albums));
}

TEST(ApertureRecords, FileNameIsTheLastComponentOfThePath) {
    ApertureMasterDefinition master;
    // Without a path there is no file name at all, as opposed to an empty one.
    EXPECT_FALSE(master.fileName());
    master.path = "/a/b/IMG_1.CR2";
    EXPECT_EQ(master.fileName(), "IMG_1.CR2");
    ApertureVideoMasterDefinition video;
    EXPECT_FALSE(video.fileName());
    video._videoPath = "/v/clip.MOV";
    EXPECT_EQ(video.fileName(), "clip.MOV");
    // A video keeps its path in a field of its own, and masterPath() returns it as it stands.
    EXPECT_EQ(video.masterPath(), "/v/clip.MOV");
}

TEST(ApertureRecords, DigestsAreTheMD5OfTheirPrefixAndUuid) {
    ApertureMasterDefinition master;
    master._uuid = "abc";
    AperturePhotoVersionDefinition version;
    version._uuid = "abc";
    ApertureVideoMasterDefinition video;
    video._uuid = "abc";
    // The second argument, the master's uuid, does not enter the digest: the result below equals
    // that of a photo version with no master set.
    ApertureVideoVersionDefinition videoVersion("abc", "m");
    // MD5 of the 23 bytes "ApertureMasterDigestabc", and so on.
    EXPECT_EQ(master.digest(), "d12de2a075c4b94cfcfe29f1b0fce343");
    // The free function and the record must give the same text. Prefix and uuid are joined with
    // nothing in between; a separator would change every digest.
    EXPECT_EQ(entity_digests::apertureMasterDigest("abc"), master.digest());
    EXPECT_EQ(version.digest(), "1ae806f3de62dcf22e803b54c97f2282");
    EXPECT_EQ(video.digest(), "8cc8d993c36bf4bbc9c45200363b1103");
    // A video version takes the version prefix, not the video one.
    EXPECT_EQ(videoVersion.digest(), version.digest());
    EXPECT_EQ(entity_digests::prefixedDigest("", ""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(ApertureRecords, VolumesAreLocatedUnderVolumesAndSortedByName) {
    ApertureFileVolume photos("U1", std::nullopt, "Photos Disk", true);
    // The name is appended as it is: the space is not escaped, so this is a plain path although
    // the description calls it a url.
    EXPECT_EQ(photos.fileUrl(), "/Volumes/Photos Disk");
    EXPECT_EQ(photos.debugDescription(), "Aperture File Volume 'Photos Disk' with url:/Volumes/Photos Disk");

    // A name that is not one plain component stays the volume's name and gives no location.
    for (const char* name : {"a/b", "..", ".", "", "/", "tab\there"}) {
        // Joined to /Volumes, such a name could lead somewhere else: ".." would give the root
        // folder. A control character, as in the last name, also rules out a location.
        SCOPED_TRACE(name);
        ApertureFileVolume odd("U", std::nullopt, name, true);
        EXPECT_EQ(odd.name, name);
        EXPECT_EQ(odd.volumeName(), name);
        EXPECT_FALSE(odd.fileUrl());
    }

    // The uuids run against the names, Z for A and Y for B, so an order taken from the uuid would
    // fail these checks.
    const ApertureFileVolume a("Z", std::nullopt, "A", true);
    const ApertureFileVolume b("Y", std::nullopt, "B", false);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(b >= a);
    // One name, two uuids: neither equal nor ordered apart.
    const ApertureFileVolume twin("X", std::nullopt, "A", true);
    // Equality looks at the uuid while the order looks only at the name. Two volumes can therefore
    // be unordered and still not equal, and "neither is less" must not be read as "the same
    // volume".
    EXPECT_FALSE(a == twin);
    EXPECT_FALSE(a < twin);
    EXPECT_FALSE(twin < a);
    std::vector<std::shared_ptr<ApertureFileVolume>> volumes{std::make_shared<ApertureFileVolume>(b),
                                                             std::make_shared<ApertureFileVolume>(a)};
    // The list starts in the wrong order. The comparator is needed because the default order of
    // shared pointers compares addresses, not volumes.
    std::sort(volumes.begin(), volumes.end(), ApertureFileVolumeByName());
    EXPECT_EQ(volumes.front()->name, "A");
}

TEST(ApertureRecords, DescriptionsAreFixedTexts) {
    ApertureMasterDefinition master;
    ApertureMasterDefinition named;
    named.name = "IMG_1";
    AperturePhotoVersionDefinition version;
    version.versionNumber = 2;
    version._masterUuid = "M";
    AperturePhotoVersionDefinition nameless = version;
    nameless._versionName = "Version 2";
    ApertureVideoMasterDefinition video;
    video._uuid = "V";
    video.videoFormat = VideoType::MP4;
    ApertureVideoMasterDefinition namedVideo = video;
    namedVideo._name = "Clip";
    // No version number is given, so the text shows the default of -1; the two dashes in it are
    // the separator and the minus sign.
    ApertureVideoVersionDefinition videoVersion("VV", "V");
    ApertureStackDefinition stack("S");
    stack._versionUuids = {"a", "b", "c"};
    // The list of versions is absent here, not empty. The description still says size 0, and
    // versionUuids() returns an empty list.
    ApertureAlbumDefinition album("A", std::nullopt, "Trip", std::nullopt, 1, OrganizableRootType::unset);
    ApertureAlbumDefinition filled("B", std::vector<std::string>{"v1", "v2"}, "Kids", "F", 1,
                                   OrganizableRootType::unset);
    // Zero seconds since the reference date is the start of 2001 in UTC, which is the date
    // expected in the text.
    ApertureImportDefinition import("I", Date::sinceReferenceDate(0));
    ApertureImportDefinition undated("J", std::nullopt);
    ApertureFaceDefinition face("F", "Ann", std::nullopt, std::nullopt, 3);
    ApertureFaceDefinition fullFace("G", "Bob", "Bob Smith", "bob@example.com", 4);
    // The missing confidence is printed as -1.0 and the parts of the rectangle with three
    // decimals.
    ApertureDetectedFace detected("M1", "F1", Rect(0.1, 0.2, 0.3, 0.4), 0, std::nullopt);

    const std::vector<std::pair<std::string, std::string>> cases{
        {master.description(), "Aperture Master Unnamed"},
        {named.debugDescription(), "Aperture Master IMG_1"},
        {version.description(), "ApertureVersion-2 ? for master M"},
        {nameless.description(), "ApertureVersion-2 Version 2 for master M"},
        {video.description(), "Video 'nil' : format=MP4 uuid=V"},
        {namedVideo.debugDescription(), "Aperture Video 'Optional(\"Clip\")' : format=MP4 uuid=V"},
        {videoVersion.description(), "ApertureVideoVersion--1 ? for master V"},
        {stack.description(), "ApertureStack (uuid = S) of size 3"},
        {album.description(), "Album 'Trip' : size=0 uuid=A, parentUuid=unspecified"},
        {filled.debugDescription(), "Aperture Album 'Kids' : size=2 uuid=B, parentUuid=F"},
        {ApertureProjectDefinition("Import", "P", "AllProjectsItem", 1).description(),
         "Aperture Project 'Import' : uuid=P"},
        {ApertureOrganizationFolder("F", "Folder1", std::nullopt, 1, OrganizableRootType::unset)
             .description(),
         "Aperture Folder 'Folder1' : uuid=F"},
        {import.description(),
         "Aperture Import Definition: uuid=I date=Optional(\"2001-01-01T00:00:00.000Z\")"},
        {undated.description(), "Aperture Import Definition: uuid=J date=nil"},
        {face.description(), "Aperture Face: uuid=F name=Ann full name=Unset email=Unset"},
        {fullFace.debugDescription(), "Aperture Face: name=Bob full name=Bob Smith email=bob@example.com"},
        {detected.description(),
         "Aperture Detected Face: masterId=M1 faceUuid=F1 rect=x:0.100 y:0.200 \u2194\uFE0E:0.300 "
         "\u2195\uFE0E:0.400 ⦞=0 confidence=-1.0"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);
    EXPECT_TRUE(album.versionUuids().empty());
    // Made from the master's id and the face's id with a bar between them, so one face found in
    // two photos gives two different uuids.
    EXPECT_EQ(detected.uuid(), "M1|F1");
}

} // namespace
} // namespace quor
