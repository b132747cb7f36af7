// The Luminar export's driver: the pieces that stand on their own (session order, root matching,
// video folders, reserved names, the models' state), what the masters pass files, and whole runs
// through the coordinator (progress, cancellation at every phase, closing notes).

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarExport.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarExportRun.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarFilterCreationTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageCopy.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRefFolderTasks.h"
#include "catalog-library/Metadata/XMPPacketWriter.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/Volumes/VolumeProvider.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace luminar_export;

// ---------------------------------------------------------------- fakes

struct Session : ImportSessionDefinition {
    // In the initialisers the name in parentheses is the parameter, which hides the member of the
    // same name. An empty date stands for an undated session.
    Session(std::string id, std::optional<Date> date) : id(std::move(id)), date(date) {}
    std::string uuid() const override { return id; }
    std::optional<Date> importDate() const override { return date; }
    std::string id;
    std::optional<Date> date;
};

// _date and _session stay empty unless a test sets them. A master without a session is then found
// through the null session of mastersInImportSession.
struct Master : testing::FakeMaster {
    Master(std::string uuid, const fs::path& path, bool referenced = false) : FakeMaster(std::move(uuid)) {
        _masterPath = path.string();
        _fileName = path.filename().string();
        _reference = referenced;
    }
    bool fileIsReference() const override { return _reference; }
    std::optional<Date> captureDate() const override { return _date; }
    std::optional<std::string> importSessionUuid() const override { return _session; }
    bool _reference = false;
    std::optional<Date> _date;
    std::optional<std::string> _session;
};

struct Video : testing::FakeVideo {
    using FakeVideo::FakeVideo;
    std::optional<Date> captureDate() const override { return _date; }
    std::optional<Date> _date;
};

// Adds import sessions to the fake reader, and can announce album ids that have no album behind
// them.
class SourceReader : public testing::FakeFullReader, public virtual HasImportSessions {
public:
    SourceReader() { type = CatalogType::Lightroom; }
    CatalogInfo getInfo() override {
        CatalogInfo info(type, url);
        std::int64_t versions = static_cast<std::int64_t>(_versions.size());
        info.photoCount = CatalogPhotoCount{0, static_cast<std::int64_t>(_masters.size()), 0, 0, versions};
        info.videoCount = CatalogVideoCount{static_cast<std::int64_t>(_videos.size()), 0, 0, 0};
        info.albumCount = static_cast<std::int64_t>(_albums.size());
        return info;
    }
    // The extra ids are joined to those of the real albums, so the export meets an id whose lookup
    // finds nothing.
    std::set<std::string> albumIds() override {
        auto ids = FakeFullReader::albumIds();
        ids.insert(extraAlbumIds.begin(), extraAlbumIds.end());
        return ids;
    }
    ImportSessions importSessions() override { return sessions; }
    // A null session asks for the masters that belong to none. With a session given, an empty id
    // never equals its uuid, so masters without a session stay out of every named one, and a
    // master keeps its place in the reader's order.
    Masters mastersInImportSession(const ImportSessionDefinition* session) override {
        Masters in;
        for (const auto& master : _masters) {
            const auto id = master->importSessionUuid();
            if (session ? id == session->uuid() : !id)
                in.push_back(master);
        }
        return in;
    }
    ImportSessions sessions;
    std::set<std::string> extraAlbumIds;
};

// ---------------------------------------------------------------- pieces

TEST(LuminarExportPieces, sessionsDatedOldestFirstThenUndated) {
    // Seconds since 1970, so 1.56e9 is the earlier date. The input below is mixed as a, 2020, b,
    // 2019: the dated ones must be sorted and moved ahead, while a and b keep the order they came
    // in.
    const auto s2020 = std::make_shared<Session>("2020", Date::since1970(1.6e9));
    const auto s2019 = std::make_shared<Session>("2019", Date::since1970(1.56e9));
    const auto a = std::make_shared<Session>("a", std::nullopt);
    const auto b = std::make_shared<Session>("b", std::nullopt);
    std::vector<std::string> order;
    for (const auto& s : sessionsInImportOrder({a, s2020, b, s2019}))
        order.push_back(s->uuid());
    EXPECT_EQ(order, (std::vector<std::string>{"2019", "2020", "a", "b"}));
}

TEST(LuminarExportPieces, rootsMatchOnWholeComponentsAndTheLastMatchWins) {
    struct Case {
        const char* name;
        std::string folder;
        std::vector<std::string> roots;
        RootMatch expected;
    };
    // An empty expected value stands for no match. A root written with a closing slash is returned
    // as written, yet its name is still Photos. In the case with two roots the shorter /Volumes
    // wins because it comes later, so the result depends on the order of the list and not on the
    // longest match.
    const std::vector<Case> cases{
        {"a longer sibling name is no match", "/Volumes/Photos2/x", {"/Volumes/Photos"}, {}},
        {"below the root",
         "/Volumes/Photos/2019/Summer",
         {"/Volumes/Photos"},
         {"/Volumes/Photos", "2019/Summer", "Photos"}},
        {"the root itself", "/Volumes/Photos", {"/Volumes/Photos/"}, {"/Volumes/Photos/", "", "Photos"}},
        {"the later of two",
         "/Volumes/Photos/2019",
         {"/Volumes/Photos", "/Volumes"},
         {"/Volumes", "Photos/2019", "Volumes"}},
        {"no roots", "/a/b", {}, {}},
    };
    for (const auto& c : cases) {
        const RootMatch match = matchRoot(c.folder, c.roots);
        EXPECT_EQ(match.root, c.expected.root) << c.name;
        EXPECT_EQ(match.relativeFolder, c.expected.relativeFolder) << c.name;
        EXPECT_EQ(match.rootName, c.expected.rootName) << c.name;
    }
}

// Noon UTC on 7 March 2021: the same day in every time zone a test machine runs in.
const Date march7 = Date::since1970(1615118400);

// The folders a video goes to below "/v", as the layout names them.
fs::path videoFolder(const fs::path& base, FolderLayoutType layout, const std::optional<Date>& date,
                     const std::optional<std::string>& project, const std::string& untitled) {
    // Each name goes one level deeper; Flat yields none, and the base comes back unchanged.
    // Appending an absolute path would replace everything before it, so the names have to be plain
    // relative ones for the result to stay below the base.
    fs::path folder = base;
    for (const auto& laidOut : videoFolders(layout, date, project, untitled))
        folder /= laidOut.name;
    return folder;
}

TEST(LuminarExportPieces, videoFoldersFollowTheLayout) {
    struct Case {
        FolderLayoutType layout;
        std::optional<Date> date;
        std::optional<std::string> project;
        std::string expected;
    };
    const std::vector<Case> cases{
        {FolderLayoutType::YearYearMonthDay, march7, std::nullopt, "/v/2021/2021-03-07"},
        {FolderLayoutType::YearMonthDay, march7, std::nullopt, "/v/2021/3/7"},
        {FolderLayoutType::YearMonth, march7, std::nullopt, "/v/2021/3"},
        {FolderLayoutType::Project, march7, std::nullopt, "/v/Untitled"},
        {FolderLayoutType::Project, std::nullopt, "Trip", "/v/Trip"},
        {FolderLayoutType::ProjectYearMonthDay, march7, "Trip", "/v/Trip/2021/3/7"},
        {FolderLayoutType::ProjectYearMonth, std::nullopt, "Trip", "/v/Trip/???"},
        {FolderLayoutType::YearYearMonthDay, std::nullopt, std::nullopt, "/v/???"},
        {FolderLayoutType::Flat, march7, "Trip", "/v"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videoFolder("/v", c.layout, c.date, c.project, "Untitled").string(), c.expected)
            << static_cast<int>(c.layout);
    // The day is the wall clock's own, whatever zone this computer is set to: 23:30 on the 7th stays
    // the 7th east and west of Greenwich; a date no calendar reaches is no date.
    const Date lateOnThe7th = Date::since1970(1615159800);
    // The time is 41400 seconds, or 11.5 hours, after march7, which makes it 23:30 UTC. In Tokyo
    // that is already 08:30 on the 8th, so a conversion through the local zone would give
    // 2021-03-08 there.
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York", "Pacific/Honolulu"}) {
        const char* before = std::getenv("TZ");
        // Copied into a string before setenv runs, because the pointer from getenv may no longer
        // be valid once the variable changes.
        const std::optional<std::string> old = before ? std::optional<std::string>(before) : std::nullopt;
        ::setenv("TZ", zone, 1);
        ::tzset();
        // EXPECT and not ASSERT: an early return would skip the restoring below and leave the
        // whole test process in the wrong time zone.
        EXPECT_EQ(
            videoFolder("/v", FolderLayoutType::YearYearMonthDay, lateOnThe7th, std::nullopt, "U").string(),
            "/v/2021/2021-03-07")
            << zone;
        // A variable that was not set is removed again and not set to empty. The tzset call after
        // this makes the C library take up the restored value.
        if (old)
            ::setenv("TZ", old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    EXPECT_EQ(
        videoFolder("/v", FolderLayoutType::YearMonth, Date::since1970(1e300), std::nullopt, "U").string(),
        "/v/???");
    // A project name never leads out of the videos folder.
    const fs::path hostile = videoFolder("/v", FolderLayoutType::Project, std::nullopt, "../../etc", "U");
    // The parent is still /v, so the whole project name has become one folder name, with no slash
    // left to climb or descend by.
    EXPECT_EQ(hostile.parent_path(), fs::path("/v"));
    EXPECT_NE(hostile.filename(), "..");
}

TEST(LuminarExportPieces, reservedNamesAreFreePerFolderWhateverTheCase) {
    // One object serves all the calls, and each result depends on the names reserved before it, so
    // the order of these lines is part of the test.
    PlannedNames names;
    EXPECT_EQ(names.reserve("/m", "IMG_0001.JPG"), "IMG_0001.JPG");
    // The folder already holds this name in capitals, and case does not count, so a 1 goes in
    // before the extension.
    EXPECT_EQ(names.reserve("/m", "img_0001.jpg"), "img_00011.jpg");
    // /m/ is the same folder as /m. The name itself is taken, and so is IMG_00011.JPG, which
    // differs from img_00011.jpg just in case; 2 is the first free number.
    EXPECT_EQ(names.reserve("/m/", "IMG_0001.JPG"), "IMG_00012.JPG");
    // A folder below /m has names of its own, so nothing is taken here yet.
    EXPECT_EQ(names.reserve("/m/2", "IMG_0001.JPG"), "IMG_0001.JPG");
    for (const char* hostile : {"a/b.jpg", "..", "line\nbreak.jpg"}) {
        const std::string name = names.reserve("/m", hostile);
        EXPECT_EQ(name.find('/'), std::string::npos) << hostile;
        EXPECT_NE(name, "..");
        EXPECT_EQ(name.find('\n'), std::string::npos) << hostile;
    }
}

TEST(LuminarExportPieces, modelsRunOnlyForAPairWithModelsOnDisk) {
    CatalogCreatorOptions options = LuminarCatalogCreatorOptions::make("Cat", "/tmp/out");
    // With the option off the state is Off whatever the pair. With it on, the pairs below give
    // disabledByCreator, which tells a refusal by the writer from a choice in the options.
    options.adjustDevelopSettingsUsingML = false;
    EXPECT_EQ(modelState(options, CatalogType::Lightroom, CatalogType::LuminarAI),
              CatalogCreatorMLUsageState::Off);
    options.adjustDevelopSettingsUsingML = true;
    for (const auto source : {CatalogType::Luminar4, CatalogType::LuminarAI})
        EXPECT_EQ(modelState(options, source, CatalogType::LuminarAI),
                  CatalogCreatorMLUsageState::disabledByCreator);
    // No mapping model ships with the application, so a Lightroom source never claims them.
    EXPECT_EQ(modelState(options, CatalogType::Lightroom, CatalogType::LuminarAI),
              CatalogCreatorMLUsageState::disabledByCreator);
}

// ---------------------------------------------------------------- runs

struct Outcome {
    std::vector<CatalogCreationState> states;
    // Set from the export's result callback. A cancelled run has a result too, so its presence
    // does not mean that the run completed.
    std::optional<CatalogCreatorResult> result;
    std::string failure;
    // Set by the completion signal alone; the cancellation test expects it to stay false.
    bool completed = false;

    // States without a completion status are skipped, so the list is the sequence of statuses and
    // says nothing of how many states lay between them.
    std::vector<int> statuses() const {
        std::vector<int> list;
        for (const auto& s : states)
            if (s.completionStatus)
                list.push_back(s.completionStatus->rawValue());
        return list;
    }
    // The field is a pointer to a member, so one loop reads masterProgress or albumProgress as the
    // caller asks. States where it is empty are left out.
    std::vector<double> values(std::optional<double> CatalogCreationState::*field) const {
        std::vector<double> list;
        for (const auto& s : states)
            if (s.*field)
                list.push_back(*(s.*field));
        return list;
    }
};

class LuminarExportRunTest : public ::testing::Test {
protected:
    void SetUp() override { reset("out"); }
    // A new source and options writing into a folder of their own.
    void reset(const std::string& out) {
        // Reader and options are replaced, but the temporary folder is shared. A test that calls
        // this in a loop therefore passes a different output name each time, or it would find the
        // files of the round before.
        reader = std::make_shared<SourceReader>();
        reader->url = folder.path() / "source.lrcat";
        options = LuminarCatalogCreatorOptions::make("Cat", (folder.path() / out).string());
        fs::create_directories(folder.path() / out);
        output = folder.path() / out;
    }

    // The reader holds the same object that is returned, so a test can still change the master's
    // fields until the run starts. The first version is created with the last argument true, the
    // others with false.
    std::shared_ptr<Master> addMaster(const std::string& uuid, const std::string& relative,
                                      int versions = 1) {
        auto master = std::make_shared<Master>(uuid, folder.makeFile("src/" + relative, "jpeg"));
        reader->_masters.push_back(master);
        for (int i = 0; i < versions; ++i)
            reader->_versions.push_back(
                std::make_shared<testing::FakeVersion>(uuid + "-v" + std::to_string(i), uuid, i == 0));
        return master;
    }

    // The states published and the result; `onState` sees each state as it is published.
    Outcome
    run(const std::function<void(ConversionCoordinator&, const CatalogCreationState&)>& onState = {}) {
        testing::ScopedMainQueue mainQueue;
        creator = LuminarCatalogCreator::create(&options);
        coordinator = ConversionCoordinator::make(reader, creator);
        Outcome outcome;
        bool prepared = false;
        // Preparing is expected to finish inside subscribe: the flag is checked on the next line,
        // with no draining of the queue between.
        coordinator->prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {},
                                         [&] { prepared = true; });
        EXPECT_TRUE(prepared);
        coordinator->exportCatalog([&](const CatalogCreatorResult& result) { outcome.result = result; })
            .subscribe(
                [&](const CatalogCreationState& state) {
                    // The state is recorded before onState sees it, so a state that triggers a
                    // cancellation is still part of the outcome.
                    outcome.states.push_back(state);
                    if (onState)
                        onState(*coordinator, state);
                },
                [&](std::exception_ptr error) { outcome.failure = describe(error); },
                [&] { outcome.completed = true; });
        // Runs the work left on the main queue. It has to happen before the return, because the
        // callbacks above write to a local variable by reference.
        mainQueue.executor->drain();
        return outcome;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the creator
    // and coordinator that work on files in it.
    testing::TestFolder folder;
    fs::path output;
    std::shared_ptr<SourceReader> reader;
    CatalogCreatorOptions options;
    std::shared_ptr<LuminarCatalogCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
};

TEST_F(LuminarExportRunTest, progressAndStatusesOfAWholeRun) {
    addMaster("M1", "a.jpg");
    addMaster("M2", "b.jpg");
    options.ignoreVideos = false;
    for (int i = 0; i < 4; ++i) {
        auto video = std::make_shared<Video>("V" + std::to_string(i));
        video->_videoPath = folder.makeFile("src/clip" + std::to_string(i) + ".mov", "movie").string();
        reader->_videos.push_back(video);
    }
    reader->_albums = {std::make_shared<testing::FakeOrganizable>("A1", std::nullopt, "One"),
                       std::make_shared<testing::FakeOrganizable>("A2", std::nullopt, "Two")};
    // No album stands behind this id, so the run has to get past a lookup that finds nothing.
    reader->extraAlbumIds = {"ghost"};

    const Outcome outcome = run();
    ASSERT_TRUE(outcome.result) << outcome.failure;
    EXPECT_EQ(outcome.statuses(), (std::vector<int>{3, 12, 16, 16}));
    // Masters: 0.35 × processed ÷ count, after the counter moved on.
    EXPECT_EQ(outcome.values(&CatalogCreationState::masterProgress), (std::vector<double>{0.175, 0.35}));
    // Videos: the first at 0.35, the fourth of four at 0.3875 (the main progress of those states).
    std::vector<double> videoProgress;
    // Videos have no progress field of their own here, so their states are picked out by the
    // message.
    for (const auto& s : outcome.states)
        if (s.message == LuminarCatalogWriterConstants::convertingVideosMessage() && s.mainProgress)
            videoProgress.push_back(*s.mainProgress);
    ASSERT_EQ(videoProgress.size(), 4u);
    // The two ends fit a share of 0.05 divided among four videos, read before the counter moves
    // on: 0.35 + 3 × 0.0125 = 0.3875. The masters' values are read after it, which is why theirs
    // do not start at 0.
    EXPECT_DOUBLE_EQ(videoProgress.front(), 0.35);
    EXPECT_DOUBLE_EQ(videoProgress.back(), 0.3875);
    // Three album ids (one the reader cannot find) and two special collections: the last is 0.43.
    const auto albums = outcome.values(&CatalogCreationState::albumProgress);
    // Five entries but four values: two albums and two collections, with none for the unknown id.
    // The size is asserted first, because back() on an empty vector is undefined.
    ASSERT_EQ(albums.size(), 4u);
    EXPECT_DOUBLE_EQ(albums.back(), 0.43);
    // The fallback of -1 makes a state without progress fail the comparison instead of reading an
    // empty optional.
    EXPECT_DOUBLE_EQ(outcome.states.front().mainProgress.value_or(-1), 0.0);
    EXPECT_DOUBLE_EQ(outcome.states.back().mainProgress.value_or(-1), 1.0);
    EXPECT_FALSE(outcome.result->isCancelled);
}

TEST_F(LuminarExportRunTest, aCancellationInAnyPhaseEndsTheRunBeforeAnyTaskRuns) {
    struct Case {
        const char* phase;
        // Picks the state at which the run is cancelled. An empty optional compared with a number
        // is unequal, so states lacking the field do not match.
        std::function<bool(const CatalogCreationState&)> cancelAt;
    };
    const std::vector<Case> cases{
        {"before the start", [](const CatalogCreationState& s) { return s.mainProgress == 0.0; }},
        {"in the masters", [](const CatalogCreationState& s) { return s.masterProgress.has_value(); }},
        {"in the videos",
         [](const CatalogCreationState& s) {
             // The masters' own progress ends at 0.35 as well, so the figure alone would not do;
             // the missing masterProgress is what tells a video's state from the last master's.
             return s.mainProgress && *s.mainProgress >= 0.35 && !s.masterProgress;
         }},
        {"in the albums", [](const CatalogCreationState& s) { return s.albumProgress == 0.4; }},
        {"in the special collections",
         [](const CatalogCreationState& s) { return s.albumProgress && *s.albumProgress > 0.41; }},
        {"in the projects",
         [](const CatalogCreationState& s) {
             return s.completionStatus && s.completionStatus->rawValue() == 16;
         }},
    };
    for (const auto& c : cases) {
        // The phase doubles as the name of the output folder, which keeps the absence check for
        // a.jpg below independent of the other rounds.
        reset(c.phase);
        addMaster("M1", "a.jpg");
        addMaster("M2", "b.jpg");
        options.ignoreVideos = false;
        for (int i = 0; i < 2; ++i) {
            auto video = std::make_shared<Video>("V" + std::to_string(i));
            video->_videoPath = folder.makeFile("src/clip" + std::to_string(i) + ".mov", "movie").string();
            reader->_videos.push_back(video);
        }
        reader->_albums = {std::make_shared<testing::FakeOrganizable>("A1", std::nullopt, "One"),
                           std::make_shared<testing::FakeOrganizable>("A2", std::nullopt, "Two")};
        reader->_projects = {std::make_shared<testing::FakeOrganizable>("P1", std::nullopt, "Proj"),
                             std::make_shared<testing::FakeOrganizable>("P2", std::nullopt, "Proj2")};
        // Several conditions hold for more than one state, for instance any main progress from
        // 0.35 on, so the flag limits the cancellation to the first match. Asserting it afterwards
        // proves that the run reached the phase at all.
        bool asked = false;
        const Outcome outcome =
            run([&](ConversionCoordinator& coordinator, const CatalogCreationState& state) {
                if (!asked && c.cancelAt(state)) {
                    asked = true;
                    // The cancellation is asked for inside the observer's own callback, while the
                    // export is still publishing, so the run must cope with being cancelled in the
                    // middle of a step.
                    coordinator.cancel([] {});
                }
            });
        ASSERT_TRUE(asked) << c.phase;
        ASSERT_TRUE(outcome.result) << c.phase << " " << outcome.failure;
        EXPECT_TRUE(outcome.result->isCancelled) << c.phase;
        // A cancelled run hands over its result but does not signal completion.
        EXPECT_FALSE(outcome.completed) << c.phase;
        // Nothing was written: no task ran after the cancellation.
        EXPECT_EQ(outcome.result->masterCount().actual, 0) << c.phase;
        // The count in the result could be 0 with a file left behind, so the disk is looked at as
        // well.
        EXPECT_FALSE(fs::exists(output / creator->luminarOptions().MASTER_FOLDER_NAME / "a.jpg")) << c.phase;
        // reset() at the top of the loop leaves these two alone, so they are let go here, before
        // the next round replaces the reader and options.
        coordinator.reset();
        creator.reset();
    }
}

// The videos' copies and their sidecars below the output, by the name of each in its folder.
std::map<std::string, std::string> videoFiles(const fs::path& output) {
    // Keyed by the bare file name, so files of one name in different folders would overwrite each
    // other. The test gives its videos the same date, and their copies share a folder where names
    // are distinct.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(output)) {
        const auto extension = entry.path().extension();
        if (extension != ".mov" && extension != ".xmp")
            continue;
        // Read as binary so that the contents compare byte for byte.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        files[entry.path().filename().string()] = text.str();
    }
    return files;
}

// Sidecars that name the entity they were made from, installed for the length of a scope.
struct NamingSidecars : MetaContainerFactory {
    struct Packet : XMPPacketWriter {
        std::string uuid;
        std::string xmpPacket(bool) const override { return "<xmp entity='" + uuid + "'/>"; }
    };
    // The packet takes a copy of the uuid and keeps no link to the entity, so it can be written
    // after the entity is gone.
    std::shared_ptr<const XMPPacketWriter> metaContainer(const CatalogObject& entity) const override {
        auto packet = std::make_shared<Packet>();
        packet->uuid = entity.uuid();
        return packet;
    }
};
// The factory is a setting outside the fixture, so it has to be undone even when an ASSERT leaves
// the test early, which the destructor does. It sets null and not the factory from before, so
// these scopes must not be nested.
struct ScopedNamingSidecars {
    ScopedNamingSidecars() { setMetaContainerFactory(std::make_shared<NamingSidecars>()); }
    ~ScopedNamingSidecars() { setMetaContainerFactory(nullptr); }
};

TEST_F(LuminarExportRunTest, copiedVideosGetASidecarUnderTheirCopysNameWhenAsked) {
    const ScopedNamingSidecars namingSidecars;
    for (const bool sidecars : {true, false}) {
        SCOPED_TRACE(sidecars ? "sidecars" : "no sidecars");
        reset(sidecars ? "with" : "without");
        addMaster("M1", "a.jpg");
        options.ignoreVideos = false;
        options.exportSidecarXMP = sidecars;
        // Two videos of one name (the second copy takes a free name) and a referenced one, not copied.
        for (const char* name : {"x/clip.mov", "y/clip.mov", "z/kept.mov"}) {
            auto video = std::make_shared<Video>(std::string("V-") + name);
            // Each file's content is its own relative name, and the uuid is V- plus the same name.
            // That ties a copy to its video whatever name the copy was given.
            video->_videoPath = folder.makeFile(std::string("src/") + name, name).string();
            video->_name = "Clip";
            video->_date = march7;
            // The third video is the one kept in place: neither kept.mov nor a sidecar for it may
            // turn up in the output.
            video->_fileIsReference = std::string(name) == "z/kept.mov";
            reader->_videos.push_back(video);
        }
        const Outcome outcome = run();
        ASSERT_TRUE(outcome.completed && outcome.result) << outcome.failure;
        const auto files = videoFiles(output);
        std::set<std::string> names;
        for (const auto& [name, contents] : files)
            names.insert(name);
        // Without sidecars the two copies are all there is, and the pairing check below would have
        // nothing to read.
        if (!sidecars) {
            EXPECT_EQ(names, (std::set<std::string>{"clip.mov", "clip1.mov"}));
            continue;
        }
        EXPECT_EQ(names, (std::set<std::string>{"clip.mov", "clip.xmp", "clip1.mov", "clip1.xmp"}));
        // Each sidecar is made from the video whose copy it stands beside.
        for (const char* stem : {"clip", "clip1"})
            EXPECT_EQ(files.at(std::string(stem) + ".xmp"),
                      "<xmp entity='V-" + files.at(std::string(stem) + ".mov") + "'/>")
                << stem;
    }
}

// The note is found by its full text, so a caller has to pass it localized and with its
// placeholders filled, just as the run wrote it.
std::size_t infoNotes(const CatalogCreatorResult& result, CatalogCreatorIssueCategory category,
                      const std::string& text) {
    return result.issueCount(category, CatalogCreatorIssueSubCategory::info(text));
}

TEST_F(LuminarExportRunTest, theClosingNotesNameWhatLuminarCannotHold) {
    // No album, no project, no adjusted version: the quality collections are written all the same.
    addMaster("M1", "a.jpg");
    const Outcome outcome = run();
    ASSERT_TRUE(outcome.completed && outcome.result) << outcome.failure;
    const auto& result = *outcome.result;
    const auto content = CatalogCreatorIssueCategory::catalogContent;
    EXPECT_EQ(infoNotes(result, content, localized("CatalogCreator.Message.L4.MissingMetadata", "")), 1u);
    EXPECT_EQ(infoNotes(result, CatalogCreatorIssueCategory::catalogUsage,
                        localized("CatalogCreator.Message.L4.NoVideo", "")),
              0u);
    // The note names the two collections, so the expected text is built from the creator's own
    // names and follows them if they change.
    const std::string quality =
        fillLocalizedFormat(localized("CatalogCreator.Message.L4.QualityCollections", ""),
                            {creator->APPROX_CONVERSION_COLLECTION, creator->LOSSY_CONVERSION_COLLECTION});
    EXPECT_EQ(infoNotes(result, content, quality), 1u);
    // The comparison is with the full set. The collection for extra versions must be absent too,
    // since the one master here has a single version.
    std::set<std::string> names;
    for (const auto& [id, collection] : creator->specialCollections())
        names.insert(collection->name());
    EXPECT_EQ(names, (std::set<std::string>{creator->APPROX_CONVERSION_COLLECTION,
                                            creator->LOSSY_CONVERSION_COLLECTION}));
    // Video versions and faces are never counted as mismatched.
    const auto mismatch = [&](CatalogObjectType type) {
        return result.issueCount(content, CatalogCreatorIssueSubCategory::mismatchCount(type, 0, 0));
    };
    EXPECT_EQ(mismatch(CatalogObjectType::face), 0u);
}

// A master kept in place is measured where the export looks whether its file is there, with no look
// of its own on a worker: its image row holds the file's size all the same, a missing one 0.
TEST_F(LuminarExportRunTest, aMasterKeptInPlaceHoldsItsFilesSize) {
    options.copyReferencedMasterFiles = false;
    const auto referenced = [&](const std::string& uuid, const fs::path& path) {
        auto master = std::make_shared<Master>(uuid, path, true);
        reader->_masters.push_back(master);
        reader->_versions.push_back(std::make_shared<testing::FakeVersion>(uuid + "-v", uuid, true));
    };
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the run measures the file.
    std::ofstream(folder.path() / "seven.jpg", std::ios::binary) << "1234567";
    std::ofstream(folder.path() / "two.jpg", std::ios::binary) << "12";
    referenced("seven", folder.path() / "seven.jpg");
    referenced("two", folder.path() / "two.jpg");
    referenced("gone", folder.path() / "gone.jpg");
    const auto outcome = run();
    ASSERT_TRUE(outcome.completed) << outcome.failure;
    // No task of this kind may be queued for the masters, since their sizes are meant to be known
    // without one.
    EXPECT_TRUE(coordinator->concurrentPreTasks().empty());
    std::map<std::string, std::int64_t> sizes;
    Database db(*creator->databaseURL());
    // Column 0 is the version's id and column 1 the size, so the map is keyed by names such as
    // seven-v and not by the master's id.
    db.forEachRow("SELECT guid_wide_ch, file_size_int_64 FROM images", {},
                  [&](const Row& row) { sizes[row.get<std::string>(0)] = row.get<std::int64_t>(1); });
    EXPECT_EQ(sizes, (std::map<std::string, std::int64_t>{{"seven-v", 7}, {"two-v", 2}, {"gone-v", 0}}));
}

// The export looks at master files through their folders, a few kept open: masters listed across more
// folders than it keeps, in turn, each get their own file's size, and a folder that is not there
// leaves its master without one.
TEST_F(LuminarExportRunTest, mastersListedAcrossManyFoldersInTurnEachHoldTheirOwnFilesSize) {
    options.copyReferencedMasterFiles = false;
    std::map<std::string, std::int64_t> expected;
    const auto referenced = [&](const std::string& uuid, const fs::path& path, std::int64_t size) {
        reader->_masters.push_back(std::make_shared<Master>(uuid, path, true));
        reader->_versions.push_back(std::make_shared<testing::FakeVersion>(uuid + "-v", uuid, true));
        expected[uuid + "-v"] = size;
    };
    constexpr int kFolders = 11;
    // The names form the outer loop, so all eleven folders are visited for a before any is visited
    // again for b. With the loops swapped, each folder would be used twice in a row and one kept
    // open would be enough to pass.
    for (const std::string name : {"a", "b"})
        for (int index = 0; index < kFolders; ++index) {
            const fs::path place = folder.path() / ("f" + std::to_string(index));
            fs::create_directories(place);
            // The sizes run from 1 to 11 for a and from 100 to 110 for b. No two are alike, so a
            // size taken from the wrong folder or the wrong file shows up.
            const std::int64_t size = (name == "a" ? 1 : 100) + index;
            std::ofstream(place / (name + ".jpg"), std::ios::binary) << std::string(size, 'x');
            referenced(name + std::to_string(index), place / (name + ".jpg"), size);
        }
    // Neither the folder nor the file exists; the row must still be written, with the size 0.
    referenced("nowhere", folder.path() / "missing" / "c.jpg", 0);
    const auto outcome = run();
    ASSERT_TRUE(outcome.completed) << outcome.failure;
    std::map<std::string, std::int64_t> sizes;
    Database db(*creator->databaseURL());
    db.forEachRow("SELECT guid_wide_ch, file_size_int_64 FROM images", {},
                  [&](const Row& row) { sizes[row.get<std::string>(0)] = row.get<std::int64_t>(1); });
    EXPECT_EQ(sizes, expected);
}

// ---------------------------------------------------------------- the masters pass

class LuminarMastersPassTest : public LuminarExportRunTest {
protected:
    // Prepares the writer and reads the source, then runs the collections and masters passes only.
    void plan() {
        // The volume provider is set before prepare(), and the source is read before its photos
        // are decided on. The passes at the end need all of it: the decided photos, the result
        // that takes the issues, and the destination folders.
        creator = LuminarCatalogCreator::create(&options);
        creator->setVolumeProvider(volumes);
        creator->prepare();
        coordinator = ConversionCoordinator::make(reader, creator);
        // ASSERT in a helper leaves just the helper. The test that called plan() would go on, with
        // creatorRun and exportRun still empty.
        ASSERT_TRUE(testing::readSource(coordinator));
        // Each photo's facts, decided as the run decides them before its passes, with their rows.
        coordinator->setWritten(WrittenPhotos::decide(coordinator->source(), options, {}, volumes));
        result = std::make_shared<CatalogCreatorResult>(1, 1, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        written_photos::noteRows(*result, coordinator->written(), coordinator->source().typeName());
        // The observer is a default one, since these tests look at the tasks and issues and not at
        // the published states.
        creatorRun.emplace(*coordinator, Observer<CatalogCreationState>(), result);
        exportRun = std::make_unique<ExportRun>(*creator, *creatorRun, volumes);
        RunDestination& destination = *creator->destination();
        // The destination folders are handed over before the passes run, because the planned
        // copies name the folder they go to. The folder for previews is optional and set just when
        // the creator has one.
        exportRun->masters = destination.folder(*creator->masterFolderURL());
        if (creator->previewFolderURL())
            exportRun->previews = destination.folder(*creator->previewFolderURL());
        const fs::path history =
            creator->databaseURL()->parent_path() / LuminarCatalogWriterConstants::HISTORY_FOLDER_NAME;
        exportRun->history = destination.folder(history);
        exportRun->resources =
            destination.folder(history / LuminarCatalogWriterConstants::RESOURCES_FOLDER_NAME);
        // Collections are filed before the masters. Both passes queue tasks on the coordinator
        // without running them, so the tests inspect what is planned and not what is on disk.
        fileCollections(*exportRun);
        fileMastersAndVersions(*exportRun);
    }
    template <class Task>
    std::vector<std::shared_ptr<Task>> core() const {
        // Picks the queued tasks of one type and keeps their order, which the import session test
        // relies on. The cast also accepts types derived from the one asked for.
        std::vector<std::shared_ptr<Task>> list;
        for (const auto& task : coordinator->coreTasks())
            if (auto typed = std::dynamic_pointer_cast<Task>(task))
                list.push_back(typed);
        return list;
    }
    // The copies the images' tasks are to make, in their order.
    std::vector<std::shared_ptr<LuminarImageCopy>> copies() const {
        // An image that stays in place or whose file is missing has no copy and is skipped, so an
        // index in this list need not match the index of the image's task.
        std::vector<std::shared_ptr<LuminarImageCopy>> list;
        for (const auto& task : core<LuminarVersionInRefFolderCreationTask>())
            if (task->copy)
                list.push_back(task->copy);
        return list;
    }
    std::size_t issues(const CatalogCreatorIssueSubCategory& kind) const {
        return result->issueCount(CatalogCreatorIssueCategory::catalogContent, kind);
    }

    const VolumeProvider& volumes = VolumeProvider::system();
    std::shared_ptr<CatalogCreatorResult> result;
    // Declared after the result and before exportRun, which is built from it. Destruction goes the
    // other way round, so the export goes first and the run it works with after it.
    std::optional<CreatorRun> creatorRun;
    std::unique_ptr<ExportRun> exportRun;
};

TEST_F(LuminarMastersPassTest, skipsAndTheirIssues) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    addMaster("ok", "ok.jpg");
    addMaster("pdf", "doc.pdf");
    auto nameless = std::make_shared<Master>("nameless", folder.path() / "src" / "x.jpg");
    // The path stays set while the name is removed, so this master fails for want of a name and
    // not of a file.
    nameless->_fileName.reset();
    reader->_masters.push_back(nameless);
    // A referenced file missing on an online volume, to be copied; one missing on an unmounted one.
    auto online = std::make_shared<Master>("online", folder.path() / "src" / "gone.jpg", true);
    auto offline = std::make_shared<Master>("offline", "/Volumes/NotMountedHere/x.jpg", true);
    reader->_masters.push_back(online);
    reader->_masters.push_back(offline);
    // Both need a version, for a master without one is not filed and could not show how a missing
    // file is treated.
    for (const char* id : {"online", "offline"})
        reader->_versions.push_back(std::make_shared<testing::FakeVersion>(std::string(id) + "-v", id, true));
    // The file exists this time and the version is missing: the master is taken up but leads to no
    // image.
    auto withoutVersion = std::make_shared<Master>("lonely", folder.makeFile("src/lonely.jpg"));
    reader->_masters.push_back(withoutVersion);
    options.copyReferencedMasterFiles = true;
    plan();

    EXPECT_EQ(issues(CatalogCreatorIssueSubCategory::unsupportedMasterFormat("PDF")), 1u);
    EXPECT_EQ(issues(CatalogCreatorIssueSubCategory::missingDataInSource()), 1u);
    // The two whose file is missing are kept as offline references, whatever their volume: one row
    // each, none saying missing, and nothing to copy.
    EXPECT_EQ(issues(CatalogCreatorIssueSubCategory::missingDataInDestination(
                  localized("CatalogCreator.Error.MasterIsMissingInSourceLocation", ""))),
              0u);
    EXPECT_EQ(issues(CatalogCreatorIssueSubCategory::missingFile()), 0u);
    std::size_t offlineRows = 0;
    for (const auto& [description, count] :
         result->issueCountsByDescription(CatalogCreatorIssueCategory::catalogContent))
        if (description.find("gone.jpg") != std::string::npos ||
            description.find("/Volumes/NotMountedHere/x.jpg") != std::string::npos)
            offlineRows += count;
    EXPECT_EQ(offlineRows, 2u);
    // Every master was taken up; those with a known format and a version are filed.
    EXPECT_EQ(exportRun->masterProcessed, 6);
    // The three are the versions of ok, online and offline. The PDF has a version but no supported
    // format, and nameless and lonely have no version, which is why 6 masters give 3.
    EXPECT_DOUBLE_EQ(exportRun->versionProcessed, 3.0);
    // Two of the three filed images are offline references without a copy, which leaves ok.jpg.
    // The size is asserted before front() is used.
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(copies().front()->plannedName(), "ok.jpg");
}

TEST_F(LuminarMastersPassTest, aReferencedMasterWithThreeVersionsGivesTwoCopiesUnderFreeNames) {
    auto master = addMaster("M", "Photos/2019/IMG_0001.JPG", 3);
    // Set after the master was added; this reaches the run because the reader shares the object.
    master->_reference = true;
    options.copyReferencedMasterFiles = false;
    options.familyOptions<LuminarCatalogCreatorOptions>()->createReferencedFolders = true;
    // The master lies in src/Photos/2019. Against this root that leaves 2019 as the relative
    // folder and Photos as the root's name, the two values checked below.
    reader->rootFolderPaths = std::vector<std::string>{(folder.path() / "src" / "Photos").string()};
    plan();

    // One master row serves all three versions, while each version gets an image row of its own.
    ASSERT_EQ(core<LuminarMasterCreationTask>().size(), 1u);
    EXPECT_TRUE(core<LuminarMasterCreationTask>().front()->isMaster);
    const auto refFolders = core<LuminarVersionInRefFolderCreationTask>();
    // The size is asserted because the lines below index the list up to 2.
    ASSERT_EQ(refFolders.size(), 3u);
    // The master version stays in place, under its root's folder names.
    EXPECT_TRUE(refFolders[0]->isReferenced);
    EXPECT_EQ(refFolders[0]->relativeFolderPath, "2019");
    EXPECT_EQ(refFolders[0]->masterFolderName, "Photos");
    EXPECT_EQ(refFolders[0]->storedFileName, "IMG_0001.JPG");
    // The two others each get a copy of their own; each row names its own copy.
    const auto made = copies();
    ASSERT_EQ(made.size(), 2u);
    std::set<std::string> targets;
    // The first image has no copy, so copy i belongs to image i + 1. A row that named another
    // version's copy would open the wrong file in the catalog.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(refFolders[i + 1]->isReferenced);
        EXPECT_FALSE(refFolders[i + 1]->isMaster);
        EXPECT_EQ(made[i]->plannedName(), refFolders[i + 1]->storedFileName);
        EXPECT_EQ(made[i]->folder.path().string(), refFolders[i + 1]->fullFolderPath);
        targets.insert(made[i]->path().string());
    }
    // A set drops duplicates, so two entries prove that the copies do not overwrite each other
    // although both come from IMG_0001.JPG.
    EXPECT_EQ(targets.size(), 2u);
    EXPECT_TRUE(creator->didNeedVersionsCollection());
    // Stays empty if no collection bears the name, and the comparison then fails. M-v0 must not be
    // listed, since it stands for the master itself.
    std::vector<std::string> inVersions;
    for (const auto& [id, collection] : creator->specialCollections())
        if (collection->name() == creator->VERSIONS_COLLECTION)
            inVersions = collection->versionUuids();
    EXPECT_EQ(inVersions, (std::vector<std::string>{"M-v1", "M-v2"}));
}

TEST_F(LuminarMastersPassTest, importSessionsInOrderAndTheMastersOfNoSessionLast) {
    auto late = addMaster("late", "late.jpg");
    auto early = addMaster("early", "early.jpg");
    auto none = addMaster("none", "none.jpg");
    late->_session = "2020";
    early->_session = "2019";
    // The sessions are listed newest first and the masters late before early, so neither order
    // alone gives the expected one: the masters have to follow their sessions sorted by date.
    reader->sessions = {std::make_shared<Session>("2020", Date::since1970(1.6e9)),
                        std::make_shared<Session>("2019", Date::since1970(1.56e9))};
    plan();
    std::vector<std::string> order;
    for (const auto& task : core<LuminarVersionInRefFolderCreationTask>())
        order.push_back(task->master->uuid());
    EXPECT_EQ(order, (std::vector<std::string>{"early", "late", "none"}));
    // Each image's task also carries its session: the first the one of 2019, the last, filed
    // without a session, none.
    EXPECT_EQ(core<LuminarVersionInRefFolderCreationTask>()[0]->importSession->uuid(), "2019");
    EXPECT_FALSE(core<LuminarVersionInRefFolderCreationTask>()[2]->importSession);
}

} // namespace
} // namespace quor
