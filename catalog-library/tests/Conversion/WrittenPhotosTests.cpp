// Each photo's written facts, decided once per run before any writer's pass: the fate of its file for
// the destination's options, the time the writer writes in its own order of candidates (a wall clock,
// its zone, a value left out, a date standing in), its part in a RAW+JPEG pair, and the report's rows
// those facts call for, filed once for what the destination carries; every photo a writer sees has
// its facts (a preview made into a master, a task run on its own). Then the folders a second file
// of a pair is placed in, and the calendar a wall clock is read in.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/Export/ExportFolders.h"
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quor {
namespace {

using namespace quor::testing;
namespace fs = std::filesystem;
using capture_dates::DatePrecision;
using capture_dates::DateSource;

Date at(double secondsSince1970) {
    return Date::since1970(secondsSince1970);
}

// 2019-04-15T10:30:23 as the photographer's clock showed it, read in UTC.
const Date kWallClock = at(1555324223);

struct DatedVersion : public FakeVersion {
    Dated dated;
    using FakeVersion::FakeVersion;
    std::optional<Date> captureDate() const override { return dated.date; }
    std::optional<Date> captureInstant() const override {
        return dated.date && dated.zone ? dated.date->addingTimeInterval(-*dated.zone) : dated.date;
    }
    std::optional<std::int32_t> captureZoneOffset() const override { return dated.zone; }
    std::optional<std::string> damagedCaptureDate() const override { return dated.damaged; }
};

struct DatedVideo : public FolderVideo {
    Dated dated;
    std::optional<std::string> original;
    using FolderVideo::FolderVideo;
    std::optional<std::string> originalFileName() const override { return original; }
    std::optional<Date> captureDate() const override { return dated.date; }
    DateSource captureDateSource() const override { return dated.source; }
    std::optional<std::string> damagedCaptureDate() const override { return dated.damaged; }
};

class WrittenPhotosTest : public ::testing::Test {
protected:
    void SetUp() override { setLocalizationTable({}); }

    std::shared_ptr<DatedFolderMaster> master(const std::string& uuid, const std::string& file,
                                              Dated dated = {}, bool here = true) {
        const fs::path path = here ? folder.makeFile("src/" + file, uuid) : folder.path() / "away" / file;
        auto made = std::make_shared<DatedFolderMaster>(uuid, path);
        made->dated = std::move(dated);
        reader->_masters.push_back(made);
        return made;
    }
    std::shared_ptr<DatedVersion> version(const std::string& uuid, const std::string& master, bool own,
                                          Dated dated = {}) {
        auto made = std::make_shared<DatedVersion>(uuid, master, own);
        made->dated = std::move(dated);
        reader->_versions.push_back(made);
        return made;
    }

    // The source as the preparation leaves it, pairs split unless `kept` says the writer keeps them.
    SourceCatalog& read(const std::function<bool(const MasterDefinition&)>& kept = nullptr) {
        source = SourceCatalog();
        source.setMasters(reader->masters(CancellationRef()));
        source.setVersions(reader->versions(CancellationRef()));
        source.setVideos(reader->videos(CancellationRef()));
        source.readRest(*reader, CancellationRef());
        source.splitFilePairs(kept ? kept : [](const MasterDefinition&) { return false; });
        return source;
    }

    TestFolder folder;
    std::shared_ptr<FolderReader> reader = std::make_shared<FolderReader>();
    SourceCatalog source;
};

CatalogCreatorOptions lightroom(bool copy) {
    auto options = LightroomCatalogCreatorOptions::make("Out", LRLibraryVersion::v10, "/tmp");
    options.copyReferencedMasterFiles = copy;
    return options;
}

CatalogCreatorOptions folderTree(bool copy) {
    auto options = FoldersCatalogCreatorOptions::make("Out", "/tmp", FolderLayoutType::Flat);
    options.copyReferencedMasterFiles = copy;
    return options;
}

CatalogCreatorOptions luminar() {
    return LuminarCatalogCreatorOptions::make("Out", "/tmp");
}

TEST_F(WrittenPhotosTest, eachFileHasOneFateForTheDestinationAndACopyIsMadeFromWhereItIsReadHere) {
    master("own", "own.jpg");
    master("ref", "ref.jpg")->_fileIsReference = true;
    master("gone", "gone.jpg", {}, false);
    master("gone-ref", "gone-ref.jpg", {}, false)->_fileIsReference = true;
    auto clip = std::make_shared<FolderVideo>("clip", folder.makeFile("src/clip.mov"));
    clip->_fileIsReference = true;
    reader->_videos = {clip};
    read();
    struct Case {
        const char* destination;
        CatalogCreatorOptions options;
        std::map<std::string, MasterFileFate> fates;
    };
    using F = MasterFileFate;
    const std::vector<Case> cases = {
        {"Lightroom, copying referenced files",
         lightroom(true),
         {{"own", F::copied},
          {"ref", F::copied},
          {"gone", F::keptAsOfflineReference},
          {"gone-ref", F::keptAsOfflineReference},
          {"clip", F::copied}}},
        {"Lightroom, referencing them",
         lightroom(false),
         {{"own", F::copied},
          {"ref", F::referenced},
          {"gone", F::keptAsOfflineReference},
          {"gone-ref", F::keptAsOfflineReference},
          {"clip", F::referenced}}},
        {"a folder tree",
         folderTree(false),
         {{"own", F::copied},
          {"ref", F::leftOut},
          {"gone", F::notCopied},
          {"gone-ref", F::leftOut},
          {"clip", F::leftOut}}},
        // Luminar refers to photos where they lie but keeps videos only as the files it copies.
        {"Luminar, referencing", luminar(), {{"ref", F::referenced}, {"clip", F::leftOut}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        const WrittenPhotos written = WrittenPhotos::decide(source, c.options, {});
        for (const auto& [uuid, fate] : c.fates) {
            const auto* photo =
                uuid == "clip" ? written.find(*source.video(uuid)) : written.find(*source.master(uuid));
            ASSERT_TRUE(photo) << uuid;
            EXPECT_EQ(photo->fate(), fate) << uuid;
            EXPECT_EQ(photo->copySource().has_value(), fate == F::copied) << uuid;
        }
    }
    // A Mac volume's path is copied from where that volume is mounted here.
    reader->_masters.clear();
    const fs::path mounted = folder.makeFile("mnt/Photos/IMG_1.JPG", "on the volume");
    reader->_masters.push_back(std::make_shared<FolderMaster>("mac", "/Volumes/Photos/IMG_1.JPG"));
    read();
    FakeVolumeProvider volumes;
    volumes.volumes = {FakeVolumeProvider::volume(folder.path() / "mnt/Photos", "Photos", "UUID-1")};
    const WrittenPhotos written = WrittenPhotos::decide(source, lightroom(true), {}, volumes);
    const auto& mac = written.of(*source.master("mac"));
    EXPECT_EQ(mac.fate(), F::copied);
    EXPECT_EQ(mac.copySource(), mounted.string());
    EXPECT_EQ(mac.storedPath(), "/Volumes/Photos/IMG_1.JPG");
}

// Every photo a writer sees has its facts: the source's own photo handed as another object of its
// uuid, a preview made into a master (its own date, copied from where the reader made it), and, in a
// run that decided nothing (a task on its own), any master or video, by its own date.
TEST_F(WrittenPhotosTest, everyPhotoAWriterSeesHasItsFacts) {
    master("m", "m.jpg", {kWallClock});
    read();
    const WrittenPhotos written = WrittenPhotos::decide(source, lightroom(true), {});
    DatedFolderMaster other("m", folder.path() / "src/m.jpg");
    EXPECT_EQ(&written.of(other), written.find(*source.master("m")));

    auto preview = std::make_shared<DatedFolderMaster>("m-preview", folder.path() / "cache/m-preview.jpg");
    preview->dated.date = at(1555324223 + 60);
    EXPECT_FALSE(written.find(*preview));
    const WrittenPhoto& made = written.madeFromPreview(preview, (folder.path() / "made.jpg").string());
    EXPECT_EQ(written.find(*preview), &made);
    EXPECT_EQ(&written.of(*preview), &made);
    EXPECT_EQ(&written.madeFromPreview(preview), &made);
    EXPECT_EQ(made.time().wallClock, at(1555324223 + 60));
    EXPECT_EQ(made.fate(), MasterFileFate::copied);
    EXPECT_EQ(made.copySource(), (folder.path() / "made.jpg").string());
    EXPECT_EQ(written.photos().size(), 1u) << "the facts made later are not the source's photos";

    const WrittenPhotos undecided;
    DatedFolderMaster alone("alone", folder.path() / "src/m.jpg");
    alone.dated.date = kWallClock;
    alone._fileIsReference = true;
    const WrittenPhoto& facts = undecided.of(alone);
    EXPECT_FALSE(undecided.find(alone)) << "kept by no address: the entity may go";
    EXPECT_EQ(facts.time().wallClock, kWallClock);
    EXPECT_EQ(facts.fate(), MasterFileFate::referenced);
    FolderVideo clip("clip", folder.path() / "src/clip.mov");
    EXPECT_TRUE(undecided.of(clip).isVideo());
}

TEST_F(WrittenPhotosTest, theTimeWrittenIsTheFirstDateOfTheOneOrderThatCanBeOneWithItsZone) {
    const Date early = kWallClock.addingTimeInterval(-3600);
    const Date late = kWallClock.addingTimeInterval(3600);
    // 1800-01-01T00:00:00Z taken four hours west of UTC: its wall clock is still 1799.
    const Date westOf1800 = at(-5364662400.0 - 14400);
    const std::string nan = "'NaN'";
    struct Case {
        const char* name;
        Dated master;
        std::vector<Dated> versions; // the first is the master's own
        WrittenTime expected;
    };
    const auto written = [](std::optional<Date> wallClock, std::optional<std::int32_t> zone = std::nullopt,
                            std::optional<std::string> leftOut = std::nullopt,
                            DateSource source = DateSource::library,
                            DatePrecision precision = DatePrecision::seconds) {
        WrittenTime time;
        time.wallClock = wallClock;
        time.zoneOffset = zone;
        time.source = source;
        time.precision = precision;
        time.leftOut = leftOut;
        return time;
    };
    const std::vector<Case> cases = {
        {"a wall clock without zone", {kWallClock}, {}, written(kWallClock)},
        {"east of UTC", {kWallClock, 9 * 3600}, {}, written(kWallClock, 9 * 3600)},
        {"west of UTC", {kWallClock, -7 * 3600}, {}, written(kWallClock, -7 * 3600)},
        {"the 1800 edge west of UTC is judged as its instant",
         {westOf1800, -4 * 3600},
         {},
         written(westOf1800, -4 * 3600)},
        {"a day only",
         {kWallClock, {}, DateSource::library, DatePrecision::day},
         {},
         written(kWallClock, {}, {}, DateSource::library, DatePrecision::day)},
        {"the date it was added, standing in",
         {kWallClock, {}, DateSource::importDate},
         {},
         written(kWallClock, {}, {}, DateSource::importDate)},
        {"a damaged date with nothing else",
         {{}, {}, DateSource::library, DatePrecision::seconds, nan},
         {},
         written({}, {}, nan)},
        // Where the library keeps the photographer's correction on the version, the master holds the
        // date as imported: the version's is the time the library shows, in every writer.
        {"the version the library shows over its master's date",
         {early, -4 * 3600},
         {{late, 19800}},
         written(late, 19800)},
        {"the version over a master's date that cannot be one",
         {{}, {}, DateSource::library, DatePrecision::seconds, nan},
         {{late}},
         written(late)},
        {"the master's own version first", {early}, {{late, 3600}}, written(late, 3600)},
        {"a version without a date takes the master's", {early}, {{}}, written(early)},
        {"another version whose date is damaged names the photo",
         {early},
         {{late}, {{}, {}, DateSource::library, DatePrecision::seconds, nan}},
         written(late, {}, nan)},
        {"the master's own version, not the latest", {early}, {{kWallClock}, {late}}, written(kWallClock)},
        {"the master stands in for versions without a date", {early}, {{}, {}}, written(early)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reader->_masters.clear();
        reader->_versions.clear();
        master("m", "m.jpg", c.master);
        for (std::size_t i = 0; i < c.versions.size(); ++i)
            version("v" + std::to_string(i), "m", i == 0, c.versions[i]);
        read();
        const auto decided = WrittenPhotos::decide(source, lightroom(true), {});
        const WrittenPhoto& photo = decided.of(*source.master("m"));
        const WrittenTime& time = photo.time();
        // The master keeps its own date beside it, for a destination that has a place for the original.
        EXPECT_EQ(photo.masterTime().wallClock, c.master.date);
        EXPECT_EQ(photo.masterTime().zoneOffset, c.master.date ? c.master.zone : std::nullopt);
        EXPECT_EQ(time.wallClock, c.expected.wallClock);
        EXPECT_EQ(time.zoneOffset, c.expected.zoneOffset);
        EXPECT_EQ(time.source, c.expected.source);
        EXPECT_EQ(time.precision, c.expected.precision);
        EXPECT_EQ(time.leftOut.optional(), c.expected.leftOut.optional());
        if (time.wallClock && time.zoneOffset) {
            EXPECT_EQ(*time.instant(), time.wallClock->addingTimeInterval(-*time.zoneOffset));
        }
    }
}

TEST_F(WrittenPhotosTest, aPhotosPartInAPairIsTheSplitsAndTheWritersAnswer) {
    // The first file's date is a day alone, in a zone, standing in for one the library lacks: the
    // second file was taken at that very moment, and is written with every fact of it.
    master("split", "IMG_1.CR2", {kWallClock, -4 * 3600, DateSource::importDate, DatePrecision::day})
        ->paired = folder.makeFile("src/IMG_1.JPG").string();
    // Both of its files on a disk that is not connected: the pair stays one, kept as references.
    auto kept = master("kept", "IMG_2.CR2", {}, false);
    kept->paired = (folder.path() / "away/IMG_2.JPG").string();
    // Its JPEG is gone (the raw file is here): the photo is its raw file alone.
    master("alone", "IMG_3.CR2")->paired = (folder.path() / "src/IMG_3.JPG").string();
    master("plain", "plain.jpg");
    version("v-split", "split", true);
    version("v-kept", "kept", true);
    read([](const MasterDefinition& m) { return m.uuid() == "kept"; });
    const auto decided = WrittenPhotos::decide(
        source, lightroom(true), {[](const MasterDefinition& m) { return m.uuid() == "kept"; }});
    std::map<std::string, PairRole> roles;
    for (const auto& photo : decided.photos())
        roles[photo.uuid()] = photo.pairRole();
    EXPECT_EQ(roles, (std::map<std::string, PairRole>{{"split", PairRole::first},
                                                      {"split-paired", PairRole::second},
                                                      {"kept", PairRole::keptAsOne},
                                                      {"alone", PairRole::single},
                                                      {"plain", PairRole::single}}));
    EXPECT_EQ(decided.of(*source.master("split")).otherUuid(), "split-paired");
    const auto& second = decided.of(*source.master("split-paired"));
    EXPECT_EQ(second.otherUuid(), "split");
    EXPECT_EQ(second.name(), "IMG_1.JPG");
    EXPECT_EQ(second.copyName(), "IMG_1.JPG");
    EXPECT_EQ(second.time(), decided.of(*source.master("split")).time());
    EXPECT_EQ(second.time().zoneOffset, -4 * 3600);
    EXPECT_EQ(second.time().source, DateSource::importDate);
    EXPECT_TRUE(second.time().isDayOnly());
    const auto& keptPhoto = decided.of(*kept);
    EXPECT_EQ(keptPhoto.pairedPath(), (folder.path() / "away/IMG_2.JPG").string());
    EXPECT_EQ(keptPhoto.pairedName(), "IMG_2.JPG");
    EXPECT_EQ(keptPhoto.fate(), MasterFileFate::keptAsOfflineReference);
    EXPECT_EQ(keptPhoto.pairedFate(), MasterFileFate::keptAsOfflineReference);
    EXPECT_FALSE(keptPhoto.pairedCopySource());
}

// The rows come once, for the photos the destination carries, each named as the photographer knows
// it: a file kept as a reference it cannot read (one row for a kept pair of two such files), a pair
// kept as one photo, a date left out with what was written instead or nothing, a date standing in, a
// zone no place has; and one row for every photo whose moment the library keeps without its zone.
TEST_F(WrittenPhotosTest, theRowsOfTheFactsAreFiledOnceForWhatTheDestinationCarries) {
    const std::string nan = "'NaN'";
    master("gone", "gone.jpg", {kWallClock}, false);
    auto kept = master("kept", "IMG_2.CR2", {}, false);
    kept->paired = (folder.path() / "away/IMG_2.JPG").string();
    kept->_originalFileName = "Pumpkins.CR2";
    master("damaged", "damaged.jpg", {{}, {}, DateSource::library, DatePrecision::seconds, nan});
    master("stand-in", "added.jpg", {kWallClock, {}, DateSource::importDate});
    master("ref", "ref.jpg", {{}, {}, DateSource::library, DatePrecision::seconds, nan})->_fileIsReference =
        true;
    master("nowhere", "nowhere.jpg", {kWallClock})->dated.unusedZone = "'GMT+23:59'";
    for (const char* moment : {"moment1", "moment2"})
        master(moment, std::string(moment) + ".jpg", {kWallClock})->dated.zoneUnknown = true;
    auto clip = std::make_shared<DatedVideo>("clip", folder.makeFile("src/1EB2B765.mov"));
    clip->original = "Birthday.mov";
    clip->dated.damaged = "3914190-11-26";
    reader->_videos = {clip};
    read([](const MasterDefinition& m) { return m.uuid() == "kept"; });
    const auto rowsFor = [&](const CatalogCreatorOptions& options) {
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        written_photos::noteRows(result,
                                 WrittenPhotos::decide(source, options, {[](const MasterDefinition& m) {
                                                           return m.uuid() == "kept";
                                                       }}),
                                 "Library");
        std::multiset<std::string> rows;
        std::istringstream csv(result.csvReport());
        std::string line;
        std::getline(csv, line);
        while (std::getline(csv, line))
            rows.insert(line);
        return rows;
    };
    const std::string away = (folder.path() / "away").string();
    EXPECT_EQ(
        rowsFor(lightroom(false)),
        (std::multiset<std::string>{
            "Content\tInformation\tMaster\tgone.jpg\tNot copied: the file is not at " + away +
                "/gone.jpg; kept as a reference",
            "Content\tInformation\tMaster\tPumpkins.CR2\tNot copied: the file is not at " + away +
                "/IMG_2.CR2; kept as a reference",
            "Content\tInformation\tMaster\tPumpkins.JPG\tKept with Pumpkins.CR2 as the other file of its "
            "RAW+JPEG pair",
            "Content\tInformation\tMaster\tdamaged.jpg\tThe date 'NaN' cannot be a date; no date was "
            "written",
            "Content\tInformation\tMaster\tadded.jpg\tNo date of its own: 2019-04-15, when it was added "
            "to the library, was written instead",
            "Content\tInformation\tMaster\tref.jpg\tThe date 'NaN' cannot be a date; no date was written",
            "Content\tInformation\tVideo\tBirthday.mov\tThe date 3914190-11-26 cannot be a date; no date "
            "was written",
            "Content\tInformation\tMaster\tnowhere.jpg\tThe zone 'GMT+23:59' is not a zone of the world; "
            "2019-04-15T10:30:23 was written without it",
            "Content\tInformation\tLibrary\tLibrary\tPhotos and videos whose moment the library keeps "
            "without its time zone: 2; each was written at its time in UTC",
        }))
        << "the rows of a destination that refers to files";
    // A folder tree carries neither the missing file nor the referenced one: their losses are its
    // own rows, and none of these.
    const auto tree = rowsFor(folderTree(false));
    EXPECT_EQ(
        tree.count("Content\tInformation\tMaster\tref.jpg\tThe date 'NaN' cannot be a date; no date was "
                   "written"),
        0u);
    EXPECT_EQ(
        tree.count("Content\tInformation\tMaster\tdamaged.jpg\tThe date 'NaN' cannot be a date; no date "
                   "was written"),
        1u);
}

TEST_F(WrittenPhotosTest, theSecondFileOfAPairGoesIntoTheFolderItsFirstTookWhateverTheLayout) {
    // Another photo of the first's name is placed first: the pair's raw file goes into a numbered
    // folder, and its JPEG, free at the root, goes beside it all the same.
    master("other", "other/IMG_1.CR2");
    master("split", "IMG_1.CR2")->paired = folder.makeFile("src/IMG_1.JPG").string();
    read();
    const auto decided = WrittenPhotos::decide(source, lightroom(true), {});
    std::vector<std::string> built;
    const testing::TestDestination out(folder.path() / "out");
    ExportFolders folders(out.destination->root(),
                          {FolderLayoutType::Flat, ProjectLayoutManager::flat, std::nullopt},
                          [&](const std::string& path) {
                              built.push_back(path);
                              return BuiltFolder{nullptr, true};
                          });
    std::vector<std::string> placed;
    for (const auto& photo : decided.photos()) {
        const auto answer = folders.place(photo, photo.copyName());
        ASSERT_TRUE(answer.location);
        placed.push_back(answer.location->relativePath + "/" + photo.copyName());
    }
    EXPECT_EQ(placed, (std::vector<std::string>{"/IMG_1.CR2", "1/IMG_1.CR2", "1/IMG_1.JPG"}));
}

TEST(WrittenTimes, aWallClockIsItsOwnUTCCalendarFields) {
    struct Case {
        Date wallClock;
        DatePrecision precision;
        const char* local;
        const char* day;
    };
    const std::vector<Case> cases = {
        {kWallClock, DatePrecision::seconds, "2019-04-15T10:30:23", "2019-04-15"},
        {at(1590969600), DatePrecision::day, "2020-06-01", "2020-06-01"},
        {at(-5364662400.0 - 14400), DatePrecision::seconds, "1799-12-31T20:00:00", "1799-12-31"},
        {at(7289654399.0), DatePrecision::seconds, "2200-12-31T23:59:59", "2200-12-31"},
        {at(-62167219200.0 - 86400), DatePrecision::seconds, "-0001-12-31T00:00:00", "-0001-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        WrittenTime time;
        time.wallClock = c.wallClock;
        time.precision = c.precision;
        EXPECT_EQ(written_times::localText(time), c.local);
        EXPECT_EQ(written_times::dayText(c.wallClock), c.day);
    }
    const auto fields = capture_dates::wallClockOf(at(1555324223.25));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->year, 2019);
    EXPECT_EQ(fields->month, 4);
    EXPECT_EQ(fields->day, 15);
    EXPECT_EQ(fields->hour, 10);
    EXPECT_EQ(fields->minute, 30);
    EXPECT_EQ(fields->second, 23);
    EXPECT_DOUBLE_EQ(fields->fraction, 0.25);
    EXPECT_FALSE(capture_dates::wallClockOf(at(1e300)));
}

} // namespace
} // namespace quor
