// A Capture One catalog writes each photo as the run decided it, and the same on a machine of any zone:
// the name it takes (its file's and the one shown), the local time of its image (the photographer's
// wall clock: a zone east or west of UTC, a day only, the 1800 edge, its own version's date over another
// version's, a date standing in), its IPTC creation day, the folder it lies in (a split pair's two files in
// one folder, two photos of one name in two) and the report's rows naming it (a date that cannot be one, a
// date standing in, a pair written as two, a pair whose second file is gone, a file that is not here).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/CaptureOneCatalogInvariants.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;
using capture_dates::DatePrecision;
using capture_dates::DateSource;

Date at(double secondsSince1970) {
    return Date::since1970(secondsSince1970);
}

struct DatedVersion : public FakeVersion {
    std::optional<Date> date;
    using FakeVersion::FakeVersion;
    std::optional<Date> captureDate() const override { return date; }
};

// What the catalog holds of one photo, and the report's rows that name it.
struct Written {
    std::string fileName;
    std::string shownName;
    std::string localTime;
    std::string createdDay;
    std::string folder;
    std::vector<std::string> rows;
    bool operator==(const Written&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Written& w) {
    out << w.fileName << " | " << w.shownName << " | " << w.localTime << " | " << w.createdDay << " | "
        << w.folder;
    for (const auto& row : w.rows)
        out << "\n    " << row;
    return out;
}

class CaptureOneWrittenFacts : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        reader->type = CatalogType::Lightroom;
        reader->url = folder.path() / "source.lrcat";
    }

    std::shared_ptr<DatedFolderMaster> master(const std::string& uuid, const std::string& file,
                                              Dated dated = {}, bool here = true) {
        const fs::path path =
            here ? folder.makeFile("src/" + file, uuid) : fs::path("/Volumes/Away-c1") / file;
        auto made = std::make_shared<DatedFolderMaster>(uuid, path);
        made->dated = std::move(dated);
        made->_fileIsReference = !here;
        reader->_masters.push_back(made);
        reader->_versions.push_back(std::make_shared<DatedVersion>(uuid + "-v", uuid, true));
        return made;
    }

    // Converts the source into a new Capture One catalog, copying every file that is here. The
    // source's summary counts both files of a pair among its photos, as a reader's does.
    ExportRun convert(const std::string& name) {
        std::int64_t pairs = 0;
        for (const auto& master : reader->_masters)
            if (const auto paired = master->pairedFilePath(); paired && fs::exists(*paired))
                ++pairs;
        reader->info.photoCount =
            CatalogPhotoCount{0, static_cast<std::int64_t>(reader->_masters.size()) + pairs, 0, 0,
                              static_cast<std::int64_t>(reader->_versions.size())};
        auto options = CaptureOneCatalogCreatorOptions::make("Trip", CaptureOneLibraryVersion::v16,
                                                             (folder.path() / name).string());
        options.copyReferencedMasterFiles = true;
        options.adjustDevelopSettingsUsingML = false;
        creator = CaptureOneCatalogCreator::create(&options);
        ScopedMainQueue main;
        auto coordinator = ConversionCoordinator::make(reader, creator);
        return prepareAndExport(*coordinator, *main.executor);
    }

    // Each image as the catalog holds it, by the source's uuid.
    std::map<std::string, Written> written(const CatalogCreatorResult& result) {
        std::map<std::string, Written> images;
        Database db(*creator->databaseURL());
        db.forEachRow(
            "SELECT i.ZIMAGEUUID, i.ZIMAGEFILENAME, i.ZDISPLAYNAME, "
            "ifnull(strftime('%Y-%m-%dT%H:%M:%S', i.ZEXP_DATE, 'unixepoch'), 'none'), "
            "(SELECT ifnull(min(m.ZIMAGE_DATECREATED), 'none') FROM ZVARIANT v JOIN ZVARIANTLAYER l ON "
            "l.ZVARIANT = v.Z_PK JOIN ZVARIANTMETADATA m ON m.ZLAYER = l.Z_PK WHERE v.ZIMAGE = i.Z_PK), "
            "p.ZRELATIVEPATH FROM ZIMAGE i JOIN ZPATHLOCATION p ON p.Z_PK = i.ZIMAGELOCATION",
            {}, [&](const Row& row) {
                Written& image = images[row.get<std::string>(0)];
                image.fileName = row.get<std::string>(1);
                image.shownName = row.get<std::string>(2);
                image.localTime = row.get<std::string>(3);
                image.createdDay = row.get<std::string>(4);
                image.folder = row.get<std::string>(5);
                return true;
            });
        // The report's content rows, each given to the photo it names.
        std::istringstream report(result.csvReport(std::vector{CatalogCreatorIssueCategory::catalogContent}));
        std::string line;
        while (std::getline(report, line))
            for (auto& [uuid, image] : images)
                if (line.find("\t" + image.fileName + "\t") != std::string::npos)
                    image.rows.push_back(line.substr(line.find('\t') + 1));
        return images;
    }

    TestFolder folder;
    std::shared_ptr<FolderReader> reader = std::make_shared<FolderReader>();
    std::shared_ptr<CaptureOneCatalogCreator> creator;
};

// 2019-04-15T10:30:23 as the photographer's clock showed it, read in UTC.
constexpr double kWallClock = 1555324223;

TEST_F(CaptureOneWrittenFacts, everyPhotoIsWrittenAsTheLibraryShowsItOnAMachineOfAnyZone) {
    // The library's own date, as the photographer corrected it (an hour later than the camera's).
    master("corrected", "corrected.jpg", {at(kWallClock + 3600)});
    // Taken in Tokyo, and in the evening seven hours west of UTC (the next day in UTC).
    master("east", "east.jpg", {at(kWallClock), 9 * 3600});
    master("west", "west.jpg", {at(1555371000), -7 * 3600}); // 2019-04-15T23:30:00
    master("damaged", "damaged.jpg",
           {std::nullopt, std::nullopt, DateSource::library, DatePrecision::seconds, "3914190-11-26"});
    master("undated", "undated.jpg");
    // No date of its own: the day it was added stands in, and the report says so.
    master("added", "added.jpg", {at(1564221600), std::nullopt, DateSource::importDate}); // 2019-07-27T10:00
    master("day", "day.jpg", {at(1590969600), std::nullopt, DateSource::library, DatePrecision::day});
    // 1800-01-01T00:00:00Z four hours west of UTC: its wall clock is 1799, and the date is kept.
    master("edge", "edge.jpg", {at(-5364662400.0 - 4 * 3600), -4 * 3600});
    // Its own version carries no date: the master's, as every writer takes it, over a later version's.
    master("versions", "versions.jpg", {at(kWallClock)});
    auto later = std::make_shared<DatedVersion>("versions-later", "versions");
    later->date = at(kWallClock + 60);
    reader->_versions.push_back(later);
    // A RAW+JPEG pair written as two photos, and one whose JPEG is gone.
    master("pair", "IMG_7.CR2", {at(kWallClock)})->paired = folder.makeFile("src/IMG_7.JPG").string();
    master("lone", "IMG_8.CR2", {at(kWallClock)})->paired = (folder.path() / "src/IMG_8.JPG").string();
    // A referenced file on a disk that is not connected.
    master("away", "away.jpg", {at(kWallClock)}, false);
    // Two photos of one name, from two folders.
    auto first = std::make_shared<DatedFolderMaster>("dup-a", folder.makeFile("src/a/IMG_1.JPG", "a"));
    auto second = std::make_shared<DatedFolderMaster>("dup-b", folder.makeFile("src/b/IMG_1.JPG", "b"));
    for (const auto& dup : {first, second}) {
        dup->dated.date = at(kWallClock);
        reader->_masters.push_back(dup);
        reader->_versions.push_back(std::make_shared<DatedVersion>(dup->uuid() + "-v", dup->uuid(), true));
    }

    const std::string libraryRow = "Information\tMaster\t";
    const std::map<std::string, Written> expected = {
        {"corrected", {"corrected.jpg", "corrected", "2019-04-15T11:30:23", "20190415", "Originals", {}}},
        {"east", {"east.jpg", "east", "2019-04-15T10:30:23", "20190415", "Originals", {}}},
        {"west", {"west.jpg", "west", "2019-04-15T23:30:00", "20190415", "Originals", {}}},
        {"damaged",
         {"damaged.jpg",
          "damaged",
          "none",
          "none",
          "Originals",
          {libraryRow + "damaged.jpg\tThe date 3914190-11-26 cannot be a date; no date was written"}}},
        {"undated", {"undated.jpg", "undated", "none", "none", "Originals", {}}},
        {"added",
         {"added.jpg",
          "added",
          "2019-07-27T10:00:00",
          "20190727",
          "Originals",
          {libraryRow + "added.jpg\tNo date of its own: 2019-07-27, when it was added to the library, was "
                        "written instead"}}},
        {"day", {"day.jpg", "day", "2020-06-01T00:00:00", "20200601", "Originals", {}}},
        {"edge", {"edge.jpg", "edge", "1799-12-31T20:00:00", "17991231", "Originals", {}}},
        {"versions", {"versions.jpg", "versions", "2019-04-15T10:30:23", "20190415", "Originals", {}}},
        {"pair", {"IMG_7.CR2", "IMG_7", "2019-04-15T10:30:23", "20190415", "Originals", {}}},
        {"pair-paired",
         {"IMG_7.JPG",
          "IMG_7",
          "2019-04-15T10:30:23",
          "20190415",
          "Originals",
          {libraryRow + "IMG_7.JPG\tThe other file of the RAW+JPEG pair of IMG_7.CR2, written as a photo of "
                        "its own"}}},
        {"lone", {"IMG_8.CR2", "IMG_8", "2019-04-15T10:30:23", "20190415", "Originals", {}}},
        {"away",
         {"away.jpg",
          "away",
          "2019-04-15T10:30:23",
          "20190415",
          "Volumes/Away-c1",
          {libraryRow + "away.jpg\tNot copied: the file is not at /Volumes/Away-c1/away.jpg; kept as a "
                        "reference"}}},
        {"dup-a", {"IMG_1.JPG", "IMG_1", "2019-04-15T10:30:23", "20190415", "Originals", {}}},
        {"dup-b", {"IMG_1.JPG", "IMG_1", "2019-04-15T10:30:23", "20190415", "Originals/1", {}}},
    };

    int n = 0;
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York", "Pacific/Honolulu"}) {
        SCOPED_TRACE(zone);
        const ScopedTimeZone scoped(zone);
        const ExportRun run = convert("out-" + std::to_string(++n));
        ASSERT_TRUE(run.completed) << run.failure;
        ASSERT_TRUE(run.result);
        EXPECT_EQ(captureOneCatalogInvariantViolations(*creator->databaseURL()), std::vector<std::string>{});
        const auto images = written(*run.result);
        for (const auto& [uuid, image] : expected) {
            const auto found = images.find(uuid);
            if (found == images.end()) {
                ADD_FAILURE() << "no image of " << uuid;
                continue;
            }
            EXPECT_EQ(found->second, image) << uuid;
        }
        EXPECT_EQ(images.size(), expected.size());
        // The pair whose JPEG is gone is named once, by the file that is missing; the counts reconcile.
        const std::string report = run.result->csvReport();
        EXPECT_NE(report.find("Content\tInformation\tMaster\tIMG_8.JPG\tNot found at " +
                              (folder.path() / "src/IMG_8.JPG").string() +
                              ": the photo of this RAW+JPEG pair is written as its other file alone\n"),
                  std::string::npos)
            << report;
        EXPECT_EQ(report.find("Count mismatch"), std::string::npos) << report;
    }
}

} // namespace
} // namespace quor::testing
