// What a Luminar catalog holds of each photo's written facts, read back from the catalog a whole run
// wrote: the name of its file, the folder it lies in, when it was taken (the photographer's wall clock,
// with no zone: Luminar keeps none) and the report's rows, the same on a computer set to any zone. Then the
// names the copies take on the disk during the run: a file the user saves at a copy's name, or at its
// pair's stem, stays theirs and no image names it; a copy that cannot be made leaves its image a
// reference to the source's file; a run that made none of its copies does not end as completed. And
// the people a Luminar catalog has no place for.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LuminarCatalogInvariants.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using capture_dates::DatePrecision;
using capture_dates::DateSource;

Date at(double secondsSince1970) {
    return Date::since1970(secondsSince1970);
}

// 2019-04-15T10:30:23 as the photographer's clock showed it, read in UTC.
constexpr double kWallClock = 1555324223;

// Sets the process's time zone for one scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            _old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (_old)
            ::setenv("TZ", _old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> _old;
};

// A master as a library states its date: a wall clock read in UTC, the zone it was taken in, where
// the date came from and how precise it is, or the stored value that could not be one.
struct Photo : public FolderMaster {
    using FolderMaster::FolderMaster;
    std::optional<std::int32_t> zone;
    DateSource source = DateSource::library;
    DatePrecision precision = DatePrecision::seconds;
    std::optional<std::string> damaged;
    std::optional<std::string> paired;

    std::optional<Date> captureInstant() const override {
        return _captureDate && zone ? _captureDate->addingTimeInterval(-*zone) : _captureDate;
    }
    std::optional<std::int32_t> captureZoneOffset() const override { return zone; }
    DateSource captureDateSource() const override { return source; }
    DatePrecision captureDatePrecision() const override { return precision; }
    std::optional<std::string> damagedCaptureDate() const override { return damaged; }
    std::optional<std::string> pairedFilePath() const override { return paired; }
    // Sized, so that the image row never opens the file to measure it.
    std::optional<double> pixelWidth() const override { return 4032; }
    std::optional<double> pixelHeight() const override { return 3024; }
};

struct Person : public FaceDefinition {
    Person(std::string uuid, std::optional<std::string> name)
        : _uuid(std::move(uuid)), _name(std::move(name)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> name() const override { return _name; }
    std::string _uuid;
    std::optional<std::string> _name;
};

class PeopleReader : public FolderReader, public virtual HasFaces {
public:
    PeopleReader() { type = CatalogType::NewApplePhotos; }
    Faces people;
    Faces faces() override { return people; }
};

// One image of the catalog as it reads back.
struct Image {
    std::string name;   // images.path_wide_ch
    std::string folder; // below the masters folder ("" for a file outside it)
    std::int64_t createdSeconds = 0;
    bool lost = false;

    bool operator==(const Image&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Image& image) {
    return out << "{" << image.name << " in '" << image.folder << "' at " << image.createdSeconds
               << (image.lost ? ", lost" : "") << "}";
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

class LuminarWrittenPhotos : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        setMetaContainerFactory(std::make_shared<FakeMetaContainerFactory>());
    }
    void TearDown() override { setMetaContainerFactory(nullptr); }

    std::shared_ptr<Photo> photo(const std::string& uuid, const std::string& file,
                                 std::optional<double> wallClock = std::nullopt) {
        auto made = std::make_shared<Photo>(uuid, folder.makeFile("src/" + file, "the bytes of " + uuid));
        if (wallClock)
            made->_captureDate = at(*wallClock);
        reader->_masters.push_back(made);
        reader->_versions.push_back(std::make_shared<FakeVersion>(uuid + "-v", uuid, true));
        return made;
    }
    // A photo the source references at a path that is not on this machine.
    std::shared_ptr<Photo> away(const std::string& uuid, const std::string& path) {
        auto made = std::make_shared<Photo>(uuid, path);
        made->_fileIsReference = true;
        made->_captureDate = at(kWallClock);
        reader->_masters.push_back(made);
        reader->_versions.push_back(std::make_shared<FakeVersion>(uuid + "-v", uuid, true));
        return made;
    }

    fs::path masters() const { return output / creator->luminarOptions().MASTER_FOLDER_NAME; }

    // Converts into a new Luminar catalog of `version` in "out" (a new folder of its own);
    // `meanwhile` runs once the run has decided every photo's facts and before anything is written.
    ExportRun convert(LuminarAppVersion version, const std::string& out,
                      const std::function<void()>& meanwhile = nullptr) {
        ScopedMainQueue main;
        output = folder.makeDirectory(out);
        options = LuminarCatalogCreatorOptions::make("Converted", output.string());
        LuminarCatalogCreatorOptions::setAppVersion(options, version);
        options.folderLayout = layout;
        options.ignoreVideos = false;
        options.adjustDevelopSettingsUsingML = false;
        creator = LuminarCatalogCreator::create(&options);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        return prepareAndExport(*coordinator, *main.executor, meanwhile);
    }

    // Every image of the written catalog by its version's uuid.
    std::map<std::string, Image> images() const {
        std::map<std::string, Image> found;
        Database db(*creator->databaseURL());
        const std::string below = creator->luminarOptions().MASTER_FOLDER_NAME + "/";
        db.forEachRow(
            "SELECT i.guid_wide_ch, i.path_wide_ch, p.path_wide_ch, i.creation_date_int_64, "
            "u.lost_bool FROM images AS i JOIN paths_images AS l ON l._val_id_int_64 = i._id_int_64 "
            "JOIN paths AS p ON p._id_int_64 = l._key_id_int_64 JOIN image_user_attributes AS u "
            "ON u._out_id_int_64 = i._id_int_64",
            {}, [&](const Row& row) {
                Image image;
                image.name = row.get<std::string>(1);
                const std::string key = row.get<std::string>(2) + "/";
                const auto inside = key.find(below);
                image.folder =
                    inside == std::string::npos ? std::string() : key.substr(inside + below.size());
                if (!image.folder.empty())
                    image.folder.pop_back();
                image.createdSeconds =
                    luminar_dates::unixSecondsOfStored(row.get<std::int64_t>(3)).value_or(0);
                image.lost = row.get<std::int64_t>(4) != 0;
                found[row.get<std::string>(0)] = image;
            });
        return found;
    }

    // The report's rows that name a photo or a video.
    static std::multiset<std::string> photoRows(const CatalogCreatorResult& result) {
        std::multiset<std::string> rows;
        std::istringstream csv(result.csvReport());
        std::string line;
        std::getline(csv, line);
        while (std::getline(csv, line))
            if (line.find("\tMaster\t") != std::string::npos || line.find("\tVideo\t") != std::string::npos)
                rows.insert(line);
        return rows;
    }

    TestFolder folder;
    std::shared_ptr<PeopleReader> reader = std::make_shared<PeopleReader>();
    FolderLayoutType layout = FolderLayoutType::YearYearMonthDay;
    fs::path output;
    CatalogCreatorOptions options;
    std::shared_ptr<LuminarCatalogCreator> creator;
};

// Each case of a library's dates, names, pairs and references, as a Luminar catalog holds it: the
// copy's name and folder (by the day of the photographer's wall clock), the wall clock it was taken at
// and the report's rows, the same on a computer set to any of four zones.
TEST_F(LuminarWrittenPhotos, eachPhotoIsWrittenAsTheLibraryShowsItWhateverThisComputersZone) {
    const double earlyInTokyo = 1615077000;             // 2021-03-07T00:30:00 on the photographer's clock
    const double westOf1800 = -5364662400.0 - 4 * 3600; // 1799-12-31T20:00, four hours west of UTC
    photo("plain", "plain.jpg", kWallClock);
    photo("corrected", "corrected.jpg", kWallClock + 3600)->zone = 2 * 3600;
    photo("east", "east.jpg", kWallClock)->zone = 9 * 3600;
    photo("west", "west.jpg", kWallClock)->zone = -7 * 3600;
    photo("early", "early.jpg", earlyInTokyo)->zone = 9 * 3600;
    photo("edge", "edge.jpg", westOf1800)->zone = -4 * 3600;
    photo("day", "day.jpg", 1590969600)->precision = DatePrecision::day; // 2020-06-01
    photo("damaged", "damaged.jpg")->damaged = "'NaN'";
    photo("undated", "undated.jpg");
    photo("added", "added.jpg", 1564185600)->source = DateSource::importDate; // 2019-07-27
    photo("coded", "1EB2B765.jpeg", kWallClock)->_originalFileName = "Pumpkins3.jpg";
    photo("same1", "a/IMG_0001.JPG", kWallClock);
    photo("same2", "b/IMG_0001.JPG", kWallClock);
    photo("pair", "IMG_1.CR2", kWallClock)->paired = folder.makeFile("src/IMG_1.JPG", "jpeg").string();
    photo("gone", "IMG_3.CR2", kWallClock)->paired = (folder.path() / "src/IMG_3.JPG").string();
    away("away", "/Volumes/NotHere/away.jpg");
    auto clip = std::make_shared<FolderVideo>("clip", folder.makeFile("src/clip.mov", "movie"));
    clip->_fileIsReference = true;
    reader->_videos = {clip};
    reader->info = reader->countedPhotosInfo();

    // The photographer's wall clock, counted as the seconds of UTC, whatever zone the photo was taken in.
    const auto seconds = [](double wallClock) { return static_cast<std::int64_t>(wallClock); };
    const std::string day = "2019/2019-04-15";
    const std::map<std::string, Image> expected = {
        {"plain-v", {"plain.jpg", day, seconds(kWallClock)}},
        {"corrected-v", {"corrected.jpg", day, seconds(kWallClock + 3600)}},
        {"east-v", {"east.jpg", day, seconds(kWallClock)}},
        {"west-v", {"west.jpg", day, seconds(kWallClock)}},
        // Filed by its own day, the 7th, which its instant is not in UTC.
        {"early-v", {"early.jpg", "2021/2021-03-07", seconds(earlyInTokyo)}},
        // 1800-01-01T00:00:00Z: kept, its wall clock still in 1799.
        {"edge-v", {"edge.jpg", "1799/1799-12-31", seconds(westOf1800)}},
        {"day-v", {"day.jpg", "2020/2020-06-01", 1590969600}},
        {"damaged-v", {"damaged.jpg", "???", 0}},
        {"undated-v", {"undated.jpg", "???", 0}},
        {"added-v", {"added.jpg", "2019/2019-07-27", 1564185600}},
        {"coded-v", {"Pumpkins3.jpg", day, seconds(kWallClock)}},
        {"same1-v", {"IMG_0001.JPG", day, seconds(kWallClock)}},
        // Beside the first in the folder Luminar numbers as it numbers its versions.
        {"same2-v", {"IMG_0001.JPG", day + "/Versions #2", seconds(kWallClock)}},
        // The pair's two files beside each other, under one stem.
        {"pair-v", {"IMG_1.CR2", day, seconds(kWallClock)}},
        {"pair-v-paired", {"IMG_1.JPG", day, seconds(kWallClock)}},
        {"gone-v", {"IMG_3.CR2", day, seconds(kWallClock)}},
        {"away-v", {"away.jpg", "", seconds(kWallClock), true}},
    };
    const std::string awayRow = "Content\tInformation\tMaster\taway.jpg\tNot copied: the file is not at "
                                "/Volumes/NotHere/away.jpg; kept as a reference";
    std::optional<std::multiset<std::string>> firstRows;
    for (const auto& [zone, version] : std::vector<std::pair<const char*, LuminarAppVersion>>{
             {"UTC", LuminarAppVersion::luminarAI},
             {"Asia/Tokyo", LuminarAppVersion::luminarAI},
             {"America/New_York", LuminarAppVersion::luminarAI},
             {"Pacific/Honolulu", LuminarAppVersion::luminarAI},
             {"Asia/Tokyo", LuminarAppVersion::luminar4},
             {"Pacific/Honolulu", LuminarAppVersion::luminar4}}) {
        SCOPED_TRACE(std::string(zone) +
                     (version == LuminarAppVersion::luminar4 ? ", Luminar 4" : ", Luminar AI"));
        const ScopedTimeZone scope(zone);
        const auto run = convert(version, std::string("out-") + zone +
                                              (version == LuminarAppVersion::luminar4 ? "-l4" : ""));
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        EXPECT_EQ(images(), expected);
        for (const auto& [uuid, image] : expected) {
            if (!image.lost) {
                EXPECT_TRUE(fs::is_regular_file(masters() / image.folder / image.name)) << uuid;
            }
        }
        const auto rows = photoRows(*run.result);
        EXPECT_EQ(rows.count("Content\tInformation\tMaster\tdamaged.jpg\tThe date 'NaN' cannot be a date; no "
                             "date was written"),
                  1u);
        EXPECT_EQ(rows.count("Content\tInformation\tMaster\tadded.jpg\tNo date of its own: 2019-07-27, when "
                             "it was added to the library, was written instead"),
                  1u);
        EXPECT_EQ(rows.count(awayRow), 1u);
        // The video a Luminar catalog cannot hold is lost, as the folder tree says of its own.
        EXPECT_EQ(rows.count("Content\tMissing data\tVideo\tclip.mov\tNot carried over: Luminar keeps videos "
                             "only as files in its Videos folder; turn on copying to carry it"),
                  1u)
            << ::testing::PrintToString(rows);
        // Every row names its photo by the photographer's name, and no photo gets another's.
        for (const auto& row : rows) {
            EXPECT_EQ(row.find("1EB2B765"), std::string::npos) << row;
        }
        if (firstRows) {
            EXPECT_EQ(rows, *firstRows) << "the rows differ from those written in UTC";
        } else {
            firstRows = rows;
        }
        EXPECT_EQ(checkLuminarCatalogInvariants(*creator), std::vector<std::string>{});
    }
}

// A file the user saves during the run at a copy's name, or at the stem a pair's files take, is
// theirs: the copy takes the next free name, the pair both files under the stem its first took, and
// no image names the user's file.
TEST_F(LuminarWrittenPhotos, aFileTheUserSavesAtACopysNameDuringTheRunStaysTheirs) {
    layout = FolderLayoutType::Flat;
    photo("one", "IMG_1.jpg", kWallClock);
    photo("two", "IMG_2.jpg", kWallClock);
    photo("raw", "IMG_7.CR2", kWallClock)->paired = folder.makeFile("src/IMG_7.JPG", "jpeg").string();
    reader->info = reader->countedPhotosInfo();
    for (const auto version : {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI}) {
        SCOPED_TRACE(version == LuminarAppVersion::luminar4 ? "Luminar 4" : "Luminar AI");
        const auto run = convert(version, version == LuminarAppVersion::luminar4 ? "l4" : "ai", [&] {
            std::ofstream(masters() / "IMG_2.jpg") << "the user's photo";
            std::ofstream(masters() / "IMG_7.CR2") << "the user's raw file";
        });
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        EXPECT_EQ(contents(masters() / "IMG_2.jpg"), "the user's photo");
        EXPECT_EQ(contents(masters() / "IMG_7.CR2"), "the user's raw file");
        EXPECT_EQ(contents(masters() / "IMG_21.jpg"), "the bytes of two");
        EXPECT_EQ(contents(masters() / "IMG_71.CR2"), "the bytes of raw");
        EXPECT_EQ(contents(masters() / "IMG_71.JPG"), "jpeg");
        EXPECT_EQ(namesIn(masters()), (std::set<std::string>{"IMG_1.jpg", "IMG_2.jpg", "IMG_21.jpg",
                                                             "IMG_7.CR2", "IMG_71.CR2", "IMG_71.JPG"}));
        std::map<std::string, std::string> names;
        for (const auto& [uuid, image] : images())
            names[uuid] = image.name;
        EXPECT_EQ(names, (std::map<std::string, std::string>{{"one-v", "IMG_1.jpg"},
                                                             {"two-v", "IMG_21.jpg"},
                                                             {"raw-v", "IMG_71.CR2"},
                                                             {"raw-v-paired", "IMG_71.JPG"}}));
        EXPECT_EQ(run.result->masterCount().actual, 4);
        EXPECT_EQ(run.result->masterCount().lost, 0);
        EXPECT_EQ(checkLuminarCatalogInvariants(*creator), std::vector<std::string>{});
    }
}

// A photo whose copy cannot be made once its name was taken (its file turned into a pipe during the
// run) is kept as a reference to the file the source records, marked missing, and the report says
// so; nothing is left at the name its copy was to take. A run none of whose copies could be made
// fails, and leaves nothing.
TEST_F(LuminarWrittenPhotos, aCopyThatCannotBeMadeLeavesItsPhotoAReferenceAndNoCopyAtAllFailsTheRun) {
    layout = FolderLayoutType::Flat;
    const std::vector<std::string> files = {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"};
    for (const auto& name : files)
        photo(name, name, kWallClock);
    reader->info = reader->countedPhotosInfo();
    const auto intoAPipe = [&](const std::string& name) {
        const fs::path file = folder.path() / "src" / name;
        fs::remove(file);
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    };
    const auto run = convert(LuminarAppVersion::luminarAI, "one", [&] { intoAPipe("IMG_2.jpg"); });
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_EQ(namesIn(masters()), (std::set<std::string>{"IMG_1.jpg", "IMG_3.jpg"}));
    const auto written = images();
    const auto taken = static_cast<std::int64_t>(kWallClock);
    ASSERT_TRUE(written.count("IMG_2.jpg-v"));
    EXPECT_EQ(written.at("IMG_2.jpg-v"), (Image{"IMG_2.jpg", "", taken, true}));
    EXPECT_EQ(written.at("IMG_1.jpg-v"), (Image{"IMG_1.jpg", "", taken, false}));
    const auto rows = photoRows(*run.result);
    EXPECT_EQ(rows.count("Content\tInformation\tMaster\tIMG_2.jpg\tNot copied: the copy could not be made; "
                         "kept as a reference to " +
                         (folder.path() / "src/IMG_2.jpg").string()),
              1u)
        << ::testing::PrintToString(rows);
    EXPECT_EQ(run.result->issueCount(CatalogCreatorIssueCategory::taskError,
                                     CatalogCreatorIssueSubCategory::taskFailed()),
              1u);
    // Still a photo of the catalog, as a reference.
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{3, 3, 0}));
    EXPECT_EQ(checkLuminarCatalogInvariants(*creator), std::vector<std::string>{});

    fs::remove(folder.path() / "src/IMG_2.jpg");
    folder.makeFile("src/IMG_2.jpg", "the bytes of IMG_2.jpg");
    const auto none = convert(LuminarAppVersion::luminarAI, "none", [&] {
        for (const auto& name : files)
            intoAPipe(name);
    });
    EXPECT_FALSE(none.completed);
    ASSERT_TRUE(none.result);
    ASSERT_TRUE(none.result->failure());
    EXPECT_EQ(*none.result->failure(),
              "None of the 3 photos and videos could be copied: nothing was converted");
    EXPECT_EQ(namesIn(output), std::set<std::string>{});
}

// The edit history of a copied photo names the file its image names: the copy's free name when the
// user took its own during the run, the source's file when the copy could not be made; no state file
// of the run is left that no row names.
TEST_F(LuminarWrittenPhotos, anEditedPhotosHistoryNamesTheFileItsImageNames) {
    layout = FolderLayoutType::Flat;
    for (const std::string name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}) {
        photo(name, name, kWallClock);
        AdjustmentGradingFacts edited;
        edited.developAdjustment = AdjustmentGradingFacts::Develop{{true, true}};
        reader->_versions.back()->_adjustments = std::make_shared<GradedStack>(edited);
    }
    reader->info = reader->countedPhotosInfo();
    for (const auto version : {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI}) {
        SCOPED_TRACE(version == LuminarAppVersion::luminar4 ? "Luminar 4" : "Luminar AI");
        const fs::path pipe = folder.path() / "src/IMG_3.jpg";
        fs::remove(pipe);
        folder.makeFile("src/IMG_3.jpg", "the bytes of IMG_3.jpg");
        const auto run = convert(version, version == LuminarAppVersion::luminar4 ? "l4" : "ai", [&] {
            std::ofstream(masters() / "IMG_2.jpg") << "the user's photo";
            fs::remove(pipe);
            ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
        });
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        // The states of each image, by its version's uuid.
        std::map<std::string, std::vector<std::string>> states;
        std::size_t rows = 0;
        {
            Database db(*creator->databaseURL());
            db.forEachRow(
                "SELECT i.guid_wide_ch, s.guid_wide_ch FROM img_history_states AS s JOIN "
                "image_history_state_proxy AS p ON p._state_id_int_64 = s._id_int_64 JOIN images AS i "
                "ON i._id_int_64 = p._image_id_int_64",
                {}, [&](const Row& row) {
                    states[row.get<std::string>(0)].push_back(row.get<std::string>(1));
                    ++rows;
                });
        }
        const fs::path history = creator->databaseURL()->parent_path() / "History";
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(history))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, rows) << "a state file that no row names, or a row without its file";
        const std::map<std::string, fs::path> named = {{"IMG_1.jpg-v", masters() / "IMG_1.jpg"},
                                                       {"IMG_2.jpg-v", masters() / "IMG_21.jpg"},
                                                       {"IMG_3.jpg-v", folder.path() / "src/IMG_3.jpg"}};
        for (const auto& [uuid, file] : named) {
            SCOPED_TRACE(uuid);
            ASSERT_FALSE(states[uuid].empty());
            for (const auto& guid : states[uuid]) {
                const std::string text = contents(history / (guid + ".state"));
                EXPECT_NE(text.find(file.string()), std::string::npos);
                EXPECT_EQ(text.find((masters() / "IMG_2.jpg").string() + "<"), std::string::npos);
                EXPECT_EQ(text.find((masters() / "IMG_3.jpg").string()), std::string::npos);
            }
        }
        EXPECT_EQ(images().at("IMG_2.jpg-v").name, "IMG_21.jpg");
        EXPECT_TRUE(images().at("IMG_3.jpg-v").lost);
        EXPECT_EQ(checkLuminarCatalogInvariants(*creator), std::vector<std::string>{});
    }
}

// A Luminar catalog has no people: a source that names people gets the row the finished page reads
// the reason from ("4 of 4 people not written (the destination has no such concept: Face)"), and the
// reason in words; a source without people gets neither.
TEST_F(LuminarWrittenPhotos, thePeopleOfASourceAreSaidToHaveNoPlaceInALuminarCatalog) {
    photo("one", "one.jpg", kWallClock);
    const auto noPlace = CatalogCreatorIssueSubCategory::missingConceptInDestination(
        catalog_object_type::localizedName(CatalogObjectType::face));
    const auto why = CatalogCreatorIssueSubCategory::info(localized("LuminarCreator.Message.NoPeople", ""));
    const auto content = CatalogCreatorIssueCategory::catalogContent;
    EXPECT_EQ(noPlace.detailsText(), "The destination has no such concept: Face");
    struct Case {
        const char* name;
        LuminarAppVersion version;
        bool people;
    };
    for (const auto& c : {Case{"Luminar 4 with people", LuminarAppVersion::luminar4, true},
                          Case{"Luminar AI with people", LuminarAppVersion::luminarAI, true},
                          Case{"Luminar AI without people", LuminarAppVersion::luminarAI, false}}) {
        SCOPED_TRACE(c.name);
        reader->people.clear();
        reader->info = reader->countedPhotosInfo();
        if (c.people) {
            reader->people = {std::make_shared<Person>("p1", "Katie"),
                              std::make_shared<Person>("p2", "Maria"),
                              std::make_shared<Person>("p3", std::nullopt)};
            reader->info.faceCount = 2;
        }
        const auto run = convert(c.version, c.name);
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        EXPECT_EQ(run.result->issueCount(content, noPlace), c.people ? 1u : 0u);
        EXPECT_EQ(run.result->issueCount(content, why), c.people ? 1u : 0u);
        const auto& faces = run.result->facesCount();
        EXPECT_EQ(faces.expected, c.people ? 2 : 0);
        EXPECT_EQ(faces.actual, 0);
        EXPECT_EQ(faces.lost, faces.expected);
    }
}

} // namespace
} // namespace quor
