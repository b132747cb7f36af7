// What a Photos library gets of each photo as the run decided it, whatever the zone of the computer
// that converts (these tests run again under Asia/Tokyo, America/New_York and Pacific/Honolulu): its
// file under the photographer's name in the folder of its wall clock's day, its instant with the zone
// it was taken in and its wall clock as the time stamp, a date left out or standing in named, a
// pair's files in one folder; and what a copy meets on the disk when it is made: a name a user took
// meanwhile gives the copy the next free one, for the raw file of its pair too, and a copy that
// cannot be made leaves no row at its name, its photo kept as a reference to the source's file.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "catalog-library/tests/support/WrittenFacts.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using capture_dates::DatePrecision;
using capture_dates::DateSource;

Date at1970(double seconds) {
    return Date::since1970(seconds);
}

// A master as a reader on the capture-date contract gives it: the wall clock read in UTC, the zone it
// was taken in, where the date came from, a day only, a stored value that is no date; and the other
// file of its RAW+JPEG pair.
struct DatedPhoto : public FolderMaster {
    using FolderMaster::FolderMaster;
    std::optional<Date> date;
    std::optional<std::int32_t> zone;
    DateSource source = DateSource::library;
    DatePrecision precision = DatePrecision::seconds;
    std::optional<std::string> damaged;
    std::optional<std::string> paired;

    std::optional<Date> captureDate() const override { return date; }
    std::optional<Date> captureInstant() const override {
        return date && zone ? date->addingTimeInterval(-*zone) : date;
    }
    std::optional<std::int32_t> captureZoneOffset() const override { return zone; }
    DateSource captureDateSource() const override { return source; }
    DatePrecision captureDatePrecision() const override { return precision; }
    std::optional<std::string> damagedCaptureDate() const override { return damaged; }
    std::optional<std::string> pairedFilePath() const override { return paired; }
};

// An asset as the library holds it: its original's name, where its file lies (below the masters
// folder, or the full path of a file outside it), how it is saved (3 in the library, 10 outside), its
// instant (UTC), its zone and its wall clock as the time stamp.
struct WrittenAsset {
    std::string name;
    std::string file;
    std::int64_t savedType = 10;
    std::string instant;
    std::int64_t offset = 0;
    std::string zoneName;
    std::string stamp;

    bool operator==(const WrittenAsset&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WrittenAsset& asset) {
    return out << "{" << asset.name << ", " << asset.file << ", " << asset.savedType << ", " << asset.instant
               << ", " << asset.offset << ", " << asset.zoneName << ", " << asset.stamp << "}";
}

std::string textOf(const DatabaseValue& value) {
    if (value.isNull())
        return "NULL";
    if (const auto* text = std::get_if<std::string>(&value.storage()))
        return *text;
    if (const auto* number = std::get_if<std::int64_t>(&value.storage()))
        return std::to_string(*number);
    return "?";
}

// Seconds since 2001 as their UTC time ("2019-04-14T22:30:23Z"), or "NULL".
std::string instantOf(const DatabaseValue& value) {
    std::optional<double> seconds;
    if (const auto* number = std::get_if<std::int64_t>(&value.storage()))
        seconds = static_cast<double>(*number);
    if (const auto* real = std::get_if<double>(&value.storage()))
        seconds = *real;
    if (!seconds)
        return textOf(value);
    WrittenTime time;
    time.wallClock = Date::sinceReferenceDate(*seconds);
    return written_times::localText(time) + "Z";
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PhotosWrittenFacts : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        options = NewApplePhotosCatalogCreatorOptions::make("Trip", (folder.path() / "Out").string());
        options.copyReferencedMasterFiles = true;
        options.folderLayout = FolderLayoutType::YearMonthDay;
        options.adjustDevelopSettingsUsingML = false;
        options.previewImportType = PreviewImportType::Never;
    }

    void embedMedia() {
        const_cast<NewApplePhotosCatalogCreatorOptions*>(
            options.familyOptions<NewApplePhotosCatalogCreatorOptions>())
            ->embedMediaInLibrary = true;
        options.folderLayout = FolderLayoutType::Flat;
    }

    // A master with its version; its file lies in the source folder unless it is `away`.
    std::shared_ptr<DatedPhoto> photo(const std::string& uuid, const std::string& file, bool away = false) {
        const fs::path path = away ? folder.path() / "away" / file : folder.makeFile("src/" + file, uuid);
        auto made = std::make_shared<DatedPhoto>(uuid, path);
        reader->_masters.push_back(made);
        reader->_versions.push_back(std::make_shared<FakeVersion>(uuid + "-v", uuid, true));
        return made;
    }

    // Converts; `meanwhile` runs once the run has decided every photo's facts and before it copies
    // anything.
    ExportRun convert(const std::function<void()>& meanwhile = nullptr) {
        reader->info.photoCount = CatalogPhotoCount{0, static_cast<std::int64_t>(reader->_masters.size()), 0,
                                                    0, static_cast<std::int64_t>(reader->_versions.size())};
        ScopedMainQueue main;
        creator = NewApplePhotosCatalogCreator::create(&options);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        return prepareAndExport(*coordinator, *main.executor, meanwhile);
    }

    fs::path masters() const { return *creator->masterFolderURL(); }
    fs::path library() const { return folder.path() / "Out" / "Trip" / "Trip.photoslibrary"; }

    // The asset of each version, by the version's uuid.
    std::map<std::string, WrittenAsset> assets() {
        std::map<std::string, std::string> versionOf; // the asset's ZUUID → the source's version
        for (const auto& version : reader->_versions)
            if (const auto entity = creator->entityGenerator()->entity(version->uuid(), "ZASSET"))
                versionOf[entity->uuid] = version->uuid();
        std::map<std::string, WrittenAsset> written;
        Database db(library() / "database" / "Photos.sqlite");
        db.forEachRow(
            "SELECT a.ZUUID, aa.ZORIGINALFILENAME, a.ZDIRECTORY, a.ZFILENAME, a.ZSAVEDASSETTYPE, "
            "a.ZDATECREATED, aa.ZTIMEZONEOFFSET, aa.ZTIMEZONENAME, aa.ZEXIFTIMESTAMPSTRING FROM ZASSET a "
            "JOIN ZADDITIONALASSETATTRIBUTES aa ON aa.Z_PK = a.ZADDITIONALATTRIBUTES WHERE a.ZKIND = 0",
            {}, [&](const Row& row) {
                WrittenAsset asset;
                asset.name = textOf(row.get<DatabaseValue>(1));
                asset.savedType = row.get<std::int64_t>(4);
                const fs::path file = fs::path(row.get<std::string>(2)) / row.get<std::string>(3);
                asset.file = asset.savedType == 10 && file.string().rfind(masters().string() + "/", 0) == 0
                                 ? file.lexically_relative(masters()).string()
                                 : file.string();
                asset.instant = instantOf(row.get<DatabaseValue>(5));
                asset.offset = row.get<std::optional<std::int64_t>>(6).value_or(-1);
                asset.zoneName = textOf(row.get<DatabaseValue>(7));
                asset.stamp = textOf(row.get<DatabaseValue>(8));
                written[versionOf[row.get<std::string>(0)]] = asset;
                return true;
            });
        return written;
    }

    // The library's path of the raw file of each pair kept as one asset, by the asset's original name.
    std::map<std::string, std::string> rawFiles() {
        std::map<std::string, std::string> files;
        Database db(library() / "database" / "Photos.sqlite");
        db.forEachRow("SELECT aa.ZORIGINALFILENAME, b.ZPATHRELATIVETOVOLUME FROM ZINTERNALRESOURCE r "
                      "JOIN ZASSET a ON a.Z_PK = r.ZASSET "
                      "JOIN ZADDITIONALASSETATTRIBUTES aa ON aa.Z_PK = a.ZADDITIONALATTRIBUTES "
                      "LEFT JOIN ZFILESYSTEMBOOKMARK b ON b.ZRESOURCE = r.Z_PK "
                      "WHERE r.ZRESOURCETYPE = 4 AND r.ZDATASTORESUBTYPE = 17",
                      {}, [&](const Row& row) {
                          files[row.get<std::string>(0)] =
                              row.get<std::optional<std::string>>(1).value_or("");
                          return true;
                      });
        return files;
    }

    // The report's content rows that name one of `names`, as "name: text".
    static std::multiset<std::string> rowsNaming(const CatalogCreatorResult& result,
                                                 const std::set<std::string>& names) {
        std::multiset<std::string> rows;
        for (const auto& [object, text] : written_facts::contentRowsOf(result))
            if (names.count(object))
                rows.insert(object + ": " + text);
        return rows;
    }

    TestFolder folder;
    std::shared_ptr<FolderReader> reader = std::make_shared<FolderReader>();
    CatalogCreatorOptions options = NewApplePhotosCatalogCreatorOptions::make("Trip", "/");
    std::shared_ptr<NewApplePhotosCatalogCreator> creator;
};

// 2019-04-15T07:30:23 on the photographer's clock, read in UTC.
const Date kMorning = at1970(1555313423);

TEST_F(PhotosWrittenFacts, EachPhotoIsWrittenWhereAndWhenTheLibraryShowsIt) {
    const auto dated = [&](const std::string& uuid, const std::string& file, std::optional<Date> date,
                           std::optional<std::int32_t> zone = std::nullopt) {
        auto made = photo(uuid, file);
        made->date = date;
        made->zone = zone;
        return made;
    };
    // Taken east of UTC before dawn there: the day before in UTC, filed and stamped by its own day.
    dated("east", "Tokyo.jpg", kMorning, 9 * 3600);
    // Taken west of UTC in the evening: the next day in UTC.
    dated("west", "Honolulu.jpg", kMorning.addingTimeInterval(13 * 3600), -10 * 3600);
    // No zone recorded: the wall clock is written as it is, in UTC.
    dated("plain", "Plain.jpg", kMorning);
    dated("day", "Day.jpg", at1970(1590969600))->precision = DatePrecision::day;
    dated("added", "Added.jpg", at1970(1564185600))->source = DateSource::importDate;
    dated("damaged", "Damaged.jpg", std::nullopt)->damaged = "'NaN'";
    // 1800-01-01T00:00:00Z four hours west of UTC is kept, at its wall clock of 1799; 2201-01-01T00:00Z
    // four hours east is no date.
    dated("first", "First.jpg", at1970(-5364662400.0 - 4 * 3600), -4 * 3600);
    dated("past", "Past.jpg", at1970(7289654400.0 + 4 * 3600), 4 * 3600);
    // Not on this machine: a reference to where the source records it.
    photo("gone", "Gone.jpg", true)->date = kMorning;
    // Two photos of one name, both carried.
    dated("twin-a", "a/Twin.jpg", kMorning);
    dated("twin-b", "b/Twin.jpg", kMorning);
    // A pair Photos keeps as one asset: its raw file beside its JPEG, under one stem.
    auto kept = dated("kept", "Pair.JPG", kMorning);
    kept->paired = folder.makeFile("src/Pair.NEF", "raw").string();
    // A pair Photos cannot keep (a HEIC and a raw file): two assets, the second beside its first.
    auto split = dated("split", "Split.CR2", kMorning);
    split->paired = folder.makeFile("src/Split.HEIC", "heic").string();
    // A pair whose second file is gone: the photo of its first file alone.
    dated("alone", "Alone.JPG", kMorning)->paired = (folder.path() / "src/Alone.CR2").string();

    const auto run = convert();
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);

    const std::string day = "2019/4/15/";
    // The folder of a photo without a date.
    const std::string undated = std::string("??") + "?/";
    const std::string away = (folder.path() / "away").string();
    const std::map<std::string, WrittenAsset> expected{
        {"east-v",
         {"Tokyo.jpg", day + "Tokyo.jpg", 10, "2019-04-14T22:30:23Z", 32400, "GMT+0900",
          "2019:04:15 07:30:23"}},
        {"west-v",
         {"Honolulu.jpg", day + "Honolulu.jpg", 10, "2019-04-16T06:30:23Z", -36000, "GMT-1000",
          "2019:04:15 20:30:23"}},
        {"plain-v",
         {"Plain.jpg", day + "Plain.jpg", 10, "2019-04-15T07:30:23Z", 0, "GMT", "2019:04:15 07:30:23"}},
        {"day-v",
         {"Day.jpg", "2020/6/1/Day.jpg", 10, "2020-06-01T00:00:00Z", 0, "GMT", "2020:06:01 00:00:00"}},
        {"added-v",
         {"Added.jpg", "2019/7/27/Added.jpg", 10, "2019-07-27T00:00:00Z", 0, "GMT", "2019:07:27 00:00:00"}},
        {"damaged-v", {"Damaged.jpg", undated + "Damaged.jpg", 10, "NULL", 0, "NULL", "NULL"}},
        {"first-v",
         {"First.jpg", "1799/12/31/First.jpg", 10, "1800-01-01T00:00:00Z", -14400, "GMT-0400",
          "1799:12:31 20:00:00"}},
        {"past-v", {"Past.jpg", undated + "Past.jpg", 10, "NULL", 0, "NULL", "NULL"}},
        {"gone-v",
         {"Gone.jpg", away + "/Gone.jpg", 10, "2019-04-15T07:30:23Z", 0, "GMT", "2019:04:15 07:30:23"}},
        {"twin-a-v",
         {"Twin.jpg", day + "Twin.jpg", 10, "2019-04-15T07:30:23Z", 0, "GMT", "2019:04:15 07:30:23"}},
        {"twin-b-v",
         {"Twin.jpg", day + "1/Twin.jpg", 10, "2019-04-15T07:30:23Z", 0, "GMT", "2019:04:15 07:30:23"}},
        {"kept-v",
         {"Pair.JPG", day + "Pair.JPG", 10, "2019-04-15T07:30:23Z", 0, "GMT", "2019:04:15 07:30:23"}},
        {"split-v",
         {"Split.CR2", day + "Split.CR2", 10, "2019-04-15T07:30:23Z", 0, "GMT", "2019:04:15 07:30:23"}},
        {"alone-v",
         {"Alone.JPG", day + "Alone.JPG", 10, "2019-04-15T07:30:23Z", 0, "GMT", "2019:04:15 07:30:23"}},
    };
    auto written = assets();
    // The second file of the split pair is a photo of its own, beside its first.
    ASSERT_EQ(written.size(), expected.size() + 1) << ::testing::PrintToString(written);
    for (const auto& [version, asset] : expected) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(written.count(version));
        EXPECT_EQ(written.at(version), asset);
        if (asset.file.front() != '/') {
            EXPECT_TRUE(fs::is_regular_file(masters() / asset.file));
        }
    }
    for (const auto& [version, asset] : written)
        if (!expected.count(version)) {
            EXPECT_EQ(asset.name, "Split.HEIC");
            EXPECT_EQ(asset.file, day + "Split.HEIC");
        }
    // Its bookmark names it on its volume.
    EXPECT_EQ(rawFiles(), (std::map<std::string, std::string>{
                              {"Pair.JPG", (masters() / day / "Pair.NEF").relative_path().string()}}));
    EXPECT_EQ(contents(masters() / day / "Pair.NEF"), "raw");

    EXPECT_EQ(
        rowsNaming(*run.result, {"Damaged.jpg", "Past.jpg", "Added.jpg", "Gone.jpg", "Pair.NEF", "Alone.CR2",
                                 "Split.HEIC", "Twin.jpg", "First.jpg"}),
        (std::multiset<std::string>{
            "Damaged.jpg: The date 'NaN' cannot be a date; no date was written",
            "Past.jpg: The date 2201-01-01 cannot be a date; no date was written",
            "Added.jpg: No date of its own: 2019-07-27, when it was added to the library, was written "
            "instead",
            "Gone.jpg: Not copied: the file is not at " + away + "/Gone.jpg; kept as a reference",
            "Gone.jpg: No preview was made: the file is not on this machine, so a placeholder stands in",
            "Pair.NEF: Kept with Pair.JPG as the other file of its RAW+JPEG pair",
            "Alone.CR2: Not found at " + (folder.path() / "src/Alone.CR2").string() +
                ": the photo of this RAW+JPEG pair is written as its other file alone",
            "Split.HEIC: The other file of the RAW+JPEG pair of Split.CR2, written as a photo of its own",
        }))
        << run.result->csvReport();
    EXPECT_EQ(run.result->masterCount().actual, static_cast<std::int64_t>(expected.size() + 1));
}

// ---------------------------------------------------------------- what a copy meets on the disk

class PhotosCopyRows : public PhotosWrittenFacts {
protected:
    void SetUp() override {
        PhotosWrittenFacts::SetUp();
        options.folderLayout = FolderLayoutType::Flat;
    }
    // Where the library finds the master file of each asset (a bookmark's path on its volume, or the
    // library's own file), and whether it is there, by the asset's original name.
    std::map<std::string, std::string> masterResources() {
        std::map<std::string, std::string> files;
        Database db(library() / "database" / "Photos.sqlite");
        db.forEachRow("SELECT aa.ZORIGINALFILENAME, b.ZPATHRELATIVETOVOLUME, r.ZLOCALAVAILABILITY "
                      "FROM ZINTERNALRESOURCE r JOIN ZASSET a ON a.Z_PK = r.ZASSET "
                      "JOIN ZADDITIONALASSETATTRIBUTES aa ON aa.Z_PK = a.ZADDITIONALATTRIBUTES "
                      "LEFT JOIN ZFILESYSTEMBOOKMARK b ON b.ZRESOURCE = r.Z_PK "
                      "WHERE r.ZRECIPEID = 0 AND r.ZRESOURCETYPE != 4",
                      {}, [&](const Row& row) {
                          files[row.get<std::string>(0)] =
                              row.get<std::optional<std::string>>(1).value_or("in the library") + " " +
                              std::to_string(row.get<std::int64_t>(2));
                          return true;
                      });
        return files;
    }
    static std::string onItsVolume(const fs::path& file) { return file.relative_path().string(); }
};

// A photo the user saves at a copy's name while the run goes on is theirs: the copy takes the next
// free name, and the asset, its resource and its bookmark name the copy.
TEST_F(PhotosCopyRows, AFileTheUserSavesAtACopysNameDuringTheRunStaysTheirs) {
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"})
        photo(std::string(name).substr(0, 5), name)->date = kMorning;
    const auto run = convert([&] { std::ofstream(masters() / "IMG_2.jpg") << "the user's photo"; });
    ASSERT_TRUE(run.completed) << run.failure;
    EXPECT_EQ(contents(masters() / "IMG_2.jpg"), "the user's photo");
    EXPECT_EQ(contents(masters() / "IMG_21.jpg"), "IMG_2");
    const auto written = assets();
    ASSERT_TRUE(written.count("IMG_2-v"));
    EXPECT_EQ(written.at("IMG_2-v").file, "IMG_21.jpg");
    EXPECT_EQ(written.at("IMG_1-v").file, "IMG_1.jpg");
    EXPECT_EQ(masterResources(), (std::map<std::string, std::string>{
                                     {"IMG_1.jpg", onItsVolume(masters() / "IMG_1.jpg") + " 1"},
                                     {"IMG_2.jpg", onItsVolume(masters() / "IMG_21.jpg") + " 1"},
                                     {"IMG_3.jpg", onItsVolume(masters() / "IMG_3.jpg") + " 1"}}));
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{3, 3, 0}));
}

// The name the raw file of a kept pair is to take beside its JPEG is taken meanwhile: both files take
// the next stem free for both, and the rows name them there.
TEST_F(PhotosCopyRows, ANameThePairsRawFileNeedsTakenDuringTheRunMovesBothFilesToAFreeStem) {
    auto kept = photo("kept", "Pair.JPG");
    kept->date = kMorning;
    kept->paired = folder.makeFile("src/Pair.NEF", "raw").string();
    const auto run = convert([&] { std::ofstream(masters() / "Pair.NEF") << "the user's raw file"; });
    ASSERT_TRUE(run.completed) << run.failure;
    EXPECT_EQ(contents(masters() / "Pair.NEF"), "the user's raw file");
    EXPECT_FALSE(fs::exists(masters() / "Pair.JPG"));
    EXPECT_EQ(contents(masters() / "Pair1.JPG"), "kept");
    EXPECT_EQ(contents(masters() / "Pair1.NEF"), "raw");
    EXPECT_EQ(assets().at("kept-v").file, "Pair1.JPG");
    EXPECT_EQ(rawFiles(),
              (std::map<std::string, std::string>{{"Pair.JPG", onItsVolume(masters() / "Pair1.NEF")}}));
}

// A copy that cannot be made once the run is under way (its file removed after the run decided to
// copy it) leaves no row at the name planned for it: its photo is kept as a reference to the file the
// source records, missing, and the report says so; the others are copied. In either media mode.
class PhotosFailedCopies : public PhotosCopyRows, public ::testing::WithParamInterface<bool> {};

TEST_P(PhotosFailedCopies, ACopyThatCannotBeMadeKeepsItsPhotoAsAReferenceToItsSource) {
    if (GetParam())
        embedMedia();
    photo("kept", "Kept.jpg")->date = kMorning;
    auto lost = photo("lost", "Lost.jpg");
    lost->date = kMorning;
    const fs::path source = folder.path() / "src/Lost.jpg";
    const auto run = convert([&] { fs::remove(source); });
    ASSERT_TRUE(run.completed) << run.failure;
    const auto written = assets();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written.at("lost-v").file, source.string());
    EXPECT_EQ(written.at("lost-v").savedType, 10);
    EXPECT_EQ(written.at("kept-v").savedType, GetParam() ? 3 : 10);
    const auto resources = masterResources();
    EXPECT_EQ(resources.at("Lost.jpg"), onItsVolume(source) + " -1");
    // Nothing of the lost copy anywhere in the output.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "Out"))
        EXPECT_NE(entry.path().filename(), "Lost.jpg") << entry.path();
    EXPECT_EQ(rowsNaming(*run.result, {"Lost.jpg"}),
              (std::multiset<std::string>{"Lost.jpg: Not copied: the copy could not be made; kept as a "
                                          "reference to " +
                                          source.string()}))
        << run.result->csvReport();
    EXPECT_NE(run.result->csvReport().find("Failed to copy a file"), std::string::npos);
    EXPECT_EQ(run.result->masterCount().actual, 2);
}

// Nothing of the source reached the library: the run fails, saying so.
TEST_P(PhotosFailedCopies, ARunThatMadeNoneOfItsCopiesDoesNotEndAsCompleted) {
    if (GetParam())
        embedMedia();
    photo("a", "A.jpg");
    photo("b", "B.jpg");
    const auto run = convert([&] {
        fs::remove(folder.path() / "src/A.jpg");
        fs::remove(folder.path() / "src/B.jpg");
    });
    EXPECT_FALSE(run.completed);
    ASSERT_TRUE(run.result);
    ASSERT_TRUE(run.result->failure());
    EXPECT_EQ(*run.result->failure(),
              "None of the 2 photos and videos could be copied: nothing was converted");
    EXPECT_FALSE(fs::exists(library()));
}

// A library whose photos are referenced where they lie but for one the source keeps inside it, whose
// copy fails: the referenced photos reached the destination, so the run completes with the failed
// copy's rows.
TEST_P(PhotosFailedCopies, OneFailedCopyAmongReferencesDoesNotFailTheRun) {
    if (GetParam())
        embedMedia();
    options.copyReferencedMasterFiles = false;
    for (const char* name : {"A.jpg", "B.jpg", "C.jpg"})
        photo(std::string(name).substr(0, 1), name)->_fileIsReference = true;
    photo("inside", "Inside.jpg");
    const fs::path inside = folder.path() / "src/Inside.jpg";
    const auto run = convert([&] { fs::remove(inside); });
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);
    EXPECT_FALSE(run.result->failure());
    EXPECT_EQ(rowsNaming(*run.result, {"Inside.jpg"}),
              (std::multiset<std::string>{"Inside.jpg: Not copied: the copy could not be made; kept as a "
                                          "reference to " +
                                          inside.string()}))
        << run.result->csvReport();
    EXPECT_NE(run.result->csvReport().find("Failed to copy a file"), std::string::npos);
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{4, 4, 0}));
    EXPECT_EQ(assets().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(MediaModes, PhotosFailedCopies, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "embedded" : "besideTheLibrary";
                         });

// Media in the library: each original lies in the one-character folder its row names, under its
// asset's UUID, whatever the names the source gives two photos or two videos.
TEST_F(PhotosCopyRows, EmbeddedOriginalsLieWhereTheirRowsSayWhateverTheirNames) {
    embedMedia();
    options.ignoreVideos = false;
    photo("a", "a/Same.jpg");
    photo("b", "b/Same.jpg");
    for (const char* side : {"a", "b"}) {
        auto video = std::make_shared<FolderVideo>(
            std::string("clip-") + side, folder.makeFile(std::string("src/") + side + "/clip.mov", side));
        reader->_videos.push_back(video);
    }
    reader->info.videoCount = CatalogVideoCount{};
    reader->info.videoCount->supportedVideoCount = 2;
    const auto run = convert();
    ASSERT_TRUE(run.completed) << run.failure;
    Database db(library() / "database" / "Photos.sqlite");
    std::vector<std::string> originals;
    db.forEachRow("SELECT ZKIND, ZDIRECTORY, ZFILENAME, ZUUID FROM ZASSET ORDER BY ZKIND", {},
                  [&](const Row& row) {
                      const std::string directory = row.get<std::string>(1);
                      const std::string name = row.get<std::string>(2);
                      EXPECT_EQ(name.substr(0, 36), row.get<std::string>(3));
                      EXPECT_EQ(directory, name.substr(0, 1));
                      EXPECT_TRUE(fs::is_regular_file(library() / "originals" / directory / name))
                          << directory << "/" << name;
                      originals.push_back(std::to_string(row.get<std::int64_t>(0)) + " " + name.substr(36));
                      return true;
                  });
    EXPECT_EQ(originals, (std::vector<std::string>{"0 .jpeg", "0 .jpeg", "1 .mov", "1 .mov"}));
}

} // namespace
} // namespace quor
