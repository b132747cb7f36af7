// The Photos export as the conversion screen runs it, on fake sources: its states and progress, what
// it files per master, version and video, the files it writes beside the rows, the writer's albums,
// and how a run ends (completed, cancelled before, during or after its passes).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/UnmappedAdjustments.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFolderHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosLibraryObjects.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCopyPreviewTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosPlistFileTask.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/ModelLoader.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImageUtilities.h"
#include "database/Database.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;

// A source with counts in its summary, an album the reader cannot resolve and optional previews.
class PhotosSource : public FakeFullReader {
public:
    CatalogInfo getInfo() override {
        CatalogInfo info = countedPhotosInfo();
        CatalogVideoCount videos;
        videos.supportedVideoCount = static_cast<std::int64_t>(_videos.size());
        info.videoCount = videos;
        info.albumCount = static_cast<std::int64_t>(_albums.size());
        return info;
    }
    std::set<std::string> albumIds() override {
        auto ids = FakeFullReader::albumIds();
        ids.insert(unresolvedAlbums.begin(), unresolvedAlbums.end());
        return ids;
    }
    std::set<std::string> unresolvedAlbums;
};

struct Photo : FakeMaster {
    Photo(std::string uuid, std::string path) : FakeMaster(std::move(uuid)) {
        _masterPath = path;
        _fileName = fs::path(path).filename().string();
    }
    std::function<void()> onPath;
    std::optional<std::string> masterPath() const override {
        if (onPath)
            onPath();
        return _masterPath;
    }
};

std::string writeJpeg(const fs::path& path) {
    fs::create_directories(path.parent_path());
    CGImage::blank(32, 24)->writeJPEG(path, false, false, 0.8);
    return path.string();
}

struct Recorded {
    std::vector<CatalogCreationState> states;
    int terminalEvents = 0;
    bool completed = false;
    std::string error;
    int completions = 0;
    std::optional<CatalogCreatorResult> result;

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

class NewApplePhotosExport : public ::testing::Test {
protected:
    void SetUp() override {
        reader->type = CatalogType::Lightroom;
        reader->url = folder.path() / "source.lrcat";
        options = NewApplePhotosCatalogCreatorOptions::make("Trip", (folder.path() / "Out").string());
    }
    NewApplePhotosCatalogCreatorOptions& photos() {
        return *const_cast<NewApplePhotosCatalogCreatorOptions*>(
            options.familyOptions<NewApplePhotosCatalogCreatorOptions>());
    }
    std::shared_ptr<Photo> addPhoto(const std::string& uuid,
                                    std::shared_ptr<const ImageAdjustmentStack> stack = {}) {
        auto master = std::make_shared<Photo>(uuid, writeJpeg(folder.path() / "in" / (uuid + ".JPG")));
        reader->_masters.push_back(master);
        auto version = std::make_shared<FakeVersion>(uuid + "-v", uuid, true);
        version->_adjustments = std::move(stack);
        reader->_versions.push_back(version);
        return master;
    }
    // One run as the conversion screen makes it; `observe` sees each state as it is published.
    Recorded exportLibrary(std::function<void(const CatalogCreationState&)> observe = {}) {
        creator = NewApplePhotosCatalogCreator::create(&options);
        coordinator = ConversionCoordinator::make(reader, creator);
        Recorded recorded;
        ScopedMainQueue main;
        coordinator->prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {},
                                         [] {});
        if (beforeExport)
            beforeExport();
        coordinator
            ->exportCatalog([&](const CatalogCreatorResult& result) {
                ++recorded.completions;
                recorded.result = result;
            })
            .subscribe(
                [&](const CatalogCreationState& state) {
                    recorded.states.push_back(state);
                    if (observe)
                        observe(state);
                },
                [&](std::exception_ptr error) {
                    ++recorded.terminalEvents;
                    recorded.error = describe(error);
                },
                [&] {
                    ++recorded.terminalEvents;
                    recorded.completed = true;
                });
        main.executor->drain();
        return recorded;
    }
    fs::path library() const { return folder.path() / "Out" / "Trip" / "Trip.photoslibrary"; }
    std::int64_t count(const std::string& sql) {
        Database db(library() / "database" / "Photos.sqlite");
        return db.fetchValue<std::int64_t>(sql).value_or(-1);
    }

    TestFolder folder;
    std::shared_ptr<PhotosSource> reader = std::make_shared<PhotosSource>();
    CatalogCreatorOptions options = NewApplePhotosCatalogCreatorOptions::make("Trip", "/");
    std::shared_ptr<NewApplePhotosCatalogCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::function<void()> beforeExport;
};

} // namespace

TEST_F(NewApplePhotosExport, AnEmptySourceWritesTheWritersFolderAndStillReportsEveryPhase) {
    const auto run = exportLibrary();
    ASSERT_TRUE(run.completed) << run.error;
    EXPECT_EQ(run.terminalEvents, 1);
    EXPECT_EQ(run.completions, 1);
    EXPECT_EQ(run.completionStatuses(), (std::vector<int>{0x03, 0x04, 0x08, 0x10, 0x10}));
    const auto messages = run.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), NewApplePhotosCreatorMessages::startingExport.resolved());
    EXPECT_EQ(messages.back(), NewApplePhotosCreatorMessages::exportCompleted.resolved());
    // The writer's folder alone: no quality album holds a version.
    EXPECT_EQ(
        count("SELECT count(*) FROM ZGENERICALBUM WHERE ZTITLE = '" + creator->BRONTAVEL_IMPORT_FOLDER + "'"),
        1);
    EXPECT_EQ(count("SELECT count(*) FROM ZGENERICALBUM WHERE ZTITLE IN ('" +
                    creator->EXACT_CONVERSION_COLLECTION + "', '" + creator->APPROX_CONVERSION_COLLECTION +
                    "', '" + creator->LOSSY_CONVERSION_COLLECTION + "')"),
              0);
    EXPECT_FALSE(fs::exists(library() / "database" / "Photos.sqlite-wal"));
    EXPECT_FALSE(fs::exists(library() / "database" / "Photos.sqlite-shm"));
}

TEST_F(NewApplePhotosExport, ProgressOfMastersAlbumsAndProjects) {
    for (const auto* uuid : {"m1", "m2", "m3", "m4"})
        addPhoto(uuid);
    for (const auto* uuid : {"a1", "a2", "a3"})
        reader->_albums.push_back(std::make_shared<FakeOrganizable>(uuid, std::nullopt, uuid));
    reader->_albums[0]->_versionUuids = {"m1-v", "m2-v"};
    reader->unresolvedAlbums = {"ghost"};
    reader->_projects.push_back(std::make_shared<FakeOrganizable>("p1", std::nullopt, "Project"));
    const auto run = exportLibrary();
    ASSERT_TRUE(run.completed) << run.error;
    const auto versions = run.values(&CatalogCreationState::versionProgress);
    ASSERT_EQ(versions.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(versions[i], 0.35 * static_cast<double>(i) / 4, 1e-12);
    const auto albums = run.values(&CatalogCreationState::albumProgress);
    // The unresolved album files nothing and counts nothing: A + P is still 5.
    ASSERT_EQ(albums.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(albums[i], 0.40 + 0.05 * static_cast<double>(i) / 5, 1e-12);
    EXPECT_EQ(count("SELECT count(*) FROM ZASSET"), 4);
    EXPECT_EQ(run.result->versionCount().actual, 4);
    // Each version's derivative, from the master file when the source has no previews.
    EXPECT_EQ(count("SELECT count(*) FROM ZGENERICALBUM WHERE ZTITLE = 'a1' AND ZCACHEDCOUNT = 2"), 1);
    std::size_t derivatives = 0;
    for (const auto& entry : fs::recursive_directory_iterator(library() / "resources" / "derivatives"))
        derivatives += entry.path().string().ends_with("_1_105_c.jpeg");
    EXPECT_EQ(derivatives, 4u);
}

// Readers list folders in an order of their own: a folder listed before its parent still lies in it,
// each folder is written once, and a cycle of parents neither loops nor loses a folder.
TEST_F(NewApplePhotosExport, FoldersLieInTheirParentsWhateverOrderTheyAreListed) {
    const auto folder = [&](const char* uuid, std::optional<std::string> parent) {
        reader->_folders.push_back(std::make_shared<FakeOrganizable>(uuid, std::move(parent), uuid));
    };
    folder("inner", "middle");
    folder("middle", "outer");
    folder("outer", std::nullopt);
    folder("beside", "outer");
    folder("loopA", "loopB");
    folder("loopB", "loopA");
    const auto run = exportLibrary();
    ASSERT_TRUE(run.completed) << run.error;
    for (const auto* title : {"inner", "middle", "outer", "beside", "loopA", "loopB"})
        EXPECT_EQ(count(fmt::format("SELECT count(*) FROM ZGENERICALBUM WHERE ZTITLE = '{}'", title)), 1)
            << title;
    const auto liesIn = [&](const char* child, const char* parent) {
        return count(fmt::format("SELECT count(*) FROM ZGENERICALBUM c JOIN ZGENERICALBUM p ON "
                                 "c.ZPARENTFOLDER = p.Z_PK WHERE c.ZTITLE = '{}' AND p.ZTITLE = '{}'",
                                 child, parent)) == 1;
    };
    EXPECT_TRUE(liesIn("inner", "middle"));
    EXPECT_TRUE(liesIn("middle", "outer"));
    EXPECT_TRUE(liesIn("beside", "outer"));
    EXPECT_TRUE(liesIn("loopA", "loopB") != liesIn("loopB", "loopA")) << "one of the loop lies in the other";
}

TEST_F(NewApplePhotosExport, EditedVersionsGetPlistRenderAndQualityAlbum) {
    auto stack = std::make_shared<StoredAdjustmentStack>();
    PhotoDevelopmentAdjustment develop(CatalogType::Lightroom);
    develop.light.exposure = 0.7;
    stack->_developAdjustment = develop;
    const auto master = addPhoto("m1", stack);
    master->_rotation = 270;
    addPhoto("m2");
    photos().embedMediaInLibrary = true;
    const auto run = exportLibrary();
    ASSERT_TRUE(run.completed) << run.error;

    // Embedded: the copy is named by the asset's UUID in its one-character folder, "jpeg" for "JPG".
    std::vector<fs::path> originals, plists, renders;
    for (const auto& entry : fs::recursive_directory_iterator(library())) {
        const auto name = entry.path().filename().string();
        if (entry.path().parent_path().parent_path().filename() == "originals")
            originals.push_back(entry.path());
        if (name.ends_with(".plist") && entry.path().string().find("renders") != std::string::npos)
            plists.push_back(entry.path());
        if (name.ends_with("_1_201_a.jpeg"))
            renders.push_back(entry.path());
    }
    ASSERT_EQ(originals.size(), 2u);
    for (const auto& path : originals) {
        EXPECT_EQ(path.extension(), ".jpeg");
        EXPECT_EQ(path.parent_path().filename().string(), path.filename().string().substr(0, 1));
    }
    ASSERT_EQ(plists.size(), 1u);
    ASSERT_EQ(renders.size(), 1u);
    const auto document = PHAdjustmentContainer::load(plists[0]);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->smartToneSettings()->offsetExposure, 0.7);
    EXPECT_EQ(count("SELECT count(*) FROM ZGENERICALBUM WHERE ZTITLE = '" +
                    creator->APPROX_CONVERSION_COLLECTION + "' AND ZCACHEDCOUNT = 1"),
              1);
    EXPECT_EQ(count("SELECT count(*) FROM ZGENERICALBUM WHERE ZTITLE = '" +
                    creator->EXACT_CONVERSION_COLLECTION + "'"),
              0);
}

// The build ships no mapping model, so asking for them must not report predictions that never ran:
// the result says the models were left out and, for a pair that has models, that the slider values
// went over unmapped.
TEST_F(NewApplePhotosExport, WithoutLoadableModelsTheResultSaysTheModelsWereNotUsed) {
    if (!ModelLocator::shared()->foundModels().empty())
        GTEST_SKIP() << "models found in " << ModelLocator::shared()->modelFolder();
    using State = CatalogCreatorMLUsageState;
    const struct {
        CatalogType source;
        bool asked;
        State state;
        bool unmapped;
    } cases[] = {
        {CatalogType::Lightroom, true, State::disabledByCreator, true},
        {CatalogType::LuminarNeo, true, State::disabledByCreator, true},
        {CatalogType::Aperture, true, State::disabledByCreator, true},
        // No pair of models leads from Photos to Photos: nothing to call unmapped.
        {CatalogType::NewApplePhotos, true, State::disabledByCreator, false},
        {CatalogType::Lightroom, false, State::Off, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(catalog_type::untranslatedDescription(c.source)) +
                     (c.asked ? " asked" : " not asked"));
        reader->type = c.source;
        // A folder of its own each time: the media folders of the run before are not empty.
        const std::string name = "Run" + std::to_string(index++);
        options = NewApplePhotosCatalogCreatorOptions::make(name, (folder.path() / name).string());
        options.adjustDevelopSettingsUsingML = c.asked;
        const auto run = exportLibrary();
        ASSERT_TRUE(run.completed) << run.error;
        ASSERT_TRUE(run.result);
        EXPECT_EQ(run.result->stateOfML(), c.state);
        const auto pair = ModelPair::of(c.source, CatalogType::NewApplePhotos);
        ASSERT_EQ(pair.has_value(), c.source != CatalogType::NewApplePhotos);
        std::size_t issues = 0;
        if (pair) {
            const auto issue = unmappedAdjustmentsIssue(*pair);
            issues = run.result->issueCount(issue.category, issue.subCategory);
        }
        EXPECT_EQ(issues, c.unmapped ? 1u : 0u);
    }
}

TEST_F(NewApplePhotosExport, RefusedMastersAreIssuesAndOthersGoOn) {
    addPhoto("ok");
    auto missing = std::make_shared<Photo>("gone", (folder.path() / "in" / "gone.jpg").string());
    reader->_masters.push_back(missing);
    reader->_versions.push_back(std::make_shared<FakeVersion>("gone-v", "gone", true));
    auto pdf = std::make_shared<Photo>("pdf", writeJpeg(folder.path() / "in" / "doc.PDF"));
    reader->_masters.push_back(pdf);
    reader->_versions.push_back(std::make_shared<FakeVersion>("pdf-v", "pdf", true));
    auto orphan = std::make_shared<Photo>("orphan", writeJpeg(folder.path() / "in" / "orphan.jpg"));
    reader->_masters.push_back(orphan);
    reader->_versions.push_back(std::make_shared<FakeVersion>("orphan-v", "orphan", false));
    const auto run = exportLibrary();
    ASSERT_TRUE(run.completed) << run.error;
    // The master whose file is missing is no refusal: it is kept as a reference to its path.
    EXPECT_EQ(count("SELECT count(*) FROM ZASSET"), 2);
    const auto text = run.result->csvReport();
    EXPECT_NE(text.find("Not copied: the file is not at " + (folder.path() / "in" / "gone.jpg").string() +
                        "; kept as a reference"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("PDF"), std::string::npos) << text;
    EXPECT_NE(text.find("orphan.jpg"), std::string::npos) << text;
}

// A photo kept as a reference to a file that is not on this machine has nothing to make its preview
// of: its placeholder is what the reference means, an information row naming the photo, not a failed
// step. The preview of a file that is here but no picture still fails.
TEST_F(NewApplePhotosExport, APreviewThatCannotBeMadeOfAMasterNotHereIsNoFailure) {
    struct FiledVersion : FakeVersion {
        using FakeVersion::FakeVersion;
        std::string path;
        std::optional<std::string> masterPath() const override { return path; }
    };
    const auto add = [&](const std::string& uuid, const fs::path& file) {
        reader->_masters.push_back(std::make_shared<Photo>(uuid, file.string()));
        auto version = std::make_shared<FiledVersion>(uuid + "-v", uuid, true);
        version->path = file.string();
        reader->_versions.push_back(version);
    };
    add("here", writeJpeg(folder.path() / "in" / "here.jpg"));
    // The test's own folder, where no such file was ever made.
    add("gone", folder.path() / "in" / "gone.jpg");
    const fs::path broken = folder.path() / "in" / "broken.jpg";
    std::ofstream(broken) << "not a picture";
    add("broken", broken);
    const auto run = exportLibrary();
    ASSERT_TRUE(run.completed) << run.error;
    const CatalogCreatorResult& result = *run.result;
    EXPECT_EQ(count("SELECT count(*) FROM ZASSET"), 3);

    std::map<std::string, std::string> notes;
    if (const auto* issues = result.issues(CatalogCreatorIssueCategory::catalogContent))
        for (const auto& [sub, objects] : *issues)
            if (sub.text().find("No preview") != std::string::npos)
                for (const auto& object : objects)
                    notes[object.name()] += sub.text();
    EXPECT_EQ(notes,
              (std::map<std::string, std::string>{
                  {"gone.jpg",
                   "No preview was made: the file is not on this machine, so a placeholder stands in"}}))
        << result.csvReport();
    std::vector<std::string> failures;
    if (const auto* issues = result.issues(CatalogCreatorIssueCategory::taskError))
        for (const auto& [sub, objects] : *issues)
            for (const auto& object : objects)
                failures.push_back(object.failureText());
    ASSERT_EQ(failures.size(), 1u) << result.csvReport();
    EXPECT_NE(failures.front().find("broken.jpg"), std::string::npos) << failures.front();
}

TEST_F(NewApplePhotosExport, VideosOnlyWhenAsked) {
    auto video = std::make_shared<FakeVideo>("clip");
    fs::create_directories(folder.path() / "in");
    std::ofstream(folder.path() / "in" / "clip.MOV") << "movie";
    video->_videoPath = (folder.path() / "in" / "clip.MOV").string();
    reader->_videos.push_back(video);
    for (const bool ignore : {true, false}) {
        SCOPED_TRACE(ignore);
        fs::remove_all(folder.path() / "Out");
        options.ignoreVideos = ignore;
        photos().embedMediaInLibrary = true;
        const auto run = exportLibrary();
        ASSERT_TRUE(run.completed) << run.error;
        const auto messages = run.messages();
        const bool converting = std::count(messages.begin(), messages.end(),
                                           NewApplePhotosCreatorMessages::convertingVideos.resolved()) > 0;
        EXPECT_EQ(converting, !ignore);
        EXPECT_EQ(count("SELECT count(*) FROM ZASSET WHERE ZKIND = 1"), ignore ? 0 : 1);
    }
}

TEST_F(NewApplePhotosExport, EveryCancellationEndsTheStreamOnceAndLeavesNoLibrary) {
    // During the files: the previews after the running one are being written ahead.
    enum class When { beforeThePasses, duringTheMasters, duringTheTasks, duringTheFiles };
    for (const When when :
         {When::beforeThePasses, When::duringTheMasters, When::duringTheTasks, When::duringTheFiles}) {
        SCOPED_TRACE(static_cast<int>(when));
        reader->_masters.clear();
        reader->_versions.clear();
        fs::remove_all(folder.path() / "Out");
        const auto second = [&] {
            addPhoto("m1");
            return addPhoto("m2");
        }();
        beforeExport = {};
        if (when == When::beforeThePasses)
            beforeExport = [&] { coordinator->cancel([] {}); };
        if (when == When::duringTheMasters)
            second->onPath = [&] { coordinator->cancel([] {}); };
        bool cancelled = false;
        const auto run = exportLibrary([&](const CatalogCreationState& state) {
            if (when == When::duringTheTasks && !cancelled && state.mainProgress &&
                *state.mainProgress > 0.4 && *state.mainProgress < 1) {
                cancelled = true;
                coordinator->cancel([] {});
            }
            if (when == When::duringTheFiles && !cancelled && state.mainProgress &&
                *state.mainProgress >=
                    database_writer_phase::step(DatabaseWriterPhase::fileOperations).start &&
                *state.mainProgress < 1) {
                cancelled = true;
                coordinator->cancel([] {});
            }
        });
        EXPECT_EQ(run.terminalEvents, 1);
        EXPECT_FALSE(run.completed);
        EXPECT_EQ(run.completions, 1);
        ASSERT_TRUE(run.result);
        EXPECT_TRUE(run.result->isCancelled);
        EXPECT_FALSE(coordinator->isCancelled());
        EXPECT_FALSE(fs::exists(library()));
        // What the run's tasks filed for later ones goes with the library.
        EXPECT_FALSE(creator->entityGenerator());
        EXPECT_FALSE(creator->keywordRows());
    }
}

// Each index of a library as (table, name, statement), sorted.
std::vector<std::string> indexesOf(const fs::path& database) {
    Database db(database);
    std::vector<std::string> indexes;
    db.forEachRow("SELECT tbl_name || '|' || name || '|' || ifnull(sql, '') FROM sqlite_master "
                  "WHERE type = 'index' ORDER BY 1",
                  {}, [&](const Row& row) {
                      indexes.push_back(row.get<std::string>(0));
                      return true;
                  });
    return indexes;
}

// A task that takes the name of one of the assets' indexes while the run has it dropped (had the index
// been there, the table could not be made and the task alone would fail).
class TakesAnIndexName final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    std::string description() const override { return "TakesAnIndexName"; }
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext&, TaskFilings&,
                          ConversionCoordinator&) override {
        db.execute("CREATE TABLE ZASSET_ZCLOUDFEEDASSETSENTRY_INDEX (value TEXT)");
        return TaskResult::make(true);
    }
};

// The assets' indexes wait for the end of the run, and the finished library has every index of its
// template with the template's own statement; an index that cannot be built again ends the run as
// failed, and no library is left.
TEST_F(NewApplePhotosExport, TheLibraryEndsWithEveryIndexOfItsTemplate) {
    addPhoto("m1");
    addPhoto("m2");
    const fs::path prepared = folder.path() / "Prepared";
    {
        auto options = NewApplePhotosCatalogCreatorOptions::make("Empty", prepared.string());
        auto empty = NewApplePhotosCatalogCreator::create(&options);
        empty->prepare();
    }
    const auto templateIndexes =
        indexesOf(prepared / "Empty" / "Empty.photoslibrary" / "database" / "Photos.sqlite");
    ASSERT_GT(templateIndexes.size(), 100u);
    {
        // A trigger looks assets up by their attributes row, and a unique index refuses a task's
        // duplicate row: both stay all run.
        Database db(prepared / "Empty" / "Empty.photoslibrary" / "database" / "Photos.sqlite");
        std::set<std::string> deferred;
        for (const auto& index : NewApplePhotosDatabaseTask::deferrableIndexes(db))
            deferred.insert(index.name);
        EXPECT_GT(deferred.size(), 50u);
        EXPECT_TRUE(deferred.count("ZASSET_ZCLOUDFEEDASSETSENTRY_INDEX"));
        EXPECT_FALSE(deferred.count("ZASSET_ZADDITIONALATTRIBUTES_INDEX"));
        EXPECT_FALSE(
            deferred.count("Z_InternalResource_UNIQUE_asset_resourceType_version_recipeID_compactUTI"));
    }
    const auto run = exportLibrary();
    ASSERT_TRUE(run.completed) << run.error;
    EXPECT_EQ(count("SELECT count(*) FROM ZASSET"), 2);
    EXPECT_EQ(indexesOf(library() / "database" / "Photos.sqlite"), templateIndexes);
    Database db(library() / "database" / "Photos.sqlite");
    EXPECT_EQ(db.fetchValue<std::string>("PRAGMA integrity_check"), "ok");

    fs::remove_all(folder.path() / "Out");
    bool planted = false;
    const auto failed = exportLibrary([&](const CatalogCreationState& state) {
        if (planted || !state.mainProgress ||
            *state.mainProgress >=
                database_writer_phase::step(DatabaseWriterPhase::databaseOperations).start ||
            coordinator->coreTasks().size() < 3)
            return;
        coordinator->add(std::make_shared<TakesAnIndexName>(), CoordinatorTaskType::coreTask);
        planted = true;
    });
    ASSERT_TRUE(planted);
    EXPECT_FALSE(failed.completed);
    EXPECT_NE(failed.error.find("ZASSET_ZCLOUDFEEDASSETSENTRY_INDEX"), std::string::npos) << failed.error;
    ASSERT_TRUE(failed.result);
    EXPECT_TRUE(failed.result->failure());
    EXPECT_FALSE(fs::exists(library()));
}

// While the file tasks run, the indexes of the tables written before them are built on the export's
// connection, left to it by the tasks; those of the tables the later tasks write wait for them.
TEST_F(NewApplePhotosExport, TheIndexesOfFinishedTablesAreBuiltWhileTheFilesAreWritten) {
    addPhoto("m1");
    addPhoto("m2");
    std::map<std::string, std::size_t> builtByTable;
    std::size_t deferredOfFinishedTables = 0;
    bool planted = false;
    const auto run = exportLibrary([&](const CatalogCreationState&) {
        if (planted || !coordinator || coordinator->coreTasks().size() < 3)
            return;
        planted = true;
        coordinator->add(
            FakeFileTask("looks",
                         [&](CoordinatorTaskContext&, ConversionCoordinator&) {
                             const auto path = *creator->databaseURL();
                             // As the template listed them when the library was prepared.
                             std::map<std::string, std::string> tableOf;
                             for (const auto& index : creator->deferrableIndexes())
                                 tableOf[index.name] = index.table;
                             for (const auto& [name, table] : tableOf)
                                 if (table == "ZASSET" || table == "ZADDITIONALASSETATTRIBUTES")
                                     ++deferredOfFinishedTables;
                             // The thread is not waited for: it is given a while.
                             for (int tries = 0; tries < 400; ++tries) {
                                 builtByTable.clear();
                                 Database db(path);
                                 db.forEachRow(
                                     "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'", {},
                                     [&](const Row& row) {
                                         if (tableOf.count(row.get<std::string>(0)))
                                             ++builtByTable[row.get<std::string>(1)];
                                         return true;
                                     });
                                 if (builtByTable["ZASSET"] + builtByTable["ZADDITIONALASSETATTRIBUTES"] ==
                                     deferredOfFinishedTables)
                                     break;
                                 ::usleep(25'000);
                             }
                             return TaskResult::make(true);
                         }),
            CoordinatorTaskType::coreTask);
    });
    ASSERT_TRUE(planted);
    ASSERT_TRUE(run.completed) << run.error;
    EXPECT_GT(deferredOfFinishedTables, 50u);
    EXPECT_EQ(builtByTable["ZASSET"] + builtByTable["ZADDITIONALASSETATTRIBUTES"], deferredOfFinishedTables);
    EXPECT_EQ(builtByTable["ZINTERNALRESOURCE"], 0u);
    EXPECT_EQ(builtByTable["ZFILESYSTEMBOOKMARK"], 0u);
    // Every index is there at the end, as the template has it.
    Database db(library() / "database" / "Photos.sqlite");
    EXPECT_EQ(db.fetchValue<std::string>("PRAGMA integrity_check"), "ok");
}

TEST_F(NewApplePhotosExport, EachVersionPointsToOneFileAndCopiesNeverCollide) {
    // Referenced where it lies (its file is not here): no copy.
    auto referenced = std::make_shared<Photo>("r", "/Photos/a.JPG");
    // Copied beside the library: one copy per master, and a second master of the same name gets its own.
    auto first = std::make_shared<Photo>("m1", writeJpeg(folder.path() / "in" / "a.jpg"));
    auto twin = std::make_shared<Photo>("m2", writeJpeg(folder.path() / "other" / "a.jpg"));
    // An edited version of a master turned by 270 degrees: its plist records orientation 8.
    auto turned = std::make_shared<Photo>("e", "/in/e.jpg");
    turned->_rotation = 270;
    auto stack = std::make_shared<StoredAdjustmentStack>();
    stack->_straightenAdjustment = StraightenAdjustment(CatalogType::Lightroom, true, 2);
    auto edited = std::make_shared<FakeVersion>("e-v", "e", true);
    edited->_adjustments = stack;
    reader->_masters = {referenced, first, twin, turned};
    reader->_versions = {std::make_shared<FakeVersion>("r-v", "r", true),
                         std::make_shared<FakeVersion>("m1-v", "m1", true),
                         std::make_shared<FakeVersion>("m1-w", "m1", false),
                         std::make_shared<FakeVersion>("m2-v", "m2", true), edited};
    creator = NewApplePhotosCatalogCreator::create(&options);
    creator->prepare();
    coordinator = ConversionCoordinator::make(reader, creator);
    ASSERT_TRUE(readSource(coordinator));
    coordinator->setWritten(WrittenPhotos::decide(coordinator->source(), creator->options(), {}));
    auto& generator = *creator->entityGenerator();
    ASSERT_TRUE(generator.createEntity(creator->masterFolderURL()->string(), "location"));
    NewApplePhotosFolderHelper helper(creator->destination()->folder(*creator->masterFolderURL()),
                                      creator->entityGenerator(), FolderLayoutType::Flat);
    CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    for (const auto& master : *coordinator->source().masters())
        creator->processMasterAndVersion(master, *coordinator, result, &helper);
    std::vector<std::shared_ptr<FileKitCopyItemTask>> copies;
    std::vector<std::int64_t> orientations;
    for (const auto& task : coordinator->fileTasks()) {
        if (auto copy = std::dynamic_pointer_cast<FileKitCopyItemTask>(task))
            copies.push_back(copy);
        if (auto plist = std::dynamic_pointer_cast<NewApplePhotosPlistFileTask>(task))
            orientations.push_back(plist->originalOrientationValue.value_or(0));
    }
    const auto destination = [&](const std::string& uuid) {
        return generator.entity(uuid, "destinations")->data;
    };

    EXPECT_EQ(destination("r-v"), "/Photos/a.JPG");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(destination("m1-v"), destination("m1-w"));
    EXPECT_EQ(destination("m1-v"), (*creator->masterFolderURL() / "a.jpg").string());
    EXPECT_NE(destination("m2-v"), destination("m1-v"));
    EXPECT_EQ(destination("m2-v").rfind(creator->masterFolderURL()->string() + "/", 0), 0u);
    EXPECT_EQ(fs::path(destination("m2-v")).filename(), "a.jpg");
    // Each copy writes down what it made under its photo, and takes a free name if its own is taken.
    for (const auto& copy : copies) {
        ASSERT_TRUE(copy->photo);
        EXPECT_FALSE(copy->allowCollisions);
        EXPECT_EQ((copy->toFolder.path() / copy->planned().name()).string(),
                  destination(copy->photo->uuid() + "-v"));
    }
    EXPECT_EQ(orientations, std::vector<std::int64_t>{8});
}

// MARK: The preview task

class NewApplePhotosPreviewTask : public ::testing::Test {
protected:
    struct PreviewsSource : FakeFullReader, public virtual HasPreviews {
        std::optional<VersionPreviews> previews;
        std::optional<VersionPreviews> allPreviews(const VersionDefinition&) override { return previews; }
        std::optional<VersionPreview> fullSizePreview(const VersionDefinition&) override {
            return std::nullopt;
        }
    };
    void SetUp() override {
        coordinator = ConversionCoordinator::make(source, nullptr);
        ASSERT_TRUE(readSource(coordinator));
    }
    VersionPreview preview(PreviewQuality quality, int width) {
        VersionPreview made;
        made.quality = quality;
        made.path = writeJpeg(folder.path() / ("p" + std::to_string(width) + ".jpg"));
        // Each preview has its own width, so the written file tells which was chosen.
        CGImage::blank(width, 10)->writeJPEG(*made.path, false, false, 0.8);
        return made;
    }
    std::int64_t widthOf(const fs::path& path) {
        const auto image = ImageUtilities::cgImage(path);
        return image ? image->width() : -1;
    }
    // The preview task writing at `destination`, in the test's folder claimed as a run's destination.
    TaskResultPtr run(const fs::path& destination, bool reportsPlaceholder = true) {
        if (!out)
            out.emplace(folder.path());
        NewApplePhotosCopyPreviewTask task(
            version,
            DestinationPlace{out->folder(destination.parent_path()), destination.filename().string()},
            reportsPlaceholder);
        BareContext context;
        return task.run(context, *coordinator);
    }
    struct BareContext : CoordinatorTaskContext {
        std::string description() const override { return "bare"; }
    };

    TestFolder folder;
    std::optional<TestDestination> out;
    std::shared_ptr<PreviewsSource> source = std::make_shared<PreviewsSource>();
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::shared_ptr<FakeVersion> version = std::make_shared<FakeVersion>("v", "m", true);
};

TEST_F(NewApplePhotosPreviewTask, ChoosesTheSmallestPreviewAboveSmallElseTheLargest) {
    struct Case {
        std::vector<std::pair<PreviewQuality, int>> previews;
        int chosenWidth;
    };
    const Case cases[] = {
        {{{PreviewQuality::smallSize, 20}, {PreviewQuality::fullSize, 40}, {PreviewQuality::largeSize, 30}},
         30},
        {{{PreviewQuality::miniSize, 10}, {PreviewQuality::smallSize, 20}}, 20},
    };
    int n = 0;
    for (const auto& c : cases) {
        VersionPreviews previews;
        for (const auto& [quality, width] : c.previews)
            previews[quality] = preview(quality, width);
        source->previews = previews;
        const fs::path destination = folder.path() / ("out" + std::to_string(n++) + ".jpeg");
        const auto result = run(destination);
        EXPECT_TRUE(result->success());
        EXPECT_EQ(result->previewIncrement(), 1);
        EXPECT_EQ(widthOf(destination), c.chosenWidth);
    }
}

TEST_F(NewApplePhotosPreviewTask, FallbacksAndRefusals) {
    // No stored preview: a picture made from the master file, whatever its size, is a success that
    // counts no stored preview; it is the master's picture, not the placeholder.
    struct FiledVersion : FakeVersion {
        using FakeVersion::FakeVersion;
        std::optional<std::string> path;
        std::optional<std::string> masterPath() const override { return path; }
    };
    const struct { int width, height; } masters[] = {{400, 300}, {64, 48}, {1, 1}};
    for (const auto& master : masters) {
        SCOPED_TRACE(std::to_string(master.width) + "x" + std::to_string(master.height));
        auto filed = std::make_shared<FiledVersion>("v", "m", true);
        filed->path = (folder.path() / ("master" + std::to_string(master.width) + ".jpg")).string();
        ASSERT_TRUE(CGImage::blank(master.width, master.height)->writeJPEG(*filed->path, false, false, 0.8));
        version = filed;
        const fs::path made = folder.path() / ("made" + std::to_string(master.width) + ".jpeg");
        const auto result = run(made);
        EXPECT_TRUE(result->success()) << result->failureReason().value_or("");
        EXPECT_EQ(result->previewIncrement().value_or(0), 0);
        EXPECT_EQ(widthOf(made), master.width);
    }

    // Nothing to decode (no master file, or one that is no picture): the placeholder picture,
    // reported by the task asked to report it and by no other.
    auto unreadable = std::make_shared<FiledVersion>("v", "m", true);
    unreadable->path = (folder.path() / "broken.jpg").string();
    std::ofstream(*unreadable->path) << "not a picture";
    for (const std::shared_ptr<FakeVersion>& without :
         {std::make_shared<FakeVersion>("v", "m", true), std::shared_ptr<FakeVersion>(unreadable)}) {
        version = without;
        const fs::path placeholder = folder.path() / "placeholder.jpeg";
        fs::remove(placeholder);
        auto result = run(placeholder);
        EXPECT_EQ(result->failedTaskName(), "Preview Creation");
        EXPECT_EQ(result->failureReason(),
                  "no picture could be made of it, so a placeholder stands in until Photos makes one");
        EXPECT_TRUE(fs::is_regular_file(placeholder));
        const fs::path render = folder.path() / "render.jpeg";
        fs::remove(render);
        result = run(render, false);
        EXPECT_TRUE(result->success());
        EXPECT_TRUE(fs::is_regular_file(render));
    }
    version = std::make_shared<FakeVersion>("v", "m", true);
    TaskResultPtr result;

    // An existing file, or a link even to nothing, is left as it is, and named as what is in the way.
    const fs::path existing = folder.path() / "existing.jpeg";
    std::ofstream(existing) << "mine";
    const fs::path dangling = folder.path() / "dangling.jpeg";
    fs::create_symlink(folder.path() / "nowhere.jpeg", dangling);
    for (const auto& taken : {existing, dangling}) {
        result = run(taken);
        EXPECT_FALSE(result->success());
        EXPECT_EQ(result->failureReason(), "a file is already where the library keeps it");
    }
    std::string kept;
    std::ifstream(existing) >> kept;
    EXPECT_EQ(kept, "mine");
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere.jpeg"));

    // A folder the JPEG cannot be written into: the placeholder is tried, and the failure reported.
    VersionPreviews previews;
    previews[PreviewQuality::largeSize] = preview(PreviewQuality::largeSize, 30);
    source->previews = previews;
    const fs::path locked = folder.path() / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(locked.c_str(), W_OK) != 0) {
        result = run(locked / "x.jpeg");
        EXPECT_FALSE(result->success());
        EXPECT_EQ(result->failedTaskName(), "Preview Creation");
    }
    fs::permissions(locked, fs::perms::owner_all);

    // No version: nothing done.
    version = nullptr;
    EXPECT_TRUE(run(folder.path() / "none.jpeg")->success());
    EXPECT_FALSE(fs::exists(folder.path() / "none.jpeg"));
}

// The report names a preview that could not be made by its photo, as the user knows it, though the
// task lets go of its version once it ran; a task that succeeded keeps no name.
TEST_F(NewApplePhotosPreviewTask, AFailedPreviewIsNamedByItsPhoto) {
    version = std::make_shared<FakeVersion>("v", "m", true);
    version->_versionName = "Harbour at dawn";
    out.emplace(folder.path());
    NewApplePhotosCopyPreviewTask failing(version,
                                          DestinationPlace{out->destination->root(), "UUID_1_105_c.jpeg"});
    BareContext context;
    EXPECT_FALSE(failing.run(context, *coordinator)->success());
    EXPECT_FALSE(failing.version);
    const auto subject = failing.subject(coordinator->source());
    ASSERT_TRUE(subject);
    EXPECT_EQ(subject->kind, TaskSubject::Kind::preview);
    EXPECT_EQ(subject->name, "Harbour at dawn");

    source->previews = VersionPreviews{{PreviewQuality::largeSize, preview(PreviewQuality::largeSize, 30)}};
    NewApplePhotosCopyPreviewTask written(version,
                                          DestinationPlace{out->destination->root(), "written.jpeg"});
    EXPECT_TRUE(written.run(context, *coordinator)->success());
    EXPECT_EQ(written.subject(coordinator->source())->name, "");
}

} // namespace quor::testing
