// Apple Photos as a destination of the conversion screen's model: which sources offer it, and whole
// runs of the real Lightroom 5 catalog into a new Photos library with the Photos option set's embed,
// copy, layout and video choices, finished and cancelled.

#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/ConversionRunController.h"
#include "app/tests/support/AppTestSupport.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotosLibraryInvariants.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/UserDefaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::RecordingLogger;
using testing::TemporaryFolder;

// An offer rests on two things checked apart here: Photos is registered as a destination at all,
// and the pair of source and destination is supported. The pair decides what differs between the
// three cases.
TEST(PhotosDestinationTest, PhotosIsOfferedForALightroomSourceButNotForAPhotosOrTakeoutSource) {
    BrontavelCatalogTypeIOHelper sources;
    BrontavelCatalogTypeIOHelper destinations;
    registerAllowedCatalogTypes(sources, destinations);
    // Without Photos among the destinations the cases below would say nothing about the screen, so
    // the test stops here.
    ASSERT_TRUE(destinations.isAllowed(CatalogType::NewApplePhotos));
    // A destination tab shows for a source when the source's row lists the destination.
    const struct {
        CatalogType source;
        bool offered;
    } cases[] = {
        {CatalogType::Lightroom, true},
        {CatalogType::NewApplePhotos, false},
        {CatalogType::GooglePhotos, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(c.source));
        // Each source in the cases is one the application takes, so an `offered` of false comes
        // from the pair and not from an unknown source.
        EXPECT_TRUE(sources.isAllowed(c.source));
        EXPECT_EQ(isSupportedConversion(c.source, CatalogType::NewApplePhotos), c.offered);
    }
}

// Run as CTest runs it and by hand (the program is registered once more with no resource folder
// named): the writer refuses every destination when it cannot find its template.
TEST(PhotosDestinationTest, TheProgramFindsTheWritersTemplateAmongTheBuildsResources) {
    EXPECT_TRUE(Bundle::main().url("NewApplePhotosAppCatalogBase", "photoslibrary",
                                   "Assets/NewApplePhotosAppCatalogBase"))
        << Bundle::main().resourceURL();
}

// --- Whole runs -------------------------------------------------------------------------------------

class QuietAlerts : public AlertPresenter {
public:
    // Title and informative text: the latter says what the writer refused.
    std::vector<std::string> titles;
    // Answers at once with the first button, so a run never waits for a person. The recorded text
    // is how the tests learn that a run was refused.
    ModalResponse runModal(const AlertRequest& request) override {
        titles.push_back(request.messageText + ": " + request.informativeText);
        return ModalResponse::alertFirstButtonReturn;
    }
};

class SilentNotifier : public UserNotifier {
public:
    void deliver(const UserNotification&) override {}
};

class NoWorkspace : public Workspace {
public:
    // Reports success without opening anything, so a finished run brings up no window on the
    // machine that runs the tests.
    bool open(const fs::path&) override { return true; }
    bool activateFileViewerSelecting(const std::vector<fs::path>&) override { return true; }
};

// One object stands in for both views, the model's and the run controller's. Only the two endings
// of a run are counted; the other calls are accepted and dropped.
class CountingRunView : public ConversionView, public ConversionRunView {
public:
    void prepareLoadingLook(bool) override {}
    void resetSummaryDisplay() override {}
    void placeDroppedCatalogIcon(CatalogType) override {}
    void beginLoadingAppearance(bool) override {}
    void endLoadingAppearance(bool) override {}
    void updateTopBar(const std::optional<CatalogLocation>&) override {}
    void showBottomView(BottomViewType) override {}
    void resetProgressDisplay() override {}
    void applyConvertButtonLook(const ConvertButtonLook&) override {}
    void setConvertButtonEnabled(bool) override {}
    void applyDisplayMode(ConversionViewMode) override {}
    void showCatalogSummary(const CatalogSummaryDisplay&) override {}
    void showEstimate(const std::optional<EstimateDisplay>&) override {}
    void showTimeline(const std::vector<CountOnDate>&) override {}
    void clearTimeline() override {}
    void showLoadingError(const LoadingErrorDisplay&) override {}
    void showCancelled(const std::string&) override { ++cancelledShown; }
    void showFinished(const std::string&) override { ++finishedShown; }
    // The counts add up over the view's life, so a test that runs several conversions sets them
    // back itself.
    int cancelledShown = 0;
    int finishedShown = 0;
};

// The first of `folder`'s entries (below it) with the extension.
std::optional<fs::path> findBelow(const fs::path& folder, const std::string& extension) {
    // Directories are visited as well as files, which matters because a .photoslibrary package is
    // a directory. The extension is compared with its dot. The order of the walk is unspecified,
    // so the result is definite only when a single entry matches.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == extension)
            return entry.path();
    return std::nullopt;
}

// Takes the folder names from the writer's own default options, so the expected layout follows
// those defaults instead of repeating them as literals.
std::string defaultFolderName(bool videos) {
    const auto options = NewApplePhotosCatalogCreatorOptions::make("x", "/");
    const auto* part = options.familyOptions<NewApplePhotosCatalogCreatorOptions>();
    return videos ? part->VIDEO_FOLDER_NAME : part->MASTER_FOLDER_NAME;
}

// Builds a fresh source, model and controller for each test. Work meant for the main thread goes
// to a ManualExecutor, so the test has to pump it with runUntil or drain. The main executor and
// ConversionModel::shared() are process-wide, and TearDown puts both back.
class PhotosDestinationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        // Installed before the model and the controller exist, so that what they post to the main
        // thread lands in this queue from the start.
        setMainExecutor(main);
        source = folder.path() / "source";
        fs::create_directories(source);
        // Works on a copy, since the rows for the master folders are rewritten below.
        catalog = lightroom_test::copyRealCatalog(source, "Trip.lrcat");
        // The Mac's master folders, pointed at folders of this test that hold small pictures.
        const fs::path pictures = source / "Pictures" / "2013";
        const fs::path exports = source / "fb_vaasa";
        {
            // The block ends this connection before the source is snapshotted and before the
            // catalog helper opens the same file.
            Database db(catalog);
            // The slash is added by hand because string() gives the folder's path without one at
            // its end.
            db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                       {pictures.string() + "/"});
            db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                       {exports.string() + "/"});
        }
        // Four small pictures, the number of masters the runs are expected to write. The two .NEF
        // names hold JPEG data as well, so no raw file is needed.
        for (const auto& file : {pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7667.NEF",
                                 pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7674.NEF",
                                 exports / "_MAX3047.jpg", exports / "_MAX3065.jpg"}) {
            fs::create_directories(file.parent_path());
            ASSERT_TRUE(CGImage::blank(64, 48)->writeJPEG(file, false, false, 0.8));
        }
        // Taken after the last change made here and before the catalog is loaded, so that the
        // comparison in TearDown covers the loading and the run, and nothing of this setup.
        sourceBefore = lightroom_test::modificationTimes(source);
        sourceBytes = lightroom_test::snapshotFolder(source);

        // Defaults, cache and history lie in the temporary folder but outside `source`. They stay
        // apart from the user's own, and writing them does not upset the comparison of the source.
        defaults = std::make_unique<UserDefaults>(folder.path() / "defaults.json");
        cache =
            std::make_unique<CatalogCacheDatabase>(CatalogCacheConfiguration{folder.path() / "cache.realm"});
        history = std::make_unique<ConversionHistoryManager>(folder.path() / "history.json");
        ConversionScreenServices services;
        // The services take plain pointers; the fixture keeps the ownership and must outlive the
        // model that uses them.
        services.cache = cache.get();
        services.defaults = defaults.get();
        services.logger = log.logger;
        model = std::make_shared<ConversionScreenModel>(view, services);
        // The set the Photos pane binds its controls to.
        options = std::make_shared<NewApplePhotosConversionOptions>(CatalogType::NewApplePhotos);
        // The shared model and the fixture hold the same options object, so a value a test accepts
        // on `options` is the value the run reads.
        ConversionModel::shared().setConversionOptions(CatalogType::NewApplePhotos, options);
        model->catalogTypeDestination = CatalogType::NewApplePhotos;
        model->sourceCatalogType = CatalogType::Lightroom;
        // The catalog is loaded directly here, in place of the screen's own loading step, so the
        // model is ready to convert when SetUp ends.
        model->acHelper =
            CatalogHelperFactory::getCatalogHelper(catalog.string(), model->catalogHelperConfiguration());
        ASSERT_TRUE(model->acHelper && model->acHelper->Load());
        model->location =
            CatalogLocation(CatalogVolume::rootVolume(), CatalogType::Lightroom, "Trip", catalog);
        chosen = folder.path() / "chosen";
        fs::create_directories(chosen);
        model->destinationURL = chosen;

        ConversionRunServices run;
        run.alerts = alerts;
        run.notifier = std::make_shared<SilentNotifier>();
        run.workspace = std::make_shared<NoWorkspace>();
        run.history = history.get();
        run.skipAnalytics = true;
        run.logger = log.logger;
        // Calls back just before the export, when the library already exists on disk. A test can
        // hold the run at that point.
        run.beforeExport = [this] { gate(); };
        // The aliasing constructor with an empty owner gives a shared_ptr that points at `view`
        // without owning it. The controller can then never delete a member of the fixture.
        controller = std::make_shared<ConversionRunController>(
            model, std::shared_ptr<ConversionRunView>(std::shared_ptr<void>(), &view), run);
        // With two pages the first press moves on to the browse step and the second starts the
        // run, which is what pressConvertTwice relies on.
        controller->destinationPageCount = 2;
    }
    void TearDown() override {
        // Comes first: a test that failed while its run was held would otherwise sit here until
        // the gate's own wait ran out.
        releaseGate();
        main->runUntil([this] { return controller->runsInFlight() == 0; }, std::chrono::seconds(60));
        // Runs what the conversion still had queued while the controller and the model are alive
        // to receive it.
        main->drain();
        controller.reset();
        model.reset();
        // Drained once more for anything queued while those two were being destroyed, before the
        // executor is taken away.
        main->drain();
        setMainExecutor(nullptr);
        // The shared model outlives the fixture, so the options put there in SetUp must not reach
        // the next test.
        ConversionModel::shared().removeAll();
        // The source keeps its bytes and its times, whatever the run did.
        EXPECT_EQ(lightroom_test::snapshotFolder(source), sourceBytes);
        EXPECT_EQ(lightroom_test::changedTimes(sourceBefore, lightroom_test::modificationTimes(source)),
                  std::vector<std::string>{});
    }

    // The browse step, then the start.
    void pressConvertTwice() {
        controller->convertCatalog();
        controller->convertCatalog();
    }
    // Marks the arrival, then blocks the calling thread until the gate is open. With the gate
    // open, as it is by default, the predicate holds at once and the run passes through. After 20
    // seconds the run goes on regardless, so a forgotten gate cannot hang the program.
    void gate() {
        std::unique_lock lock(gateMutex);
        atGate = true;
        gateChanged.notify_all();
        gateChanged.wait_for(lock, std::chrono::seconds(20), [this] { return gateOpen; });
    }
    // The gate stays open once released: a later arrival does not stop, and the second release in
    // TearDown changes nothing.
    void releaseGate() {
        std::lock_guard lock(gateMutex);
        gateOpen = true;
        gateChanged.notify_all();
    }
    // Polled from the test's thread. The lock is free while the run waits, because wait_for gives
    // it up.
    bool isAtGate() {
        std::lock_guard lock(gateMutex);
        return atGate;
    }

    // Declared first and so destroyed last, after the defaults, cache and history that keep their
    // files in it.
    TemporaryFolder folder;
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<CatalogCacheDatabase> cache;
    std::unique_ptr<ConversionHistoryManager> history;
    RecordingLogger log;
    // Must stay above the model and the controller: both refer to it without owning it, and
    // members are destroyed from the bottom up.
    CountingRunView view;
    std::shared_ptr<QuietAlerts> alerts = std::make_shared<QuietAlerts>();
    std::shared_ptr<ConversionScreenModel> model;
    std::shared_ptr<NewApplePhotosConversionOptions> options;
    std::shared_ptr<ConversionRunController> controller;
    fs::path source;
    fs::path catalog;
    fs::path chosen;
    std::map<std::string, std::int64_t> sourceBefore;
    std::map<std::string, std::string> sourceBytes;
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool atGate = false;
    bool gateOpen = true;
};

TEST_F(PhotosDestinationRunTest, TheSetsEmbedCopyLayoutAndVideoChoicesShapeTheLibraryWritten) {
    // Where the master paths read back from the new library should lead: into the package, into
    // the folder beside it, or to the original files.
    enum class Masters { inLibrary, inMastersFolder, whereTheSourceHasThem };
    const struct {
        const char* what;
        ControlState embed;
        ControlState copy;
        FolderLayoutType layout;
        ControlState ignoreVideos;
        Masters masters;
        // The depth of the copied files below the masters folder (0: not copied).
        int depth;
    } cases[] = {
        {"embedded", ControlState::on, ControlState::off, FolderLayoutType::YearMonth, ControlState::off,
         Masters::inLibrary, 0},
        {"copied by year and month", ControlState::off, ControlState::on, FolderLayoutType::YearMonth,
         ControlState::off, Masters::inMastersFolder, 3},
        {"copied flat, videos left out", ControlState::off, ControlState::on, FolderLayoutType::Flat,
         ControlState::on, Masters::inMastersFolder, 1},
        // A copy wins over embedding, as the pane's radio pair allows only one of them.
        {"copied though embedding is on", ControlState::on, ControlState::on, FolderLayoutType::Flat,
         ControlState::on, Masters::inMastersFolder, 1},
        {"referenced", ControlState::off, ControlState::off, FolderLayoutType::YearMonth, ControlState::on,
         Masters::whereTheSourceHasThem, 0},
    };
    // All cases share one fixture, so each pass first undoes what the one before left behind: the
    // options, the state, the count of finished runs and the catalog helper.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options->embedMediaInLibrary.accept(c.embed);
        options->copyReferencedMasterFiles.accept(c.copy);
        options->targetFolderStructure.accept(c.layout);
        options->ignoreVideos.accept(c.ignoreVideos);
        // The wait below ends with the state at finished. It has to be idle again before the next
        // presses.
        model->idleState.accept(ConversionState::idle);
        view.finishedShown = 0;
        // The first case uses the helper loaded in SetUp. Each later one loads the catalog anew,
        // since the end of the loop drops it.
        if (!model->acHelper) {
            model->acHelper =
                CatalogHelperFactory::getCatalogHelper(catalog.string(), model->catalogHelperConfiguration());
            ASSERT_TRUE(model->acHelper && model->acHelper->Load());
        }
        pressConvertTwice();
        // An alert ends the wait at once: a refused run never finishes.
        ASSERT_TRUE(main->runUntil(
            [this] {
                // Finished takes three signs together: the state, the view's message and no run in
                // flight. With the state alone the checks could begin while the run was still
                // closing its files.
                return !alerts->titles.empty() ||
                       (model->idleState.value() == ConversionState::finished && view.finishedShown == 1 &&
                        controller->runsInFlight() == 0);
            },
            std::chrono::seconds(120)));
        ASSERT_EQ(alerts->titles, std::vector<std::string>{})
            << ::testing::PrintToString(log.lines(LogLevel::error));
        main->drain();

        // Each run writes to a folder of its own directly below the chosen one.
        const auto exportFolder = controller->runFolder();
        ASSERT_TRUE(exportFolder);
        ASSERT_EQ(exportFolder->parent_path(), chosen);
        const auto result = controller->catalogCreatorResult();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->masterCount().actual, 4);
        EXPECT_EQ(result->versionCount().actual, 4);

        const auto package = findBelow(*exportFolder, ".photoslibrary");
        ASSERT_TRUE(package);
        // Beside the run's two files: the library's folder, and the masters folder when the masters were
        // copied beside the library (the source has no video: no videos folder is left behind empty).
        std::set<std::string> expected = {conversionLogFileName, "conversion.log.csv",
                                          package->parent_path().filename().string()};
        if (c.masters == Masters::inMastersFolder)
            expected.insert(defaultFolderName(false));
        // Compared as whole sets, so an entry too many fails just as a missing one does.
        const auto names = folder.names(*exportFolder);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
        // The package lies exactly one folder below the run's folder, not beside the log files.
        EXPECT_EQ(package->parent_path().parent_path(), *exportFolder);

        const fs::path database = *package / "database" / "Photos.sqlite";
        // SQLite keeps these two files beside a database in WAL mode. Their absence means the main
        // file holds everything by itself. The check has to come before the database is opened
        // below, as opening it may create them again.
        EXPECT_FALSE(fs::exists(database.string() + "-wal"));
        EXPECT_FALSE(fs::exists(database.string() + "-shm"));
        {
            Database db(database);
            const auto triggers = testing::photosTriggerNames(db);
            // An empty list would mean the trigger names were not read, and the check on the next
            // line is given that list.
            EXPECT_FALSE(triggers.empty());
            EXPECT_EQ(testing::photosLibraryInvariantViolations(db, triggers), std::vector<std::string>{});
        }

        // Reads the library back through the application's own Photos reader, so the result does
        // not rest on the counts the writer reported.
        auto photos = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(*package, {});
        ASSERT_TRUE(photos);
        photos->Load();
        const auto masters = photos->masters(nullptr);
        EXPECT_EQ(masters.size(), 4u);
        const fs::path mastersFolder = *exportFolder / defaultFolderName(false);
        // The folder that must contain every master in this case.
        const fs::path root = c.masters == Masters::inLibrary         ? *package
                              : c.masters == Masters::inMastersFolder ? mastersFolder
                                                                      : source;
        for (const auto& master : masters) {
            const auto path = master->masterPath();
            ASSERT_TRUE(path);
            EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
            // rfind from position 0 tests for a prefix. The added slash keeps a sibling from
            // passing: for the root /t/source, the path /t/source2/a.jpg does not match.
            EXPECT_EQ(fs::path(*path).string().rfind(root.string() + "/", 0), 0u) << *path;
            if (c.depth > 0) {
                const auto relative = fs::path(*path).lexically_relative(mastersFolder);
                // Counts path components, the file name included: year/month/a.jpg gives 3 and
                // a.jpg in the flat layout gives 1.
                EXPECT_EQ(std::distance(relative.begin(), relative.end()), c.depth) << relative;
            }
        }
        // When nothing is copied, the masters folder may be missing or empty, but it may not hold
        // a file.
        if (c.masters != Masters::inMastersFolder && fs::exists(mastersFolder)) {
            EXPECT_TRUE(folder.names(mastersFolder).empty());
        }

        // Clears the run's output so that `chosen` is empty again for the next case.
        fs::remove_all(*exportFolder);
        model->acHelper.reset();
    }
}

// Holds the run at the gate, asks for the cancellation there and only then lets it go on. That
// makes the moment of the cancellation the same every time.
TEST_F(PhotosDestinationRunTest, ARunCancelledAfterTheLibraryWasMadeLeavesNothing) {
    // With copying on, the run has a masters folder to take back as well as the library.
    options->copyReferencedMasterFiles.accept(ControlState::on);
    // Closed before the run starts, or the run could pass the gate before the test looks.
    gateOpen = false;
    pressConvertTwice();
    ASSERT_TRUE(
        main->runUntil([this] { return isAtGate() || !alerts->titles.empty(); }, std::chrono::seconds(60)));
    ASSERT_EQ(alerts->titles, std::vector<std::string>{})
        << ::testing::PrintToString(log.lines(LogLevel::error));
    // Read while the run is held, to show that there is something on disk for the cancellation to
    // remove.
    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    // The writer made its library and media folders before the export begins.
    ASSERT_TRUE(findBelow(*exportFolder, ".photoslibrary"));

    controller->convertCatalog(); // running: the button cancels
    // Opened only after the cancellation was asked for, so the export cannot get ahead of it.
    releaseGate();
    ASSERT_TRUE(main->runUntil(
        [this] {
            // The files are examined next, so a changed state is not enough: no run may be in
            // flight either.
            return controller->runsInFlight() == 0 && model->idleState.value() != ConversionState::running &&
                   model->goBackState.value();
        },
        std::chrono::seconds(60)));
    main->drain();

    // A cancelled run goes back to idle and not to finished, so the screen can start another.
    EXPECT_EQ(model->idleState.value(), ConversionState::idle);
    EXPECT_EQ(view.cancelledShown, 1);
    EXPECT_EQ(view.finishedShown, 0);
    // The run took back all it made, its export folder too.
    EXPECT_EQ(folder.names(chosen), std::vector<std::string>{});
    EXPECT_FALSE(history->event(*model->location));
}

} // namespace
} // namespace quor
