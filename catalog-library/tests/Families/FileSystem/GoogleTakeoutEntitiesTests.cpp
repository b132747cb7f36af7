// The takeout records: the side file merged into the file's own metadata, the taken time as the
// capture date at the time Google Photos shows (a photo's and a video's), and the identity a master
// shares with its version.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoEntities.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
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
    // The file's own place (10° N, 20° E: Chad) gives its zone.
    EXPECT_EQ(exif._captureDate, Date::since1970(1000 + 3600));
    EXPECT_EQ(exif._originalDate, Date::since1970(1000 + 3600));
    EXPECT_EQ(exif._captureOffset, 3600);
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
    // In the zone of the side file's place, Brittany's in 1970.
    EXPECT_EQ(stripped->exif()->_captureDate, Date::since1970(3600 + 7));
    EXPECT_EQ(stripped->exif()->_captureOffset, 3600);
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
        // With the file's place (Chad) in its zone; without, as UTC shows it.
        const double zone = withExif ? 3600 : 0;
        EXPECT_EQ(merged->exif()->originalDate(), Date::since1970(1224692919 + zone));
        EXPECT_EQ(merged->exif()->captureDate(), Date::since1970(1224692919 + zone));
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
    precise._exif->_originalOffset = 0;
    auto kept = google_entities::merge(precise, sideFile(uploaded));
    EXPECT_EQ(kept->exif()->_originalDate, Date::since1970(1224692919.25));
    EXPECT_EQ(kept->exif()->_captureDate, Date::since1970(1224692919.25));
}

// A date and time read in UTC: "2019-06-04T12:34:56" or with a fraction of seconds after it.
Date at(const char* text, double fraction = 0) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    EXPECT_EQ(std::sscanf(text, "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second), 6)
        << text;
    return capture_dates::dateOfWallClock(year, month, day, hour, minute, second)
        .value_or(Date::since1970(0))
        .addingTimeInterval(fraction);
}

std::string timestampOf(const char* utc) {
    return fmt::format("{}", static_cast<std::int64_t>(at(utc).timeIntervalSince1970()));
}

const std::optional<std::pair<double, double>> centralPark = std::pair{40.7812, -73.9665};
const std::optional<std::pair<double, double>> shibuya = std::pair{35.6595, 139.7005};

// The photo is written at the time Google Photos shows: the side file's moment in the photo's zone,
// from its own offset, else the place it was taken, else the two clocks where their distance is a
// zone; else as UTC shows it, a moment without its zone. A correction on the web site is kept whatever
// its size, and the record names it, never counting the zone in it.
TEST(GoogleTakeoutEntities, APhotoIsWrittenAtTheTimeGooglePhotosShows) {
    struct Case {
        const char* name;
        std::optional<const char*> own;      // the file's original date, its wall clock
        std::optional<std::int32_t> ownZone; // the offset it names
        std::optional<std::pair<double, double>> ownPlace;
        const char* taken; // the side file's moment, UTC
        std::optional<std::pair<double, double>> sidePlace;
        const char* written;
        std::optional<std::int32_t> zone; // none: a moment without its zone
        const char* note;                 // what the record says; empty: nothing
    };
    constexpr std::int32_t edt = -4 * 3600;
    // Each taken at 12:34:56 in New York on 2019-06-04 (16:34:56 UTC) by the camera's clock.
    const std::vector<Case> cases = {
        {"its own offset", "2019-06-04T12:34:56", edt, std::nullopt, "2019-06-04T16:34:56", std::nullopt,
         "2019-06-04T12:34:56", edt, ""},
        {"its own offset over a place elsewhere", "2019-06-04T12:34:56", edt, shibuya, "2019-06-04T16:34:56",
         shibuya, "2019-06-04T12:34:56", edt, ""},
        {"an offset no zone has is none", "2019-06-04T12:34:56", 23 * 3600 + 59 * 60, std::nullopt,
         "2019-06-04T16:34:56", std::nullopt, "2019-06-04T12:34:56", edt, "UTC-04:00; a date moved"},
        {"no offset, its own place", "2019-06-04T12:34:56", std::nullopt, centralPark, "2019-06-04T16:34:56",
         std::nullopt, "2019-06-04T12:34:56", edt, ""},
        {"no offset, the side file's place", "2019-06-04T12:34:56", std::nullopt, std::nullopt,
         "2019-06-04T16:34:56", centralPark, "2019-06-04T12:34:56", edt, ""},
        {"no offset, in Tokyo", "2019-06-05T01:34:56", std::nullopt, shibuya, "2019-06-04T16:34:56",
         std::nullopt, "2019-06-05T01:34:56", 9 * 3600, ""},
        {"the camera's own place over the side file's", "2019-06-05T01:34:56", std::nullopt, shibuya,
         "2019-06-04T16:34:56", centralPark, "2019-06-05T01:34:56", 9 * 3600, ""},
        // Moved on the web site, with a place: the corrected time in the place's zone, and the move.
        {"+1 h, a camera not on summer time", "2019-06-04T12:34:56", std::nullopt, centralPark,
         "2019-06-04T17:34:56", std::nullopt, "2019-06-04T13:34:56", edt,
         "'/t/IMG.JPG' is written at its side file's time, 2019-06-04T13:34:56-04:00, moved 1 h later than "
         "the time its own metadata gives, 2019-06-04T12:34:56."},
        {"-1 h", "2019-06-04T12:34:56", std::nullopt, std::nullopt, "2019-06-04T15:34:56", centralPark,
         "2019-06-04T11:34:56", edt,
         "moved 1 h earlier than the time its own metadata gives, 2019-06-04T12:34:56"},
        {"+30 min", "2019-06-04T12:34:56", std::nullopt, centralPark, "2019-06-04T17:04:56", std::nullopt,
         "2019-06-04T13:04:56", edt, "moved 30 min later"},
        {"+3 days", "2019-06-04T12:34:56", std::nullopt, centralPark, "2019-06-07T16:34:56", std::nullopt,
         "2019-06-07T12:34:56", edt, "moved 3 days later"},
        {"+2 h 17 min", "2019-06-04T12:34:56", std::nullopt, centralPark, "2019-06-04T18:51:56", std::nullopt,
         "2019-06-04T14:51:56", edt, "moved 2 h 17 min later"},
        {"a camera left on Paris's clock in New York", "2019-06-04T18:34:56", std::nullopt, centralPark,
         "2019-06-04T16:34:56", std::nullopt, "2019-06-04T12:34:56", edt, "moved 6 h earlier"},
        {"moved with its own offset", "2019-06-04T12:34:56", edt, std::nullopt, "2019-06-07T18:51:56",
         std::nullopt, "2019-06-07T14:51:56", edt,
         "2019-06-07T14:51:56-04:00, moved 3 days 2 h 17 min later than the time its own metadata gives, "
         "2019-06-04T12:34:56-04:00."},
        // Without a place: where the two clocks lie a zone apart the zone is theirs, which a move of as
        // much cannot be told from; else the moment in UTC.
        {"no offset, no place: the zone of the two clocks", "2019-06-04T12:34:56.054", std::nullopt,
         std::nullopt, "2019-06-04T16:34:56", std::nullopt, "2019-06-04T12:34:56.054", edt,
         "'/t/IMG.JPG' is written at 2019-06-04T12:34:56-04:00: neither its metadata nor its place gives "
         "its zone, which is taken from how far its own time lies from its side file's, UTC-04:00; a date "
         "moved on the web site by as much would look the same."},
        {"+1 h, no place", "2019-06-04T12:34:56", std::nullopt, std::nullopt, "2019-06-04T17:34:56",
         std::nullopt, "2019-06-04T12:34:56", -5 * 3600, "UTC-05:00; a date moved"},
        {"-1 h, no place", "2019-06-04T12:34:56", std::nullopt, std::nullopt, "2019-06-04T15:34:56",
         std::nullopt, "2019-06-04T12:34:56", -3 * 3600, "UTC-03:00"},
        {"+30 min, no place", "2019-06-04T12:34:56", std::nullopt, std::nullopt, "2019-06-04T17:04:56",
         std::nullopt, "2019-06-04T12:34:56", -4 * 3600 - 1800, "UTC-04:30"},
        {"the eastmost zone", "2019-06-05T06:34:56", std::nullopt, std::nullopt, "2019-06-04T16:34:56",
         std::nullopt, "2019-06-05T06:34:56", 14 * 3600, "UTC+14:00"},
        {"the westmost zone", "2019-06-04T04:34:56", std::nullopt, std::nullopt, "2019-06-04T16:34:56",
         std::nullopt, "2019-06-04T04:34:56", -12 * 3600, "UTC-12:00"},
        {"farther than any zone", "2019-06-04T04:19:56", std::nullopt, std::nullopt, "2019-06-04T16:34:56",
         std::nullopt, "2019-06-04T16:34:56", std::nullopt, "lies no zone's distance"},
        {"+3 days, no place", "2019-06-04T12:34:56", std::nullopt, std::nullopt, "2019-06-07T16:34:56",
         std::nullopt, "2019-06-07T16:34:56", std::nullopt,
         "'/t/IMG.JPG' is written at its side file's time as UTC shows it, 2019-06-07T16:34:56: neither its "
         "metadata nor its place gives its zone, and its own time, 2019-06-04T12:34:56, lies no zone's "
         "distance from it (a date moved on the web site)."},
        {"+2 h 17 min, no place", "2019-06-04T12:34:56", std::nullopt, std::nullopt, "2019-06-04T18:51:56",
         std::nullopt, "2019-06-04T18:51:56", std::nullopt, "lies no zone's distance"},
        // A scan the owner dated, a screenshot: no date of its own.
        {"a scan dated on the web site", std::nullopt, std::nullopt, std::nullopt, "1987-07-04T16:00:00",
         std::nullopt, "1987-07-04T16:00:00", std::nullopt, ""},
        {"a scan dated and placed", std::nullopt, std::nullopt, std::nullopt, "1987-07-04T16:00:00",
         centralPark, "1987-07-04T12:00:00", edt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FinderPhotoMetadata file;
        file._exif = EXIF();
        if (c.own) {
            const std::string own = *c.own;
            const auto dot = own.find('.');
            file._exif->_originalDate =
                at(own.c_str(), dot == std::string::npos ? 0 : std::stod("0" + own.substr(dot)));
            file._exif->_originalOffset = c.ownZone;
        }
        if (c.ownPlace)
            file._exif->gps =
                EXIF::ExifGPS::make(c.ownPlace->first, c.ownPlace->second, std::nullopt, std::nullopt);
        const std::string place = c.sidePlace ? fmt::format(R"(,"geoData":{{"latitude":{},"longitude":{}}})",
                                                            c.sidePlace->first, c.sidePlace->second)
                                              : R"(,"geoData":{"latitude":0.0,"longitude":0.0})";
        const std::string side = R"({"title":"IMG.JPG","description":"","photoTakenTime":{"timestamp":")" +
                                 timestampOf(c.taken) + "\"}" + place + "}";
        const auto merged = google_entities::merge(file, sideFile(side.c_str()), "/t/IMG.JPG");
        const EXIF& exif = *merged->exif();
        const std::string written = c.written;
        const auto dot = written.find('.');
        EXPECT_EQ(exif._captureDate,
                  at(c.written, dot == std::string::npos ? 0 : std::stod("0" + written.substr(dot))));
        EXPECT_EQ(exif._originalDate, exif._captureDate);
        EXPECT_EQ(exif._captureOffset, c.zone);
        EXPECT_EQ(exif._originalOffset, c.zone);
        GooglePhotoMasterDefinition master("sig", "/t/IMG.JPG", ImageType::JPG, attributes());
        master.gMetadata = sideFile(side.c_str());
        master.setFsMetadata(merged);
        EXPECT_EQ(master.captureZoneUnknown(), !c.zone);
        EXPECT_EQ(GooglePhotoVersionDefinition(master).captureZoneUnknown(), !c.zone);
        // The side file's moment (with the fraction of the file's own date where that is kept).
        EXPECT_NEAR(master.captureInstant()->timeIntervalSince1970(), at(c.taken).timeIntervalSince1970(),
                    0.1);
        const auto note = google_entities::takenDateNote(merged);
        if (*c.note == 0)
            EXPECT_FALSE(note) << *note;
        else
            EXPECT_NE(note.value_or("").find(c.note), std::string::npos) << note.value_or("none");
    }
    // A screenshot: no EXIF block, no place; the moment as UTC shows it.
    FinderPhotoMetadata screenshot;
    const auto merged = google_entities::merge(
        screenshot,
        sideFile(
            R"({"title":"Screenshot.png","description":"","photoTakenTime":{"timestamp":"1559666096"}})"));
    ASSERT_TRUE(merged->exif());
    EXPECT_EQ(merged->exif()->_captureDate, Date::since1970(1559666096));
    EXPECT_FALSE(merged->exif()->_captureOffset);
    EXPECT_FALSE(google_entities::takenDateNote(merged));
}

// A movie's own time stands for the file's date: a phone's local time with its offset, an Android
// movie's UTC header in the zone of its place; where the side file holds no taken time the movie's own
// is written, as a moment without its zone where nothing gives one.
TEST(GoogleTakeoutEntities, AVideoIsWrittenAtItsOwnLocalTime) {
    constexpr double instant = 1618174073; // 2021-04-11T20:47:53Z
    VideoCaptureFacts phone;
    phone.localDate = Date::since1970(instant - 5 * 3600);
    phone.localOffset = -5 * 3600;
    phone.creationInstant = Date::since1970(instant);
    VideoCaptureFacts android;
    android.creationInstant = Date::since1970(instant);
    VideoCaptureFacts placed = android;
    placed.latitude = 40.7812;
    placed.longitude = -73.9665;
    const std::string side =
        R"({"title":"VID.mp4","description":"","photoTakenTime":{"timestamp":"1618174073"}})";
    const std::string sideInTokyo =
        R"({"title":"VID.mp4","description":"","photoTakenTime":{"timestamp":"1618174073"},)"
        R"("geoData":{"latitude":35.6595,"longitude":139.7005}})";
    const std::string moved =
        R"({"title":"VID.mp4","description":"","photoTakenTime":{"timestamp":"1618177673"}})";
    struct Case {
        const char* name;
        std::optional<VideoCaptureFacts> own;
        std::optional<std::string> side;
        double wallClock;
        std::optional<std::int32_t> zone;
        capture_dates::DateSource source;
        const char* note;
    };
    using capture_dates::DateSource;
    const std::vector<Case> cases = {
        {"a phone's movie", phone, side, instant - 5 * 3600, -5 * 3600, DateSource::library, ""},
        {"an Android movie", android, side, instant, std::nullopt, DateSource::library, ""},
        {"an Android movie and its place", placed, side, instant - 4 * 3600, -4 * 3600, DateSource::library,
         ""},
        {"the side file's place", android, sideInTokyo, instant + 9 * 3600, 9 * 3600, DateSource::library,
         ""},
        {"moved on the web site", placed, moved, instant - 3 * 3600, -4 * 3600, DateSource::library,
         "'/t/VID.mp4' is written at its side file's time, 2021-04-11T17:47:53-04:00, moved 1 h later than "
         "the time its own metadata gives, 2021-04-11T20:47:53Z."},
        {"moved, no zone", android, moved, instant + 3600, std::nullopt, DateSource::library,
         "'/t/VID.mp4' is written at its side file's time, 2021-04-11T21:47:53 UTC, moved 1 h later than the "
         "time its own metadata gives, 2021-04-11T20:47:53Z."},
        {"no time of its own", VideoCaptureFacts{}, sideInTokyo, instant + 9 * 3600, 9 * 3600,
         DateSource::library, ""},
        {"a phone's movie without its side file", phone, std::nullopt, instant - 5 * 3600, -5 * 3600,
         DateSource::timeStamp, ""},
        {"an Android movie without its side file", android, std::nullopt, instant, std::nullopt,
         DateSource::timeStamp, ""},
        {"a placed one without its side file", placed, std::nullopt, instant - 4 * 3600, -4 * 3600,
         DateSource::timeStamp, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GooglePhotoVideoMasterDefinition video("vsig", "/t/VID.mp4", VideoType::Unknown, attributes());
        if (c.side)
            video.gMetadata = sideFile(c.side->c_str());
        FinderPhotoMetadata file;
        file._exif = EXIF();
        video._fsMetadata =
            google_entities::merge(file, video.gMetadata, "/t/VID.mp4", c.own ? &*c.own : nullptr);
        EXPECT_EQ(video.captureDate(), Date::since1970(c.wallClock));
        EXPECT_EQ(video.captureZoneOffset(), c.zone);
        EXPECT_EQ(video.captureZoneUnknown(), !c.zone);
        EXPECT_EQ(video.captureInstant(), Date::since1970(c.wallClock - c.zone.value_or(0)));
        EXPECT_EQ(video.captureDateSource(), c.source);
        const auto note = google_entities::takenDateNote(video._fsMetadata);
        if (*c.note == 0)
            EXPECT_FALSE(note) << *note;
        else
            EXPECT_NE(note.value_or("").find(c.note), std::string::npos) << note.value_or("none");
    }
    // A video not read yet answers its side file's moment in UTC.
    GooglePhotoVideoMasterDefinition unread("vsig", "/t/VID.mp4", VideoType::Unknown, attributes());
    unread.gMetadata = sideFile(side.c_str());
    EXPECT_EQ(unread.captureDate(), Date::since1970(instant));
    EXPECT_TRUE(unread.captureZoneUnknown());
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
