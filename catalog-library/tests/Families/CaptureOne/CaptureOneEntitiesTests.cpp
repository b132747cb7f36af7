// The Capture One reader's records: sizes that follow the orientation, aspect ratios, identity,
// digests, descriptions, the orientation codes and document types, the format classification and
// the smart-album keyword query.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <unordered_set>

namespace quor {
namespace {

using O = COImageOrientation;

// Each row gives a stored file size and an orientation code, and the upright size, rotation and
// ratio that must follow. The quarter-turn codes DA, AD, BC and CB swap width and height; BA, DC,
// AB and a missing code leave them alone. For DA, a 4000 by 3000 file becomes 3000 by 4000, turned
// 270 degrees, with ratio 3000 / 4000 = 0.75.
TEST(CaptureOneMasterDefinition, sizesFollowTheOrientation) {
    const struct {
        std::optional<O> orientation;
        std::optional<double> width, height;
        std::optional<double> pixelWidth, pixelHeight;
        // A missing orientation must give no rotation at all, while AB gives a real 0, so the two
        // cases stay distinguishable.
        std::optional<std::int64_t> rotation;
        // The ratio uses the size after the swap. Zero here means that no ratio exists, because
        // the height is missing or is 0 and cannot divide.
        double aspect;
    } cases[] = {
        {O::DA, 4000, 3000, 3000, 4000, 270, 0.75},
        {O::AD, 6000, 4000, 4000, 6000, 270, 4000.0 / 6000},
        {O::BC, 6000, 4000, 4000, 6000, 90, 4000.0 / 6000},
        {O::CB, 6000, 4000, 4000, 6000, 90, 4000.0 / 6000},
        {O::BA, 6000, 4000, 6000, 4000, 0, 1.5},
        {O::DC, 6000, 4000, 6000, 4000, 180, 1.5},
        {std::nullopt, 6000, 4000, 6000, 4000, std::nullopt, 1.5},
        {O::AB, 6000, std::nullopt, 6000, std::nullopt, 0, 0},
        {O::AB, 6000, 0, 6000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CaptureOneMasterDefinition master;
        master.orientation = c.orientation;
        master._fileWidth = c.width;
        master._fileHeight = c.height;
        EXPECT_EQ(master.pixelWidth(), c.pixelWidth);
        EXPECT_EQ(master.pixelHeight(), c.pixelHeight);
        EXPECT_EQ(master.rotation(), c.rotation);
        EXPECT_DOUBLE_EQ(master.aspectRatio(), c.aspect);
        // The optional form of the ratio is empty exactly where aspectRatio answers 0, so its
        // callers never receive 0 as if it were a shape.
        EXPECT_EQ(master.catalogAspectRatio().has_value(), c.aspect != 0);
    }
}

// A master made without any values must still answer: its identifier reads "Unset", its
// description falls back to "Unnamed", and its file name is absent rather than blank.
TEST(CaptureOneMasterDefinition, namesPathsIdentityAndDigest) {
    CaptureOneMasterDefinition master;
    EXPECT_EQ(master.uuid(), "Unset");
    EXPECT_EQ(master.imageType(), ImageType::Unknown);
    EXPECT_EQ(master.description(), "CaptureOne Master Unnamed");
    EXPECT_EQ(master.fileName(), std::nullopt);
    master._uuid = "CAT|12|7";
    master.name = "IMG_1.CR2";
    master._masterPath = "/Volumes/Photos/2021/IMG_1.CR2";
    EXPECT_EQ(master.description(), "CaptureOne Master IMG_1.CR2");
    EXPECT_EQ(master.fileName(), "IMG_1.CR2");
    // The digest hashes a fixed prefix joined directly to the uuid. The name and path set above
    // play no part, so renaming a master keeps its digest.
    EXPECT_EQ(master.digest(), md5Hex("CaptureOneMasterDigestCAT|12|7"));
    EXPECT_EQ(master.projectName(), std::nullopt);
    EXPECT_EQ(master.originalFileName(), std::nullopt);
    EXPECT_EQ(master.metadataEntityKind(), MetadataEntityKind::master);

    // Identity rests on the uuid alone. Two masters with different names are equal and must hash
    // alike, otherwise a hashed container could hold both; changing the last character of the uuid
    // is enough to separate them.
    CaptureOneMasterDefinition other;
    other._uuid = "CAT|12|7";
    other.name = "different";
    EXPECT_TRUE(master == other);
    EXPECT_EQ(CaptureOneRecordHash()(master), CaptureOneRecordHash()(other));
    other._uuid = "CAT|12|8";
    EXPECT_FALSE(master == other);
}

TEST(CaptureOneMasterDefinition, readsTheFilePropertiesOnlyWhenItMust) {
    testing::TestFolder folder("c1master");
    CaptureOneMasterDefinition master;
    master._masterPath = folder.file("missing.jpg").string();
    // The size and orientation are filled in before the call, so the master already has the values
    // its geometry needs when the read is requested without force.
    master._fileWidth = 10;
    master._fileHeight = 10;
    master.orientation = O::AB;
    master.readIOProperties(false);
    EXPECT_EQ(master.masterIOProperties(), std::nullopt);
    // The colour space name has no other source here, so it stays absent while the property cache
    // is empty.
    EXPECT_EQ(master.colorSpaceName(), std::nullopt);
    // A deep read of a file that is not there finds nothing, and says so by leaving the cache empty.
    master.readIOProperties(true);
    EXPECT_EQ(master.masterIOProperties(), std::nullopt);
}

TEST(CaptureOneVersionDefinition, answersFromItsMetadata) {
    CaptureOneVersionDefinition version("V-1", "CAT|12|7");
    version.versionNumber = 3;
    EXPECT_EQ(version.caption(), std::nullopt);
    EXPECT_EQ(version.versionName(), std::nullopt);
    // The blank at the end is part of the expected text: the name follows the number after a
    // space, and a missing name adds nothing.
    EXPECT_EQ(version.description(), "CaptureOne Version-3 ");
    EXPECT_DOUBLE_EQ(version.aspectRatio(), 0);
    version._pixelWidth = 300;
    // A height of 0 must give ratio 0 instead of a division by zero; with 400 the same width gives
    // 300 / 400 = 0.75.
    version._pixelHeight = 0;
    EXPECT_DOUBLE_EQ(version.aspectRatio(), 0);
    version._pixelHeight = 400;
    EXPECT_DOUBLE_EQ(version.aspectRatio(), 0.75);

    version.metadata = std::make_shared<CaptureOnePhotoMetadata>(
        std::nullopt, std::nullopt,
        IPTCStringData{{std::string(kCGImagePropertyIPTCObjectName), "Harbour"},
                       {std::string(kCGImagePropertyIPTCCaptionAbstract), "Boats"},
                       {std::string(kCGImagePropertyIPTCCopyrightNotice), "(c) Ann"}},
        std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(version.versionName(), "Harbour");
    EXPECT_EQ(version.caption(), "Boats");
    EXPECT_EQ(version.copyright(), "(c) Ann");
    EXPECT_EQ(version.description(), "CaptureOne Version-3 Harbour");
    // A version keeps its own orientation apart from its master's, and each rotation must be
    // derived from its own code: DA gives 270, CB gives 90.
    version.orientation = O::DA;
    version.masterOrientation = O::CB;
    EXPECT_EQ(version.rotation(), 270);
    EXPECT_EQ(version.masterRotation(), 90);
    // Stored digests rely on the prefix the Lightroom reader's versions use.
    EXPECT_EQ(version.digest(), md5Hex("LightroomVersionDigestV-1"));

    // The master's uuid differs on purpose: equality and hash look only at the version's uuid.
    CaptureOneVersionDefinition same("V-1", "other master");
    EXPECT_TRUE(version == same);
    EXPECT_EQ(CaptureOneRecordHash()(version), CaptureOneRecordHash()(same));
}

// Videos carry a rotation in degrees instead of an orientation code. At 90 the stored 1920 by 1080
// is reported as 1080 by 1920; at 180 the sides keep their places and the ratio is 1920 / 1080.
TEST(CaptureOneVideoDefinitions, sizesNamesAndDigests) {
    CaptureOneVideoMasterDefinition video;
    video._uuid = "CAT|12|9";
    video._fileWidth = 1920;
    video._fileHeight = 1080;
    video._rotation = 90;
    EXPECT_EQ(video.pixelWidth(), 1080);
    EXPECT_EQ(video.pixelHeight(), 1920);
    video._rotation = 180;
    EXPECT_EQ(video.pixelWidth(), 1920);
    EXPECT_DOUBLE_EQ(video.aspectRatio(), 1920.0 / 1080);
    EXPECT_EQ(video.description(), "Video 'nil' : format=Unknown uuid=CAT|12|9");
    video._name = "clip.mov";
    video.videoFormat = VideoType::MOV;
    // The debug text shows the name in its optional wrapper, quotes included, whereas the plain
    // description above writes 'nil' for a missing name.
    EXPECT_EQ(video.debugDescription(), "C1 Video 'Optional(\"clip.mov\")' : format=MOV uuid=CAT|12|9");
    EXPECT_EQ(video.digest(), md5Hex("C1VideoDigestCAT|12|9"));
    // This size is 2^63, one more than a signed 64-bit integer can hold. It must be reported as
    // absent, not wrapped to a negative number.
    video._fileSize = std::uint64_t(1) << 63;
    EXPECT_EQ(video.fileSize(), std::nullopt);

    CaptureOneVideoVersionDefinition version;
    version._uuid = "VV";
    version._masterUuid = "CAT|12|9";
    version.versionNumber = 0;
    // A video version without a name shows a question mark, unlike a video master, which shows
    // 'nil'.
    EXPECT_EQ(version.description(), "C1VideoVersion-0 ? for master CAT|12|9");
    // This prefix differs from the one photo versions use, so the two kinds yield different
    // digests even for equal uuids.
    EXPECT_EQ(version.digest(), md5Hex("CaptureOneVersionDigestVV"));
    EXPECT_EQ(version.catalogAspectRatio(), std::nullopt);
}

TEST(CaptureOneCollections, albumsProjectsFoldersAndSmartAlbums) {
    CaptureOneAlbumDefinition album("A", std::nullopt, "Trip", std::nullopt, 2);
    EXPECT_TRUE(album.versionUuids().empty());
    EXPECT_EQ(album.description(), "Album 'Trip' : size=0 uuid=A, parentUuid=unspecified");
    // Added identifiers keep their order of insertion, and the size in the description follows the
    // list, going from 0 to 2 here.
    album.addVersionUuid("V1");
    album.addVersionUuid("V2");
    EXPECT_EQ(album.versionUuids(), (std::vector<std::string>{"V1", "V2"}));
    EXPECT_EQ(album.debugDescription(), "C1 Album 'Trip' : size=2 uuid=A, parentUuid=unspecified");

    const CaptureOneProjectDefinition project("P", std::string("G"), "Work", std::nullopt);
    EXPECT_EQ(project.description(), "CaptureOne Project 'Work' : uuid=P || parent uuid=Optional(\"G\")");
    EXPECT_EQ(project.debugDescription(),
              "CaptureOne Project 'Work' : uuid=PCaptureOne || parent uuid=Optional(\"G\")CaptureOne");
    EXPECT_EQ(CaptureOneOrganizationFolder("G", "Group", std::nullopt, 1).description(),
              "CaptureOne Folder 'Group' : uuid=G");

    // The factory takes the name before the uuid, the reverse of the album constructor above;
    // swapping them would compile, as both are text.
    const auto smart =
        CaptureOneSmartAlbumDefinition::keywordAlbum("Sea", "S", "sea & <sun>", std::string("G"), 4);
    // The keyword is escaped before it enters the XML, so its ampersand and angle brackets stay
    // text and cannot break the Criterion element. The condition sits inside two nested AND
    // operators.
    EXPECT_EQ(
        smart->queryString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MatchOperator Kind=\"AND\"><MatchOperator Kind=\"AND\">"
        "<Condition Enabled=\"YES\"><Key>IB_S_CONTENT_KEYWORDS</Key><Operator>6</Operator><Criterion>"
        "sea &amp; &lt;sun&gt;</Criterion></Condition></MatchOperator></MatchOperator>");
    // The sum is 239: 236 characters of fixed XML plus the 3 of "sea", which needs no escaping.
    EXPECT_EQ(capture_one_records::keywordQuery("sea").size(), 238u - 2 + 3);
    EXPECT_EQ(smart->description(), "SmartAlbum 'Sea' : uuid=S, parentUuid=G");
    EXPECT_EQ(smart->debugDescription(), "C1 Album 'Sea' : uuid=S, parentUuid=G");
    EXPECT_EQ(smart->orderNumber(), 4);

    const CaptureOneImportDefinition import("I", Date::since1970(1577934245.678));
    // The seconds are written as a UTC time with milliseconds: 1577934245 falls on 2 January 2020
    // at 03:04:05, and the fraction .678 must survive.
    EXPECT_EQ(import.description(),
              "Capture One Import Definition: uuid=I date=Optional(\"2020-01-02T03:04:05.678Z\")");
    EXPECT_EQ(CaptureOneImportDefinition("I", std::nullopt).description(),
              "Capture One Import Definition: uuid=I date=nil");
}

// Equality compares uuids while ordering compares names, so two volumes can be equal and still
// have one sort before the other. Code that treats "neither is less" as "equal" would therefore
// disagree with the equality operator.
TEST(CaptureOneFileVolume, equalByUuidOrderedByName) {
    const CaptureOneFileVolume photos("1", std::nullopt, "Photos", true);
    const CaptureOneFileVolume alsoPhotos("1", std::nullopt, "Archive", false);
    const CaptureOneFileVolume backup("2", std::nullopt, "Backup", true);
    EXPECT_TRUE(photos == alsoPhotos);
    EXPECT_TRUE(alsoPhotos < photos);
    EXPECT_TRUE(backup < photos && backup >= alsoPhotos && !(backup == photos));
    std::vector<const CaptureOneFileVolume*> volumes{&photos, &backup, &alsoPhotos};
    // The comparison must dereference the pointers; comparing them directly would order by
    // address. By name the result is Archive, Backup, Photos.
    std::sort(volumes.begin(), volumes.end(), [](auto* a, auto* b) { return *a < *b; });
    EXPECT_EQ(volumes.front()->name, "Archive");
    EXPECT_EQ(volumes.back()->name, "Photos");
    EXPECT_EQ(photos.fileUrl(), "/Volumes/Photos");
    EXPECT_EQ(photos.debugDescription(), "CaptureOne File Volume 'Photos' with url:/Volumes/Photos");
    // The location is built from the volume's name, so a name that climbs out of the volumes
    // folder gets no location: "/Volumes/../etc" would resolve to "/etc".
    EXPECT_EQ(CaptureOneFileVolume("3", std::nullopt, "../etc", true).fileUrl(), std::nullopt);
}

TEST(CaptureOneReaderEnumerations, orientationsDocumentTypesAndFormats) {
    // Negative quarter turns match their positive counterparts, so -270 gives the same code as 90.
    // Other angles fall back to AB, even 450, which is not reduced to 90. Only a missing angle
    // gives no code.
    const std::pair<std::optional<std::int64_t>, std::optional<O>> degrees[] = {
        {90, O::BC},
        {-270, O::BC},
        {180, O::CD},
        {-180, O::CD},
        {270, O::DA},
        {-90, O::DA},
        {0, O::AB},
        {360, O::AB},
        {45, O::AB},
        {450, O::AB},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [angle, code] : degrees)
        EXPECT_EQ(co_image_orientation::fromDegrees(angle), code);
    EXPECT_EQ(co_image_orientation::fromRawValue("CB"), O::CB);
    EXPECT_EQ(co_image_orientation::fromRawValue("ab"), std::nullopt);
    EXPECT_EQ(co_image_orientation::rawValue(O::DC), "DC");

    // The stored value -1 is a real case named unknown, whereas a number without a case, such as
    // 2, gives nothing.
    EXPECT_EQ(capture_one_document_type::fromRawValue(-1), CaptureOneDocumentType::unknown);
    EXPECT_EQ(capture_one_document_type::fromRawValue(1), CaptureOneDocumentType::catalog);
    EXPECT_EQ(capture_one_document_type::fromRawValue(2), std::nullopt);

    // Matching is case-sensitive and follows the catalog's wording: "JPEG" is recognized but "JPG"
    // and "png" are not. RAW may appear with other words and wins over TIFF, so "TIFF RAW" is RAW.
    const std::pair<std::optional<std::string>, ImageType> formats[] = {
        {"RAW lossless compressed", ImageType::RAW},
        {"DNG", ImageType::DNG},
        {"JPEG", ImageType::JPG},
        {"JPG", ImageType::Unknown},
        {"png", ImageType::Unknown},
        {"PNG", ImageType::PNG},
        {"TIFF RAW", ImageType::RAW},
        {"HEIC", ImageType::HEIC},
        {"GIF", ImageType::GIF},
        // The catalog's text is never a pattern: neither "[" nor "." nor "" means anything here.
        {"[", ImageType::Unknown},
        {".", ImageType::Unknown},
        {"", ImageType::Unknown},
        {std::nullopt, ImageType::Unknown},
    };
    for (const auto& [format, type] : formats)
        EXPECT_EQ(capture_one_records::imageType(format), type) << format.value_or("<nil>");
}

} // namespace
} // namespace quor
