// The takeout records: the side file merged into the file's own metadata, the taken time as the
// capture date, and the identity a master shares with its version.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoEntities.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quor {
namespace {

using GooglePhotoModels::PhotoMetadata;

GoogleSideFileRef sideFile(const char* json) {
    return std::make_shared<const GoogleSideFile>(PhotoMetadata::decodeBytes(json));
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
    // The taken time is the date of the photo; the modification (or upload) time is none of its dates.
    EXPECT_EQ(exif._captureDate, Date::since1970(1000));
    EXPECT_EQ(exif._originalDate, Date::since1970(1000));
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

TEST(GoogleTakeoutEntities, TheTakenTimeIsTheDateAndTheUploadTimeNone) {
    // A camera file taken 2008-10-22 16:28:39 UTC and uploaded 2022-11-25 05:54:23 UTC.
    const char* uploaded = R"({"title":"IMG.jpg","description":"","photoTakenTime":{"timestamp":"1224692919"},
        "creationTime":{"timestamp":"1669355663"},"modificationTime":{"timestamp":"1669355700"}})";
    for (const bool withExif : {false, true}) {
        SCOPED_TRACE(withExif);
        auto merged = google_entities::merge(fileMetadata(withExif), sideFile(uploaded));
        ASSERT_TRUE(merged->exif());
        EXPECT_EQ(merged->exif()->originalDate(), Date::since1970(1224692919));
        EXPECT_EQ(merged->exif()->captureDate(), Date::since1970(1224692919));
    }
    // Only the upload time: the file keeps its own dates.
    auto onlyUpload = google_entities::merge(
        fileMetadata(true),
        sideFile(R"({"title":"IMG.jpg","description":"","creationTime":{"timestamp":"1669355663"}})"));
    EXPECT_EQ(onlyUpload->exif()->_originalDate, Date::since1970(200));
    EXPECT_EQ(onlyUpload->exif()->_captureDate, Date::since1970(100));
    // The file's own original date of the same second keeps its fraction.
    auto precise = fileMetadata(true);
    precise._exif->_originalDate = Date::since1970(1224692919.25);
    auto kept = google_entities::merge(precise, sideFile(uploaded));
    EXPECT_EQ(kept->exif()->_originalDate, Date::since1970(1224692919.25));
    EXPECT_EQ(kept->exif()->_captureDate, Date::since1970(1224692919.25));
}

// The side file's taken time is an instant; the photo is written at its camera's clock: that instant in
// the zone the file's own date names, else in the zone its own wall clock lies in from the instant,
// where a zone of the world can lie so. Where the two name other moments the side file's wins and the
// record says so.
TEST(GoogleTakeoutEntities, TheTakenTimeIsShownInTheZoneTheFilesOwnDateGives) {
    constexpr double taken = 1618174073; // 2021-04-11T20:47:53Z
    struct Case {
        const char* name;
        double ownWallClock;                 // seconds of the file's own date read in UTC
        std::optional<std::int32_t> ownZone; // its offset, as the file names it
        double wallClock;                    // the date written, read in UTC
        std::optional<std::int32_t> zone;    // its zone
        const char* note;                    // what the record says of it; empty: nothing
    };
    const std::vector<Case> cases = {
        {"the same moment in the file's zone", taken - 5 * 3600 + 0.054, -5 * 3600, taken - 5 * 3600 + 0.054,
         -5 * 3600, ""},
        {"no zone: the one the wall clock lies in", taken - 5 * 3600 + 0.054, std::nullopt,
         taken - 5 * 3600 + 0.054, -5 * 3600, ""},
        {"no zone, a quarter-hour one", taken + 5 * 3600 + 45 * 60, std::nullopt, taken + 5 * 3600 + 45 * 60,
         5 * 3600 + 45 * 60, ""},
        {"no zone, the eastmost", taken + 14 * 3600, std::nullopt, taken + 14 * 3600, 14 * 3600, ""},
        {"no zone, the westmost", taken - 12 * 3600, std::nullopt, taken - 12 * 3600, -12 * 3600, ""},
        {"no zone, and no zone lies so far", taken - 12 * 3600 - 15 * 60, std::nullopt, taken, std::nullopt,
         "'/t/IMG.HEIC' is written at its side file's date, 2021-04-11T20:47:53 UTC, not at the date its own "
         "metadata gives, 2021-04-11T08:32:53, 12 h 15 min from it."},
        {"no zone, minutes off a zone", taken - 5 * 3600 + 120, std::nullopt, taken, std::nullopt,
         "not at the date its own metadata gives, 2021-04-11T15:49:53, 4 h 58 min from it."},
        {"a date corrected on the web site", taken - 5 * 3600 + 3 * 86400, -5 * 3600, taken - 5 * 3600,
         -5 * 3600,
         "'/t/IMG.HEIC' is written at its side file's date, 2021-04-11T15:47:53-05:00, not at the date its "
         "own "
         "metadata gives, 2021-04-14T15:47:53-05:00, 3 days from it."},
        {"an offset no zone has", taken + 23 * 3600 + 59 * 60, 23 * 3600 + 59 * 60, taken, std::nullopt,
         "not at the date its own metadata gives, 2021-04-12T20:46:53, 23 h 59 min from it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinderPhotoMetadata file;
        file._exif = EXIF();
        file._exif->_originalDate = Date::since1970(c.ownWallClock);
        file._exif->_originalOffset = c.ownZone;
        const auto merged = google_entities::merge(
            file,
            sideFile(R"({"title":"IMG.HEIC","description":"","photoTakenTime":{"timestamp":"1618174073"}})"),
            "/t/IMG.HEIC");
        const EXIF& exif = *merged->exif();
        EXPECT_EQ(exif._captureDate, Date::since1970(c.wallClock));
        EXPECT_EQ(exif._originalDate, Date::since1970(c.wallClock));
        EXPECT_EQ(exif._captureOffset, c.zone);
        const auto note = google_entities::takenDateNote(merged);
        if (*c.note == 0)
            EXPECT_FALSE(note) << *note;
        else
            EXPECT_NE(note.value_or("").find(c.note), std::string::npos) << note.value_or("none");
    }
}

// Read from its file, a takeout's photo answers the merged date and zone; without a side file date,
// the file's own, which the report counts as the camera's time stamp standing in.
TEST(GoogleTakeoutEntities, AReadPhotoAnswersItsCamerasClock) {
    FinderPhotoMetadata file;
    file._exif = EXIF();
    file._exif->_captureDate = Date::since1970(1618174073 - 5 * 3600);
    file._exif->_captureOffset = -5 * 3600;
    for (const char* side :
         {R"({"title":"IMG.HEIC","description":"","photoTakenTime":{"timestamp":"1618174073"}})",
          R"({"title":"IMG.HEIC","description":""})"}) {
        SCOPED_TRACE(side);
        GooglePhotoMasterDefinition master("sig", "/t/IMG.HEIC", ImageType::HEIC, attributes());
        master.gMetadata = sideFile(side);
        const bool dated = google_entities::photoTakenDate(master.gMetadata).has_value();
        // Not read yet: the side file's instant in UTC, when it has one.
        EXPECT_EQ(master.captureDate(), dated ? std::optional(Date::since1970(1618174073)) : std::nullopt);
        EXPECT_FALSE(master.captureZoneOffset());
        master.setFsMetadata(google_entities::merge(file, master.gMetadata, "/t/IMG.HEIC"));
        GooglePhotoVersionDefinition version(master);
        for (const MasterCatalogObject* photo : std::initializer_list<const MasterCatalogObject*>{&master}) {
            EXPECT_EQ(photo->captureDate(), Date::since1970(1618174073 - 5 * 3600));
            EXPECT_EQ(photo->captureZoneOffset(), -5 * 3600);
            EXPECT_EQ(photo->captureInstant(), Date::since1970(1618174073));
            EXPECT_EQ(photo->captureDateSource(),
                      dated ? capture_dates::DateSource::library : capture_dates::DateSource::timeStamp);
        }
        EXPECT_EQ(version.captureDate(), Date::since1970(1618174073 - 5 * 3600));
        EXPECT_EQ(version.captureZoneOffset(), -5 * 3600);
        EXPECT_EQ(version.captureInstant(), Date::since1970(1618174073));
    }
}

TEST(GoogleTakeoutEntities, AZeroPositionIsNoPosition) {
    struct Case {
        const char* geo;
        std::optional<double> latitude; // none: the file's own position (or none) stays
    };
    const Case cases[] = {
        {R"("geoData":{"latitude":0,"longitude":0},"geoDataExif":{"latitude":0,"longitude":0})",
         std::nullopt},
        {R"("geoData":{"latitude":0.0,"longitude":0.0,"altitude":0})", std::nullopt},
        {R"("geoDataExif":{"latitude":0,"longitude":0,"altitude":12})", std::nullopt},
        {R"("geoDataExif":{"latitude":48.5})", std::nullopt},
        {R"("geoDataExif":{"latitude":0,"longitude":0},"geoData":{"latitude":-33.5,"longitude":151.25})",
         33.5},
        {R"("geoDataExif":{"latitude":48.5,"longitude":0},"geoData":{"latitude":1,"longitude":1})", 48.5},
        {R"("geoDataExif":{"latitude":0,"longitude":-4.5})", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geo);
        const std::string text = std::string(R"({"title":"t","description":"",)") + c.geo + "}";
        auto noBlock = google_entities::merge(fileMetadata(false), sideFile(text.c_str()));
        auto withBlock = google_entities::merge(fileMetadata(true), sideFile(text.c_str()));
        if (c.latitude) {
            ASSERT_TRUE(noBlock->exif());
            EXPECT_EQ(noBlock->exif()->gps._latitude, *c.latitude);
            EXPECT_EQ(withBlock->exif()->gps._latitude, *c.latitude);
        } else {
            EXPECT_FALSE(noBlock->exif()); // no date, no place: no block is made
            EXPECT_EQ(withBlock->exif()->gps._latitude, 10.0);
        }
    }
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
