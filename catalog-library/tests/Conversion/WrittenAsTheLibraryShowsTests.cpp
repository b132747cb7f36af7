// What every writer writes of a photo is what the library shows of it: its name, its local time,
// its folder and its report rows, whatever zone the converting computer is set to (CTest runs this
// table again under TZ=Asia/Tokyo, America/New_York and Pacific/Honolulu). The source is a copy of
// the real Photos 13.0 library of the test data with its dates and zones changed as Photos stores a
// photographer's change: a date moved by an hour, a zone set to Tokyo, a zone west of UTC, a date that
// cannot be one, no date at all, a RAW+JPEG pair written as two photos, a pair whose JPEG is gone, a
// reference on a disk that is not here, two photos of one name. A copy of a real Aperture library
// whose versions' zones are set as Aperture stores a photographer's zone. Copies of the real legacy
// Photos and Aperture libraries whose dates are corrected on the version, the master's kept as
// imported. The same Photos library through Luminar AI and Luminar 4 into Lightroom. And zone values
// that are no zone of the world, in each library that stores one.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/WrittenFacts.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using namespace quor::testing::written_facts;

// The date each sidecar of the folder tree's copies holds as taken, whole (its designator too), by the
// copy's name.
std::map<std::string, std::string> sidecarDates(const fs::path& masters) {
    static const std::regex original(R"re(exif:DateTimeOriginal="([^"]*)")re");
    std::map<std::string, std::string> dates;
    for (const auto& entry : fs::recursive_directory_iterator(masters)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".xmp")
            continue;
        for (const auto& sidecar :
             {fs::path(entry.path()).replace_extension(".xmp"), fs::path(entry.path().string() + ".xmp")}) {
            std::ifstream in(sidecar);
            std::stringstream text;
            text << in.rdbuf();
            const std::string packet = text.str();
            std::smatch found;
            if (std::regex_search(packet, found, original)) {
                // To the second: a copy of the file's own date may carry its fraction.
                static const std::regex fraction(R"(\.[0-9]+)");
                dates[entry.path().filename().string()] = std::regex_replace(found[1].str(), fraction, "");
                break;
            }
        }
    }
    return dates;
}

// The Lightroom catalog's original capture time of each master image, by its file's name: where the
// time written differs from the one the photo was imported with.
std::map<std::string, std::string> lightroomOriginals(const fs::path& catalog) {
    std::map<std::string, std::string> originals;
    Database db(catalog);
    db.forEachRow("SELECT fi.idx_filename AS name, im.originalCaptureTime AS original FROM Adobe_images im "
                  "JOIN AgLibraryFile fi ON fi.id_local = im.rootFile WHERE im.masterImage IS NULL",
                  {}, [&](const quor::Row& row) {
                      originals[row.get<std::string>("name")] =
                          row.get<std::optional<std::string>>("original").value_or("").substr(0, 19);
                  });
    return originals;
}

// The zone each asset of the Photos library records, by its file's name: its offset and name.
std::map<std::string, std::pair<std::int64_t, std::string>> photosZones(const fs::path& library) {
    std::map<std::string, std::pair<std::int64_t, std::string>> zones;
    Database db(library / "database" / "Photos.sqlite");
    db.forEachRow("SELECT a.ZFILENAME AS name, aa.ZTIMEZONEOFFSET AS offset, aa.ZTIMEZONENAME AS zone "
                  "FROM ZASSET a JOIN ZADDITIONALASSETATTRIBUTES aa ON aa.Z_PK = a.ZADDITIONALATTRIBUTES",
                  {}, [&](const quor::Row& row) {
                      zones[row.get<std::string>("name")] = {
                          row.get<std::optional<std::int64_t>>("offset").value_or(-1),
                          row.get<std::optional<std::string>>("zone").value_or("")};
                  });
    return zones;
}

// The library of the test, its managed files written where Photos keeps them (placeholders).
class WrittenAsTheLibraryShows : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        imaging::initializeImagingLibraries();
        library = copyRealPhotosLibrary(folder, "Test-13.0.0");
        Database db(library / "database" / "Photos.sqlite");
        // The library's own triggers keep an index of places (a virtual table) up to date on every change.
        db.execute("PRAGMA trusted_schema = ON");
        const auto attributes = [&](const char* uuid, const std::string& set) {
            db.execute("UPDATE ZADDITIONALASSETATTRIBUTES SET " + set +
                           " WHERE Z_PK = (SELECT ZADDITIONALATTRIBUTES FROM ZASSET WHERE ZUUID = ?)",
                       {std::string(uuid)});
        };
        // The photographer moved DSC03584's date an hour later; its camera's time stamp stays.
        db.execute("UPDATE ZASSET SET ZDATECREATED = ZDATECREATED + 3600 WHERE ZUUID = ?",
                   {std::string("D05A5FE3-15FB-49A1-A15D-AB3DA6F8B068")});
        // And set the zone of Tulips to Tokyo.
        attributes("6191423D-8DB8-4D4C-92BE-9BBBA308AAC4",
                   "ZTIMEZONEOFFSET = 32400, ZTIMEZONENAME = 'Asia/Tokyo'");
        // St James Park has no date of its own and no time stamp.
        db.execute("UPDATE ZASSET SET ZDATECREATED = NULL WHERE ZUUID = ?",
                   {std::string("DC99FBDD-7A52-4100-A5BB-344131646C30")});
        attributes("DC99FBDD-7A52-4100-A5BB-344131646C30", "ZEXIFTIMESTAMPSTRING = NULL");
        // Two photos of one name.
        attributes("F12384F6-CD17-4151-ACBA-AE0E3688539E", "ZORIGINALFILENAME = 'IMG_0001.JPG'");
        attributes("D79B8D77-BFFC-460B-9312-034F2877D35B", "ZORIGINALFILENAME = 'IMG_0001.JPG'");
        // The managed files, each where the library keeps it, but IMG_1997's JPEG, which is gone.
        db.forEachRow("SELECT ZDIRECTORY AS d, ZFILENAME AS f FROM ZASSET WHERE ZSAVEDASSETTYPE = 3", {},
                      [&](const quor::Row& row) {
                          const fs::path file =
                              library / "originals" / row.get<std::string>("d") / row.get<std::string>("f");
                          if (file.filename() != "4D521201-92AC-43E5-8F7C-59BC41C37A96.jpeg")
                              placeholder(file);
                      });
        placeholder(library / "originals/A/A92D9C26-3A50-4197-9388-CB5F7DB9FA91.cr2");
        placeholder(library / "originals/4/4D521201-92AC-43E5-8F7C-59BC41C37A96.cr2");
    }

    static void placeholder(const fs::path& file) {
        fs::create_directories(file.parent_path());
        if (file.extension() == ".jpeg")
            ASSERT_TRUE(writePlaceholderImage(file));
        else
            std::ofstream(file, std::ios::binary) << "the file " << file.filename().string();
    }

    Converted convert(Writer writer, const std::string& out) {
        auto reader = loadPhotosReader(library);
        EXPECT_TRUE(reader);
        return convertInto(writer, reader, folder.makeDirectory(out));
    }

    TestFolder folder;
    fs::path library;
    MacMastersAbsent macMastersAbsent;
};

// The cases every destination shares: the photo's name, its local time and its day's folder.
std::vector<Case> sharedCases(const std::string& pairFolder) {
    return {
        {"a date corrected in the library", {{"DSC03584.dng", "2020/4/12", "2020-04-12T11:30:23"}}, {}},
        {"a zone east of UTC", {{"Tulips.jpg", "2019/7/5", "2019-07-05T05:24:01"}}, {}},
        {"a zone west of UTC", {{"IMG_3092.heic", "2020/9/19", "2020-09-19T14:36:26"}}, {}},
        {"a damaged date",
         {{"IMG_1693.tif", "2020/5/12", "2020-05-12T18:47:13"}},
         {{"IMG_1693.tif", "cannot be a date; 2020-05-12 was written instead"}}},
        {"no date at all",
         {{"St James Park.jpg", "2019/7/27", "2019-07-27T09:16:49"}},
         {{"St James Park.jpg", "No date of its own: 2019-07-27, when it was added to the library"}}},
        {"a split pair",
         {{"IMG_1994.JPG", pairFolder, "2020-04-15T10:25:51"},
          {"IMG_1994.CR2", pairFolder, "2020-04-15T10:25:51"}},
         {{"IMG_1994.CR2", "The other file of the RAW+JPEG pair of IMG_1994.JPG"}}},
        {"a pair whose second file is gone",
         {{"IMG_1997.CR2", "2020/4/16", "2020-04-16T10:42:58"}},
         {{"IMG_1997.JPG", "the photo of this RAW+JPEG pair is written as its other file alone"}}},
        {"two photos of one name", {}, {}},
    };
}

// A reference kept where the library records it, on a disk that is not here.
Case keptReference(const std::string& says) {
    return {"a reference not on this machine",
            {{"IMG_2000.JPG", "/Users/rhet/Downloads", "2020-04-16T12:28:21"}},
            {{"IMG_2000.JPG", says}}};
}

TEST_F(WrittenAsTheLibraryShows, intoAFolderTreeWithItsSidecars) {
    auto cases = sharedCases("2020/4/15");
    cases.back().written = {{"IMG_0001.JPG", "2018/9/28", "2018-09-28T15:35:49"},
                            {"IMG_00011.JPG", "2018/9/28", "2018-09-28T16:07:07"}};
    cases.push_back({"a reference not on this machine",
                     {},
                     {{"IMG_2000.JPG", "the file was not found at /Users/rhet/Downloads/IMG_2000.JPG"}}});
    expectCases(cases, convert(Writer::folderTree, "tree"));
}

TEST_F(WrittenAsTheLibraryShows, intoLightroom) {
    auto cases = sharedCases("2020/4/15");
    // Two of one name in one day's folder: the second takes the next folder of that day.
    cases.back().written = {{"IMG_0001.JPG", "2018/9/28", "2018-09-28T15:35:49"},
                            {"IMG_0001.JPG", "2018/9/28/1", "2018-09-28T16:07:07"}};
    cases.push_back(keptReference("Not copied: the file is not at /Users/rhet/Downloads/IMG_2000.JPG"));
    expectCases(cases, convert(Writer::lightroom, "lightroom"));
}

TEST_F(WrittenAsTheLibraryShows, intoPhotos) {
    auto cases = sharedCases("2020/4/15");
    // Photos keeps a RAW+JPEG pair as one asset, its raw file beside its JPEG under one stem.
    for (auto& c : cases)
        if (std::string(c.name) == "a split pair") {
            c.written.pop_back();
            c.rows = {{"IMG_1994.CR2", "Kept with IMG_1994.JPG as the other file of its RAW+JPEG pair"}};
        }
    cases.back().written = {{"IMG_0001.JPG", "2018/9/28", "2018-09-28T15:35:49"},
                            {"IMG_0001.JPG", "2018/9/28/1", "2018-09-28T16:07:07"}};
    cases.push_back(keptReference(
        "Not copied: the file is not at /Users/rhet/Downloads/IMG_2000.JPG; kept as a reference"));
    const auto converted = convert(Writer::photos, "photos");
    expectCases(cases, converted);
    EXPECT_TRUE(fs::is_regular_file(converted.masters / "2020/4/15/IMG_1994.CR2"));
}

TEST_F(WrittenAsTheLibraryShows, intoCaptureOne) {
    auto cases = sharedCases("2020/4/15");
    cases.back().written = {{"IMG_0001.JPG", "2018/9/28", "2018-09-28T15:35:49"},
                            {"IMG_0001.JPG", "2018/9/28/1", "2018-09-28T16:07:07"}};
    cases.push_back(keptReference(
        "Not copied: the file is not at /Users/rhet/Downloads/IMG_2000.JPG; kept as a reference"));
    expectCases(cases, convert(Writer::captureOne, "captureOne"));
}

// Luminar stores the wall clock a photo was taken at, as every other writer does.
TEST_F(WrittenAsTheLibraryShows, intoLuminarAI) {
    auto cases = sharedCases("2020/4/15");
    cases.back().written = {{"IMG_0001.JPG", "2018/9/28", "2018-09-28T15:35:49"},
                            {"IMG_0001.JPG", "2018/9/28/Versions #2", "2018-09-28T16:07:07"}};
    cases.push_back(keptReference(
        "Not copied: the file is not at /Users/rhet/Downloads/IMG_2000.JPG; kept as a reference"));
    expectCases(cases, convert(Writer::luminarAI, "luminar"));
}

// A copy of the real Aperture library of the test data (every version at GMT), two of its versions'
// zones set as Aperture stores a photographer's zone (its name in imageTimeZoneName, the instant kept):
// every writer writes each photo at the wall clock of its zone, in the folder of that day.
TEST(WrittenAsApertureShows, EachPhotoAtTheWallClockOfItsVersionsZoneInEveryWriter) {
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const fs::path package = aperture_test::copyRealLibrary(folder.path());
    {
        Database db(aperture_test::apdbFolder(package) / "Library.apdb");
        db.execute("UPDATE RKVersion SET imageTimeZoneName = 'Asia/Tokyo' WHERE masterId = 12");
        db.execute("UPDATE RKVersion SET imageTimeZoneName = 'America/Los_Angeles' WHERE masterId = 6");
        // Every master's file where the library keeps it.
        db.forEachRow("SELECT imagePath FROM RKMaster WHERE isInTrash = 0", {}, [&](const quor::Row& row) {
            const fs::path file = package / "Masters" / row.get<std::string>("imagePath");
            fs::create_directories(file.parent_path());
            if (file.extension() == ".jpg" || file.extension() == ".JPG")
                ASSERT_TRUE(writePlaceholderImage(file));
            else
                std::ofstream(file, std::ios::binary) << "the file " << file.filename().string();
        });
    }
    const std::vector<Case> cases{
        {"a zone east of UTC", {{"Tulips.jpg", "2019/7/5", "2019-07-05T01:24:01"}}, {}},
        {"a zone west of UTC", {{"IMG_3092.heic", "2020/9/19", "2020-09-19T07:36:26"}}, {}},
        {"at GMT", {{"DSC03584.dng", "2020/4/12", "2020-04-12T10:30:23"}}, {}},
    };
    for (const auto& [writer, name] : everyWriter()) {
        SCOPED_TRACE(name);
        auto reader = aperture_test::makeReader(package);
        ASSERT_TRUE(reader && reader->Load());
        expectCases(cases, convertInto(writer, reader, folder.makeDirectory(name)));
    }
}

// ---------------------------------------------------------------- corrections kept on the version

// A photo of a library that keeps the photographer's correction on the version: what every writer
// writes for it (its day's folder, the corrected wall clock, its zone as a sidecar's designator and as
// the Photos library's offset), and the master's date as imported, which Lightroom keeps beside it as
// the original ("" where the photo was not corrected).
struct Corrected {
    const char* name;
    std::string file;
    std::string folder;
    std::string wallClock;
    std::string designator;
    std::int32_t zone;
    std::string original;
};

void expectTheCorrectedTimesInEveryWriter(const std::function<std::shared_ptr<CatalogHelper>()>& read,
                                          const std::vector<Corrected>& photos, const TestFolder& folder) {
    std::vector<Case> cases;
    for (const auto& photo : photos)
        cases.push_back({photo.name, {{photo.file, photo.folder, photo.wallClock}}, {}});
    for (const auto& [writer, name] : everyWriter()) {
        SCOPED_TRACE(name);
        const auto reader = read();
        ASSERT_TRUE(reader);
        const Converted converted = convertInto(writer, reader, folder.makeDirectory(name));
        expectCases(cases, converted);
        if (!converted.run.completed)
            continue;
        for (const auto& photo : photos) {
            SCOPED_TRACE(photo.name);
            if (writer == Writer::folderTree) {
                EXPECT_EQ(sidecarDates(converted.masters)[photo.file], photo.wallClock + photo.designator);
            } else if (writer == Writer::lightroom) {
                EXPECT_EQ(lightroomOriginals(converted.catalog)[photo.file], photo.original);
            } else if (writer == Writer::photos) {
                EXPECT_EQ(photosZones(converted.catalog)[photo.file].first, photo.zone);
            }
        }
    }
}

// A copy of the real legacy Photos library, dates corrected as Photos stores a photographer's change of
// date and time: the version's date and zone (name and offset) changed, the master keeping the date and
// zone it was imported with. Every writer writes the corrected time in its own zone; the master's date
// is read in the master's zone, never in the version's new one.
TEST(WrittenAsTheLibraryShowsCorrections, ALegacyPhotosLibrarysCorrectedTimeInEveryWriter) {
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const fs::path library = copyLegacyLibrary(folder, realLegacyLibrary);
    {
        Database db(library / "database" / "photos.db");
        // Shot 2019-04-15 14:40:24 four hours west of UTC, corrected to 02:30 on 2019-03-10 in Kolkata.
        db.execute("UPDATE RKVersion SET imageDate = 573858000, imageTimeZoneName = 'Asia/Kolkata', "
                   "imageTimeZoneOffsetSeconds = 19800 WHERE masterId = 2");
        // Moved an hour later in its own zone.
        db.execute("UPDATE RKVersion SET imageDate = imageDate + 3600 WHERE masterId = 6");
        // Set to Tokyo, the moment kept.
        db.execute(
            "UPDATE RKVersion SET imageTimeZoneName = 'Asia/Tokyo', imageTimeZoneOffsetSeconds = 32400 "
            "WHERE masterId = 4");
    }
    const auto read = [&]() -> std::shared_ptr<CatalogHelper> { return loadLegacyReader(library); };
    if (const auto reader = read())
        fillMasters(*reader, library);
    expectTheCorrectedTimesInEveryWriter(
        read,
        {{"a date and zone corrected", "wedding.jpg", "2019/3/10", "2019-03-10T02:30:00", "+05:30", 19800,
          "2019-04-15T14:40:24"},
         {"a date moved by an hour", "Tulips.jpg", "2019/7/4", "2019-07-04T17:24:01", "-04:00", -14400,
          "2019-07-04T16:24:01"},
         {"a zone set to Tokyo", "Pumkins2.jpg", "2018/9/29", "2018-09-29T05:07:07", "+09:00", 32400,
          "2018-09-28T16:07:07"},
         {"as imported", "Pumpkins3.jpg", "2018/9/28", "2018-09-28T16:09:33", "-04:00", -14400, ""}},
        folder);
}

// A copy of the real Aperture library, its shown versions' dates corrected as Aperture's Adjust Time
// stores them (the version's date and zone), the master and its original version as imported (at
// GMT): every writer writes the corrected time in its zone.
TEST(WrittenAsTheLibraryShowsCorrections, AnApertureLibrarysCorrectedTimeInEveryWriter) {
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const fs::path package = aperture_test::copyRealLibrary(folder.path());
    {
        Database db(aperture_test::apdbFolder(package) / "Library.apdb");
        db.execute("UPDATE RKVersion SET imageDate = 573858000, imageTimeZoneName = 'Asia/Kolkata' "
                   "WHERE masterId = 13 AND showInLibrary = 1");
        db.execute(
            "UPDATE RKVersion SET imageDate = imageDate + 3600, imageTimeZoneName = 'America/New_York' "
            "WHERE masterId = 12 AND showInLibrary = 1");
    }
    const auto read = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = aperture_test::makeReader(package);
        return reader && reader->Load() ? reader : nullptr;
    };
    if (const auto reader = read())
        fillMasters(*reader, package);
    expectTheCorrectedTimesInEveryWriter(
        read,
        {{"a date and zone corrected", "wedding.jpg", "2019/3/10", "2019-03-10T02:30:00", "+05:30", 19800,
          "2019-04-15T14:40:24"},
         {"a date moved by an hour in another zone", "Tulips.jpg", "2019/7/4", "2019-07-04T13:24:01",
          "-04:00", -14400, "2019-07-04T16:24:01"},
         {"as imported", "DSC03584.dng", "2020/4/12", "2020-04-12T10:30:23", "+00:00", 0, ""}},
        folder);
}

// ---------------------------------------------------------------- through Luminar and back

// The library through Luminar AI, and through Luminar 4, into Lightroom: every photo at the wall clock
// the library itself gives Lightroom. Luminar keeps the photographer's wall clock, and its reader reads
// that wall clock back, whatever zone this computer is set to.
TEST_F(WrittenAsTheLibraryShows, throughLuminarIntoLightroomKeepsEveryWallClock) {
    using Taken = std::multiset<std::pair<std::string, std::string>>;
    const auto taken = [](const Converted& converted) {
        Taken times;
        for (const auto& written : converted.held)
            times.insert({written.name, written.localTime});
        return times;
    };
    const Converted direct = convert(Writer::lightroom, "direct");
    ASSERT_TRUE(direct.run.completed) << direct.run.failure;
    const Taken expected = taken(direct);
    EXPECT_GE(expected.size(), 10u);
    for (const auto& [writer, name] :
         std::vector<std::pair<Writer, std::string>>{{Writer::luminarAI, "ai"}, {Writer::luminar4, "four"}}) {
        SCOPED_TRACE(name);
        const Converted luminar = convert(writer, "luminar-" + name);
        ASSERT_TRUE(luminar.run.completed) << luminar.run.failure;
        auto back = LuminarCatalogHelper::make(luminar.catalog, {});
        ASSERT_TRUE(back && back->Load());
        const Converted through = convertInto(Writer::lightroom, back, folder.makeDirectory("back-" + name));
        ASSERT_TRUE(through.run.completed) << through.run.failure;
        EXPECT_EQ(taken(through), expected);
    }
}

// ---------------------------------------------------------------- zones no place has

// The time a photo whose zone the library stores as no zone of the world is written at, and what the
// report says of it: the folder tree's sidecar holds the time with no designator, the Photos library
// records no zone (GMT), and one row names the value.
void expectNoZoneWrittenAndTheValueNamed(const std::function<std::shared_ptr<CatalogHelper>()>& read,
                                         const std::string& file, const std::string& written,
                                         const std::string& value, const TestFolder& folder,
                                         const std::string& out) {
    for (const Writer writer : {Writer::folderTree, Writer::photos}) {
        const auto reader = read();
        ASSERT_TRUE(reader);
        const Converted converted =
            convertInto(writer, reader, folder.makeDirectory(out + "-" + std::to_string(int(writer))));
        expectCases({{"the zone no place has",
                      {},
                      {{file, "The zone " + value + " is not a zone of the world; " + written +
                                  " was written without it"}}}},
                    converted);
        if (!converted.run.completed)
            continue;
        if (writer == Writer::folderTree) {
            EXPECT_EQ(sidecarDates(converted.masters)[file], written);
        } else {
            EXPECT_EQ(photosZones(converted.catalog)[file], (std::pair<std::int64_t, std::string>{0, "GMT"}));
        }
    }
}

// Photos' offset of 86,399 s with a name no zone has either: the moment, in UTC.
TEST_F(WrittenAsTheLibraryShows, aZoneOffsetNoPlaceHasIsNamedAndWrittenAsNoZone) {
    {
        Database db(library / "database" / "Photos.sqlite");
        db.execute("PRAGMA trusted_schema = ON");
        db.execute(
            "UPDATE ZADDITIONALASSETATTRIBUTES SET ZTIMEZONEOFFSET = 86399, ZTIMEZONENAME = 'GMT+23:59' "
            "WHERE Z_PK = (SELECT ZADDITIONALATTRIBUTES FROM ZASSET WHERE ZUUID = ?)",
            {std::string("6191423D-8DB8-4D4C-92BE-9BBBA308AAC4")});
    }
    expectNoZoneWrittenAndTheValueNamed(
        [&]() -> std::shared_ptr<CatalogHelper> { return loadPhotosReader(library); }, "Tulips.jpg",
        "2019-07-04T20:24:01", "UTC+23:59:59", folder, "photos");
}

// A legacy Photos version's zone "GMT+23:59" and an Aperture library's "GMT-2359": each photo's moment
// in UTC, the name named.
TEST(WrittenAsTheLibraryShowsZones, AZoneNameNoPlaceHasIsNamedAndWrittenAsNoZone) {
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    TestFolder folder;
    const fs::path legacy = copyLegacyLibrary(folder, realLegacyLibrary);
    {
        Database db(legacy / "database" / "photos.db");
        db.execute("UPDATE RKVersion SET imageTimeZoneName = 'GMT+23:59' WHERE masterId = 3");
    }
    const auto readLegacy = [&]() -> std::shared_ptr<CatalogHelper> { return loadLegacyReader(legacy); };
    if (const auto reader = readLegacy())
        fillMasters(*reader, legacy);
    expectNoZoneWrittenAndTheValueNamed(readLegacy, "Pumpkins3.jpg", "2018-09-28T20:09:33", "'GMT+23:59'",
                                        folder, "legacy");

    const fs::path package = aperture_test::copyRealLibrary(folder.path());
    {
        Database db(aperture_test::apdbFolder(package) / "Library.apdb");
        db.execute("UPDATE RKVersion SET imageTimeZoneName = 'GMT-2359' WHERE masterId = 9");
    }
    const auto readAperture = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = aperture_test::makeReader(package);
        return reader && reader->Load() ? reader : nullptr;
    };
    if (const auto reader = readAperture())
        fillMasters(*reader, package);
    expectNoZoneWrittenAndTheValueNamed(readAperture, "Pumpkins3.jpg", "2018-09-28T16:09:33", "'GMT-2359'",
                                        folder, "aperture");
}

} // namespace
} // namespace quor
