/*
 * Runs the folder export end to end on a small fake catalog and checks the files it leaves on disk
 * and the report it returns. The fixture builds the catalog in a temporary folder, and a test
 * adjusts the reader, the options or the two hooks before calling exportWith. That call prepares a
 * coordinator, subscribes to the export, drains the main executor and hands back an Outcome with
 * the published states, the error and the result. Source files mostly hold their own uuid as text,
 * so reading a copy tells which master it came from. Main executor, container factory and
 * localization table are set globally, so the fixture installs them before each test.
 */
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;
using Issue = CatalogCreatorIssueSubCategory;
using Category = CatalogCreatorIssueCategory;

// A file that cannot be opened reads as an empty string, so comparing with expected text also
// proves that the file exists.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes calendar numbers and converts them to the offsets std::tm uses: 2021, 7, 4 becomes tm_year
// 121, tm_mon 6, tm_mday 4. With tm_isdst at -1, mktime works out daylight saving itself. Noon
// leaves twelve hours on either side, so an hour's shift cannot move the date into a neighbouring
// day folder.
Date localNoon(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return Date::since1970(static_cast<double>(std::mktime(&local)));
}

// Every file below `root`, as paths relative to it.
std::set<std::string> filesBelow(const fs::path& root) {
    std::set<std::string> files;
    // recursive_directory_iterator throws on a missing root, and several tests expect a kind
    // folder not to exist, so a missing root counts as holding no files.
    if (!fs::exists(root))
        return files;
    // Directories are skipped, so an empty folder does not show up here; tests about leftover
    // folders check the directories themselves.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(entry.path().lexically_relative(root).string());
    return files;
}

// What one run delivered through its callbacks. A cancelled run carries both an error and a
// result, while a run that fails on an inconsistent summary has an error and no result, so tests
// check the fields separately.
struct Outcome {
    std::vector<CatalogCreationState> states;
    bool completed = false;
    std::exception_ptr error;
    std::optional<CatalogCreatorResult> result;

    // Keeps the order of publication and skips states without a status, so a test can compare the
    // whole sequence of finished phases at once.
    std::vector<int> completions() const {
        std::vector<int> marks;
        for (const auto& s : states)
            if (s.completionStatus)
                marks.push_back(s.completionStatus->rawValue());
        return marks;
    }
    bool hasMessage(const std::string& text) const {
        return std::any_of(states.begin(), states.end(), [&](const auto& s) { return s.message == text; });
    }
};

// Each test gets a fresh instance, and with it a new temporary folder, catalog and executor. Tests
// change the reader after SetUp has built the standard catalog and before they call exportWith.
class FolderExport : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty table makes the texts independent of what another test loaded; expectations go
        // through localized() as well, so both sides resolve a key the same way.
        setLocalizationTable({});
        catalogLogCapture()->clear();
        executor = std::make_shared<ManualExecutor>();
        setMainExecutor(executor);
        factory = std::make_shared<FakeMetaContainerFactory>();
        setMetaContainerFactory(factory);
        out = folder.makeDirectory("out");
        buildCatalog();
    }
    void TearDown() override {
        // Both are process-wide settings; resetting them keeps later tests from using this
        // fixture's objects.
        setMetaContainerFactory(nullptr);
        setMainExecutor(nullptr);
    }

    // Writes the uuid as the content of the source file and appends the master to the reader, so
    // the order of calls is the order of the catalog. That order decides who keeps a contested
    // name: dsc comes before dsc2, so dsc stays DSC.jpg and dsc2 becomes DSC1.jpg. The returned
    // master can still be altered until the export starts.
    std::shared_ptr<FolderMaster> addMaster(const std::string& uuid, const std::string& file,
                                            std::optional<Date> date = std::nullopt,
                                            std::optional<std::string> project = std::nullopt,
                                            bool raw = false) {
        auto master = std::make_shared<FolderMaster>(uuid, folder.makeFile("src/" + file, uuid));
        master->_captureDate = date;
        master->_projectName = std::move(project);
        master->_isTrulyRaw = raw;
        reader->_masters.push_back(master);
        return master;
    }

    // A raw+JPEG pair on 4 July 2021 in project Trip, two DSC.jpg from two source folders (one without
    // date), a referenced master, a master without file; versions graded exact, with losses and
    // approximate; a copied video, a referenced one and one without file; two albums.
    void buildCatalog() {
        reader = std::make_shared<FolderReader>();
        july4 = localNoon(2021, 7, 4);
        addMaster("raw", "IMG_0001.CR2", july4, std::string("Trip"), true);
        addMaster("jpeg", "IMG_0001.JPG", july4, std::string("Trip"));
        addMaster("dsc", "DSC.jpg");
        addMaster("dsc2", "other/DSC.jpg", localNoon(2021, 1, 4));
        // Not copied unless copyReferencedMasterFiles is set, so by default this master counts as
        // lost.
        addMaster("ref", "ref.jpg")->_fileIsReference = true;
        auto pathless = std::make_shared<FolderMaster>("pathless", "gone.jpg");
        // Without a path there is nothing to copy, but the name gone.jpg must still turn up in the
        // report.
        pathless->_masterPath.reset();
        reader->_masters.push_back(pathless);

        // Tied to the master raw. Its stack is graded as losing something, which under WhenLossy
        // is what makes the export ask for a preview.
        auto lossy = std::make_shared<FakeVersion>("v-lossy", "raw");
        AdjustmentGradingFacts redEye;
        redEye.redEyeAdjustment = AdjustmentGradingFacts::Counted{true, 1};
        lossy->_adjustments = std::make_shared<GradedStack>(redEye);
        // Graded approximate, not lossy, so no preview is requested although the reader has one on
        // offer. The version is then listed by name as missing in the destination.
        auto approximate = std::make_shared<FakeVersion>("v-approx", "jpeg");
        AdjustmentGradingFacts light;
        light.developAdjustment = AdjustmentGradingFacts::Develop{};
        light.developAdjustment->light = AdjustmentGradingFacts::Activity{true, true};
        approximate->_adjustments = std::make_shared<GradedStack>(light);
        auto broken = std::make_shared<FakeVersion>("v-broken", "dsc");
        // Shares the lossy stack so that a preview is asked for here too; the reader then fails to
        // deliver it, which ends up as corrupted source data.
        broken->_adjustments = lossy->_adjustments;
        // The flagged v-raw is the own version of master raw: the raw's sidecar is written from
        // it, and it is lost if the raw's copy fails.
        reader->_versions = {std::make_shared<FakeVersion>("v-raw", "raw", true), lossy, approximate, broken};
        reader->previewFiles = {{"v-lossy", folder.makeFile("previews/lossy.jpg", "preview")},
                                {"v-approx", folder.makeFile("previews/approx.jpg", "preview")}};
        reader->brokenPreviews = {"v-broken"};

        auto clip = std::make_shared<FolderVideo>("clip", folder.makeFile("src/clip.mov", "movie"));
        clip->_captureDate = july4;
        clip->_projectName = "Trip";
        auto referencedClip = std::make_shared<FolderVideo>("refclip", folder.makeFile("src/refclip.mov"));
        referencedClip->_fileIsReference = true;
        auto lostClip = std::make_shared<FolderVideo>("lostclip", "x");
        lostClip->_videoPath.reset();
        reader->_videos = {clip, referencedClip, lostClip};
        reader->_albums = {std::make_shared<FakeOrganizable>("a1", std::nullopt, "Holidays"),
                           std::make_shared<FakeOrganizable>("a2", std::nullopt, "Family")};

        // The summary is set by hand and does not follow the lists. Tests that clear or extend the
        // reader's masters, versions or videos leave these numbers as they are.
        reader->info.photoCount = CatalogPhotoCount{2, 5, 0, 1, 4};
        reader->info.videoCount = CatalogVideoCount{3, 0, 0, 0};
        reader->info.albumCount = 2;
    }

    // Common starting point with sidecars on and previews for lossy versions only. It returns a
    // value, so a test can change its copy without touching other runs.
    CatalogCreatorOptions options(FolderLayoutType layout) {
        auto o = FoldersCatalogCreatorOptions::make("Export", out.string(), layout);
        o.exportSidecarXMP = true;
        o.previewImportType = PreviewImportType::WhenLossy;
        return o;
    }

    // Runs one complete export and returns what it published. Creator and coordinator are new for
    // each call, while reader, destination and hooks carry over, so a test that calls this twice
    // must itself clear whatever should not accumulate.
    Outcome exportWith(const CatalogCreatorOptions& o) {
        auto creator = FoldersCatalogCreator::make(o);
        creator->setVolumeProvider(volumes);
        // Held in the fixture rather than locally so that a hook can cancel the running export and
        // a test can inspect its file tasks afterwards.
        coordinator = ConversionCoordinator::make(reader, creator);
        bool prepared = false;
        // Preparation has to finish inside subscribe, as the executor is not drained before the
        // check. An error here is swallowed and shows only as prepared staying false.
        coordinator->prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {},
                                         [&] { prepared = true; });
        EXPECT_TRUE(prepared);
        // Runs between preparing and exporting, so a trigger installed here cannot be set off by
        // anything the preparation asks of the reader.
        if (onPrepared)
            onPrepared();
        Outcome outcome;
        coordinator->exportCatalog([&](const CatalogCreatorResult& r) { outcome.result = r; })
            .subscribe(
                [&](const CatalogCreationState& s) {
                    // The state is stored after this test, so the list is empty for the first
                    // state alone and the hook fires once per run.
                    if (outcome.states.empty() && onStarted)
                        onStarted();
                    outcome.states.push_back(s);
                },
                [&](std::exception_ptr e) { outcome.error = e; }, [&] { outcome.completed = true; });
        // The callbacks write to the local outcome by reference, so the work queued on the main
        // executor has to be finished before the function returns.
        executor->drain();
        return outcome;
    }

    fs::path root() const { return out / "Export"; }
    fs::path masters() const { return root() / foldersMastersFolderName(); }
    fs::path videos() const { return root() / foldersVideosFolderName(); }
    fs::path previews() const { return root() / foldersPreviewsFolderName(); }

    TestFolder folder;
    fs::path out;
    Date july4;
    std::shared_ptr<FolderReader> reader;
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::shared_ptr<ManualExecutor> executor;
    std::shared_ptr<FakeMetaContainerFactory> factory;
    // Called by exportWith once preparation is done and before the export is subscribed to.
    std::function<void()> onPrepared;
    // Once the run has decided what becomes of every file and before anything is copied.
    std::function<void()> onStarted;
    // Not owned: a test that sets it must keep the provider alive until exportWith has returned.
    const VolumeProvider* volumes = nullptr;

    // The source file `name` becomes a FIFO once the run has started: the copy the run decided on
    // fails.
    void turnIntoAFifoOnceStarted(const std::string& name) {
        // The name is captured by value because the lambda runs long after this function has
        // returned. The regular file must go first, as mkfifo fails on an existing path. Swapping
        // it only after the start matters: a source missing beforehand is reported as not copied
        // and never becomes a failed task.
        onStarted = [this, name] {
            fs::remove(folder.path() / name);
            ASSERT_EQ(::mkfifo((folder.path() / name).c_str(), 0644), 0);
        };
    }
};

TEST_F(FolderExport, exportsTheCatalogInEveryLayout) {
    struct Case {
        FolderLayoutType layout;
        std::string pairFolder; // where the raw+JPEG pair of 4 July 2021, project Trip, goes
        std::string undated;    // where DSC.jpg without date or project goes
    };
    const std::string untitled = untitledProjectName();
    const std::string kUndated = std::string("???") + "/";
    // Month and day folders are not padded (2021/7/4), but the combined day folder is
    // (2021-07-04). DSC.jpg has neither date nor project: a layout with a date puts it straight
    // into the undated folder, with no project level above, and only the pure project layout uses
    // the untitled name.
    const std::vector<Case> cases = {
        {FolderLayoutType::Flat, "", ""},
        {FolderLayoutType::YearMonth, "2021/7/", kUndated},
        {FolderLayoutType::YearMonthDay, "2021/7/4/", kUndated},
        {FolderLayoutType::ProjectYearMonth, "Trip/2021/7/", kUndated},
        {FolderLayoutType::ProjectYearMonthDay, "Trip/2021/7/4/", kUndated},
        {FolderLayoutType::Project, "Trip/", untitled + "/"},
        {FolderLayoutType::YearYearMonthDay, "2021/2021-07-04/", kUndated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(folder_layout_type::name(c.layout)));
        // A leftover tree would make the next layout's copies take numbered names, as in the test
        // of a second export.
        fs::remove_all(root());
        const Outcome outcome = exportWith(options(c.layout));
        ASSERT_TRUE(outcome.completed);
        ASSERT_TRUE(outcome.result);
        const auto files = filesBelow(masters());
        for (const auto& name : {"IMG_0001.CR2", "IMG_0001.xmp", "IMG_0001.JPG", "IMG_0001.JPG.xmp"})
            EXPECT_TRUE(files.count(c.pairFolder + name)) << c.pairFolder + name;
        // The raw holds the plain sidecar name, so the JPEG's sidecar keeps its full file name in
        // front of .xmp. The raw's sidecar describes its own version v-raw; the JPEG has no such
        // version and is described by the master itself.
        EXPECT_EQ(contents(masters() / (c.pairFolder + "IMG_0001.xmp")), "<xmp entity='v-raw'/>");
        EXPECT_EQ(contents(masters() / (c.pairFolder + "IMG_0001.JPG.xmp")), "<xmp entity='jpeg'/>");
        EXPECT_TRUE(files.count(c.undated + "DSC.jpg"));
        EXPECT_TRUE(files.count(c.undated + "DSC.xmp"));
        // Only the preview of the lossy version goes out, beside its master's sub-folder.
        EXPECT_EQ(filesBelow(previews()), std::set<std::string>{c.pairFolder + "lossy.jpg"});
        // Videos under their own root, in the same layout.
        EXPECT_EQ(filesBelow(videos()),
                  (std::set<std::string>{c.pairFolder + "clip.mov", c.pairFolder + "clip.xmp"}));
        // raw, jpeg, dsc and dsc2 are copied; the referenced master and the one without a path are
        // not.
        EXPECT_EQ(outcome.result->masterCount().actual, 4);
        EXPECT_EQ(outcome.result->videoCount().actual, 1);
        EXPECT_EQ(outcome.result->previewsCount(), 1);
    }
}

TEST_F(FolderExport, sameNamesAreRenamedWithMatchingSidecars) {
    const Outcome outcome = exportWith(options(FolderLayoutType::Flat));
    ASSERT_TRUE(outcome.completed);
    const auto files = filesBelow(masters());
    EXPECT_EQ(files,
              (std::set<std::string>{"IMG_0001.CR2", "IMG_0001.xmp", "IMG_0001.JPG", "IMG_0001.JPG.xmp",
                                     "DSC.jpg", "DSC.xmp", "DSC1.jpg", "DSC1.xmp"}));
    EXPECT_EQ(contents(masters() / "DSC.jpg"), "dsc");
    EXPECT_EQ(contents(masters() / "DSC1.jpg"), "dsc2");
    EXPECT_EQ(contents(masters() / "DSC1.xmp"), "<xmp entity='dsc2'/>");
    // The JPEG's second sidecar name is told in the report, against the JPEG.
    const auto* content = outcome.result->issues(Category::catalogContent);
    // issues() returns a pointer that the loop dereferences, so the test has to stop here if it is
    // null.
    ASSERT_TRUE(content);
    std::vector<std::string> noted;
    for (const auto& [subCategory, objects] : *content)
        if (subCategory.kind() == Issue::Kind::info)
            for (const auto& object : objects)
                noted.push_back(object.objectText());
    EXPECT_EQ(noted, std::vector<std::string>{"IMG_0001.JPG"});
}

TEST_F(FolderExport, manyCopiesOfOneNameAreNumberedInTheSourcesOrder) {
    // Copies are made ahead of their turn on other threads: their names still follow the source.
    for (int i = 0; i < 60; ++i)
        addMaster("m" + std::to_string(i), "many/" + std::to_string(i) + "/IMG.JPG");
    auto o = options(FolderLayoutType::Flat);
    // With sidecars off the folder holds copies alone, which lets the total at the end be checked
    // as 60 + 4.
    o.exportSidecarXMP = false;
    const Outcome outcome = exportWith(o);
    ASSERT_TRUE(outcome.completed);
    for (int i = 0; i < 60; ++i) {
        // The first master keeps the plain name and the next ones count from 1: m0 is IMG.JPG, m1
        // is IMG1.JPG, m59 is IMG59.JPG. Each file's content shows whether the number went to the
        // right master.
        const std::string name = i == 0 ? "IMG.JPG" : "IMG" + std::to_string(i) + ".JPG";
        EXPECT_EQ(contents(masters() / name), "m" + std::to_string(i)) << name;
    }
    EXPECT_EQ(filesBelow(masters()).size(), 60u + 4u); // and the catalog's own four, nothing else
}

TEST_F(FolderExport, publishesItsPhasesAndAFullReport) {
    const Outcome outcome = exportWith(options(FolderLayoutType::YearMonth));
    ASSERT_TRUE(outcome.completed);
    ASSERT_FALSE(outcome.states.empty());
    // A second creator, never run, made only to read its start and end messages.
    auto creator = FoldersCatalogCreator::make(options(FolderLayoutType::YearMonth));
    EXPECT_EQ(outcome.states.front().message, creator->START_MESSAGE);
    EXPECT_EQ(outcome.states.back().message, creator->END_MESSAGE);
    EXPECT_EQ(outcome.states.back().mainProgress, 1.0);
    EXPECT_EQ(outcome.completions(), (std::vector<int>{3, 4, 8, 16}));
    EXPECT_TRUE(outcome.hasMessage(localized("FolderExport.ConvertingAllCollections")));
    std::vector<double> albumProgress;
    for (const auto& s : outcome.states)
        if (s.albumProgress)
            albumProgress.push_back(*s.albumProgress);
    // Progress is published before an album is handled, as index over count: 0/2 and 1/2 for the
    // two albums, so 1.0 does not appear.
    EXPECT_EQ(albumProgress, (std::vector<double>{0.0, 0.5}));
    for (const auto& s : outcome.states) {
        if (s.masterProgress) {
            EXPECT_LT(*s.masterProgress, 0.35);
        }
    }

    const auto& result = *outcome.result;
    EXPECT_FALSE(result.isCancelled);
    EXPECT_EQ(result.issueCount(Category::catalogContent, Issue::missingDataInSource()),
              2u); // pathless master, lost clip
    EXPECT_EQ(result.issueCount(Category::catalogContent, Issue::corruptedDataInSource()),
              1u); // broken preview
    // Every object is converted or listed: the referenced master and clip (not copied without the
    // option), the master and clip without a file, the version graded approximate (no preview asked
    // for), the version whose preview broke, both albums. So no count is reported as a mismatch.
    EXPECT_EQ(result.masterCount(), (CatalogCreatorResult::Count{6, 4, 2}));
    // The second number is what arrived, the third what is listed as lost. v-raw travels in its
    // master's file and v-lossy goes out as a preview, which makes 2; v-approx and v-broken make
    // the other 2.
    EXPECT_EQ(result.versionCount(), (CatalogCreatorResult::Count{4, 2, 2}));
    EXPECT_EQ(result.videoCount(), (CatalogCreatorResult::Count{3, 1, 2}));
    EXPECT_EQ(result.albumsCount(), (CatalogCreatorResult::Count{2, 0, 2}));
    for (const auto type :
         {CatalogObjectType::master, CatalogObjectType::version, CatalogObjectType::videoMaster,
          CatalogObjectType::videoVersion, CatalogObjectType::album})
        EXPECT_TRUE(result.count(type)->reconciles()) << catalog_object_type::key(type);
    // rfind with position 0 can match only at the start, so this rejects descriptions that begin
    // with the word.
    for (const auto& [description, count] : result.issueCountsByDescription(Category::catalogContent))
        EXPECT_EQ(description.rfind("Mismatch", 0), std::string::npos) << description;
    // v-broken is not counted here, since it is already listed as corrupted source data.
    EXPECT_EQ(result.issueCount(Category::catalogContent,
                                Issue::missingDataInDestination(
                                    localized("CatalogCreator.Message.Folders.MissingVersions"))),
              1u); // the approximate version, by name
    // The master ref and the video refclip.
    EXPECT_EQ(result.issueCount(Category::catalogContent,
                                Issue::missingDataInDestination(
                                    localized("CatalogCreator.Message.Folders.ReferencedNotCopied"))),
              2u);
    EXPECT_EQ(result.issueCount(
                  Category::catalogContent,
                  Issue::missingDataInDestination(localized("CatalogCreator.Message.Folders.MissingAlbums"))),
              2u);
    EXPECT_EQ(result.issueCount(Category::catalogContent,
                                Issue::message(fillLocalizedFormat(
                                    localized("CatalogCreator.Message.NumberPreviewsExported"), {"1"}))),
              1u);
    EXPECT_GT(result.issueCounts(Category::timing).second, 0u);
    const std::string report = result.csvReport();
    EXPECT_NE(report.find("gone.jpg"), std::string::npos);
    // One request each for v-lossy and v-broken. v-raw has no adjustments and v-approx is not
    // lossy, so the reader is not asked about them.
    EXPECT_EQ(reader->askedQualities,
              (std::vector<PreviewQuality>{PreviewQuality::fullSize, PreviewQuality::fullSize}));
}

TEST_F(FolderExport, writesTheBestPreviewAtOrAboveTheWritersMinimum) {
    // Offers a smaller file for the same version, so that picking the wrong one shows in both the
    // name and the content of the exported preview.
    reader->smallPreviewFiles = {{"v-lossy", folder.makeFile("previews/lossy-small.jpg", "small")}};
    for (const auto& [quality, minimum] : std::vector<std::pair<PreviewImportQuality, PreviewQuality>>{
             {PreviewImportQuality::AnySize, PreviewQuality::miniSize},
             {PreviewImportQuality::LargeSize, PreviewQuality::largeSize}}) {
        SCOPED_TRACE(static_cast<int>(quality));
        fs::remove_all(out);
        fs::create_directories(out);
        // The reader is shared by both rounds and appends to this list, so without clearing it the
        // second round would see four requests.
        reader->askedQualities.clear();
        auto o = options(FolderLayoutType::Flat);
        o.previewImportQuality = quality;
        const Outcome outcome = exportWith(o);
        ASSERT_TRUE(outcome.completed);
        EXPECT_EQ(reader->askedQualities, (std::vector<PreviewQuality>{minimum, minimum}));
        // The full-size preview, not the small one beside it.
        std::ifstream copied(previews() / "lossy.jpg");
        std::stringstream text;
        text << copied.rdbuf();
        EXPECT_EQ(text.str(), "preview");
        EXPECT_FALSE(fs::exists(previews() / "lossy-small.jpg"));
    }
}

TEST_F(FolderExport, aCancelDuringTheMastersEndsTheRunAsCancelled) {
    bool cancelCompletionRan = false;
    // Third in the catalog, after raw and jpeg, so the cancel arrives with two masters already
    // walked and others still to come.
    auto dsc = std::dynamic_pointer_cast<FolderMaster>(reader->_masters[2]);
    auto o = options(FolderLayoutType::Flat);
    o.exportSidecarXMP = false;
    // Nested on purpose: the outer hook runs after preparation and arms the inner one, which
    // cancels when the export asks for this master's file name.
    onPrepared = [&] { dsc->onFileName = [&] { coordinator->cancel([&] { cancelCompletionRan = true; }); }; };
    const Outcome outcome = exportWith(o);
    EXPECT_FALSE(outcome.completed);
    ASSERT_TRUE(outcome.error);
    try {
        // An exception_ptr can be examined only by rethrowing it. An exception of another type is
        // not caught here and fails the test.
        std::rethrow_exception(outcome.error);
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.code(), CatalogCreatorError::Code::cancelled);
    }
    ASSERT_TRUE(outcome.result);
    // The result is delivered although the run ended with an error, and it carries the cancelled
    // mark.
    EXPECT_TRUE(outcome.result->isCancelled);
    EXPECT_TRUE(cancelCompletionRan);
    // The coordinator's own flag is down again once the run is over; the result is where the
    // cancel stays recorded.
    EXPECT_FALSE(coordinator->isCancelled());
    EXPECT_EQ(outcome.states.back().mainProgress, 1.0);
    // The masters up to the one being walked when the cancel came were handed over (three copies
    // and a preview); nothing ran.
    EXPECT_EQ(coordinator->fileTasks().size(), 4u);
    EXPECT_FALSE(fs::exists(masters()));
}

TEST_F(FolderExport, aSecondExportIntoTheSameFolderIsKeptApart) {
    ASSERT_TRUE(exportWith(options(FolderLayoutType::Flat)).completed);
    const auto first = filesBelow(root());
    const Outcome second = exportWith(options(FolderLayoutType::Flat));
    ASSERT_TRUE(second.completed);
    const auto both = filesBelow(root());
    // Nothing is overwritten or skipped, so the second run adds as many files as the first. The
    // number goes behind the stem: IMG_0001 becomes IMG_00011, and DSC becomes DSC2 because the
    // first run already used DSC and DSC1.
    EXPECT_EQ(both.size(), 2 * first.size());
    for (const auto& name :
         {"IMG_00011.CR2", "IMG_00011.xmp", "IMG_00011.JPG", "IMG_00011.JPG.xmp", "DSC2.jpg", "DSC2.xmp"})
        EXPECT_TRUE(both.count(std::string(foldersMastersFolderName()) + "/" + name)) << name;
    EXPECT_EQ(contents(masters() / "IMG_0001.xmp"), "<xmp entity='v-raw'/>");
    EXPECT_EQ(contents(masters() / "IMG_00011.xmp"), "<xmp entity='v-raw'/>");
    EXPECT_EQ(second.result->masterCount().actual, 4);
}

TEST_F(FolderExport, hostileNamesStayInsideTheDestination) {
    reader->_masters.clear();
    reader->_versions.clear();
    reader->_videos.clear();
    // Parent steps, a separator, a name of 404 bytes, one accented name in composed and in
    // decomposed form, a bare parent reference and an empty name. All are catalog names only; the
    // source files are plainly called h0.jpg to h6.jpg.
    const std::vector<std::string> names = {
        "../../x", "a/b", std::string(400, 'n') + ".jpg", "caf\xC3\xA9.jpg", "cafe\xCC\x81.jpg", "..", ""};
    int i = 0;
    for (const auto& name : names) {
        auto master = addMaster("h" + std::to_string(i), "h" + std::to_string(i) + ".jpg", july4,
                                std::string("../../evil"));
        master->_originalFileName = name;
        ++i;
    }
    addMaster("nfc", "caf\xC3\xA9.jpg", july4, std::string("a/b"));
    addMaster("nfd", "cafe\xCC\x81.jpg", july4, std::string("a/b"));
    for (auto layout : {FolderLayoutType::Project, FolderLayoutType::ProjectYearMonthDay}) {
        fs::remove_all(root());
        const Outcome outcome = exportWith(options(layout));
        ASSERT_TRUE(outcome.completed);
        // Seven names plus the two masters added after the loop make 9, so no master may be
        // dropped because of its name.
        EXPECT_EQ(outcome.result->masterCount().actual, static_cast<std::int64_t>(names.size() + 2));
        EXPECT_EQ(outcome.result->issueCounts(Category::taskError).second, 0u);
    }
    // Nothing outside the export, every name a single component of bounded length.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        const auto relative = entry.path().lexically_relative(folder.path()).string();
        EXPECT_TRUE(relative.rfind("src", 0) == 0 || relative.rfind("out", 0) == 0 ||
                    relative.rfind("previews", 0) == 0)
            << relative;
        EXPECT_LE(entry.path().filename().string().size(), 255u);
    }
    // 9 copies and 9 sidecars make 18; the tree is removed before each layout.
    EXPECT_EQ(filesBelow(out).size(), 2 * (names.size() + 2)); // copies and sidecars of the last layout only
}

// A folder on the way that is a link leading out (the masters root, or a project folder) stops the
// copies and their sidecars alike: nothing is written outside the destination.
TEST_F(FolderExport, sidecarsNeverLeaveTheDestinationThroughLinks) {
    const fs::path outside = folder.makeDirectory("outside");
    const std::vector<std::pair<FolderLayoutType, fs::path>> cases = {
        {FolderLayoutType::Flat, masters()}, {FolderLayoutType::Project, masters() / "Trip"}};
    for (const auto& [layout, link] : cases) {
        // remove_all deletes a symlink itself and does not follow it, so the outside folder
        // survives between the rounds.
        fs::remove_all(root());
        fs::create_directories(link.parent_path());
        // A relative link is resolved from the folder that contains it, hence the target is
        // computed from the link's parent.
        fs::create_symlink(fs::relative(outside, link.parent_path()), link);
        const Outcome outcome = exportWith(options(layout));
        ASSERT_TRUE(outcome.completed);
        // In the project layout only the raw and the JPEG of Trip go through the link, so two
        // failures are the least to expect; in the flat layout every copy is affected.
        EXPECT_GE(outcome.result->issueCounts(Category::taskError).second, 2u);
        // The message is evaluated only when the expectation fails, and then the set has a first
        // element to show.
        EXPECT_TRUE(filesBelow(outside).empty()) << *filesBelow(outside).begin();
    }
}

// Names of 255 bytes keep their sidecars: the sidecar's name is cut like the copy's, keeping ".xmp"
// (and, for the second name, the copy's extension).
TEST_F(FolderExport, longNamesKeepTheirSidecars) {
    reader->_masters.clear();
    reader->_versions.clear();
    reader->_videos.clear();
    const std::string stem(250, 'L');
    // 253 + 2 gives a name of exactly 255 bytes. Its sidecar would need 253 + 4 = 257, so the stem
    // is cut to 251.
    addMaster("long", "a.jpg", july4)->_originalFileName = std::string(253, 'n') + ".j";
    addMaster("raw", "b.CR2", july4, std::nullopt, true)->_originalFileName = stem + ".CR2";
    addMaster("jpeg", "b.JPG", july4)->_originalFileName = stem + ".JPG";
    const Outcome outcome = exportWith(options(FolderLayoutType::Flat));
    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.result->issueCounts(Category::taskError).second, 0u) << outcome.result->csvReport();
    EXPECT_EQ(contents(masters() / (std::string(251, 'n') + ".xmp")), "<xmp entity='long'/>");
    EXPECT_EQ(contents(masters() / (stem + ".xmp")), "<xmp entity='raw'/>");
    // The plain sidecar name belongs to the raw, where 250 + 4 = 254 fits uncut. The JPEG's needs
    // ".JPG.xmp", and 250 + 8 = 258 is too long, so its stem is cut to 247.
    EXPECT_EQ(contents(masters() / (std::string(247, 'L') + ".JPG.xmp")), "<xmp entity='jpeg'/>");
    for (const auto& name : filesBelow(masters()))
        EXPECT_LE(name.size(), 255u);
}

// A RAW on a disk that is not connected is not copied, so it holds no name in the tree: the JPEG of
// its name takes the plain sidecar name, in every layout, and only the RAW's row says anything.
TEST_F(FolderExport, aRawNotCopiedLeavesThePlainSidecarNameToItsJpeg) {
    // Removed before the run, so the export finds it missing when it decides what to copy; no copy
    // is planned and no name is reserved.
    fs::remove(folder.path() / "src/IMG_0001.CR2");
    for (const auto layout : {FolderLayoutType::Flat, FolderLayoutType::YearMonthDay}) {
        SCOPED_TRACE(std::string(folder_layout_type::name(layout)));
        fs::remove_all(root());
        const std::string day = layout == FolderLayoutType::Flat ? "" : "2021/7/4/";
        const Outcome outcome = exportWith(options(layout));
        ASSERT_TRUE(outcome.completed);
        ASSERT_TRUE(outcome.result);
        const auto files = filesBelow(masters());
        EXPECT_FALSE(files.count(day + "IMG_0001.CR2"));
        EXPECT_EQ(contents(masters() / (day + "IMG_0001.xmp")), "<xmp entity='jpeg'/>");
        EXPECT_FALSE(files.count(day + "IMG_0001.JPG.xmp"));
        const std::string csv = outcome.result->csvReport();
        // A JPEG given the longer sidecar name is noted in the report; here it has the plain name,
        // so that note must be absent.
        EXPECT_EQ(csv.find("IMG_0001.JPG.xmp"), std::string::npos) << csv;
        EXPECT_NE(csv.find("IMG_0001.CR2"), std::string::npos) << csv;
    }
}

// A master whose copy failed gets no sidecar: there is nothing beside it to describe.
TEST_F(FolderExport, aFailedCopyGetsNoSidecar) {
    turnIntoAFifoOnceStarted("src/IMG_0001.JPG");
    const Outcome outcome = exportWith(options(FolderLayoutType::Flat));
    ASSERT_TRUE(outcome.completed);
    const auto files = filesBelow(masters());
    EXPECT_FALSE(files.count("IMG_0001.JPG"));
    EXPECT_FALSE(files.count("IMG_0001.JPG.xmp"));
    // The raw and its sidecar are untouched by the failure of the JPEG that shares their stem.
    EXPECT_TRUE(files.count("IMG_0001.xmp"));
    EXPECT_TRUE(files.count("DSC.xmp"));
    EXPECT_EQ(outcome.result->issueCounts(Category::taskError).second, 1u) << outcome.result->csvReport();
    // The failed copy, listed among the errors, is a lost master: the counts still reconcile.
    EXPECT_EQ(outcome.result->masterCount(), (CatalogCreatorResult::Count{6, 3, 3}));
    EXPECT_EQ(outcome.result->issueCount(Category::catalogContent,
                                         Issue::mismatchCount(CatalogObjectType::master, 6, 3)),
              0u);
}

// A master's own version lives in its file: when that copy fails, the version is lost with it, listed by
// the failed copy; a version whose preview cannot be exported is lost too.
TEST_F(FolderExport, aFailedCopyTakesTheVersionsInItsFileWithIt) {
    turnIntoAFifoOnceStarted("src/IMG_0001.CR2");
    // The reader still hands out this path, so the preview is planned and fails only because the
    // file is no longer there.
    fs::remove(folder.path() / "previews/lossy.jpg");
    const Outcome outcome = exportWith(options(FolderLayoutType::Flat));
    ASSERT_TRUE(outcome.completed);
    const auto& result = *outcome.result;
    EXPECT_GE(result.issueCounts(Category::taskError).second, 1u) << result.csvReport();
    EXPECT_EQ(result.masterCount(), (CatalogCreatorResult::Count{6, 3, 3}));
    // v-raw with its master, v-lossy with its preview; v-approx and v-broken listed by name.
    EXPECT_EQ(result.versionCount(), (CatalogCreatorResult::Count{4, 0, 4}));
    EXPECT_EQ(result.previewsCount(), 0);
}

TEST_F(FolderExport, aMasterThatCannotBeCopiedIsReportedByName) {
    // It must exist as a regular file when the run decides what to copy; only then does the later
    // swap produce a failed copy instead of a row for a missing file.
    folder.makeFile("src/pipe.jpg", "pipe");
    turnIntoAFifoOnceStarted("src/pipe.jpg");
    auto pipe = std::make_shared<FolderMaster>("pipe", folder.path() / "src/pipe.jpg");
    reader->_masters.push_back(pipe);
    const Outcome outcome = exportWith(options(FolderLayoutType::Flat));
    ASSERT_TRUE(outcome.completed);
    EXPECT_GE(outcome.result->issueCounts(Category::taskError).second, 1u);
    const std::string report = outcome.result->csvReport();
    EXPECT_NE(report.find("pipe.jpg"), std::string::npos) << report;
    EXPECT_FALSE(fs::exists(masters() / "pipe.jpg"));
}

// Masters and videos whose files are gone (a disk not connected): each is one row saying it was not
// copied, with the place looked at, and counts as lost with the versions in its file; no copy is tried,
// so no failed task stands beside it and nothing is written for it.
TEST_F(FolderExport, aMissingFileIsOneNotCopiedRowPerObject) {
    fs::remove(folder.path() / "src/IMG_0001.JPG");
    fs::remove(folder.path() / "src/IMG_0001.CR2");
    fs::remove(folder.path() / "src/clip.mov");
    const Outcome outcome = exportWith(options(FolderLayoutType::Flat));
    ASSERT_TRUE(outcome.completed);
    const auto& result = *outcome.result;
    EXPECT_EQ(result.issueCounts(Category::taskError).second, 0u) << result.csvReport();
    // dsc and dsc2 arrive; raw, jpeg, ref and the pathless master are lost.
    EXPECT_EQ(result.masterCount(), (CatalogCreatorResult::Count{6, 2, 4}));
    EXPECT_EQ(result.videoCount().actual, 0);
    const std::string report = result.csvReport();
    for (const char* file : {"src/IMG_0001.JPG", "src/IMG_0001.CR2", "src/clip.mov"}) {
        const std::string where = (folder.path() / file).string();
        const auto first = report.find(where);
        EXPECT_NE(first, std::string::npos) << file << "\n" << report;
        // Searching on from one past the first hit proves that the path is named once. If there
        // was no first hit, npos + 1 wraps to 0 and this check passes, leaving the failure to the
        // expectation before it.
        EXPECT_EQ(report.find(where, first + 1), std::string::npos) << file << "\n" << report;
    }
    const auto files = filesBelow(root());
    for (const char* name : {"IMG_0001.JPG", "IMG_0001.CR2", "IMG_0001.xmp", "IMG_0001.JPG.xmp", "clip.mov"})
        EXPECT_FALSE(files.count(std::string(foldersMastersFolderName()) + "/" + name)) << name;
    EXPECT_TRUE(files.count(std::string(foldersMastersFolderName()) + "/DSC.jpg"));
}

// When none of the files is there, nothing is copied and no folder planned for a copy stays empty;
// a folder that was there before the run stays, empty or not.
TEST_F(FolderExport, aRunThatCopiedNothingLeavesNoEmptyFolder) {
    for (const char* file :
         {"src/IMG_0001.JPG", "src/IMG_0001.CR2", "src/DSC.jpg", "src/other/DSC.jpg", "src/clip.mov"})
        fs::remove(folder.path() / file);
    // Created ahead of the run and empty, so it shows whether the tidying removes only folders
    // that the run itself planned.
    fs::create_directories(videos() / "kept");
    auto o = options(FolderLayoutType::YearMonth);
    // Previews come from files that are still there; switching them off is what makes this a run
    // that copies nothing.
    o.previewImportType = PreviewImportType::Never;
    const Outcome outcome = exportWith(o);
    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.result->masterCount().actual, 0) << outcome.result->csvReport();
    EXPECT_FALSE(fs::exists(masters()));
    EXPECT_TRUE(fs::is_directory(videos() / "kept"));
    std::set<std::string> left;
    // Collects folders as well as files, unlike filesBelow, because leftover folders are the point
    // here.
    for (const auto& entry : fs::recursive_directory_iterator(root()))
        left.insert(entry.path().lexically_relative(root()).string());
    EXPECT_EQ(left, (std::set<std::string>{foldersVideosFolderName(),
                                           std::string(foldersVideosFolderName()) + "/kept"}));
}

// A referenced master recorded on a Mac volume ("/Volumes/<name>/…") is copied from where that volume
// is mounted here, and its sidecar is written beside the copy.
TEST_F(FolderExport, macVolumePathsAreCopiedFromTheMountedVolume) {
    reader->_masters.clear();
    reader->_versions.clear();
    reader->_videos.clear();
    // Stands in for the place where the volume is mounted. The volume's name in the recorded path
    // is matched, and the rest, Day 1/A001.jpg, is looked up below this folder.
    const fs::path mount = folder.makeDirectory("mnt/Shoot 0000");
    folder.makeFile("mnt/Shoot 0000/Day 1/A001.jpg", "on the shoot disk");
    auto master = std::make_shared<FolderMaster>("a001", "/Volumes/Shoot 0000/Day 1/A001.jpg");
    master->_fileIsReference = true;
    reader->_masters.push_back(master);
    FakeVolumeProvider provider;
    provider.volumes = {FakeVolumeProvider::volume("/", "System"),
                        FakeVolumeProvider::volume(mount.string(), "Shoot 0000")};
    // The provider is a local of this test and must outlive the export, since the fixture keeps a
    // plain pointer.
    volumes = &provider;
    auto o = options(FolderLayoutType::Flat);
    // The master is a reference, so without this option it would be listed as not copied and its
    // path would not matter.
    o.copyReferencedMasterFiles = true;
    const Outcome outcome = exportWith(o);
    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.result->masterCount().actual, 1) << outcome.result->csvReport();
    EXPECT_EQ(contents(masters() / "A001.jpg"), "on the shoot disk");
    EXPECT_EQ(contents(masters() / "A001.xmp"), "<xmp entity='a001'/>");
}

TEST_F(FolderExport, emptyCatalogAndMissingSummary) {
    reader->_masters.clear();
    reader->_versions.clear();
    reader->_videos.clear();
    reader->_albums.clear();
    auto o = options(FolderLayoutType::YearMonth);
    o.previewImportType = PreviewImportType::Never;
    const Outcome empty = exportWith(o);
    ASSERT_TRUE(empty.completed);
    // A run that copied nothing leaves its tree without empty kind folders.
    EXPECT_TRUE(fs::is_directory(root()));
    EXPECT_FALSE(fs::exists(masters()));
    EXPECT_FALSE(fs::exists(previews()));
    // The same sequence as for the full catalog: phases with nothing to do still report their
    // completion.
    EXPECT_EQ(empty.completions(), (std::vector<int>{3, 4, 8, 16}));
    EXPECT_TRUE(empty.hasMessage(localized("FolderExport.MovingVideos")));
    EXPECT_EQ(
        empty.result->issueCount(Category::catalogContent,
                                 Issue::message(localized("CatalogCreator.Message.NoPreviewsExported"))),
        1u);

    // Only the summary loses its video count; the lists stay empty as before. That alone makes the
    // run fail, and unlike a cancelled run it delivers no result.
    reader->info.videoCount.reset();
    const Outcome inconsistent = exportWith(o);
    EXPECT_FALSE(inconsistent.result);
    ASSERT_TRUE(inconsistent.error);
    try {
        std::rethrow_exception(inconsistent.error);
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.code(), CatalogCreatorError::Code::inconsistentState);
    }
}

} // namespace
} // namespace quor
