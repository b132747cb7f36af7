// The takeout records: the side file merged into the file's own metadata, the taken time as the
// capture date, and the identity a master shares with its version.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoEntities.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using GooglePhotoModels::PhotoMetadata;

GoogleSideFileRef sideFile(const char* json) {
    return std::make_shared<const PhotoMetadata>(PhotoMetadata::decodeBytes(json));
}

FinderPhotoMetadata fileMetadata(bool withExif) {
    FinderPhotoMetadata metadata;
    metadata._caption = "own caption";
    metadata._favorite = true;
    if (withExif) {
        metadata._exif = EXIF();
        metadata._exif->_captureDate = Date::since1970(100);
        metadata._exif->_originalDate = Date::since1970(200);
        metadata._exif->gps = EXIF::ExifGPS::make(10, 20, 5, std::nullopt);
    }
    return metadata;
}

meta_utilities::FileAttributes attributes() {
    meta_utilities::FileAttributes result;
    result.size = 1234;
    result.fileNumber = 77;
    result.modificationDate = Date::since1970(5000);
    return result;
}

TEST(GoogleTakeoutEntities, TakenTimeIsAnAbsoluteInstant) {
    EXPECT_EQ(google_entities::photoTakenDate(
                  sideFile(R"({"title":"t","description":"","photoTakenTime":{"timestamp":"0"}})")),
              Date::since1970(0));
    EXPECT_EQ(google_entities::photoTakenDate(
                  sideFile(R"({"title":"t","description":"","photoTakenTime":{"timestamp":"86400.5"}})")),
              Date::since1970(86400.5));
    EXPECT_FALSE(google_entities::photoTakenDate(
        sideFile(R"({"title":"t","description":"","photoTakenTime":{"timestamp":"x"}})")));
    EXPECT_FALSE(google_entities::photoTakenDate(sideFile(R"({"title":"t","description":""})")));
    EXPECT_FALSE(google_entities::photoTakenDate(nullptr));
}

TEST(GoogleTakeoutEntities, SideFileMergesIntoTheFileMetadata) {
    auto merged = google_entities::merge(fileMetadata(true), sideFile(R"({"title":"IMG.jpg","description":"",
        "favorited":false,"photoTakenTime":{"timestamp":"1000"},"modificationTime":{"timestamp":"2000"},
        "geoDataExif":{"latitude":-33.5,"longitude":151.25,"altitude":12},"geoData":{"latitude":1,"longitude":1}})"));
    EXPECT_EQ(merged->title(), "IMG.jpg");
    EXPECT_EQ(merged->caption(), ""); // an empty description replaces the file's own caption
    EXPECT_EQ(merged->favorite(), false);
    const EXIF& exif = *merged->exif();
    EXPECT_EQ(exif._captureDate, Date::since1970(1000));
    EXPECT_EQ(exif._originalDate, Date::since1970(2000));
    EXPECT_EQ(exif.gps._latitude, 33.5);
    EXPECT_EQ(exif.gps._latitudeRef, ExifLatitudeRef::S);
    EXPECT_EQ(exif.gps._longitude, 151.25);
    EXPECT_EQ(exif.gps.altitude, 12.0);

    // Without dates or "geoDataExif" the file keeps its own; no favourite mark anywhere gives false.
    auto noFavorite = fileMetadata(true);
    noFavorite._favorite.reset();
    auto kept = google_entities::merge(
        noFavorite, sideFile(R"({"title":"t","description":"d","geoData":{"latitude":1}})"));
    EXPECT_EQ(kept->favorite(), false);
    EXPECT_EQ(kept->exif()->_captureDate, Date::since1970(100));
    EXPECT_EQ(kept->exif()->_originalDate, Date::since1970(200));
    EXPECT_EQ(kept->exif()->gps._latitude, 10.0);

    // A file without an EXIF block gets one for the side file's date and place, but not for the
    // 0, 0 that means "no place"; without a side file nothing changes.
    auto plain = google_entities::merge(fileMetadata(false), sideFile(R"({"title":"t","description":"d",
        "geoDataExif":{"latitude":0,"longitude":0}})"));
    EXPECT_EQ(plain->caption(), "d");
    EXPECT_EQ(plain->favorite(), true);
    EXPECT_FALSE(plain->exif());
    auto stripped = google_entities::merge(fileMetadata(false), sideFile(R"({"title":"t","description":"d",
        "photoTakenTime":{"timestamp":"7"},"geoDataExif":{"latitude":48.5,"longitude":-4.5}})"));
    ASSERT_TRUE(stripped->exif());
    EXPECT_EQ(stripped->exif()->_captureDate, Date::since1970(7));
    EXPECT_EQ(stripped->exif()->gps._longitudeRef, ExifLongitudeRef::W);
    EXPECT_EQ(google_entities::merge(fileMetadata(false), nullptr)->caption(), "own caption");
}

TEST(GoogleTakeoutEntities, MasterAndVersionShareTheIdentifier) {
    GooglePhotoMasterDefinition master("sig", "/t/IMG_1.JPG", ImageType::JPG, attributes());
    EXPECT_EQ(master.fileSystemFileNumber, "77");
    EXPECT_EQ(master.fileSize(), 1234u);
    EXPECT_EQ(master.lastEditedDate(), Date::since1970(5000));
    EXPECT_EQ(master.fileName(), "IMG_1.JPG");
    EXPECT_EQ(master.previewPath(), "/t/IMG_1.JPG");
    EXPECT_EQ(master.description(), "GoogleMasterDefinition IMG_1.JPG");
    master.setSignature(std::nullopt);
    EXPECT_EQ(master.uuid(), "sig");
    EXPECT_FALSE(master.captureDate());

    master.gMetadata =
        sideFile(R"({"title":"IMG_1.JPG","description":"","photoTakenTime":{"timestamp":"86400"}})");
    GooglePhotoVersionDefinition version(master);
    EXPECT_EQ(version.uuid(), "sig");
    EXPECT_EQ(version.fileSystemFileNumber, "sig");
    EXPECT_EQ(version.masterUuid(), "sig");
    EXPECT_EQ(version.versionName(), "IMG_1.JPG");
    EXPECT_EQ(version.captureDate(), Date::since1970(86400));
    EXPECT_EQ(master.captureDate(), Date::since1970(86400));

    GooglePhotoVideoMasterDefinition video("77", "/t/clip.mov", VideoType::Unknown, attributes());
    video.setSignature(std::string("vsig"));
    GooglePhotoVideoVersionDefinition videoVersion(video);
    EXPECT_EQ(videoVersion.uuid(), "vsig");
    EXPECT_EQ(video.name(), "clip");
    EXPECT_EQ(video.description(), "GooglePhotoVideoMasterDefinition clip.mov");
}

} // namespace
} // namespace quor
