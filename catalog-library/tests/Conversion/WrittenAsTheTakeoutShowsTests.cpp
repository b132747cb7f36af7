// A takeout's photos and videos are written at the time Google Photos shows in every writer a takeout
// converts into, whatever zone the converting computer is set to (CTest runs these tables again under
// TZ=Asia/Tokyo, America/New_York and Pacific/Honolulu): the side file's moment in the zone of the
// photo's own offset, else of the place it was taken (its GPS position, or the side file's), else of
// the two clocks where they lie a zone apart; a date moved on the web site kept whatever its size; a
// moment nothing gives the zone of written as UTC shows it and counted in the run's row; a phone's
// movie at its own local time, an Android movie in the zone of its place. The report names each date
// moved, each zone taken from the two clocks, each moment without its zone.

#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/WrittenFacts.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/tests/support/Commands.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing::written_facts;
namespace written_facts = quor::testing::written_facts;
using quor::testing::runQuietly;

// The writers a takeout converts into (a takeout's registry row offers no Photos library).
std::vector<std::pair<Writer, const char*>> takeoutWriters() {
    std::vector<std::pair<Writer, const char*>> writers;
    for (const auto& writer : everyWriter())
        if (writer.first != Writer::photos)
            writers.push_back(writer);
    return writers;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::string sideFile(const std::string& title, std::int64_t taken, const std::string& place = {}) {
    return R"({"title":")" + title + R"(","description":"","photoTakenTime":{"timestamp":")" +
           std::to_string(taken) + R"("},"geoData":)" +
           (place.empty() ? R"({"latitude":0.0,"longitude":0.0})" : place) + "}";
}

const std::string centralPark = R"({"latitude":40.7812,"longitude":-73.9665,"altitude":0.0})";
const std::string shibuya = R"({"latitude":35.6595,"longitude":139.7005,"altitude":0.0})";

class WrittenAsTheLibraryShowsTakeout : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << tool << " is not installed: the photos and movies are made with it";
        setLocalizationTable({});
        imaging::initializeImagingLibraries();
        year = folder.path() / "Takeout" / "Google Photos" / "Photos from 2019";
        fs::create_directories(year);
    }

    // A phone's HEIC whose metadata says `exiftoolArguments` of when and where it was taken.
    fs::path photo(const std::string& name, const std::string& exiftoolArguments) {
        const fs::path file = year / name;
        fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "takeout-phone.heic", file);
        EXPECT_EQ(runQuietly("exiftool -q -overwrite_original -SubSecTime*= " + exiftoolArguments + " " +
                             quoted(file)),
                  0);
        return file;
    }
    // A movie with `metadata` (ffmpeg's -metadata arguments).
    fs::path movie(const std::string& name, const std::string& metadata) {
        const fs::path file = year / name;
        EXPECT_EQ(runQuietly("ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48:rate=5 -t 0.4 -pix_fmt "
                             "yuv420p " +
                             metadata + " " + quoted(file)),
                  0);
        return file;
    }
    void side(const std::string& name, const std::string& text) {
        std::ofstream(year / (name + ".json")) << text;
    }
    std::string pathOf(const std::string& name) const { return (year / name).string(); }

    testing::TemporaryFolder folder;
    fs::path year;
};

// 2019-06-04T16:34:56Z: 12:34:56 in New York on summer time, 01:34:56 the next day in Tokyo.
constexpr std::int64_t juneInNewYork = 1559666096;
constexpr std::int64_t hour = 3600;
constexpr std::int64_t day = 86400;

TEST_F(WrittenAsTheLibraryShowsTakeout, EachPhotoAtTheTimeGooglePhotosShows) {
    const std::string cameraClock = "-AllDates='2019:06:04 12:34:56' -OffsetTime*= ";
    const std::string newYorkGPS =
        "-GPSLatitude=40.7812 -GPSLatitudeRef=N -GPSLongitude=73.9665 -GPSLongitudeRef=W";
    // The photos: its own offset; none, with the camera's position; none, placed by the side file in
    // Tokyo; moved on the web site, with a place and without; a scan dated there, with no date of
    // its own, placed and not.
    photo("OWN_OFFSET.HEIC", "-AllDates='2019:06:04 12:34:56' -OffsetTime*=-04:00");
    side("OWN_OFFSET.HEIC", sideFile("OWN_OFFSET.HEIC", juneInNewYork));
    photo("GPS_NEW_YORK.HEIC", cameraClock + newYorkGPS);
    side("GPS_NEW_YORK.HEIC", sideFile("GPS_NEW_YORK.HEIC", juneInNewYork));
    photo("IN_TOKYO.HEIC", "-AllDates='2019:06:05 01:34:56' -OffsetTime*=");
    side("IN_TOKYO.HEIC", sideFile("IN_TOKYO.HEIC", juneInNewYork, shibuya));
    struct Move {
        const char* name;
        std::int64_t by;
    };
    const Move moves[] = {{"PLUS_1H", hour},
                          {"MINUS_1H", -hour},
                          {"PLUS_30MIN", hour / 2},
                          {"PLUS_3DAYS", 3 * day},
                          {"PLUS_2H17", 2 * hour + 17 * 60}};
    for (const auto& move : moves) {
        for (const bool placed : {true, false}) {
            const std::string name = std::string(move.name) + (placed ? "_PLACED" : "_NOWHERE") + ".HEIC";
            photo(name, cameraClock);
            side(name, sideFile(name, juneInNewYork + move.by, placed ? centralPark : ""));
        }
    }
    // 1987-07-04T16:00:00Z, noon in New York.
    photo("SCAN.HEIC", "-AllDates= -OffsetTime*=");
    side("SCAN.HEIC", sideFile("SCAN.HEIC", 552412800));
    photo("SCAN_PLACED.HEIC", "-AllDates= -OffsetTime*=");
    side("SCAN_PLACED.HEIC", sideFile("SCAN_PLACED.HEIC", 552412800, centralPark));

    const auto moved = [&](const char* name, const std::string& to, const char* by, const char* own) {
        return written_facts::Row{
            "Google Photos", "'" + pathOf(name) + "' is written at its side file's time, " + to + ", moved " +
                                 by + " than the time its own metadata gives, " + own + "."};
    };
    const auto inferred = [&](const char* name, const std::string& at, const char* zone) {
        return written_facts::Row{
            "Google Photos", "'" + pathOf(name) + "' is written at " + at +
                                 ": neither its metadata nor its place gives its zone, which is taken "
                                 "from how far its own time lies from its side file's, " +
                                 zone + "; a date moved on the web site by as much would look the same."};
    };
    const auto unzoned = [&](const char* name, const char* at) {
        return written_facts::Row{
            "Google Photos", "'" + pathOf(name) + "' is written at its side file's time as UTC shows it, " +
                                 at +
                                 ": neither its metadata nor its place gives its zone, and its own time, "
                                 "2019-06-04T12:34:56, lies no zone's distance from it"};
    };
    struct Expected {
        Case written;
        const char* zone; // the designator the folder tree's sidecar writes; empty: none
    };
    const std::vector<Expected> expected{
        {{"its own offset", {{"OWN_OFFSET.HEIC", "2019/6/4", "2019-06-04T12:34:56"}}, {}}, "-04:00"},
        {{"no offset, the camera's position in New York",
          {{"GPS_NEW_YORK.HEIC", "2019/6/4", "2019-06-04T12:34:56"}},
          {}},
         "-04:00"},
        {{"no offset, placed in Tokyo", {{"IN_TOKYO.HEIC", "2019/6/5", "2019-06-05T01:34:56"}}, {}},
         "+09:00"},
        {{"+1 h, placed",
          {{"PLUS_1H_PLACED.HEIC", "2019/6/4", "2019-06-04T13:34:56"}},
          {moved("PLUS_1H_PLACED.HEIC", "2019-06-04T13:34:56-04:00", "1 h later", "2019-06-04T12:34:56")}},
         "-04:00"},
        {{"-1 h, placed",
          {{"MINUS_1H_PLACED.HEIC", "2019/6/4", "2019-06-04T11:34:56"}},
          {moved("MINUS_1H_PLACED.HEIC", "2019-06-04T11:34:56-04:00", "1 h earlier", "2019-06-04T12:34:56")}},
         "-04:00"},
        {{"+30 min, placed",
          {{"PLUS_30MIN_PLACED.HEIC", "2019/6/4", "2019-06-04T13:04:56"}},
          {moved("PLUS_30MIN_PLACED.HEIC", "2019-06-04T13:04:56-04:00", "30 min later",
                 "2019-06-04T12:34:56")}},
         "-04:00"},
        {{"+3 days, placed",
          {{"PLUS_3DAYS_PLACED.HEIC", "2019/6/7", "2019-06-07T12:34:56"}},
          {moved("PLUS_3DAYS_PLACED.HEIC", "2019-06-07T12:34:56-04:00", "3 days later",
                 "2019-06-04T12:34:56")}},
         "-04:00"},
        {{"+2 h 17 min, placed",
          {{"PLUS_2H17_PLACED.HEIC", "2019/6/4", "2019-06-04T14:51:56"}},
          {moved("PLUS_2H17_PLACED.HEIC", "2019-06-04T14:51:56-04:00", "2 h 17 min later",
                 "2019-06-04T12:34:56")}},
         "-04:00"},
        // Without a place a move of whole quarter hours cannot be told from a zone: the instant is
        // kept, in the zone the two clocks give, and the report says so.
        {{"+1 h, nowhere",
          {{"PLUS_1H_NOWHERE.HEIC", "2019/6/4", "2019-06-04T12:34:56"}},
          {inferred("PLUS_1H_NOWHERE.HEIC", "2019-06-04T12:34:56-05:00", "UTC-05:00")}},
         "-05:00"},
        {{"-1 h, nowhere",
          {{"MINUS_1H_NOWHERE.HEIC", "2019/6/4", "2019-06-04T12:34:56"}},
          {inferred("MINUS_1H_NOWHERE.HEIC", "2019-06-04T12:34:56-03:00", "UTC-03:00")}},
         "-03:00"},
        {{"+30 min, nowhere",
          {{"PLUS_30MIN_NOWHERE.HEIC", "2019/6/4", "2019-06-04T12:34:56"}},
          {inferred("PLUS_30MIN_NOWHERE.HEIC", "2019-06-04T12:34:56-04:30", "UTC-04:30")}},
         "-04:30"},
        {{"+3 days, nowhere",
          {{"PLUS_3DAYS_NOWHERE.HEIC", "2019/6/7", "2019-06-07T16:34:56"}},
          {unzoned("PLUS_3DAYS_NOWHERE.HEIC", "2019-06-07T16:34:56")}},
         ""},
        {{"+2 h 17 min, nowhere",
          {{"PLUS_2H17_NOWHERE.HEIC", "2019/6/4", "2019-06-04T18:51:56"}},
          {unzoned("PLUS_2H17_NOWHERE.HEIC", "2019-06-04T18:51:56")}},
         ""},
        {{"a scan the owner dated", {{"SCAN.HEIC", "1987/7/4", "1987-07-04T16:00:00"}}, {}}, ""},
        {{"a scan the owner dated and placed", {{"SCAN_PLACED.HEIC", "1987/7/4", "1987-07-04T12:00:00"}}, {}},
         "-04:00"},
    };
    std::vector<Case> cases;
    std::vector<Case> zoned;
    for (const auto& e : expected) {
        cases.push_back(e.written);
        zoned.push_back(e.written);
        zoned.back().written.front().localTime += e.zone;
    }
    // The moments nothing gives the zone of, in one row of the run.
    const Case withoutZone{
        "the moments without zone",
        {},
        {{"Google Photos", "Photos and videos whose moment the library keeps without its time "
                           "zone: 3; each was written at its time in UTC"}}};
    cases.push_back(withoutZone);
    zoned.push_back(withoutZone);
    for (const auto& [writer, name] : takeoutWriters()) {
        SCOPED_TRACE(name);
        const auto reader = CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), {});
        ASSERT_TRUE(reader && reader->Load());
        ASSERT_EQ(reader->getCatalogType(), CatalogType::GooglePhotos);
        const bool zones = writer == Writer::folderTree;
        expectCases(zones ? zoned : cases, convertInto(writer, reader, folder.makeDirectory(name), zones));
    }
}

// The same phone photo with its side file, without one, with one a broken download cut short: its own
// date, offset and fraction kept; the report names the side file it could not read.
TEST_F(WrittenAsTheLibraryShowsTakeout, APhotosOwnDateStandsWhereItsSideFileGivesNone) {
    for (const char* name : {"IMG_4001.HEIC", "IMG_4002.HEIC", "IMG_4003.HEIC"})
        fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "takeout-phone.heic", year / name);
    side("IMG_4001.HEIC", sideFile("IMG_4001.HEIC", 1618174073));
    side("IMG_4003.HEIC", sideFile("IMG_4003.HEIC", 1618174073).substr(0, 70));
    const std::vector<Case> cases{
        {"with its side file", {{"IMG_4001.HEIC", "2021/4/11", "2021-04-11T15:47:53"}}, {}},
        {"without one", {{"IMG_4002.HEIC", "2021/4/11", "2021-04-11T15:47:53"}}, {}},
        {"with one cut short",
         {{"IMG_4003.HEIC", "2021/4/11", "2021-04-11T15:47:53"}},
         {{"Google Photos",
           "The side file '" + pathOf("IMG_4003.HEIC.json") +
               "' cannot be read: it is cut short. 'IMG_4003.HEIC' is read without the date, "
               "place, title and description it gives"}}},
    };
    std::vector<Case> zoned = cases;
    for (auto& c : zoned)
        c.written.front().localTime += "-05:00";
    for (const auto& [writer, name] : takeoutWriters()) {
        SCOPED_TRACE(name);
        const auto reader = CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), {});
        ASSERT_TRUE(reader && reader->Load());
        const bool zones = writer == Writer::folderTree;
        const auto converted = convertInto(writer, reader, folder.makeDirectory(name), zones);
        expectCases(zones ? zoned : cases, converted);
        ASSERT_TRUE(converted.run.result);
        EXPECT_EQ(converted.run.result->csvReport().find("without its time zone"), std::string::npos);
    }
}

// A phone's movie at its own local time and zone; an Android movie, which keeps only its UTC instant,
// in the zone of its place, or as UTC shows it where it has none. In every writer that keeps videos
// (Luminar keeps none).
TEST_F(WrittenAsTheLibraryShowsTakeout, EachVideoAtItsOwnLocalTime) {
    movie("IMG_0001.MOV", "-movflags use_metadata_tags -metadata "
                          "com.apple.quicktime.creationdate=2021-04-11T15:47:53-0500 -metadata "
                          "creation_time=2021-04-11T20:47:53Z");
    side("IMG_0001.MOV", sideFile("IMG_0001.MOV", 1618174073));
    movie("PXL_20210411.mp4", "-metadata creation_time=2021-04-11T20:47:53Z");
    side("PXL_20210411.mp4", sideFile("PXL_20210411.mp4", 1618174073));
    movie("PXL_PLACED.mp4",
          "-metadata creation_time=2021-04-11T20:47:53Z -metadata location=+40.7812-073.9665/");
    side("PXL_PLACED.mp4", sideFile("PXL_PLACED.mp4", 1618174073));
    // Moved two hours later on the web site: at its side file's time, and named so.
    movie("IMG_0003.MOV", "-movflags use_metadata_tags -metadata "
                          "com.apple.quicktime.creationdate=2021-04-11T15:47:53-0500 -metadata "
                          "creation_time=2021-04-11T20:47:53Z");
    side("IMG_0003.MOV", sideFile("IMG_0003.MOV", 1618174073 + 7200));
    // Without its side file, at its own time; with a side file that gives no date, too.
    movie("IMG_0002.MOV", "-movflags use_metadata_tags -metadata "
                          "com.apple.quicktime.creationdate=2021-04-11T21:47:53-0500");
    const std::vector<std::pair<Case, const char*>> expected{
        {{"a phone's movie", {{"IMG_0001.MOV", "2021/4/11", "2021-04-11T15:47:53"}}, {}}, "-05:00"},
        {{"an Android movie", {{"PXL_20210411.mp4", "2021/4/11", "2021-04-11T20:47:53"}}, {}}, ""},
        {{"an Android movie and its place", {{"PXL_PLACED.mp4", "2021/4/11", "2021-04-11T16:47:53"}}, {}},
         "-04:00"},
        {{"a phone's movie moved on the web site",
          {{"IMG_0003.MOV", "2021/4/11", "2021-04-11T17:47:53"}},
          {{"Google Photos", "'" + pathOf("IMG_0003.MOV") +
                                 "' is written at its side file's time, 2021-04-11T17:47:53-05:00, moved 2 h "
                                 "later than the time its own metadata gives, 2021-04-11T15:47:53-05:00."}}},
         "-05:00"},
        {{"a phone's movie of the evening without its side file",
          {{"IMG_0002.MOV", "2021/4/11", "2021-04-11T21:47:53"}},
          {}},
         "-05:00"},
    };
    std::vector<Case> cases;
    std::vector<Case> zoned;
    for (const auto& [c, zone] : expected) {
        cases.push_back(c);
        zoned.push_back(c);
        zoned.back().written.front().localTime += zone;
    }
    const Case withoutZone{
        "the moments without zone",
        {},
        {{"Google Photos", "Photos and videos whose moment the library keeps without its time zone: 1"}}};
    cases.push_back(withoutZone);
    zoned.push_back(withoutZone);
    for (const auto& [writer, name] : takeoutWriters()) {
        if (writer == Writer::luminarAI || writer == Writer::luminar4)
            continue;
        SCOPED_TRACE(name);
        const auto reader = CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), {});
        ASSERT_TRUE(reader && reader->Load());
        const fs::path out = folder.makeDirectory(name);
        const bool zones = writer == Writer::folderTree;
        auto converted = convertInto(writer, reader, out, zones);
        if (zones)
            converted.held = treeHolds(out / "Export" / foldersVideosFolderName(), true);
        // Each writer keeps its videos below a root of its own: the day's folder below it.
        std::set<Written> days;
        for (auto written : converted.held) {
            const fs::path folder = written.folder;
            written.folder = folder.parent_path().parent_path().filename().string() + "/" +
                             folder.parent_path().filename().string() + "/" + folder.filename().string();
            days.insert(written);
        }
        converted.held = days;
        expectCases(zones ? zoned : cases, converted);
    }
}

} // namespace
} // namespace quor
