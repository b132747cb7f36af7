// The Capture One export as the conversion screen runs it, on fake sources: its states and
// progress, the order it files masters in, how a cancellation ends it wherever it is seen, the
// closing notes, the catalog's identity, and the catalog it leaves (checked by the invariants).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneExport.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/support/CaptureOneCatalogInvariants.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;

// A person whose name may be missing. That case matters twice: the summary of the source leaves
// such a person out of its face count, and the export gives the person no keyword.
struct Person final : FaceDefinition {
    Person(std::string uuid, std::optional<std::string> name)
        : _uuid(std::move(uuid)), _name(std::move(name)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> name() const override { return _name; }
    std::string _uuid;
    std::optional<std::string> _name;
};

// A source with counts in its summary, import sessions when it has any, and people.
class C1TestSource : public FakeFullReader, public virtual HasImportSessions, public virtual HasFaces {
public:
    // The counts are taken from the lists at the time of the call, so a test can fill the source
    // after making it and the summary still agrees with what the export will read. A test that
    // needs a summary at odds with the lists overrides this method, as the overflow test does.
    CatalogInfo getInfo() override {
        CatalogInfo info = countedPhotosInfo();
        CatalogVideoCount videos;
        videos.supportedVideoCount = static_cast<std::int64_t>(_videos.size());
        videos.versionCount = static_cast<std::int64_t>(_videoVersions.size());
        info.videoCount = videos;
        info.albumCount = static_cast<std::int64_t>(_albums.size());
        // The summary counts the named people, as a reader's does.
        info.faceCount = std::count_if(people.begin(), people.end(),
                                       [](const auto& person) { return person && person->name(); });
        return info;
    }
    ImportSessions importSessions() override { return sessions; }
    // A null session asks for the masters that belong to none: it becomes nullopt, and nullopt
    // equals only the nullopt of a master without a session. The masters come back in the order
    // they were added. A master naming a session that is not in `sessions` is found by neither
    // question.
    Masters mastersInImportSession(const ImportSessionDefinition* session) override {
        Masters list;
        for (const auto& master : _masters)
            if (master->importSessionUuid() == (session ? std::optional(session->uuid()) : std::nullopt))
                list.push_back(master);
        return list;
    }
    Faces faces() override { return people; }

    // Handed out in the order the test gave them, never sorted here, so an order by date in the
    // written catalog can only come from the export.
    ImportSessions sessions;
    Faces people;
};

// The same, answering each photo's keywords.
class C1KeywordSource final : public C1TestSource, public AnswersKeywords {
public:
    using HasMasters::masters;
};

struct Photo : SourceMaster {
    // The file name is the last part of the path, so "in/a/IMG_0001.JPG" gives "IMG_0001.JPG" and
    // two masters in different folders can share one. The format is not derived from the
    // extension; a caller with another kind of file passes it.
    Photo(std::string uuid, const fs::path& path, std::string format = "JPG")
        : SourceMaster(uuid, path.filename().string(), std::move(format)) {
        _masterPath = path.string();
    }
    std::optional<std::string> importSessionUuid() const override { return session; }
    bool fileIsReference() const override { return reference; }
    // Empty means the photo belongs to no import session. Both fields are plain so that a test can
    // change them after the photo is already in the reader, which holds the same object.
    std::optional<std::string> session;
    bool reference = false;
};

// Puts a real, decodable image on disk, because the export copies files and does not only record
// their paths. The parent folders are made first, since writing a file does not create them. The
// content is JPEG whatever the extension says, which is also how the ".CR2" and ".PDF" files of
// the mixed test come about.
std::string writeJpeg(const fs::path& path) {
    fs::create_directories(path.parent_path());
    CGImage::blank(32, 24)->writeJPEG(path, false, false, 0.8);
    return path.string();
}

// What one run showed on its two separate channels: the stream of states with its end, and the
// handler that receives the result. They can differ: a cancelled run calls the handler once yet
// never completes the stream, and a run refused at its start ends the stream with an error and
// calls no handler.
struct Recorded {
    std::vector<CatalogCreationState> states;
    // Counts errors and completions together, so a value of 1 proves that the stream ended exactly
    // once, in whichever way.
    int terminalEvents = 0;
    bool completed = false;
    // Collects the failure of the preparation, marked by a prefix, and then that of the export, so
    // neither hides the other. Tests search in it and do not compare the whole text.
    std::string error;
    int completions = 0;
    std::optional<CatalogCreatorResult> result;

    // Follows one kind of progress through the run, chosen by a pointer to member. States that
    // leave the field empty are skipped, but repeated values stay, so a comparison with a full
    // list also catches a value published twice.
    std::vector<double> values(std::optional<double> CatalogCreationState::*field) const {
        std::vector<double> list;
        for (const auto& state : states)
            if (state.*field)
                list.push_back(*(state.*field));
        return list;
    }
    std::vector<int> completionStatuses() const {
        std::vector<int> list;
        for (const auto& state : states)
            if (state.completionStatus)
                list.push_back(state.completionStatus->rawValue());
        return list;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> list;
        for (const auto& state : states)
            if (state.message)
                list.push_back(*state.message);
        return list;
    }
};

// Each test runs once per catalog generation. A test arranges `reader`, `options` and
// `beforeExport` first and then calls exportCatalog, which picks them up at that moment; the
// queries further down read whatever catalog `out` points to.
class CaptureOneExport : public ::testing::TestWithParam<CaptureOneLibraryVersion> {
protected:
    // The source's path is only a name: no file is made there, which is why the mixed test can
    // expect just "in" and "Out" in the folder after a run.
    void SetUp() override {
        reader->type = CatalogType::Lightroom;
        reader->url = folder.path() / "source.lrcat";
        useOutput("Out");
    }
    // Runs after the first write into a new output folder of the test's folder.
    void useOutput(const std::string& name) {
        // The options are built anew from the path just set, so anything a test changed in them
        // before, such as an identity or the copying of referenced files, is gone. Such settings
        // must be made after this call.
        out = folder.path() / name;
        options = CaptureOneCatalogCreatorOptions::make("Trip", GetParam(), out.string());
    }
    // One photo with one version under fixed names: "m1" gives the file "in/m1.JPG" and the
    // version "m1-v". Tests rely on the "-v" ending when they put versions into albums or give
    // them keywords. The returned master is the one the reader holds, so changing it changes the
    // source.
    std::shared_ptr<Photo> addPhoto(const std::string& uuid,
                                    std::optional<std::string> session = std::nullopt) {
        auto master = std::make_shared<Photo>(uuid, writeJpeg(folder.path() / "in" / (uuid + ".JPG")));
        master->session = std::move(session);
        reader->_masters.push_back(master);
        reader->_versions.push_back(std::make_shared<SourceVersion>(uuid + "-v", uuid, true));
        return master;
    }
    // For photos whose path matters. With `write` false nothing is created, which a master whose
    // file is gone needs, and also one on a disk that is not there, where making the folders would
    // defeat the case.
    std::shared_ptr<Photo> addFile(const std::string& uuid, const fs::path& path, std::string format = "JPG",
                                   bool write = true) {
        if (write)
            writeJpeg(path);
        auto master = std::make_shared<Photo>(uuid, path, std::move(format));
        reader->_masters.push_back(master);
        reader->_versions.push_back(std::make_shared<SourceVersion>(uuid + "-v", uuid, true));
        return master;
    }
    void addVideo(const std::string& uuid) {
        const fs::path path = folder.path() / "in" / (uuid + ".MOV");
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is handed to the reader. It is no playable movie, only a file to be copied.
        std::ofstream(path) << "movie";
        auto video = std::make_shared<SourceVideo>(uuid);
        video->_videoPath = path.string();
        reader->_videos.push_back(video);
        reader->_videoVersions.push_back(std::make_shared<FakeVideoVersion>(uuid + "-v", uuid, true));
    }
    // Runs one whole conversion and returns when it is over. The creator and the coordinator are
    // new for each call, so a test may export several times, and they stay in the fixture so that
    // a test can question them afterwards. A creator that a test made earlier is replaced here.
    Recorded exportCatalog(std::function<void(const CatalogCreationState&)> observe = {}) {
        creator = CaptureOneCatalogCreator::create(&options);
        coordinator = ConversionCoordinator::make(reader, creator);
        Recorded recorded;
        ScopedMainQueue main;
        // An error of the preparation is noted but does not stop the function; the export is
        // subscribed all the same, so a test sees how the export itself answers a source that
        // could not be prepared.
        coordinator->prepare().subscribe(
            [](const CatalogReadingProgress&) {},
            [&](std::exception_ptr error) { recorded.error = "preparation: " + describe(error) + "; "; },
            [] {});
        // Called between preparation and export, when the coordinator can already be cancelled and
        // the creator's databases can already be reached, but nothing has been exported yet.
        if (beforeExport)
            beforeExport();
        coordinator
            ->exportCatalog([&](const CatalogCreatorResult& result) {
                ++recorded.completions;
                recorded.result = result;
            })
            .subscribe(
                [&](const CatalogCreationState& state) {
                    // The state is stored before the observer sees it, so a state on which the
                    // observer cancels the run is still among the recorded ones.
                    recorded.states.push_back(state);
                    if (observe)
                        observe(state);
                },
                [&](std::exception_ptr error) {
                    ++recorded.terminalEvents;
                    recorded.error += describe(error);
                },
                [&] {
                    ++recorded.terminalEvents;
                    recorded.completed = true;
                });
        // The callbacks hold references to `recorded` and `observe`, which end with this function.
        // Work queued for the main queue therefore has to run here, before the return.
        main.executor->drain();
        return recorded;
    }
    // Built from `out` and the catalog name "Trip" given to the options, so after useOutput the
    // same queries go to the new catalog.
    fs::path database() const { return out / "Trip" / "Trip.cocatalog" / "Trip.cocatalogdb"; }
    // The first column of each row, in the order of the query. A NULL comes back as the text
    // "NULL", so that it shows in a comparison and keeps its place. The callback returns true to
    // go on to the next row.
    std::vector<std::string> column(const std::string& sql) {
        Database db(database());
        std::vector<std::string> values;
        db.forEachRow(sql, {}, [&](const Row& row) {
            values.push_back(row.get<std::optional<std::string>>(0).value_or("NULL"));
            return true;
        });
        return values;
    }
    std::int64_t count(const std::string& sql) {
        Database db(database());
        // A query that yields no value gives -1, which no count can be, so it is not mistaken for
        // an empty table.
        return db.fetchValue<std::int64_t>(sql).value_or(-1);
    }
    // The library notes of the report, by their text.
    std::vector<std::string> notes(const CatalogCreatorResult& result) {
        // A result without any issue of this category gives an empty list. The objects belonging
        // to a note are dropped; tests that need them go to the issues directly.
        std::vector<std::string> texts;
        if (const auto* issues = result.issues(CatalogCreatorIssueCategory::catalogContent))
            for (const auto& [subCategory, objects] : *issues)
                texts.push_back(subCategory.text());
        return texts;
    }

    // Stands first among the members, so C++ destroys it last: the creator and the coordinator are
    // released before the folder that holds their catalog.
    TestFolder folder;
    fs::path out;
    std::shared_ptr<C1TestSource> reader = std::make_shared<C1TestSource>();
    // Needs some value to be constructed with; the "/" never serves as an output, because SetUp
    // puts the real folder in place before a test body runs.
    CatalogCreatorOptions options = CaptureOneCatalogCreatorOptions::make("Trip", GetParam(), "/");
    std::shared_ptr<CaptureOneCatalogCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::function<void()> beforeExport;
};

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Looks the text up as the app does, so the comparison holds in whatever language the tests run.
std::string flagsMessage() {
    return localized(
        "CaptureOneCreator.Message.Flags",
        "A message indicating that the 'Rejected' and 'Picked' flags were converted into keywords.");
}

} // namespace

TEST_P(CaptureOneExport, AnEmptySourceGetsTheWritersOwnKeywordsAndCollectionsAndEveryState) {
    const auto run = exportCatalog();
    ASSERT_TRUE(run.completed) << run.error;
    EXPECT_EQ(run.terminalEvents, 1);
    EXPECT_EQ(run.completions, 1);
    ASSERT_TRUE(run.result);
    EXPECT_FALSE(run.result->isCancelled);
    // The export's own four, in order, before the task phases publish theirs.
    const auto statuses = run.completionStatuses();
    // Has to end the test when it fails, because the next line reads up to `begin() + 4`, which is
    // beyond the end of a shorter list.
    ASSERT_GE(statuses.size(), 4u);
    EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 4), (std::vector<int>{3, 4, 8, 16}));
    const auto messages = run.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(),
              localized("CaptureOne.StartingExport", "Progress message when CaptureOne export starts."));
    EXPECT_EQ(messages.back(), localized("CaptureOne.ExportCompleted",
                                         "Progress message when CaptureOne export is finished."));
    // Faces, conversion quality with approximate and lossy below it, rejected, picked.
    EXPECT_EQ(count("SELECT count(*) FROM ZKEYWORD"), 6);
    // Six keywords less the two below conversion quality leave four without a parent.
    EXPECT_EQ(count("SELECT count(*) FROM ZKEYWORD WHERE ZPARENT IS NULL"), 4);
    // The writer's collection set holding the lossy and approximate smart albums.
    EXPECT_EQ(count("SELECT count(*) FROM ZCOLLECTION c JOIN ZCOLLECTION s ON c.ZPARENT = s.Z_PK "
                    "WHERE s.ZNAME = '" +
                    localized("CaptureOne.CollectionSet.Brontavel",
                              "The name of the folder where the Brontavel generated collection are added.") +
                    "' AND c.ZSMARTCRITERIA IS NOT NULL"),
              2);
    // Compared with an empty list, and not only tested for emptiness, so that a failure prints the
    // violations themselves.
    EXPECT_EQ(captureOneCatalogInvariantViolations(database()), std::vector<std::string>{});
    const auto texts = notes(*run.result);
    // The note comes from the writer making the two flag keywords, not from a flagged photo: this
    // source has no photo at all.
    EXPECT_TRUE(contains(texts, flagsMessage()));
    // The reader can tell its faces, and has none: no face was lost, none became a keyword.
    EXPECT_FALSE(contains(texts, catalog_object_type::localizedName(CatalogObjectType::face)));
    EXPECT_FALSE(contains(texts, localized("CaptureOneCreator.Message.Faces",
                                           "A message indicating that faces were converted into keywords.")));
    EXPECT_EQ(run.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u);
}

// The Originals folder holds what the catalog copies: a catalog of references only keeps none, and a
// folder of it that nothing was copied into (the videos') is not left empty.
TEST_P(CaptureOneExport, NoOriginalsFolderIsLeftEmpty) {
    // Both passes share one reader, so its lists are emptied first; otherwise the second pass
    // would also export the photos and the video of the first. Each pass has an output folder of
    // its own, so the check for a missing folder cannot meet leftovers.
    for (const bool copying : {false, true}) {
        SCOPED_TRACE(copying ? "copying" : "references only");
        reader->_masters.clear();
        reader->_versions.clear();
        reader->_videos.clear();
        reader->_videoVersions.clear();
        useOutput(copying ? "Copied" : "Referenced");
        // Set after useOutput, which replaces the options.
        options.copyReferencedMasterFiles = copying;
        addPhoto("m-1")->reference = true;
        addPhoto("m-2")->reference = true;
        // Only the pass that copies nothing has a video, itself a reference. The copying pass has
        // none, so a folder for videos appearing there would have to be an empty one.
        if (!copying) {
            addVideo("clip");
            reader->_videos.back()->_fileIsReference = true;
        }
        const auto run = exportCatalog();
        ASSERT_TRUE(run.completed) << run.error;
        const fs::path originals = out / "Trip" / "Trip.cocatalog" / "Originals";
        EXPECT_EQ(fs::exists(originals), copying);
        if (copying) {
            // Counts the direct entries only. The two copies make 2; any folder next to them,
            // empty or not, would make it 3.
            EXPECT_EQ(std::distance(fs::directory_iterator(originals), fs::directory_iterator()), 2)
                << "the two copies, and no empty folder of videos or previews";
        }
        // Videos are rows of ZIMAGE like photos: two photos and the video give 3, the two photos
        // alone give 2.
        EXPECT_EQ(count("SELECT count(*) FROM ZIMAGE"), copying ? 2 : 3);
    }
}

TEST_P(CaptureOneExport, SessionsGoOldestFirstThenTheMastersOfNoSession) {
    // Neither the sessions nor the photos are in the expected order, and the two orders differ
    // from each other. The dated sessions sort by their seconds, 1'500'000'000 before
    // 1'600'000'000; the session without a date follows them.
    reader->sessions = {std::make_shared<SourceSession>("late", Date::since1970(1'600'000'000)),
                        std::make_shared<SourceSession>("undated", std::nullopt),
                        std::make_shared<SourceSession>("early", Date::since1970(1'500'000'000))};
    addPhoto("m-none");
    addPhoto("m-late", "late");
    addPhoto("m-undated", "undated");
    addPhoto("m-early", "early");
    const auto run = exportCatalog();
    ASSERT_TRUE(run.completed) << run.error;
    // The primary key shows the order of insertion, so this is the order in which the masters were
    // filed, not merely the set of them.
    EXPECT_EQ(column("SELECT ZIMAGEUUID FROM ZIMAGE ORDER BY Z_PK"),
              (std::vector<std::string>{"m-early", "m-late", "m-undated", "m-none"}));
    // One running count across the sessions: the masters' progress climbs to 0.35 once.
    EXPECT_EQ(run.values(&CatalogCreationState::masterProgress),
              (std::vector<double>{0.25 * 0.35, 0.5 * 0.35, 0.75 * 0.35, 0.35}));
    EXPECT_EQ(captureOneCatalogInvariantViolations(database()), std::vector<std::string>{});
}

TEST_P(CaptureOneExport, FourVideosReportTheirSliceOfProgress) {
    for (const auto* uuid : {"v1", "v2", "v3", "v4"})
        addVideo(uuid);
    const auto run = exportCatalog();
    ASSERT_TRUE(run.completed) << run.error;
    // Each value stands for the videos finished before it, so the first is 0.35, where the masters
    // ended, and each of the four adds 0.05 / 4 = 0.0125. Further values may follow; only the
    // first four are checked.
    const auto progress = run.values(&CatalogCreationState::videoProgress);
    ASSERT_GE(progress.size(), 4u);
    const double expected[] = {0.35, 0.3625, 0.375, 0.3875};
    // Unlike the masters' values these are written as decimals, which the writer's own sum need
    // not hit to the last bit, hence the small tolerance.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(progress[i], expected[i], 1e-12);
    EXPECT_EQ(count("SELECT count(*) FROM ZIMAGE"), 4);
    EXPECT_EQ(run.result->videoCount().actual, 4);
}

TEST_P(CaptureOneExport, ACancellationEndsTheRunWhereverItIsSeenAndNothingIsWritten) {
    struct Case {
        const char* where;
        std::function<bool(const CatalogCreationState&)> cancelOn; // none: before the start
    };
    // The null entry leaves an empty std::function, which tests as false; that is how the loop
    // tells the early cancellation from those that wait for a state.
    const std::vector<Case> cases = {
        {"before the start", nullptr},
        {"in the masters", [](const CatalogCreationState& s) { return s.masterProgress.has_value(); }},
        {"in the videos", [](const CatalogCreationState& s) { return s.videoProgress.has_value(); }},
        {"in the collections", [](const CatalogCreationState& s) { return s.albumProgress.has_value(); }},
    };
    int run_number = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.where);
        // A new reader for each case, as the lists would otherwise grow from case to case. It has
        // to be given its type again, since SetUp only did that for the first one.
        reader = std::make_shared<C1TestSource>();
        reader->type = CatalogType::Lightroom;
        useOutput("Out" + std::to_string(++run_number));
        // Two of each kind, so that a cancellation at the first report of a kind still has a
        // second item of it ahead.
        addPhoto("m1");
        addPhoto("m2");
        addVideo("v1");
        addVideo("v2");
        reader->_albums.push_back(std::make_shared<FakeOrganizable>("a1", std::nullopt, "One"));
        reader->_albums.push_back(std::make_shared<FakeOrganizable>("a2", std::nullopt, "Two"));
        int handlerRuns = 0;
        // Holds references to the variables of this pass. The next pass assigns a new function
        // before it exports again, so an old one is never called with variables that have ended.
        beforeExport = [&] {
            if (!test.cancelOn)
                coordinator->cancel([&] { ++handlerRuns; });
        };
        bool cancelled = false;
        const auto run = exportCatalog([&](const CatalogCreationState& state) {
            // More states can match after the first, so the flag keeps the cancellation to a
            // single call. Only then does a count of 1 for the handler say something about the
            // coordinator.
            if (test.cancelOn && !cancelled && test.cancelOn(state)) {
                cancelled = true;
                coordinator->cancel([&] { ++handlerRuns; });
            }
        });
        EXPECT_FALSE(run.completed);
        EXPECT_EQ(run.terminalEvents, 1);
        EXPECT_EQ(run.completions, 1);
        ASSERT_TRUE(run.result);
        // The result handler is called for a cancelled run too, and this flag is what tells it
        // from a finished one.
        EXPECT_TRUE(run.result->isCancelled);
        EXPECT_EQ(handlerRuns, 1);
        // The request is used up by the run it ended: once the run is over the coordinator no
        // longer counts as cancelled.
        EXPECT_FALSE(coordinator->isCancelled());
        // No step after the cancelled one reported done, and the run took back the catalog and the
        // folders it had made: nothing is left that could pass for a finished catalog.
        EXPECT_FALSE(fs::exists(fs::symlink_status(out))) << out;
        const auto statuses = run.completionStatuses();
        // A finished run publishes 3, 4, 8 and 16 in that order, so 16 is the step that none of
        // these runs may reach.
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 16), 0);
    }
}

// Everything below `root`, as paths relative to it.
std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        found.insert(fs::relative(entry.path(), root).string());
    return found;
}

// A run that is cancelled while it copies, or that fails on a full catalog, removes its catalog, its
// copies and the folders it made, keeps what the user had in the folders it found, and leaves the
// place ready for the next run.
TEST_P(CaptureOneExport, AFailedOrCancelledRunTakesBackWhatItMadeAndNothingElse) {
    struct Case {
        const char* what;
        bool cancel; // else the catalog fills up
    };
    int run_number = 0;
    for (const Case& test : {Case{"cancelled while copying", true}, Case{"a full catalog", false}}) {
        SCOPED_TRACE(test.what);
        reader = std::make_shared<C1TestSource>();
        reader->type = CatalogType::Lightroom;
        useOutput("Kept" + std::to_string(++run_number));
        // The user's: the output folder and the destination folder exist, each with a file.
        fs::create_directories(out / "Trip");
        std::ofstream(out / "mine.txt") << "mine";
        std::ofstream(out / "Trip" / "notes.txt") << "notes";
        // Taken when only the user's files are there. The photos added next lie in "in", outside
        // this folder, so they do not disturb the later comparison.
        const auto before = listing(out);
        for (int n = 0; n < 40; ++n)
            addPhoto("m" + std::to_string(n));
        bool cancelled = false, copied = false;
        // Acts only in the case of the full catalog; the other case is driven by the observer
        // during the run.
        beforeExport = [&] {
            if (test.cancel)
                return;
            // No page beyond those the template has: the first inserts fill the catalog.
            const auto queue = creator->openDatabases().main;
            ASSERT_TRUE(queue);
            // Has to go through the creator's own queue, because SQLite keeps max_page_count for
            // the connection and not in the file. If the template has 50 pages the limit becomes
            // 50: rows still fit into free room of those pages, and the first statement that needs
            // page 51 fails.
            queue->inDatabase([](Database& db) {
                const auto pages = db.fetchValue<std::int64_t>("PRAGMA page_count").value_or(1);
                db.execute("PRAGMA max_page_count = " + std::to_string(pages));
            });
        };
        const auto run = exportCatalog([&](const CatalogCreationState& state) {
            // Waits for the main progress to reach 0.9 and ignores states that carry none. Once
            // the run is cancelled, later states are ignored too.
            if (!test.cancel || cancelled || !state.mainProgress || *state.mainProgress < 0.9)
                return;
            // Looked at before cancelling, since the cancellation takes the copies away again.
            // Without this evidence the test could pass on a run that never had a copy to remove.
            for (const auto& entry : fs::recursive_directory_iterator(out))
                copied = copied || entry.path().extension() == ".JPG";
            cancelled = true;
            coordinator->cancel([] {});
        });
        EXPECT_FALSE(run.completed);
        ASSERT_TRUE(run.result);
        if (test.cancel) {
            EXPECT_TRUE(copied) << "the cancellation came before any copy";
            EXPECT_TRUE(run.result->isCancelled);
        } else {
            // SQLite reports the exceeded page limit as "database or disk is full", so this word
            // shows that the run failed for the intended reason and not for another.
            EXPECT_NE(run.error.find("full"), std::string::npos) << run.error;
        }
        // Equal listings say two things: nothing the run made is left, and nothing the user had is
        // missing. The text of one of the user's files is read next, as the listing says nothing
        // about contents.
        EXPECT_EQ(listing(out), before);
        std::ifstream notes(out / "Trip" / "notes.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "notes");
        EXPECT_FALSE(creator->openableURL());

        // The next run into the same place finds nothing of this one in its way.
        beforeExport = nullptr;
        const auto again = exportCatalog();
        ASSERT_TRUE(again.completed) << again.error;
        // The same reader and the same output folder, with the user's files still in it, now give
        // the complete catalog of forty photos.
        EXPECT_EQ(count("SELECT count(*) FROM ZIMAGE"), 40);
        EXPECT_EQ(captureOneCatalogInvariantViolations(database()), std::vector<std::string>{});
    }
}

TEST_P(CaptureOneExport, TheCatalogIdentityIsTheOptionsOrAFreshOne) {
    options.outputUUID = "0A1B2C3D-0000-4000-8000-00000000ABCD";
    ASSERT_TRUE(exportCatalog().completed);
    const auto given =
        column("SELECT DISTINCT ZDOCUMENTUUID FROM ZDOCUMENTCONTENT WHERE ZDOCUMENTUUID IS NOT NULL");
    // DISTINCT and a list of one element together say that each row with an identity carries this
    // one.
    EXPECT_EQ(given, std::vector<std::string>{"0A1B2C3D-0000-4000-8000-00000000ABCD"});

    // Also drops the identity set above, because the options are built anew. That is what makes
    // the second run choose its own.
    useOutput("Again");
    ASSERT_TRUE(exportCatalog().completed);
    const auto fresh =
        column("SELECT DISTINCT ZDOCUMENTUUID FROM ZDOCUMENTCONTENT WHERE ZDOCUMENTUUID IS NOT NULL");
    ASSERT_EQ(fresh.size(), 1u);
    // The usual text form of a UUID: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(fresh[0].size(), 36u);
    EXPECT_NE(fresh[0], given[0]);
}

TEST_P(CaptureOneExport, PeopleBecomeKeywordsBelowTheFacesKeywordAndThePageAndReportSaySo) {
    // Two people who share a name but not a uuid, and one without a name, give the two rules on
    // keywords something to work on.
    reader->people = {std::make_shared<Person>("p1", "Ann"), std::make_shared<Person>("p2", "Ann"),
                      std::make_shared<Person>("p3", std::nullopt)};
    const auto run = exportCatalog();
    ASSERT_TRUE(run.completed) << run.error;
    // Two people of one name keep a keyword each, but in generation 16, whose keywords are unique by
    // name below a parent, they share one; a person without a name gets none.
    const bool shared = GetParam() == CaptureOneLibraryVersion::v16;
    EXPECT_EQ(
        count("SELECT count(*) FROM ZKEYWORD k JOIN ZKEYWORD f ON k.ZPARENT = f.Z_PK WHERE k.ZNAME = 'Ann'"),
        shared ? 1 : 2);
    // Looks up the second "Ann", so that it is shown to have its keyword data in each generation,
    // even where both people end on one row of the catalog. The search name is the name in lower
    // case.
    const auto ann = coordinator->value(capture_one_keyword_keys::faceKeywordDataKey("p2"));
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->searchName(), "ann");
    EXPECT_FALSE(ann->parent());
    EXPECT_FALSE(coordinator->value(capture_one_keyword_keys::faceKeywordDataKey("p3")));
    // The named people are written, as keywords, and the report says where they went; their places
    // on the photos are lost: the destination lacks faces.
    const auto& people = run.result->facesCount();
    // Two and not three: the summary counts named people only, and that is the expected number.
    EXPECT_EQ(people.expected, 2);
    EXPECT_EQ(people.actual, 2);
    // With 2 expected and 2 written, this holds only if the lost count is 0.
    EXPECT_EQ(people.actual + people.lost, people.expected);
    EXPECT_TRUE(contains(notes(*run.result), localized("CaptureOneCreator.Message.Faces",
                                                       "A message indicating that faces were converted into "
                                                       "keywords.")));
    EXPECT_TRUE(contains(notes(*run.result), catalog_object_type::localizedName(CatalogObjectType::face)));
    // Faces are carried as keywords: their count is no mismatch.
    for (const auto& [subCategory, objects] :
         *run.result->issues(CatalogCreatorIssueCategory::catalogContent))
        if (subCategory.kind() == CatalogCreatorIssueSubCategory::Kind::mismatchCount) {
            EXPECT_NE(subCategory.mismatchType(), CatalogObjectType::face);
        }
}

// Identities that could collide: an album its reader lists among the organisation folders too, as a
// second copy (the takeout's album folders), and albums whose uuids are the names of the writer's own
// collections. Each is one collection with its members, and the writer's own are all there.
TEST_P(CaptureOneExport, IdentitiesThatCouldCollideAreEachWrittenOnce) {
    addPhoto("m1");
    addPhoto("m2");
    auto adelaide = std::make_shared<FakeOrganizable>("160", std::nullopt, "Adelaide");
    adelaide->_versionUuids = {"m1-v"};
    reader->_albums.push_back(adelaide);
    // A copy of the finished album, so a separate object with the same uuid "160" and the same
    // member, as if two lists of the reader each described it.
    reader->_folders.push_back(std::make_shared<FakeOrganizable>(*adelaide));
    // Made only so that the names of the writer's collections can be read from it; exportCatalog
    // replaces it with the creator that does the work.
    creator = CaptureOneCatalogCreator::create(&options);
    const std::string set =
        localized("CaptureOne.CollectionSet.Brontavel",
                  "The name of the folder where the Brontavel generated collection are added.");
    for (const auto& name :
         {creator->LOSSY_CONVERSION_COLLECTION, creator->APPROX_CONVERSION_COLLECTION, set}) {
        // The reserved name serves as the uuid, while the visible name gets "Named " in front. The
        // queries below can thus tell the user's album from the writer's own collection.
        auto named = std::make_shared<FakeOrganizable>(name, std::nullopt, "Named " + name);
        named->_versionUuids = {"m2-v"};
        reader->_albums.push_back(named);
    }
    const auto run = exportCatalog();
    ASSERT_TRUE(run.completed) << run.error;
    EXPECT_EQ(run.result->issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u)
        << run.result->csvReport();
    // "Adelaide" once and the three named albums. The copy among the folders adds nothing.
    EXPECT_EQ(run.result->albumsCount().actual, 4);
    for (const auto& [name, members] :
         std::vector<std::pair<std::string, int>>{{"Adelaide", 1},
                                                  {"Named " + creator->LOSSY_CONVERSION_COLLECTION, 1},
                                                  {"Named " + creator->APPROX_CONVERSION_COLLECTION, 1},
                                                  {"Named " + set, 1}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(count("SELECT count(*) FROM ZCOLLECTION WHERE ZNAME = '" + name + "'"), 1);
        // Generation 20 is asked through ZSTACK, the others through ZIMAGEINCOLLECTION. Either way
        // the album must hold its one photo, so a collection that survived without its members
        // would fail here.
        EXPECT_EQ(
            count(GetParam() == CaptureOneLibraryVersion::v20
                      ? "SELECT count(*) FROM ZSTACK s JOIN ZCOLLECTION c ON s.ZCOLLECTION = c.Z_PK "
                        "WHERE c.ZNAME = '" +
                            name + "'"
                      : "SELECT count(*) FROM ZIMAGEINCOLLECTION m JOIN ZCOLLECTION c ON m.ZCOLLECTION = "
                        "c.Z_PK WHERE c.ZNAME = '" +
                            name + "'"),
            members);
    }
    // The writer's set and its two smart albums, the set holding them.
    EXPECT_EQ(count("SELECT count(*) FROM ZCOLLECTION c JOIN ZCOLLECTION s ON c.ZPARENT = s.Z_PK "
                    "WHERE s.ZNAME = '" +
                    set + "' AND c.ZSMARTCRITERIA IS NOT NULL AND c.ZNAME IN ('" +
                    creator->LOSSY_CONVERSION_COLLECTION + "', '" + creator->APPROX_CONVERSION_COLLECTION +
                    "')"),
              2);
    EXPECT_EQ(captureOneCatalogInvariantViolations(database()), std::vector<std::string>{});
}

TEST_P(CaptureOneExport, AMixedSourceConvertsIntoACatalogThatReadsBackWithItsCounts) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    const fs::path in = folder.path() / "in";
    // Kept under its own type as well, because `reader` only knows the base class, and the
    // keywords are set through members of this one.
    auto keyworded = std::make_shared<C1KeywordSource>();
    keyworded->type = CatalogType::Lightroom;
    keyworded->url = reader->url;
    reader = keyworded;
    options.copyReferencedMasterFiles = true;
    // Shares its stem "IMG_0002" with the next file, a raw and a JPEG side by side; they are two
    // masters and are counted as two below.
    auto raw = addFile("m-raw", in / "IMG_0002.CR2", "RAW");
    raw->_isTrulyRaw = true;
    addFile("m-jpeg", in / "IMG_0002.JPG");
    reader->_versions.push_back(std::make_shared<SourceVersion>("m-jpeg-copy", "m-jpeg")); // a virtual copy
    addFile("m-pdf", in / "Doc.pdf", "PDF");
    // Referenced and gone, from a disk that is here and from one that is not: each kept as a
    // reference where it was, reported once.
    addFile("m-gone", in / "gone" / "lost.JPG", "JPG", false)->reference = true;
    addFile("m-offline", "/Volumes/NoSuchDisk-i71/Pictures/away.JPG", "JPG", false)->reference = true;
    // One name twice, and names that are no file name of the destination.
    addFile("m-dup1", in / "a" / "IMG_0001.JPG");
    addFile("m-dup2", in / "b" / "IMG_0001.JPG");
    addFile("m-newline", in / "new\nline.JPG");
    // Only the name recorded in the source contains the slash; the file itself is "slash.JPG" and
    // can be read like any other.
    addFile("m-slash", in / "slash.JPG")->_originalFileName = "a/b.JPG";
    addVideo("v1");
    auto folderItem = std::make_shared<FakeOrganizable>("f1", std::nullopt, "Folder");
    auto inFolder = std::make_shared<FakeOrganizable>("a1", "f1", "In the folder");
    inFolder->_versionUuids = {"m-raw-v", "m-jpeg-v", "m-jpeg-copy"};
    auto project = std::make_shared<FakeOrganizable>("p1", std::nullopt, "Project");
    // The album of the project's own pictures, under the project's uuid.
    auto ownPictures = std::make_shared<FakeOrganizable>("p1", "p1", "Project");
    ownPictures->_versionUuids = {"m-dup1-v", "m-dup2-v"};
    auto top = std::make_shared<FakeOrganizable>("a2", std::nullopt, "Top");
    // Mixes a photo, a video and a photo whose file is gone. That the album reads back with three
    // members shows that none of these kinds drops out of collections.
    top->_versionUuids = {"m-dup1-v", "v1-v", "m-gone-v"};
    reader->_folders = {folderItem};
    reader->_albums = {inFolder, ownPictures, top};
    reader->_projects = {project};
    reader->people = {std::make_shared<Person>("p-ann", "Ann"), std::make_shared<Person>("p-bob", "Bob")};
    // Two keywords that differ only in case are two keywords.
    const CatalogKeyword dog(1, "k-Dog", "Dog", std::nullopt, "dog", true, std::nullopt);
    const CatalogKeyword lowerDog(2, "k-dog", "dog", std::nullopt, "dog", true, std::nullopt);
    keyworded->manager->add(dog);
    keyworded->manager->add(lowerDog);
    // Keyed by the uuid of the version. One photo gets each keyword alone and a third gets both,
    // so keywords merged by their letters would show in at least one of them.
    keyworded->photoKeywords = {{"m-jpeg-v", {dog}}, {"m-raw-v", {lowerDog}}, {"m-dup1-v", {dog, lowerDog}}};
    // Path and size of each file of the source, taken once before the export and once after it. A
    // file that is added, removed, renamed or changed in size makes the two maps differ.
    const auto inBefore = [&] {
        std::map<std::string, std::uintmax_t> sizes;
        for (const auto& entry : fs::recursive_directory_iterator(in))
            if (entry.is_regular_file())
                sizes[entry.path().string()] = entry.file_size();
        return sizes;
    };
    const auto sizesBefore = inBefore();

    const auto run = exportCatalog();
    ASSERT_TRUE(run.completed) << run.error;
    EXPECT_EQ(captureOneCatalogInvariantViolations(database()), std::vector<std::string>{});
    // The fake masters' formats ("JPG", "PDF") are no kinds the writer knows: it stores them as "unset",
    // which our reader's summary counts as other masters, beside the raw master.
    EXPECT_EQ(captureOneWrittenCatalogConformance(database().parent_path()), std::vector<std::string>{});
    // Nothing beside the source and the destination folder, and the source as it was.
    std::set<std::string> top_level;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        top_level.insert(entry.path().filename().string());
    EXPECT_EQ(top_level, (std::set<std::string>{"in", "Out"}));
    EXPECT_EQ(inBefore(), sizesBefore);
    // Every copy lies below the destination; the two "IMG_0001.JPG" are two files.
    std::size_t copies = 0;
    // Adds one for each match. The second file keeps its name because it gets a folder of its own,
    // and so both are found by the same name.
    for (const auto& entry : fs::recursive_directory_iterator(out))
        copies += entry.is_regular_file() && entry.path().filename() == "IMG_0001.JPG";
    EXPECT_EQ(copies, 2u);
    const auto gone = run.result->issues(CatalogCreatorIssueCategory::catalogContent);
    ASSERT_TRUE(gone);
    std::size_t missing = 0;
    for (const auto& [subCategory, objects] : *gone)
        if (subCategory.kind() == CatalogCreatorIssueSubCategory::Kind::missingDataInDestination)
            missing += objects.size();
    // Every photo has a place: a name that is no file name of the destination is made one (a line
    // break, a slash of the original name); the two files that are gone are kept as references.
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(master_file_fate::keptAsOfflineReferenceCount(*run.result), 2);
    // The file name has the line break and the slash replaced by an underscore. The display name
    // is treated otherwise: it keeps the line break, and of "a/b.JPG" it keeps "b", the last part
    // without its extension.
    EXPECT_EQ(column("SELECT ZIMAGEFILENAME || '|' || ZDISPLAYNAME FROM ZIMAGE WHERE ZIMAGEUUID IN "
                     "('m-newline', 'm-slash') ORDER BY ZIMAGEUUID"),
              (std::vector<std::string>{"new_line.JPG|new\nline", "a_b.JPG|b"}));

    // Our reader reads back what the result counts.
    auto readBack = CatalogHelperFactory::getCatalogHelper(database().parent_path().string(), {});
    ASSERT_TRUE(readBack && readBack->Load());
    // What a reader can tell is split into interfaces, so each is asked for by a cast that gives
    // null when the reader lacks it. The pointers belong to `readBack` and are valid only as long
    // as it lives.
    auto* masters = dynamic_cast<HasMasters*>(readBack.get());
    auto* versions = dynamic_cast<HasVersions*>(readBack.get());
    auto* videos = dynamic_cast<HasVideos*>(readBack.get());
    ASSERT_TRUE(masters && versions && videos);
    EXPECT_EQ(static_cast<std::int64_t>(masters->masters(CancellationRef()).size()),
              run.result->masterCount().actual);
    EXPECT_EQ(static_cast<std::int64_t>(versions->versions(CancellationRef()).size()),
              run.result->versionCount().actual);
    EXPECT_EQ(static_cast<std::int64_t>(videos->videos(CancellationRef()).size()),
              run.result->videoCount().actual);
    // Seven files that were copied and two kept as references make nine masters; the virtual copy
    // of "m-jpeg" adds a version but no master, hence ten versions.
    EXPECT_EQ(run.result->masterCount().actual, 9);
    EXPECT_EQ(run.result->versionCount().actual, 10);
    EXPECT_EQ(run.result->videoCount().actual, 1);
    // The copies are the catalog's own files, in its package, where Capture One keeps them: nothing of
    // them lies beside the catalog, and the catalog reads them back as managed; the files kept as
    // references stay where they were.
    const fs::path package = database().parent_path();
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        // Folders are passed over, and the only file excused is the database, by its exact
        // extension.
        if (entry.is_regular_file() && entry.path().extension() != ".cocatalogdb") {
            EXPECT_TRUE(isPathInsideFolder(entry.path(), package / "Originals")) << entry.path();
        }
    }
    EXPECT_EQ(
        column("SELECT DISTINCT ZISRELATIVE || ':' || ZRELATIVEPATH FROM ZPATHLOCATION WHERE "
               "ZRELATIVEPATH LIKE 'Originals%' ORDER BY 1"),
        (std::vector<std::string>{
            "1:Originals", "1:Originals/1", // the second "IMG_0001.JPG" in a folder of its own
            "1:Originals/" + options.familyOptions<CaptureOneCatalogCreatorOptions>()->VIDEO_FOLDER_NAME}));
    std::size_t managed = 0, referenced = 0;
    for (const auto& master : masters->masters(CancellationRef())) {
        if (master->fileIsReference()) {
            ++referenced;
            continue;
        }
        ++managed;
        // Ends the test when a managed master has no path, since the lines after it dereference
        // that path.
        ASSERT_TRUE(master->masterPath());
        EXPECT_TRUE(isPathInsideFolder(fs::path(*master->masterPath()), package / "Originals"))
            << *master->masterPath();
        EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
    }
    EXPECT_EQ(managed, 7u);
    EXPECT_EQ(referenced, 2u);
    // The two references lie outside; the seven copied photos and the copied video make the eight
    // inside.
    EXPECT_EQ(
        column("SELECT ZISINSIDECATALOG || '|' || count(*) FROM ZIMAGE GROUP BY ZISINSIDECATALOG ORDER BY "
               "ZISINSIDECATALOG"),
        (std::vector<std::string>{"0|2", "1|8"}));
    const auto albums = [&] {
        std::map<std::string, std::size_t> sizes;
        // A cast to a reference, so a reader without albums throws here instead of giving null.
        // The map goes by name, which is enough because only names that occur once are looked up.
        for (const auto& album : dynamic_cast<HasAlbums&>(*readBack).albums())
            sizes[album->name()] = album->versionUuids().size();
        return sizes;
    }();
    ASSERT_TRUE(albums.count("In the folder"));
    EXPECT_EQ(albums.at("In the folder"), 3u);
    ASSERT_TRUE(albums.count("Top"));
    EXPECT_EQ(albums.at("Top"), 3u);
    // "Dog" and "dog" stay two keywords, each on its own versions.
    EXPECT_EQ(column("SELECT ZNAME FROM ZKEYWORD WHERE lower(ZNAME) = 'dog' ORDER BY ZNAME"),
              (std::vector<std::string>{"Dog", "dog"}));
    auto* keywords = dynamic_cast<HasKeywords*>(readBack.get());
    ASSERT_TRUE(keywords);
    // An entry comes into being only when a version has a keyword. Comparing the whole map
    // therefore also shows that no other version got one, not even the virtual copy "m-jpeg-copy",
    // whose master's first version has "Dog".
    std::map<std::string, std::set<std::string>> keywordsRead;
    for (const auto& version : versions->versions(CancellationRef()))
        if (const auto list = keywords->keywords(*version))
            for (const auto& keyword : *list)
                keywordsRead[version->uuid()].insert(keyword.name().value_or(""));
    EXPECT_EQ(keywordsRead, (std::map<std::string, std::set<std::string>>{
                                {"m-dup1-v", {"Dog", "dog"}}, {"m-jpeg-v", {"Dog"}}, {"m-raw-v", {"dog"}}}));
}

TEST_P(CaptureOneExport, TopLevelProjectsAndAlbumsOfApertureGoIntoTheWritersTwoFoldersOnIndexesOfTheirOwn) {
    // A collection that reports which root it belongs to. Its uuid serves as its name too, so the
    // test can look it up in the catalog by "p1" or "a1".
    struct Root : FakeOrganizable {
        Root(std::string uuid, std::optional<std::string> parent, OrganizableRootType root)
            : FakeOrganizable(uuid, std::move(parent), uuid), root(root) {}
        OrganizableRootType typeOfRoot() const override { return root; }
        OrganizableRootType root;
    };
    reader->type = CatalogType::Aperture;
    reader->sessions = {std::make_shared<SourceSession>("s1", Date::since1970(1'500'000'000))};
    addPhoto("m1", "s1");
    reader->_projects = {std::make_shared<Root>("p1", std::nullopt, OrganizableRootType::projects),
                         std::make_shared<Root>("p2", std::nullopt, OrganizableRootType::projects)};
    auto album = std::make_shared<Root>("a1", std::nullopt, OrganizableRootType::albums);
    album->_versionUuids = {"m1-v"};
    reader->_albums = {album};
    const auto run = exportCatalog();
    ASSERT_TRUE(run.completed) << run.error;
    EXPECT_EQ(captureOneCatalogInvariantViolations(database()), std::vector<std::string>{});
    const auto parentOf = [&](const std::string& name) {
        const auto parents =
            column("SELECT p.ZNAME FROM ZCOLLECTION c JOIN ZCOLLECTION p ON c.ZPARENT = p.Z_PK "
                   "WHERE c.ZNAME = '" +
                   name + "'");
        // Exactly one parent is expected. A collection without one, or one written twice, gives
        // "?", which matches neither folder's name.
        return parents.size() == 1 ? parents[0] : std::string("?");
    };
    const std::string allProjects =
        localized("CaptureOne.Folder.AllProjects",
                  "The name of the folder where the Brontavel puts all the top level projects in C1.");
    const std::string allAlbums =
        localized("CaptureOne.Folder.AllAlbums",
                  "The name of the folder where the Brontavel puts all the top level albums in C1.");
    EXPECT_EQ(parentOf("p1"), allProjects);
    EXPECT_EQ(parentOf("p2"), allProjects);
    EXPECT_EQ(parentOf("a1"), allAlbums);
    // Every collection of the conversion, the session's album among them, on an index of its own.
    EXPECT_EQ(
        count("SELECT count(*) FROM ZCOLLECTION WHERE ZCOLLECTIONINDEX IS NOT NULL"),
        count("SELECT count(DISTINCT ZCOLLECTIONINDEX) FROM ZCOLLECTION WHERE ZCOLLECTIONINDEX IS NOT NULL"));
}

TEST_P(CaptureOneExport, ASummaryWhoseCountsOverflowStopsTheRunBeforeItStarts) {
    struct Huge : C1TestSource {
        CatalogInfo getInfo() override {
            CatalogInfo info = C1TestSource::getInfo();
            // The largest 64-bit number and 1 more: each count is valid alone, but their sum does
            // not fit. The remaining counts come from the base class, which also fills in
            // `photoCount` before it is dereferenced here.
            info.photoCount->rawMasterCount = std::numeric_limits<std::int64_t>::max();
            info.photoCount->jpegMasterCount = 1;
            return info;
        }
    };
    auto huge = std::make_shared<Huge>();
    huge->type = CatalogType::Lightroom;
    reader = huge;
    const auto run = exportCatalog();
    EXPECT_FALSE(run.completed);
    EXPECT_EQ(run.terminalEvents, 1);
    // Unlike a cancelled run, this one has no result to hand out, so the handler is not called;
    // the stream ends with its error before a single state.
    EXPECT_EQ(run.completions, 0);
    EXPECT_TRUE(run.states.empty());
    // Searched for as a part of the text, because the failure may come with the prefix of the
    // preparation. The expected words are taken from the error itself and not copied into the
    // test.
    EXPECT_NE(run.error.find(describe(std::make_exception_ptr(CatalogCreatorError::inconsistentState()))),
              std::string::npos)
        << run.error;
}

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneExport,
                         ::testing::Values(CaptureOneLibraryVersion::v16, CaptureOneLibraryVersion::v21,
                                           CaptureOneLibraryVersion::v20),
                         [](const auto& info) {
                             // Gives each instance a readable ending in the test's name.
                             // googletest accepts only letters, digits and underscores there.
                             return std::string(capture_one_library_version::name(info.param));
                         });

// ----- The rules, apart

TEST(CaptureOneExportRules, ModelUse) {
    using S = CatalogCreatorMLUsageState;
    struct Case {
        bool option;
        CatalogType source;
        S expected;
    };
    // No mapping model ships here: every source that would use them is disabled by the writer.
    const Case cases[] = {
        {false, CatalogType::Lightroom, S::Off},
        {false, CatalogType::CaptureOne, S::Off},
        {true, CatalogType::CaptureOne, S::disabledByCreator},
        {true, CatalogType::Lightroom, S::disabledByCreator},
        {true, CatalogType::Aperture, S::disabledByCreator},
        {true, CatalogType::FileSystem, S::disabledByCreator},
    };
    // With the option off the answer is Off for both sources tried. With it on, the writer's
    // refusal applies alike to another catalog, to the same family and to a plain file system.
    for (const auto& test : cases)
        EXPECT_EQ(capture_one_export::modelState(test.option, test.source), test.expected)
            << catalog_type::description(test.source) << " " << test.option;
}

TEST(CaptureOneSpecialCollections, OneCollectionPerNameWithItsMembersInOrder) {
    TestFolder folder;
    auto options = CaptureOneCatalogCreatorOptions::make("Trip", CaptureOneLibraryVersion::v21,
                                                         (folder.path() / "Out").string());
    CaptureOneCatalogCreator creator(options);
    creator.prepare();
    // The export's own call: the album, with no member list yet.
    creator._addToSpecialAlbum(nullptr, "Previews", false);
    ASSERT_EQ(creator.specialCollections().size(), 1u);
    // The size was checked just before, so `begin()` is the one collection there is. The pointer
    // is kept, and the later calls must add to this same object for the checks on it to hold.
    const auto album =
        std::dynamic_pointer_cast<CaptureOneAlbumDefinition>(creator.specialCollections().begin()->second);
    ASSERT_TRUE(album);
    EXPECT_FALSE(album->_versionUuids);
    EXPECT_EQ(album->parentUuid(), creator.uuidOfBrontavelCollectionSet);
    const FakeVersion first("pv1", "pm1"), second("pv2", "pm2");
    // The last argument chooses what is stored: true takes the second uuid, giving "pm1" and
    // "pm2", and false takes the first, giving "pv1". The same version can thus be listed under
    // both, and the order is that of the calls.
    creator._addToSpecialAlbum(&first, "Previews", true);
    creator._addToSpecialAlbum(&second, "Previews", true);
    creator._addToSpecialAlbum(&first, "Previews", false);
    EXPECT_EQ(album->versionUuids(), (std::vector<std::string>{"pm1", "pm2", "pv1"}));

    creator._registerKeywordSmartAlbum("Lossy", "Lossy <Conversion>", creator.uuidOfBrontavelCollectionSet,
                                       0);
    // The name is already taken, so nothing of this call counts: the keyword, the missing parent
    // and the order number 7 are all ignored, as the checks on the smart album show.
    creator._registerKeywordSmartAlbum("Lossy", "Other", std::nullopt, 7);
    // A name that stands for a smart album takes no members.
    creator._addToSpecialAlbum(&first, "Lossy", true);
    // "Previews" and "Lossy". Neither the repeated registration nor the attempt to add a member
    // made a third collection.
    ASSERT_EQ(creator.specialCollections().size(), 2u);
    std::shared_ptr<CaptureOneSmartAlbumDefinition> smart;
    for (const auto& [key, object] : creator.specialCollections())
        if (auto found = std::dynamic_pointer_cast<CaptureOneSmartAlbumDefinition>(object))
            smart = found;
    ASSERT_TRUE(smart);
    EXPECT_EQ(smart->orderNumber(), 0);
    EXPECT_EQ(smart->parentUuid(), creator.uuidOfBrontavelCollectionSet);
    // The criterion is the first keyword, escaped.
    EXPECT_NE(smart->queryString().find("Lossy &lt;Conversion&gt;"), std::string::npos)
        << smart->queryString();
    EXPECT_EQ(smart->queryString().find("Other"), std::string::npos);
}

TEST(CaptureOneExportRules, GPSGoesOnlyIntoTheCopiesTheOptionNames) {
    using O = ExifBurnOption;
    struct Case {
        O option;
        bool master;
        bool preview;
    };
    // Each option with its answer for a copied master and for a preview. The two middle rows are
    // mirror images, so an implementation that mixed up the two kinds would fail on them even
    // though the outer rows would pass.
    const Case cases[] = {{O::Never, false, false},
                          {O::OnlyInPreviews, false, true},
                          {O::OnlyInCopiedMasters, true, false},
                          {O::InCopiedMastersAndPreviews, true, true}};
    for (const auto& test : cases) {
        EXPECT_EQ(capture_one_export::burnsGPS(test.option, false), test.master);
        EXPECT_EQ(capture_one_export::burnsGPS(test.option, true), test.preview);
    }
}

} // namespace quor::testing
