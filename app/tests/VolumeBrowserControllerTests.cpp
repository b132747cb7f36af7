// The browser screen without widgets: discovery merges, filters and statuses, summaries, the reload,
// opening a catalog and the row actions, driven through a fake view and a fake search.

#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/UI/VolumeBrowser/DeepScanFinds.h"
#include "app/src/UI/VolumeBrowser/VolumeBrowserController.h"
#include "app/tests/support/AppTestSupport.h"
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Stands in for the screen and works both ways. The plain `rows`, `format`, `status` and `search`
// are read back by the controller through the const methods, so a test sets them to play the user.
// The rest records the last value the controller gave, except `inserted`, `reloads` and
// `scrolledTo`, which pile up. Assigning a new `FakeView` to the object clears them all at once
// and keeps its address valid for the controller.
class FakeView : public VolumeBrowserView {
public:
    int rows = 0;
    int reloads = 0;
    std::vector<std::pair<int, int>> inserted;
    BrowserPage page = BrowserPage::welcome;
    bool searchHidden = true;
    int selectorHeight = 0;
    std::string noCatalogText;
    std::map<std::string, std::string> subLabels;
    int format = 0, status = 0;
    std::string search;

    int numberOfRows() const override { return rows; }
    void reloadData() override { ++reloads; }
    // The new row count is taken from `last` and not from the size of the range, so it is right
    // for rows appended at the end: inserting 2 to 4 into a table of 2 leaves 5. `reloadData`
    // leaves `rows` alone, which lets a test tell a counted reload from a change of the row count.
    void insertRows(int first, int last) override {
        inserted.emplace_back(first, last);
        rows = last + 1;
    }
    // The rows in view: `rowsInView` of them from `topRow`, scrolled as the table scrolls (no further
    // than needed to bring a row in).
    std::vector<int> scrolledTo;
    int topRow = 0;
    int rowsInView = 4;
    // With `topRow` 0 and 4 rows in view, row 3 moves nothing, row 4 gives 4 - 4 + 1 = 1, and then
    // row 0 brings `topRow` back to 0. Each request is recorded even when it moves nothing, so an
    // empty `scrolledTo` means that the controller did not ask at all.
    void scrollRowToVisible(int row) override {
        scrolledTo.push_back(row);
        if (row < topRow)
            topRow = row;
        else if (row >= topRow + rowsInView)
            topRow = row - rowsInView + 1;
    }
    bool inView(int row) const { return row >= topRow && row < topRow + rowsInView; }
    void removeAllRows() override { rows = 0; }
    void selectPage(BrowserPage value) override { page = value; }
    void setSearchViewHidden(bool hidden) override { searchHidden = hidden; }
    void setIndexMarkerHidden(bool) override {}
    void setSelectorHeight(int height) override { selectorHeight = height; }
    void setNoCatalogText(const std::string& text) override { noCatalogText = text; }
    void setScanAnimationRunning(bool) override {}
    void setVolumeSubLabel(const std::string& uuid, const std::string& text) override {
        subLabels[uuid] = text;
    }
    void highlightSelection() override {}
    int formatFilterIndex() const override { return format; }
    int statusFilterIndex() const override { return status; }
    std::string searchText() const override { return search; }
};

// A search whose events the test sends.
class FakeQuery : public CatalogBrowserQuery {
public:
    // The kinds and the volume go on to the base class, whose `types()` the filter test reads to
    // see what a search was started for.
    FakeQuery(const CatalogQuery& query)
        : CatalogBrowserQuery(query.types, query.volume, VolumeProvider::system()) {}
    Observable<CatalogEvent> scan() override { return subject.asObservable(); }
    // Stopping leaves the subject open. A test can therefore still send events and a completion
    // through a search the controller has dropped, and ignoring them has to be the controller's
    // own work.
    void stop() override {}
    // Also tells whether the controller listens: `hasObservers()` is false for a query that was
    // made but not subscribed to.
    PublishSubject<CatalogEvent> subject;
};

// Keeps the formats in the order they were allowed and does not look for duplicates, so a kind
// allowed twice is listed twice. `isAllowed` says yes to any kind, also to one absent from
// `formats`; what a test narrows or widens is the list alone.
class FakeImports : public CatalogTypeIOAllowing {
public:
    std::vector<FileFormat> formats;
    std::vector<FileFormat> allowedFileFormats() const override { return formats; }
    void allow(CatalogType type) override {
        formats.push_back({catalog_type::description(type), type, nullptr});
    }
    bool isAllowed(CatalogType) const override { return true; }
};

// Notes the paths before it answers, so a refused reveal (`reveals` false) is recorded like a
// successful one. `open` answers true and leaves no trace: a test that expects a catalog to be
// shown looks at `revealed`.
class RecordingWorkspace : public Workspace {
public:
    std::vector<fs::path> revealed;
    bool reveals = true;
    bool open(const fs::path&) override { return true; }
    bool activateFileViewerSelecting(const std::vector<fs::path>& urls) override {
        revealed.insert(revealed.end(), urls.begin(), urls.end());
        return reveals;
    }
};

// Answers at once with `answer`, so no test waits for a person. The first button is the default
// and stands for going ahead; tests set the second button to decline. Requests pile up in `shown`,
// which tests clear between steps to count the alerts of one step.
class RecordingAlerts : public AlertPresenter {
public:
    std::vector<AlertRequest> shown;
    ModalResponse answer = ModalResponse::alertFirstButtonReturn;
    ModalResponse runModal(const AlertRequest& request) override {
        shown.push_back(request);
        return answer;
    }
};

// Counts the readers it makes; each reads the summary the test set for its path.
struct ReaderFactory {
    // Atomic because summaries are read in the background while the test thread reads the count.
    std::atomic<int> made{0};
    // Holds functions that make a reader, not readers: each opening gets a new one, and the
    // function may throw instead, which plays a catalog that is refused before there is a reader
    // to load.
    std::map<std::string, std::function<std::shared_ptr<CatalogHelper>()>> byPath;
};

class SummaryReader : public FakeCatalogHelper {
public:
    CatalogInfo info{CatalogType::Lightroom, std::nullopt};
    std::optional<CatalogError> loadError;
    // Failing here is the second way a catalog can be unreadable: the reader exists, but loading
    // throws. A maker in `ReaderFactory` that throws plays the first way, and the controller logs
    // the two with different words.
    bool Load(CatalogLoadingHint) override {
        if (loadError)
            throw *loadError;
        return true;
    }
    CatalogInfo getInfo() override { return info; }
};

// Deliberately not in the order of the filter: `MigratedAperture` comes second here and seventh
// once sorted, so a test comparing the filter's kinds also sees that they were sorted.
// `ApplePhotos`, `CaptureOneSession` and `LuminarNeo` are not in the list; a test that wants one
// allows it itself.
const std::vector<CatalogType> kStartUpKinds = {CatalogType::Aperture,   CatalogType::MigratedAperture,
                                                CatalogType::Lightroom,  CatalogType::NewApplePhotos,
                                                CatalogType::CaptureOne, CatalogType::Luminar4,
                                                CatalogType::LuminarAI,  CatalogType::GooglePhotos,
                                                CatalogType::iViewMedia, CatalogType::MediaPro};

// Builds one controller over fakes and keeps all they record. The service functions capture
// `this`, and the view, the history and the formats are handed over as plain pointers, so these
// members have to outlive the controller; they are declared before it for that reason. The typical
// test selects a volume, sends events, calls `settle()` and then looks at the fakes.
struct BrowserController : ::testing::Test {
    // The main queue of the tests. Work posted to it runs when a test drains it, which lets a test
    // look at the state between two steps.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    TemporaryFolder folder;
    FakeView view;
    FakeImports imports;
    RecordingLogger log;
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    ConversionHistoryManager history{std::nullopt};
    // Identities (signatures) that have a catalog cache entry without any content. It is enough to
    // make a catalog count as analysed when its counters do not matter to the test.
    std::set<std::string> analysed;
    // Full cache entries by identity. An entry here wins over one in `analysed`.
    std::map<std::string, CatalogAnalytics> stored;
    // The paths that the controller is told exist. The disk is not asked, so a test that writes a
    // real file for the deep scan has to add its path here too, and one that deletes a file has to
    // erase it.
    std::set<std::string> existing;
    ReaderFactory readers;
    // The searches the controller asked for, newest last, including those it made and did not
    // subscribe to. Comparing the size before and after a step shows whether the step made one.
    std::vector<std::shared_ptr<FakeQuery>> queries;
    std::vector<CatalogHandOff> handOffs;
    VolumeBrowserServices services;
    std::shared_ptr<VolumeBrowserController> controller;
    CatalogVolume volume{"VOLUME-A", std::string("Photos"), std::string("sdb1")};
    CatalogVolume other{"VOLUME-B", std::string("Other"), std::string("sdc1")};

    // The main executor is set before the controller is created, so that whatever the controller
    // posts lands in the queue the test drains. The services have to be complete at that point as
    // well, since they are handed over in `create`.
    BrowserController() {
        setMainExecutor(executor);
        for (CatalogType kind : kStartUpKinds)
            imports.allow(kind);
        services.logger = log.logger;
        // Three answers are possible: the stored entry, an empty entry for an identity that is
        // merely in `analysed`, and nothing at all for a catalog that was not analysed.
        services.catalogAnalytics = [this](const std::string& identity) -> std::optional<CatalogAnalytics> {
            if (auto found = stored.find(identity); found != stored.end())
                return found->second;
            if (!analysed.count(identity))
                return std::nullopt;
            return CatalogAnalytics{};
        };
        services.history = &history;
        // The opening is counted before the path is looked up, so a path without a maker counts
        // too and yields no reader. The count therefore means attempts to open, which is what the
        // tests on repeated requests compare.
        services.makeReader = [this](const std::string& path) -> std::shared_ptr<CatalogHelper> {
            ++readers.made;
            auto found = readers.byPath.find(path);
            return found == readers.byPath.end() ? nullptr : found->second();
        };
        services.fileExists = [this](const fs::path& path) { return existing.count(path.string()) > 0; };
        services.importFormats = &imports;
        services.alerts = alerts;
        services.workspace = workspace;
        services.picturesFolder = [this] { return folder.path() / "Pictures"; };
        services.makeBrowserQuery = [this](const CatalogQuery& query) {
            auto made = std::make_shared<FakeQuery>(query);
            queries.push_back(made);
            return made;
        };
        // Short enough that a test can wait for a batch window to end by itself, as the one with
        // the sixth event does.
        services.batchInterval = std::chrono::milliseconds(50);
        controller = VolumeBrowserController::create(services, &view);
        controller->delegate = [this](const CatalogHandOff& handOff) { handOffs.push_back(handOff); };
    }
    // The order matters. Closing comes first so that no new work is taken on, then the three kinds
    // of background work are waited for, because they call services that use this fixture's
    // members. Only then is the controller let go. The drain runs what was still posted, and the
    // executor is unset last, since it is about to be destroyed with the fixture.
    ~BrowserController() override {
        controller->close();
        controller->waitForMerges();
        controller->waitForSummaries();
        controller->waitForStatusChecks();
        controller.reset();
        executor->drain();
        setMainExecutor(nullptr);
    }

    // Makes a Lightroom catalog on `volume` unless told otherwise and marks its path as existing;
    // nothing is written to disk. The path lies under the same folder whatever volume is given, so
    // a location on `other` differs by its volume and not by its place. Calling it again with the
    // same name brings an erased path back.
    CatalogLocation location(const std::string& name, CatalogType type = CatalogType::Lightroom,
                             const std::optional<CatalogVolume>& on = std::nullopt) {
        const fs::path url = fs::path("/media/ann/Photos") / name;
        existing.insert(url.string());
        return CatalogLocation(on.value_or(volume), type, name, url);
    }
    CatalogEvent added(const CatalogLocation& at) { return CatalogEvent(at, CatalogEventType::CatalogAdded); }
    // Merges and the main queue until both are quiet.
    void settle() {
        // One pass is not enough, because the stages feed each other: a merge posts to the main
        // queue, which may start status checks or summaries, and their results are posted again.
        // Four rounds let such a chain run out, and the last drain takes what the fourth round's
        // background work posted.
        for (int round = 0; round < 4; ++round) {
            executor->drain();
            controller->waitForMerges();
            controller->waitForStatusChecks();
            controller->waitForSummaries();
        }
        executor->drain();
    }
    // The catalog library's own reader factory for the path (its refusals as it words them).
    void readByTheFactory(const fs::path& path) {
        // The path is captured by value, as the function is called long after this one has
        // returned. The factory looks at the real disk, so the catalog has to be written there as
        // well.
        readers.byPath[path.string()] = [path] {
            return CatalogHelperFactory::getCatalogHelper(path.string(), CatalogHelperConfiguration());
        };
    }
    // Runs a deep scan of the volume to its end.
    bool deepScan(const CatalogVolume& scanned) {
        // Gives back whether the scan's flag went down, for the test to assert. The condition
        // waits for the merges before it reads the flag, and `settle()` afterwards carries the
        // finds through to the table, so a caller may look at the rows straight away.
        controller->scanVolume(scanned);
        const bool ended = executor->runUntil([&] {
            controller->waitForMerges();
            return !controller->deepScanInProgress.value();
        });
        settle();
        return ended;
    }
    // Reads the list kept for `volume` before any filter, as "index:name" in list order. It is
    // empty both for an empty list and for a volume without content; `browserTableViewData()` is
    // the one to use for what the filter lets through.
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        if (auto content = controller->volumeContent(volume.volumeUUID()))
            for (const auto& entry : content->arrayControllerCache)
                names.push_back(std::to_string(entry.orderIndex) + ":" + entry.catalogLocation.name);
        return names;
    }
};

} // namespace

// Batches close at five events or when the interval is over. `settle()` is avoided here because
// the test needs the state between the two batches: one drain shows the first five, and `runUntil`
// then keeps the queue going until the window of the sixth has passed.
TEST_F(BrowserController, sixEventsArriveAsABatchOfFiveThenOneOfOne) {
    controller->volumeSelected(volume);
    ASSERT_EQ(queries.size(), 1u);
    for (int index = 0; index < 6; ++index)
        queries[0]->subject.onNext(added(location("C" + std::to_string(index) + ".lrcat")));
    // The fifth event closes a batch at once; the sixth waits for its window.
    executor->drain();
    controller->waitForMerges();
    EXPECT_EQ(listed().size(), 5u);
    EXPECT_TRUE(executor->runUntil([&] {
        controller->waitForMerges();
        return listed().size() == 6u;
    }));
}

TEST_F(BrowserController, mergeKeepsOneEntryPerCatalogAndDropsVanishedOnes) {
    controller->volumeSelected(volume);
    auto travel = location("Travel.lrcat");
    auto family = location("Family.lrcat");
    auto elsewhere = location("Far.lrcat", CatalogType::Lightroom, other);
    CatalogLocation noURL(volume, CatalogType::Lightroom, "Ghost", std::nullopt);
    // Five events leave three entries. The second Travel is a duplicate and Far belongs to another
    // volume, while Ghost is taken although it has no URL. The indexes 0 to 2 follow the order of
    // arrival of those kept.
    controller->handleCatalogEvents(
        {added(travel), added(family), added(travel), added(elsewhere), added(noURL)});
    settle();
    EXPECT_EQ(listed(), (std::vector<std::string>{"0:Travel.lrcat", "1:Family.lrcat", "2:Ghost"}));

    // A removal event removes whatever has gone (and what has no file), not what it names.
    existing.erase(family.url->string());
    // The event names Travel, which still exists and stays. Family goes because its path was
    // erased above, and Ghost because it has no URL that could be checked.
    controller->handleCatalogEvents({CatalogEvent(travel, CatalogEventType::CatalogRemoved)});
    settle();
    EXPECT_EQ(listed(), (std::vector<std::string>{"0:Travel.lrcat"}));
    // A new entry takes the list's length, which may repeat an index still listed.
    controller->handleCatalogEvents({added(location("New.lrcat")), added(family)});
    settle();
    EXPECT_EQ(listed(), (std::vector<std::string>{"0:Travel.lrcat", "1:New.lrcat", "2:Family.lrcat"}));
}

// Empty batches tell the controller that a search has gone quiet. One of them may be a pause, so
// the state holds until the second. The end of the search's first phase is a clear sign and ends
// it alone.
TEST_F(BrowserController, spotlightStateEndsAtFirstPhaseOrSecondEmptyWindow) {
    controller->volumeSelected(volume);
    EXPECT_TRUE(controller->spotlightScanInProgress.value());
    controller->handleCatalogEvents({});
    EXPECT_TRUE(controller->spotlightScanInProgress.value());
    controller->handleCatalogEvents({});
    EXPECT_FALSE(controller->spotlightScanInProgress.value());

    // Puts the state back by hand, so that the next event is the one seen to end it and not the
    // two empty batches above. That event carries an unknown kind, no name and no URL: its type is
    // what counts.
    controller->spotlightScanInProgress.accept(true);
    controller->handleCatalogEvents(
        {CatalogEvent(CatalogLocation(volume, CatalogType::Unknown, "", std::nullopt),
                      CatalogEventType::CatalogFirstQueryPhaseEnded)});
    settle();
    EXPECT_FALSE(controller->spotlightScanInProgress.value());
}

// Both ways an old search could disturb the new one are tried: a late catalog, which must not
// reach the list of the first volume, and a late completion, which must not clear the progress
// flag that now belongs to the second volume's search. The fake query keeps sending after it is
// replaced, so nothing but the controller holds them back.
TEST_F(BrowserController, aReplacedSearchsLateEventsAndCompletionAreIgnored) {
    controller->volumeSelected(volume);
    controller->volumeSelected(other);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_TRUE(controller->spotlightScanInProgress.value());
    queries[0]->subject.onNext(added(location("Late.lrcat")));
    queries[0]->subject.onCompleted();
    settle();
    // The new search is still running: the replaced one's end does not end it.
    EXPECT_TRUE(controller->spotlightScanInProgress.value());
    EXPECT_TRUE(listed().empty());
}

// Coming back to a volume normally starts a search. Here the list of its deep scan is shown again
// instead, with the one catalog it held. The scan is not waited for before the other volume is
// selected, so the origin has to be on record by then and cannot depend on the scan reaching its
// end.
TEST_F(BrowserController, aVolumeWhoseListCameFromADeepScanStartsNoSearch) {
    controller->volumeSelected(volume);
    controller->handleCatalogEvents({added(location("Travel.lrcat"))});
    settle();
    controller->scanVolume(volume); // records the deep-scan origin (its walk finds nothing here)
    controller->volumeSelected(other);
    const auto searches = queries.size();
    controller->volumeSelected(volume);
    EXPECT_EQ(queries.size(), searches + 1); // the query object is made, but not subscribed
    EXPECT_FALSE(queries.back()->subject.hasObservers());
    settle();
    EXPECT_EQ(controller->browserTableViewData().size(), 1u);
}

// Follows the table from two new rows to no volume at all. An unforced reload may add rows but
// does not start over when the data has shrunk, while a forced one calls `reloadData` exactly
// once. The empty queue after each step shows that a reload does not keep scheduling itself.
TEST_F(BrowserController, reloadAppendsMissingRowsAndSettlesWithoutRepeating) {
    controller->volumeSelected(volume);
    controller->handleCatalogEvents({added(location("A.lrcat")), added(location("B.lrcat"))});
    settle();
    EXPECT_EQ(view.rows, 2);
    EXPECT_EQ(view.page, BrowserPage::catalogList);
    EXPECT_EQ(view.subLabels[volume.volumeUUID()], "2 catalogs found");
    EXPECT_EQ(view.selectorHeight, 163);
    EXPECT_EQ(executor->pendingCount(), 0u); // nothing reposts itself

    // Fewer data entries than rows: kept without force, reloaded with it.
    view.search = "a";
    controller->reloadBrowserTableOnMain(false);
    settle();
    EXPECT_EQ(view.rows, 2);
    const int reloads = view.reloads;
    controller->reloadBrowserTableOnMain(true);
    settle();
    EXPECT_EQ(view.reloads, reloads + 1);
    EXPECT_EQ(executor->pendingCount(), 0u);

    // Without a volume the welcome page returns, and the selector is higher (198) than with a list
    // of catalogs (163).
    controller->volumeSelected(std::nullopt);
    settle();
    EXPECT_EQ(view.page, BrowserPage::welcome);
    EXPECT_EQ(view.selectorHeight, 198);
}

TEST_F(BrowserController, anEmptyVolumeShowsScanningThenNoCatalogNamingIt) {
    controller->volumeSelected(volume);
    settle();
    EXPECT_EQ(view.page, BrowserPage::scanning);
    // Two empty batches end the search, as in the test of the spotlight state, and it is this end
    // that turns the scanning page into the one saying that there is no catalog. After the first
    // alone the search would still count as running.
    controller->handleCatalogEvents({});
    controller->handleCatalogEvents({});
    settle();
    EXPECT_EQ(view.page, BrowserPage::noCatalog);
    EXPECT_NE(view.noCatalogText.find("Photos"), std::string::npos);
    EXPECT_FALSE(controller->openApertureFromBottomBar.value());
}

// The controls give positions, not kinds. Position 0 means no restriction; position n stands for
// the nth kind in sorted order, so 2 is Lightroom. Positions out of range are treated differently
// by the two controls: format 11 is past the ten kinds and gives an empty list, which lists
// nothing, while status 7 falls back to every status.
TEST_F(BrowserController, filterStateFollowsTheControls) {
    struct Case {
        int format, status;
        std::vector<CatalogType> kinds;
        std::vector<ProjectStatus> statuses;
    };
    const std::vector<CatalogType> sorted = {CatalogType::Aperture,         CatalogType::Lightroom,
                                             CatalogType::NewApplePhotos,   CatalogType::CaptureOne,
                                             CatalogType::Luminar4,         CatalogType::LuminarAI,
                                             CatalogType::MigratedAperture, CatalogType::GooglePhotos,
                                             CatalogType::iViewMedia,       CatalogType::MediaPro};
    const auto all = project_status::allCases();
    const std::vector<Case> cases = {
        {0, 0, sorted, all},
        {2, 0, {CatalogType::Lightroom}, all},
        {11, 1, {}, {ProjectStatus::Converted}},
        {0, 3, sorted, {ProjectStatus::ToUpgrade}},
        {0, 7, sorted, all},
    };
    for (const auto& c : cases) {
        view.format = c.format;
        view.status = c.status;
        const auto before = queries.size();
        // Applying the filter to a volume starts its search again with the new kinds. With an
        // empty kind list there would be nothing to search for, so the count of queries has to
        // stay the same for the case with format 11.
        controller->applyFilters(volume);
        EXPECT_EQ(controller->currentFilter()->catalogType, c.kinds) << c.format;
        EXPECT_EQ(controller->currentFilter()->projectStatus, c.statuses) << c.status;
        // A query starts only for a non-empty kind list.
        EXPECT_EQ(queries.size(), before + (c.kinds.empty() ? 0u : 1u));
        if (!c.kinds.empty()) {
            EXPECT_EQ(queries.back()->types(), c.kinds);
        }
    }
}

// Converted takes two things here: an entry in the catalog cache and a recorded copy, of a kind
// that counts, whose file exists. Each of the catalogs lacks something different, so each rule is
// seen at work alone.
TEST_F(BrowserController, rowFilterAndConversionStatus) {
    // Wedding (Lightroom, converted to a folder that exists and a Capture One copy that is gone),
    // an Aperture Wedding, Family (history but no cache entry), Neo-only (converted to LuminarNeo).
    auto wedding = location("Wedding 2019.lrcat");
    auto apertureWedding = location("Wedding 2019.aplibrary", CatalogType::Aperture);
    auto family = location("Family.lrcat");
    auto neo = location("Neo.lrcat");
    const auto record = [&](const CatalogLocation& from, std::vector<CatalogLocation> to) {
        history.setEvent(
            ConversionHistoryEvent{from, std::move(to), Date::since1970(0), ConversionStatus::ok});
    };
    auto lrCopy = CatalogLocation(volume, CatalogType::Lightroom, "copy", fs::path("/out/copy.lrcat"));
    auto coCopy = CatalogLocation(volume, CatalogType::CaptureOne, "co", fs::path("/out/gone.cocatalog"));
    existing.insert("/out/copy.lrcat");
    // The missing Capture One copy is put first on purpose: a check that looked at the first copy
    // alone would call Wedding not converted.
    record(wedding, {coCopy, lrCopy});
    record(family, {lrCopy});
    record(neo, {CatalogLocation(volume, CatalogType::LuminarNeo, "neo", fs::path("/out/copy.lrcat"))});
    // Family is left out, which makes it the catalog with a history but no cache entry.
    analysed = {*wedding.signature(), *neo.signature()};

    std::vector<OrderedCatalogLocation> list;
    for (const auto& at : {wedding, apertureWedding, family, neo})
        list.push_back({static_cast<std::int64_t>(list.size()), at});

    // Without a filter all four pass and no status is looked up. The files are checked in the
    // background once a filter is set, so the tests below wait for the status checks before they
    // read a result.
    controller->setCurrentFilter(std::nullopt);
    EXPECT_EQ(controller->filteredCatalogLocations(list).size(), 4u);
    controller->waitForStatusChecks();
    EXPECT_FALSE(controller->catalogGenerated(wedding.url->string())); // no filter: nothing looked up

    const auto names = [&](const FilterStruct& filter) {
        controller->setCurrentFilter(filter);
        std::vector<std::string> kept;
        for (const auto& at : controller->filteredCatalogLocations(list))
            kept.push_back(at.name);
        return kept;
    };
    // The text is in lower case and still finds "Wedding 2019", so upper and lower case do not
    // matter. The Aperture library of the same name is held back by its kind, the other two by the
    // text.
    const FilterStruct lightroomWedding{{CatalogType::Lightroom}, project_status::allCases(), "wedding"};
    EXPECT_EQ(names(lightroomWedding), (std::vector<std::string>{"Wedding 2019.lrcat"}));
    controller->waitForStatusChecks();

    const auto entry = controller->catalogGenerated(wedding.url->string());
    ASSERT_TRUE(entry);
    // One answer for each of six kinds of copy, true where a copy's file was found. Neo's copy
    // exists, yet Neo stays to be converted below: its kind, `LuminarNeo`, does not make a catalog
    // converted here.
    EXPECT_EQ(entry->size(), 6u);
    EXPECT_TRUE(entry->at(CatalogType::Lightroom));
    EXPECT_FALSE(entry->at(CatalogType::CaptureOne));
    EXPECT_EQ(controller->projectStatus(wedding), ProjectStatus::Converted);
    EXPECT_EQ(controller->projectStatus(neo), ProjectStatus::ToBeConverted);
    EXPECT_FALSE(controller->catalogGenerated(family.url->string())); // no cache entry: not stored
    EXPECT_EQ(controller->projectStatus(family), ProjectStatus::ToBeConverted);

    const auto kinds = std::vector<CatalogType>{CatalogType::Lightroom, CatalogType::Aperture};
    EXPECT_EQ(names({kinds, {ProjectStatus::Converted}, ""}),
              (std::vector<std::string>{"Wedding 2019.lrcat"}));
    EXPECT_EQ(names({kinds, {ProjectStatus::ToUpgrade}, ""}), std::vector<std::string>{});
    // An empty kind list lets nothing through. It does not mean "any kind", unlike the empty
    // search text beside it.
    EXPECT_EQ(names({{}, project_status::allCases(), ""}), std::vector<std::string>{});
}

// The second request comes before the first is waited for, so it can arrive while the reading is
// still going on and has to join it. The third arrives when the summary is kept. All three are
// answered with their own row number, from one reader.
TEST_F(BrowserController, twoRequestsOpenACatalogOnceAndLaterOnesAnswerFromTheCache) {
    auto travel = location("Travel.lrcat");
    readers.byPath[travel.url->string()] = [] {
        auto reader = std::make_shared<SummaryReader>();
        reader->info.photoCount = CatalogPhotoCount{120, 30, 2, 0, 100};
        return reader;
    };
    std::vector<int> answered;
    std::mutex mutex;
    // Completions may run on a background thread, so `answered` is guarded. The test reads it
    // without the lock, which is fine because `waitForSummaries` has returned by then.
    const auto completion = [&](const std::optional<CatalogInfo>& info, bool failed, int row) {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(info && !failed);
        answered.push_back(row);
    };
    controller->asyncGetCatalogInfo(*travel.url, 3, completion);
    controller->asyncGetCatalogInfo(*travel.url, 4, completion);
    controller->waitForSummaries();
    controller->asyncGetCatalogInfo(*travel.url, 9, completion);
    controller->waitForSummaries();
    EXPECT_EQ(readers.made.load(), 1);
    EXPECT_EQ(answered, (std::vector<int>{3, 4, 9}));
    // 120 + 30 + 2 photos make 152, more than the 100 versions given last, and the size is the
    // larger of the two.
    EXPECT_EQ(controller->estimatedSize(travel), 152);
}

// A catalog that cannot be read is opened once: its failure is logged by kind, and every later request
// (its row drawn again, after DONE for one) is answered with the failure without opening it again.
TEST_F(BrowserController, unreadableCatalogsAreLoggedOnceByKindAndNotOpenedAgain) {
    struct Case {
        std::string name;
        std::function<std::shared_ptr<CatalogHelper>()> make;
        std::string logged;
    };
    // The two failures happen at different points: the first when the reader is made, the second
    // when it loads. The expected lines differ accordingly, and the second one carries the reason
    // given by the error.
    const std::vector<Case> cases = {
        {"Missing.lrcat", []() -> std::shared_ptr<CatalogHelper> { throw CatalogError::notImplemented("x"); },
         "No helper is implemented for the content at path file:///media/ann/Photos/Missing.lrcat"},
        {"Broken.lrcat",
         [] {
             auto reader = std::make_shared<SummaryReader>();
             reader->loadError = CatalogError::cannotLoad("damaged header");
             return reader;
         },
         "Cannot create the helper for the content at path file:///media/ann/Photos/Broken.lrcat for the "
         "reason: "
         "damaged header"},
    };
    for (const auto& c : cases) {
        auto at = location(c.name);
        readers.byPath[at.url->string()] = c.make;
        int errors = 0;
        const auto completion = [&](const std::optional<CatalogInfo>&, bool failed, int) {
            errors += failed;
        };
        // The first request opens the catalog, fails and logs. The count of readers is taken after
        // it and must not grow with the second request, which is answered from the failure that
        // was kept. Both completions report it, so `errors` reaches 2 with one opening.
        controller->asyncGetCatalogInfo(*at.url, 0, completion);
        controller->waitForSummaries();
        const int made = readers.made.load();
        controller->asyncGetCatalogInfo(*at.url, 0, completion);
        controller->waitForSummaries();
        EXPECT_EQ(readers.made.load(), made) << c.name;
        EXPECT_EQ(errors, 2) << c.name;
        const auto lines = log.lines(LogLevel::error);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.logged), lines.end()) << c.name;
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), "Cannot get catalog info for catalog named: " + c.name),
            lines.end());
    }
}

// `cannot` starts out true, so that the false found after the call with version 12.3.0 must have
// been written by the check and is not left over.
TEST_F(BrowserController, rowTextsAndTheMinimumVersionCheck) {
    CatalogInfoWarningStruct warning;
    bool cannot = true;
    // Without a summary one extension goes from the location's name.
    EXPECT_EQ(controller->rowTexts(location("Travel.lrcat"), std::nullopt, warning, cannot).name, "Travel");
    EXPECT_EQ(controller->rowTexts(location("Trip.2021.lrcat"), std::nullopt, warning, cannot).name,
              "Trip.2021");

    CatalogInfo info(CatalogType::Lightroom, fs::path("/media/ann/Photos/Trip.2021.lrcat"));
    info.appVersion = SemanticVersion(12, 3, 0);
    // The first three numbers are photos by sort, the fourth the raw + JPEG pairs and the last the
    // versions. A pair is counted in two of the sorts, so the pairs are taken off once: 120 + 30 +
    // 2 - 40 = 112.
    info.photoCount = CatalogPhotoCount{120, 30, 2, 40, 100};
    info.videoCount = CatalogVideoCount{1, 2, 3, 7};
    auto texts = controller->rowTexts(location("Trip.2021.lrcat"), info, warning, cannot);
    EXPECT_EQ(texts.name, "Trip.2021");
    EXPECT_EQ(texts.versionSuffix, " (v 12.3.0)");
    EXPECT_EQ(texts.photoCount, 112) << "each of the 40 raw + JPEG pairs is one photo";
    EXPECT_EQ(texts.videoCount, 7);
    EXPECT_FALSE(cannot);

    info.photoCount.reset();
    info.videoCount.reset();
    texts = controller->rowTexts(location("Trip.2021.lrcat"), info, warning, cannot);
    EXPECT_EQ(texts.photoCount, 0);
    EXPECT_EQ(texts.videoCount, 0);

    struct Case {
        CatalogType type;
        std::optional<SemanticVersion> version;
        bool tooOld;
        std::string named;
    };
    // Minimums are inclusive: 5.0.6 passes where 4.4.0 does not. A missing version fails for
    // Aperture but not for kinds without a minimum, such as a Google Photos takeout. The warning
    // may name another kind than the catalog's own: a migrated library is told of Aperture, a
    // session of Capture One.
    const std::vector<Case> cases = {
        {CatalogType::Lightroom, SemanticVersion(4, 4, 0), true, "5.0.6"},
        {CatalogType::Lightroom, SemanticVersion(5, 0, 6), false, ""},
        {CatalogType::Aperture, std::nullopt, true, catalog_type::description(CatalogType::Aperture)},
        {CatalogType::MigratedAperture, SemanticVersion(3, 0, 0), true,
         catalog_type::description(CatalogType::Aperture)},
        {CatalogType::CaptureOneSession, SemanticVersion(11, 0, 0), true,
         catalog_type::description(CatalogType::CaptureOne)},
        {CatalogType::GooglePhotos, std::nullopt, false, ""},
        {CatalogType::iViewMedia, std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        CatalogInfo summary(c.type, std::nullopt);
        summary.appVersion = c.version;
        // Two warnings go through the same check. `fresh` shows what a failing check writes;
        // `held` already has a text, which a passing check must leave as it is, because it may
        // come from somewhere else than this check.
        CatalogInfoWarningStruct held{true, "restored text"};
        CatalogInfoWarningStruct fresh;
        bool flag = false;
        controller->checkMinimumVersion(summary, fresh, flag);
        EXPECT_EQ(flag, c.tooOld) << catalog_type::description(c.type);
        EXPECT_EQ(fresh.warningEnable, c.tooOld);
        if (c.tooOld) {
            EXPECT_NE(fresh.warningDescription.find(c.named), std::string::npos) << fresh.warningDescription;
        }
        // A warning that passes keeps what it held.
        controller->checkMinimumVersion(summary, held, flag);
        if (!c.tooOld) {
            EXPECT_EQ(held.warningDescription, "restored text");
        }
    }
}

TEST_F(BrowserController, everyKindHasItsMinimumVersionRule) {
    // The descriptor whose at-least version is the kind's minimum, whether a summary without version
    // fails, and the kind the warning names; no rule for the other kinds.
    struct Rule {
        CatalogAppDescriptor descriptor;
        bool failsWithoutVersion;
        CatalogType named;
    };
    using T = CatalogType;
    using D = CatalogAppDescriptor;
    // The kinds missing from this table are expected to have no minimum. The loop below goes
    // through all kinds, so a new kind with a rule fails here until it is entered. The two Capture
    // One kinds are the ones that pass without a version.
    const std::map<CatalogType, Rule> rules = {
        {T::Aperture, {D::ApertureApp, true, T::Aperture}},
        {T::MigratedAperture, {D::ApertureApp, true, T::Aperture}},
        {T::Lightroom, {D::LightroomApp, true, T::Lightroom}},
        {T::CaptureOne, {D::CaptureOne20App, false, T::CaptureOne}},
        {T::CaptureOneSession, {D::CaptureOne20App, false, T::CaptureOne}},
        {T::Luminar4, {D::LuminarApp, true, T::Luminar4}},
        {T::LuminarAI, {D::LuminarAIApp, true, T::LuminarAI}},
        {T::LuminarNeo, {D::LuminarNeoApp, true, T::LuminarNeo}},
    };
    for (CatalogType type : catalog_type::allCases()) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(type));
        const auto rule = rules.find(type);
        const bool hasRule = rule != rules.end();
        // The versions are chosen to lie on either side of each minimum, so the table need not
        // repeat the numbers. The comparison with 1.0.0 below merely tells 0.0.1 from 999.0.0. The
        // minimum itself is looked up where the controller's warning has to agree with it.
        for (const auto& version : std::vector<std::optional<SemanticVersion>>{
                 std::nullopt, SemanticVersion(0, 0, 1), SemanticVersion(999, 0, 0)}) {
            CatalogInfo summary(type, std::nullopt);
            summary.appVersion = version;
            CatalogInfoWarningStruct warning;
            bool cannot = false;
            controller->checkMinimumVersion(summary, warning, cannot);
            const bool tooOld =
                hasRule && (version ? *version < SemanticVersion(1, 0, 0) : rule->second.failsWithoutVersion);
            EXPECT_EQ(cannot, tooOld) << (version ? version->description() : "no version");
            if (tooOld) {
                const auto& minimum = catalogAppVersionValues(rule->second.descriptor).atLeastVersion;
                EXPECT_NE(warning.warningDescription.find(minimum.description()), std::string::npos);
                EXPECT_NE(warning.warningDescription.find(catalog_type::description(rule->second.named)),
                          std::string::npos);
            }
        }
    }
}

// A legacy library with raw + JPEG pairs (8 master rows, 3 pairs), read as the browser reads it: its row
// shows the 5 photos the summary shows, also once converted, from what the catalog cache kept of it.
TEST_F(BrowserController, aLegacyLibrarysRowCountsItsPairsOnceReadAndConverted) {
    const fs::path library = pairedLegacyLibrary(folder);
    existing.insert(library.string());
    readers.byPath[library.string()] = [library] {
        return CatalogHelperFactory::getCatalogHelper(library.string(), {});
    };
    const CatalogLocation paired(volume, CatalogType::ApplePhotos, "Paired", library);
    // Reads the summary in this call, without a completion or a wait, and keeps it in the
    // controller for the size asked for below.
    const auto [status, info] = controller->getCatalogInfo(library);
    ASSERT_EQ(status, AsyncCatalogAnalyserStatus::done);
    ASSERT_TRUE(info && info->photoCount);
    CatalogInfoWarningStruct warning;
    bool cannot = true;
    // 8 master rows less 3 pairs are 5 photos. The library has 6 versions, so the estimated size
    // is 6 and not 5.
    EXPECT_EQ(controller->rowTexts(paired, info, warning, cannot).photoCount, 5);
    EXPECT_EQ(controller->estimatedSize(paired), 6) << "the larger of its photos and its versions";

    // Converted: the row's counters come from the catalog cache.
    CatalogCacheDatabase cache(CatalogCacheConfiguration{folder.path() / "cache.realm"});
    // The summary goes through a real cache file and back, and what comes out is given to the
    // controller. A count lost on the way, such as that of the pairs, would show as 8 masters in
    // the row instead of 5.
    cache.addCatalogFor(*paired.signature(), *info, 0, 0, {}, "signature");
    const auto kept = cache.catalogAnalytics(*paired.signature());
    ASSERT_TRUE(kept) << "the cache keeps the library's summary";
    stored[*paired.signature()] = *kept;
    imports.allow(CatalogType::ApplePhotos);
    controller->volumeSelected(volume);
    controller->handleCatalogEvents({added(paired)});
    settle();
    const auto row = controller->rowConfiguration(0);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->converted);
    EXPECT_EQ(row->masterCount, 5);
    EXPECT_EQ(row->versionCount, 6);
}

// A row counts as converted as soon as the catalog cache has an entry for it; no history is
// recorded in this test. Its counters come from that entry: 10 + 5 + 0 - 3 pairs = 12 masters. A
// missing video count stays missing, while the album count, which the summary leaves at its
// default, is shown as 0.
TEST_F(BrowserController, rowConfigurationChoosesTheRowAndFillsCounters) {
    controller->volumeSelected(volume);
    auto converted = location("Converted.lrcat");
    auto plain = location("Plain.lrcat");
    controller->handleCatalogEvents({added(converted), added(plain)});
    settle();
    CatalogInfo summary(CatalogType::Lightroom, converted.url);
    summary.photoCount = CatalogPhotoCount{10, 5, 0, 3, 20};
    summary.faceCount = 4;
    stored[*converted.signature()].catalogInfo = summary;
    controller->setWarningForPath(plain.url->string(), {true, "needs updating"});

    auto first = controller->rowConfiguration(0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->converted);
    EXPECT_EQ(first->masterCount, 12);
    EXPECT_EQ(first->versionCount, 20);
    EXPECT_FALSE(first->videoCount); // absent: the counter keeps its text
    EXPECT_EQ(first->albumCount, 0);
    EXPECT_EQ(first->faceCount, 4);
    auto second = controller->rowConfiguration(1);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->converted);
    EXPECT_TRUE(second->warning.warningEnable);
    // There are two rows, so 2 is the first index past the end. The answer is an absent
    // configuration, not an error.
    EXPECT_FALSE(controller->rowConfiguration(2));

    // A damaged summary with more pairs than masters shows 0 masters, not a negative count.
    summary.photoCount = CatalogPhotoCount{1, 1, 0, 5, 2};
    stored[*converted.signature()].catalogInfo = summary;
    EXPECT_EQ(controller->rowConfiguration(0)->masterCount, 0);
}

// The buttons follow the history alone: "/out/T" is not among the existing paths, yet the group
// for folders is shown. The Lightroom group stays hidden because no copy of that kind was
// recorded.
TEST_F(BrowserController, convertedRowButtonsFollowTheHistory) {
    auto lightroom = location("Travel.lrcat");
    const auto folderCopy =
        CatalogLocation(volume, CatalogType::FileSystem, "Travel Export", fs::path("/out/T"));
    history.setEvent(
        ConversionHistoryEvent{lightroom, {folderCopy}, Date::since1970(1700000000), ConversionStatus::ok});

    const auto lr = controller->conversionButtons(lightroom, CatalogType::Lightroom);
    EXPECT_FALSE(lr.submenuVisible);
    const auto folderGroup = controller->conversionButtons(lightroom, CatalogType::FileSystem);
    EXPECT_TRUE(folderGroup.submenuVisible);
    EXPECT_EQ(folderGroup.toolTipTitle, "Travel Export");
    // The wording before the date and the year are checked apart, as the form of the date itself
    // depends on the locale. The moment recorded is in the middle of November 2023, so the year is
    // the same in any time zone.
    EXPECT_EQ(folderGroup.toolTipSubtitle.rfind("Converted on ", 0), 0u);
    EXPECT_NE(folderGroup.toolTipSubtitle.find("2023"), std::string::npos);

    // Without a URL there is no place under which a conversion could have been recorded, so the
    // answer is a hidden group.
    CatalogLocation noURL(volume, CatalogType::Aperture, "Lib", std::nullopt);
    const auto bare = controller->conversionButtons(noURL, CatalogType::FileSystem);
    EXPECT_FALSE(bare.submenuVisible);
}

TEST_F(BrowserController, actionsRevealTheCopyOfTheItemsOwnKind) {
    controller->volumeSelected(volume);
    auto lightroom = location("Travel.lrcat");
    const auto folderCopy = CatalogLocation(volume, CatalogType::FileSystem, "F", fs::path("/out/F"));
    const auto lrCopy = CatalogLocation(volume, CatalogType::Lightroom, "L", fs::path("/out/L.lrcat"));
    // The folder copy is recorded first. An action that took the first copy it found would reveal
    // "/out/F" for the Lightroom item.
    history.setEvent(
        ConversionHistoryEvent{lightroom, {folderCopy, lrCopy}, Date::since1970(0), ConversionStatus::ok});

    controller->triggerAction(BrowseActionDescriptor::gotoConvertedCatalog, CatalogType::Lightroom, lightroom,
                              {});
    // "Open" reveals too, and takes the entry of its own kind, not the first one.
    controller->triggerAction(BrowseActionDescriptor::openConvertedCatalog, CatalogType::Lightroom, lightroom,
                              {});
    EXPECT_EQ(workspace->revealed, (std::vector<fs::path>{"/out/L.lrcat", "/out/L.lrcat"}));
    EXPECT_TRUE(alerts->shown.empty());

    // A desktop that shows nothing: the copy's path is shown instead, to be copied.
    workspace->reveals = false;
    controller->triggerAction(BrowseActionDescriptor::gotoConvertedCatalog, CatalogType::FileSystem,
                              lightroom, {});
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].copyableText, "/out/F");
    EXPECT_NE(alerts->shown[0].informativeText.find("/out/F"), std::string::npos);
    workspace->reveals = true;
    alerts->shown.clear();
    workspace->revealed.clear();

    // The kind of the item chosen becomes the destination of the conversion. The row's catalog is
    // handed over without asking for an analysis.
    controller->triggerAction(BrowseActionDescriptor::convert, CatalogType::FileSystem, lightroom, {});
    ASSERT_EQ(handOffs.size(), 1u);
    EXPECT_FALSE(handOffs[0].didRequestACatalogAnalysis);
    EXPECT_EQ(handOffs[0].didSelectCatalogTypeDestination, CatalogType::FileSystem);

    // There is nothing to carry out for a warning, so the request ends in a line in the log. It
    // must match the logged text letter by letter.
    controller->triggerAction(BrowseActionDescriptor::warning, CatalogType::Unknown, lightroom, {});
    const auto lines = log.lines(LogLevel::error);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Unknow Action"), lines.end());

    // Upgrade of a too-old Aperture library asks first.
    CatalogInfo old(CatalogType::Aperture, std::nullopt);
    // The second button declines. The alert is critical and comes before anything is done, so no
    // path may be revealed after the refusal.
    alerts->answer = ModalResponse::alertSecondButtonReturn;
    controller->upgradeCatalog(old, location("Old.aplibrary", CatalogType::Aperture));
    EXPECT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].style, AlertStyle::critical);
    EXPECT_TRUE(workspace->revealed.empty());
}

// The answer says whether the caller may go on. With no scan there is nothing to stop and nobody
// is asked. Declining gives false and leaves the scan running; agreeing gives true and clears the
// flag, so a second call would not ask again.
TEST_F(BrowserController, stoppingADeepScanAsksOnlyWhileOneRuns) {
    EXPECT_TRUE(controller->confirmStopOfDeepScan());
    EXPECT_TRUE(alerts->shown.empty());
    controller->deepScanInProgress.accept(true);
    alerts->answer = ModalResponse::alertSecondButtonReturn;
    EXPECT_FALSE(controller->confirmStopOfDeepScan());
    EXPECT_TRUE(controller->deepScanInProgress.value());
    alerts->answer = ModalResponse::alertFirstButtonReturn;
    EXPECT_TRUE(controller->confirmStopOfDeepScan());
    EXPECT_FALSE(controller->deepScanInProgress.value());
}

TEST_F(BrowserController, openingDecidesKindDestinationAndAlerts) {
    const fs::path home = folder.path();
    fs::create_directories(home / "Takeout" / "Google Photos" / "Trip");
    write(home / "Takeout" / "Google Photos" / "Trip" / "IMG_1.jpg.json",
          R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1"}})");
    write(home / "Takeout" / "archive_browser.html", "<html/>");
    fs::create_directories(home / "Pictures" / "Plain");
    write(home / "Travel.lrcat", "x");
    write(home / "TRAVEL.LRCAT", "x");
    write(home / "Edits.luminarneo", "x");

    // A takeout is handed over as its row names it: its "Takeout" folder.
    EXPECT_TRUE(controller->openCatalogFrom(home / "Takeout", true));
    ASSERT_EQ(handOffs.size(), 1u);
    EXPECT_EQ(handOffs[0].location.type, CatalogType::GooglePhotos);
    EXPECT_EQ(handOffs[0].location.url, home / "Takeout");
    EXPECT_TRUE(handOffs[0].didRequestACatalogAnalysis);
    EXPECT_EQ(handOffs[0].didSelectCatalogTypeDestination, CatalogType::Lightroom);
    EXPECT_TRUE(handOffs[0].comingFromDrop);

    // The folder a takeout was unpacked into, and the takeout's photos folder, open the takeout too.
    for (const fs::path& chosen : {home, home / "Takeout" / "Google Photos"}) {
        handOffs.clear();
        EXPECT_TRUE(controller->openCatalogFrom(chosen, false)) << chosen;
        ASSERT_EQ(handOffs.size(), 1u) << chosen;
        EXPECT_EQ(handOffs[0].location.type, CatalogType::GooglePhotos) << chosen;
        EXPECT_EQ(handOffs[0].location.url, home / "Takeout") << chosen;
    }

    // The loop above leaves one hand-over behind, so this one is the second. Its name has lost the
    // extension, whereas a row found by a search is named with it.
    EXPECT_TRUE(controller->openCatalogFrom(home / "Travel.lrcat", false));
    ASSERT_EQ(handOffs.size(), 2u);
    EXPECT_EQ(handOffs[1].location.name, "Travel");
    EXPECT_EQ(handOffs[1].didSelectCatalogTypeDestination, CatalogType::FileSystem);
    EXPECT_FALSE(handOffs[1].comingFromDrop);
    // The next panel starts where the last catalog was opened.
    EXPECT_EQ(controller->openPanelDirectory(), home);

    struct Refusal {
        fs::path url;
        std::string titleKey;
    };
    // Three ways to be no catalog: the extension in capitals, a kind that is recognised but not
    // offered as a source, and a plain folder without any sign of a takeout. Each gives one
    // warning, and the count of hand-overs checked after the loop shows that none slipped through.
    const std::vector<Refusal> refusals = {
        {home / "TRAVEL.LRCAT", "VolumeBrowser.Alert.NotASupportedCatalog.Title"},
        {home / "Edits.luminarneo", "VolumeBrowser.Alert.NotASupportedCatalog.Title"},
        {home / "Pictures" / "Plain", "VolumeBrowser.Alert.UnsupportedFileSystemType.Title"},
    };
    for (const auto& refusal : refusals) {
        alerts->shown.clear();
        EXPECT_FALSE(controller->openCatalogFrom(refusal.url, false)) << refusal.url;
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].style, AlertStyle::warning);
        EXPECT_NE(alerts->shown[0].messageText, "");
    }
    EXPECT_EQ(handOffs.size(), 2u);

    // A library the catalog library recognises and refuses (an iPhoto library) is refused with the
    // reason it gives; the plain "not a catalog" keeps the application's own message.
    const fs::path iPhoto = home / "Old.photolibrary";
    fs::create_directories(iPhoto);
    readers.byPath[iPhoto.string()] = []() -> std::shared_ptr<CatalogHelper> {
        throw CatalogError::cannotLoad("iPhoto libraries are not read; open them in Photos first");
    };
    const fs::path text = home / "notes.txt";
    write(text, "x");
    readers.byPath[text.string()] = []() -> std::shared_ptr<CatalogHelper> {
        throw CatalogError::unsupportedCatalogType();
    };
    // Both errors lead to the same title but to different texts. A refusal with a reason is shown
    // with that reason behind the library's own prefix; the general "unsupported" error has
    // nothing to add, so the application's text is used.
    alerts->shown.clear();
    EXPECT_FALSE(controller->openCatalogFrom(iPhoto, true));
    EXPECT_FALSE(controller->openCatalogFrom(text, false));
    ASSERT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(alerts->shown[0].messageText, alerts->shown[1].messageText);
    EXPECT_EQ(alerts->shown[0].informativeText,
              "The catalog cannot be loaded: iPhoto libraries are not read; open them in Photos first");
    EXPECT_EQ(alerts->shown[1].informativeText,
              localized("VolumeBrowser.Alert.NotASupportedCatalog.Message"));
    EXPECT_EQ(handOffs.size(), 2u);
}

// Whichever way a catalog reaches the conversion screen (its row, the open panel, a drop of itself, of
// its takeout's photos folder or of the folder it was unpacked into), it is handed over under the kind
// and place its row shows: what the screen caches and the run records of it (keyed by them) marks that
// row converted, for every source kind.
TEST_F(BrowserController, everySourceKindIsHandedOverAndRecordedUnderItsRow) {
    // A deep scan of the root volume walks the home folder. Pointing it at the temporary folder
    // keeps the scan away from the real home and makes its finds predictable; the old value comes
    // back when the object goes out of scope.
    ScopedEnvironment homeFolder("HOME", folder.path().string());
    const fs::path pictures = folder.path() / "Pictures";
    fs::create_directories(pictures);
    // Both layouts of a Photos library have the same extension, so the number in the version file
    // decides: 5001 is read as the current kind and 4025 as the legacy one.
    const auto photosLibrary = [&](const std::string& name, std::int64_t schemaVersion) {
        const fs::path library = pictures / name;
        fs::create_directories(library / "database");
        writeDataModelVersion(library, schemaVersion);
        return library;
    };
    const auto file = [&](const std::string& name) {
        write(pictures / name, "x");
        return pictures / name;
    };
    const auto package = [&](const std::string& name) {
        fs::create_directories(pictures / name);
        return pictures / name;
    };
    const fs::path unpacked = folder.path() / "Downloads";
    fs::create_directories(unpacked / "Takeout" / "Google Photos" / "Trip");
    write(unpacked / "Takeout" / "Google Photos" / "Trip" / "IMG_1.jpg.json",
          R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1"}})");
    write(unpacked / "Takeout" / "archive_browser.html", "<html/>");
    const fs::path takeout = unpacked / "Takeout";

    struct Case {
        const char* name;
        fs::path listed; // the row's place
        CatalogType kind;
        std::vector<fs::path> chosen; // what a person may open or drop
    };
    // The files are written while this table is built, since the helpers are called in it. It has
    // to stand before the scan, or there would be nothing on disk to find. The takeout has three
    // ways in, the other kinds one.
    const std::vector<Case> cases = {
        {"Lightroom Classic", file("Trip.lrcat"), CatalogType::Lightroom, {pictures / "Trip.lrcat"}},
        {"Photos",
         photosLibrary("Current.photoslibrary", 5001),
         CatalogType::NewApplePhotos,
         {pictures / "Current.photoslibrary"}},
        {"Photos, legacy layout",
         photosLibrary("Legacy.photoslibrary", 4025),
         CatalogType::ApplePhotos,
         {pictures / "Legacy.photoslibrary"}},
        {"Aperture", package("Family.aplibrary"), CatalogType::Aperture, {pictures / "Family.aplibrary"}},
        {"Aperture, migrated",
         package("Moved.migratedaplibrary"),
         CatalogType::MigratedAperture,
         {pictures / "Moved.migratedaplibrary"}},
        {"Capture One",
         package("Studio.cocatalog"),
         CatalogType::CaptureOne,
         {pictures / "Studio.cocatalog"}},
        {"Luminar 4", file("Edits.luminar"), CatalogType::Luminar4, {pictures / "Edits.luminar"}},
        {"Luminar AI", file("Looks.luminarai"), CatalogType::LuminarAI, {pictures / "Looks.luminarai"}},
        {"iView MediaPro", file("Old.ivc"), CatalogType::iViewMedia, {pictures / "Old.ivc"}},
        {"Media Pro", file("Pro.mpcatalog"), CatalogType::MediaPro, {pictures / "Pro.mpcatalog"}},
        {"Google Photos takeout",
         takeout,
         CatalogType::GooglePhotos,
         {takeout, takeout / "Google Photos", unpacked}},
    };
    const CatalogVolume root = CatalogVolume::rootVolume();
    for (const Case& c : cases)
        existing.insert(c.listed.string());
    controller->volumeSelected(root);
    settle();
    ASSERT_TRUE(deepScan(root));

    const auto rows = controller->browserTableViewData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows are looked up by place, because the scan decides their order. The index is taken
        // from the same list the rows are numbered by, which is what `rowConfiguration` expects.
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const CatalogLocation& at) { return at.url == c.listed; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->type, c.kind);
        const int index = static_cast<int>(row - rows.begin());
        ASSERT_TRUE(controller->rowConfiguration(index));
        EXPECT_FALSE(controller->rowConfiguration(index)->converted);

        for (const fs::path& chosen : c.chosen) {
            SCOPED_TRACE(chosen.string());
            handOffs.clear();
            ASSERT_TRUE(controller->openCatalogFrom(chosen, false));
            ASSERT_EQ(handOffs.size(), 1u);
            const CatalogLocation& handed = handOffs[0].location;
            EXPECT_EQ(handed.type, row->type);
            // The signature is the key of the catalog cache and `historyKey` that of the history.
            // If either differed between what is handed over and the row, the conversion would be
            // recorded under a catalog the list does not show, and the row would stay unconverted.
            EXPECT_EQ(handed.signature(), row->signature());
            EXPECT_EQ(ConversionHistoryManager::historyKey(handed),
                      ConversionHistoryManager::historyKey(*row));
        }
        // The screen caches the summary of the location handed over; the run records it as converted.
        const CatalogLocation& handed = handOffs.at(0).location;
        // Two records are needed for the two checks below: the cache entry makes the row count as
        // converted, and the history gives the Lightroom group its copy. Both are made from the
        // location handed over and then read through the row.
        analysed.insert(*handed.signature());
        const fs::path copy = folder.path() / "Out" / (std::string(c.name) + ".lrcat");
        existing.insert(copy.string());
        history.recordConversion(handed, CatalogLocation(root, CatalogType::Lightroom, c.name, copy),
                                 SystemClock());
        const auto configuration = controller->rowConfiguration(index);
        ASSERT_TRUE(configuration);
        EXPECT_TRUE(configuration->converted);
        EXPECT_TRUE(controller->conversionButtons(*row, CatalogType::Lightroom).submenuVisible);
    }
}

// Until a volume is browsed there is no content to convert from, and the request is dropped
// without a hand-over. The estimated size is 0 in the second one because no summary of the catalog
// has been read.
TEST_F(BrowserController, convertFromARowNeedsContentForTheBrowsedVolume) {
    controller->convertCurrentCatalog(location("Travel.lrcat"), false, CatalogType::Unknown);
    EXPECT_TRUE(handOffs.empty());
    controller->volumeSelected(volume);
    controller->convertCurrentCatalog(location("Travel.lrcat"), true, CatalogType::Unknown);
    ASSERT_EQ(handOffs.size(), 1u);
    EXPECT_TRUE(handOffs[0].didRequestACatalogAnalysis);
    EXPECT_EQ(handOffs[0].catalogToConvertEstimatedSize, 0);
}

TEST_F(BrowserController, aDeepScanOfTheRootVolumeWalksTheHomeFolderIntoTheList) {
    ScopedEnvironment home("HOME", folder.path().string());
    fs::create_directories(folder.path() / "Pictures" / "Old");
    write(folder.path() / "Pictures" / "Old" / "Found.lrcat", "x");
    write(folder.path() / "Pictures" / "Also.ivc", "x");
    // An unpacked takeout is found by its folders and side files, and not walked into.
    fs::create_directories(folder.path() / "Downloads" / "Takeout" / "Google Photos" / "Trip");
    // A catalog inside the takeout. It must be absent from the expected list, which is how the
    // test sees that the walk stops at the takeout's folder.
    write(folder.path() / "Downloads" / "Takeout" / "Google Photos" / "Trip" / "Inside.lrcat", "x");
    write(folder.path() / "Downloads" / "Takeout" / "Google Photos" / "Trip" / "IMG_1.jpg.json",
          R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1"}})");
    const CatalogVolume root = CatalogVolume::rootVolume();
    for (const char* name : {"Pictures/Old/Found.lrcat", "Pictures/Also.ivc", "Downloads/Takeout"})
        existing.insert((folder.path() / name).string());

    controller->volumeSelected(root);
    settle();
    controller->scanVolume(root);
    EXPECT_TRUE(controller->deepScanInProgress.value());
    // The flag goes up within the call to `scanVolume` and comes down after the walk, so the queue
    // has to be run until then. Waiting for merges in the condition makes sure that finds already
    // reported are in the list.
    ASSERT_TRUE(executor->runUntil([&] {
        controller->waitForMerges();
        return !controller->deepScanInProgress.value();
    }));
    settle();
    const auto content = controller->volumeContent(root.volumeUUID());
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->resultComesFromDeepScan);
    std::vector<std::string> found;
    for (const auto& entry : content->arrayControllerCache)
        found.push_back(entry.catalogLocation.name + ":" +
                        catalog_type::description(entry.catalogLocation.type));
    // Sorted because the order in which the walk meets the files is not what is tested here.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found,
              (std::vector<std::string>{"Also.ivc:" + catalog_type::description(CatalogType::iViewMedia),
                                        "Found.lrcat:" + catalog_type::description(CatalogType::Lightroom),
                                        "Takeout:" + catalog_type::description(CatalogType::GooglePhotos)}));
    EXPECT_FALSE(controller->spotlightScanInProgress.value());
    EXPECT_EQ(view.page, BrowserPage::catalogList);
}

// A takeout is listed, opened and read as what it is: a deep scan lists an unpacked takeout (its
// browser page or not, one part of a split archive) under the name the browser opens it by, opening it
// from any of its folders hands over that row, and the catalog library reads what is handed over as
// the kind it was handed over as; a "Takeout" folder without a takeout's side files is no takeout. Its
// row is found by the name it shows once its summary is read ("Google Photos") and by its own.
TEST_F(BrowserController, aTakeoutIsListedOpenedAndReadAsWhatItIs) {
    ScopedEnvironment home("HOME", folder.path().string());
    GeneratedTakeout layout;
    layout.photos = 60;
    layout.albums = 2;
    layout.photosPerAlbum = 10;
    const fs::path downloads = folder.path() / "Downloads";
    const fs::path whole = writeGeneratedTakeout(downloads / "whole", layout);
    // The same layout is used for the trees that follow, so `kept` and `part` both lack the
    // browser page and have to be recognised by their side files.
    layout.browserPage = false;
    const fs::path kept = writeGeneratedTakeout(downloads / "kept", layout);
    const fs::path part = writeGeneratedTakeout(downloads / "takeout-20240101T000000Z-002", layout);
    // Named as the archive names it, holding photos only.
    const fs::path plain = downloads / "plain" / "Takeout";
    // Has the names of a takeout but no JSON side file. The scan therefore walks into it as into
    // any folder, and the catalog lying inside is expected in the list.
    fs::create_directories(plain / "Google Photos" / "Trip");
    write(plain / "Google Photos" / "Trip" / "IMG_1.jpg", "x");
    write(plain / "Google Photos" / "Trip" / "Inside.lrcat", "x");
    for (const fs::path& listed : {whole, kept, part, plain / "Google Photos" / "Trip" / "Inside.lrcat"}) {
        existing.insert(listed.string());
        readByTheFactory(listed);
    }
    const CatalogVolume root = CatalogVolume::rootVolume();
    controller->volumeSelected(root);
    settle();
    ASSERT_TRUE(deepScan(root));

    std::map<std::string, std::string> found;
    for (const auto& row : controller->browserTableViewData())
        found[row.url->lexically_relative(folder.path()).string()] =
            row.name + ":" + catalog_type::description(row.type);
    const std::string takeoutKind = catalog_type::description(CatalogType::GooglePhotos);
    EXPECT_EQ(found, (std::map<std::string, std::string>{
                         {"Downloads/whole/Takeout", "Takeout:" + takeoutKind},
                         {"Downloads/kept/Takeout", "Takeout:" + takeoutKind},
                         {"Downloads/takeout-20240101T000000Z-002/Takeout", "Takeout:" + takeoutKind},
                         {"Downloads/plain/Takeout/Google Photos/Trip/Inside.lrcat",
                          "Inside.lrcat:" + catalog_type::description(CatalogType::Lightroom)},
                     }));

    // Each takeout is opened as itself, by its photos folder and by the folder around it. What is
    // handed over is then read by the catalog library directly, so that the kind promised by the
    // row and the kind actually read are compared on the same path.
    for (const fs::path& takeout : {whole, kept, part}) {
        SCOPED_TRACE(takeout.string());
        for (const fs::path& chosen : {takeout, takeout / "Google Photos", takeout.parent_path()}) {
            SCOPED_TRACE(chosen.string());
            handOffs.clear();
            ASSERT_TRUE(controller->openCatalogFrom(chosen, false));
            ASSERT_EQ(handOffs.size(), 1u);
            EXPECT_EQ(handOffs[0].location.url, takeout);
            EXPECT_EQ(handOffs[0].location.name, "Takeout");
            EXPECT_EQ(handOffs[0].location.type, CatalogType::GooglePhotos);
        }
        const auto reader = CatalogHelperFactory::getCatalogHelper(takeout.string(), {});
        ASSERT_TRUE(reader && reader->Load());
        const auto info = reader->getInfo();
        EXPECT_EQ(info.type, CatalogType::GooglePhotos);
        ASSERT_TRUE(info.photoCount);
        EXPECT_EQ(info.photoCount->totalMasterCount(), layout.photos);
        EXPECT_EQ(info.albumCount, layout.albums);
    }
    // The plain "Takeout" folder and its "Google Photos" folder, which hold no takeout's side files, are
    // no takeouts, whatever their names: neither is handed over as one.
    for (const fs::path& chosen : {plain, plain / "Google Photos"}) {
        SCOPED_TRACE(chosen.string());
        handOffs.clear();
        EXPECT_FALSE(controller->openCatalogFrom(chosen, false));
        EXPECT_TRUE(handOffs.empty());
        EXPECT_EQ(CatalogHelperFactory::getCatalogType(chosen.string()), CatalogType::FileSystem);
    }

    // The search, before and after the takeouts' summaries are read.
    const auto searched = [&](const std::string& text) {
        view.search = text;
        controller->applyFilters(std::nullopt);
        std::set<std::string> names;
        for (const auto& row : controller->browserTableViewData())
            names.insert(row.url->lexically_relative(downloads).string());
        return names;
    };
    const std::set<std::string> takeouts{"whole/Takeout", "kept/Takeout",
                                         "takeout-20240101T000000Z-002/Takeout"};
    // No takeout has been read yet, so none has its second name. The catalog in the plain folder
    // is not found either, although "Google Photos" is part of its path: names are searched, not
    // paths.
    EXPECT_EQ(searched("Google Photos"), std::set<std::string>{});
    // Reading the summaries is what makes the second name known; the search right after it differs
    // from the one before in nothing but letter case.
    for (const fs::path& takeout : {whole, kept, part})
        ASSERT_EQ(controller->getCatalogInfo(takeout).first, AsyncCatalogAnalyserStatus::done);
    EXPECT_EQ(searched("google photos"), takeouts);
    EXPECT_EQ(searched("Takeout"), takeouts);
    EXPECT_EQ(searched("Inside"), std::set<std::string>{"plain/Takeout/Google Photos/Trip/Inside.lrcat"});
}

// A takeout split into three archives, unpacked side by side ("Takeout", "Takeout 2", "Takeout 3") and
// each into its archive's folder: a deep scan lists each split takeout once, as its first part, and
// opening any of its folders (a part's "Takeout" folder, its photos folder, its archive's folder, the
// folder holding the parts) hands that row over, which the catalog library reads whole.
TEST_F(BrowserController, aSplitTakeoutIsOneRowOpenedAsItsFirstPartFromAnyOfItsFolders) {
    ScopedEnvironment home("HOME", folder.path().string());
    GeneratedTakeout layout;
    layout.photos = 60;
    layout.albums = 2;
    layout.photosPerAlbum = 10;
    const fs::path source = writeGeneratedTakeout(folder.path() / "source", layout);
    const fs::path downloads = folder.path() / "Downloads";
    const auto sideBySide = splitTakeoutTree(source, downloads / "mac", 3, TakeoutUnpacking::sideBySide);
    const auto archives = splitTakeoutTree(source, downloads / "zip", 3, TakeoutUnpacking::archiveFolders);
    // The tree that was split lies in the home folder too. Left there, it would be found as a
    // third takeout.
    fs::remove_all(source.parent_path());
    for (const auto& parts : {sideBySide, archives}) {
        existing.insert(parts.front().string());
        readByTheFactory(parts.front());
    }
    const CatalogVolume root = CatalogVolume::rootVolume();
    controller->volumeSelected(root);
    settle();
    ASSERT_TRUE(deepScan(root));
    std::map<std::string, std::string> found;
    for (const auto& row : controller->browserTableViewData())
        found[row.url->lexically_relative(folder.path()).string()] =
            row.name + ":" + catalog_type::description(row.type);
    const std::string takeoutKind = catalog_type::description(CatalogType::GooglePhotos);
    EXPECT_EQ(found, (std::map<std::string, std::string>{
                         {"Downloads/mac/Takeout", "Takeout:" + takeoutKind},
                         {"Downloads/zip/takeout-20240102T030405Z-001/Takeout", "Takeout:" + takeoutKind},
                     }));

    for (const auto& parts : {sideBySide, archives}) {
        // For the parts side by side, the folder around the first one holds them all. For those in
        // archive folders it holds one part, so the folder one level higher is added as the one
        // that holds them all. The remaining openings come from each part, so the second and third
        // must lead to the first as well.
        std::vector<fs::path> openings = {parts.front().parent_path()};
        if (parts.front().parent_path().filename() != "mac")
            openings.push_back(parts.front().parent_path().parent_path());
        for (const auto& part : parts)
            openings.insert(openings.end(), {part, part / "Google Photos", part.parent_path()});
        for (const auto& chosen : openings) {
            SCOPED_TRACE(chosen.string());
            handOffs.clear();
            ASSERT_TRUE(controller->openCatalogFrom(chosen, false));
            ASSERT_EQ(handOffs.size(), 1u);
            EXPECT_EQ(handOffs[0].location.url, parts.front());
            EXPECT_EQ(handOffs[0].location.name, "Takeout");
            EXPECT_EQ(handOffs[0].location.type, CatalogType::GooglePhotos);
        }
        // The reader gets the first part's path alone and still has to count all 60 photos and
        // both albums, which are spread over three parts.
        const auto reader = CatalogHelperFactory::getCatalogHelper(parts.front().string(), {});
        ASSERT_TRUE(reader && reader->Load());
        const auto info = reader->getInfo();
        EXPECT_EQ(info.type, CatalogType::GooglePhotos);
        ASSERT_TRUE(info.photoCount);
        EXPECT_EQ(info.photoCount->totalMasterCount(), layout.photos);
        EXPECT_EQ(info.albumCount, layout.albums);
    }
}

// What a deep scan adds is appended below the rows the search listed: the table is scrolled so that
// every row it adds is in view, from the first of them when they do not all fit; a find the search
// had listed, and the rows of a later search, scroll nothing.
TEST_F(BrowserController, aDeepScanScrollsTheRowsItAddsIntoView) {
    ScopedEnvironment home("HOME", folder.path().string());
    const CatalogVolume root = CatalogVolume::rootVolume();
    fs::create_directories(folder.path() / "Pictures");
    std::vector<CatalogEvent> searched;
    for (const char* name : {"A.lrcat", "B.lrcat", "Listed.lrcat"}) {
        const fs::path url = folder.path() / "Pictures" / name;
        write(url, "x");
        existing.insert(url.string());
        searched.push_back(added(CatalogLocation(root, CatalogType::Lightroom, name, url)));
    }
    // Each scan on a browser as a start makes it, over the three catalogs its search lists.
    const auto scanFinding = [&](const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            write(folder.path() / "Pictures" / name, "x");
            existing.insert((folder.path() / "Pictures" / name).string());
        }
        controller->close();
        settle();
        controller = VolumeBrowserController::create(services, &view);
        view = FakeView();
        controller->volumeSelected(root);
        controller->handleCatalogEvents(searched);
        settle();
        EXPECT_EQ(view.rows, 3);
        EXPECT_TRUE(view.scrolledTo.empty());
        EXPECT_TRUE(deepScan(root));
    };

    // The walk meets the listed catalogs first (bytewise order), then two new ones: both come into
    // view, the second one too.
    scanFinding({"New.lrcat", "Other.ivc"});
    auto rows = controller->browserTableViewData();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].name, "New.lrcat");
    // Five rows do not fit into four, so the table has to move by one: with `topRow` 1, rows 1 to
    // 4 are in view. Scrolling to the first new row alone would stop at 0 to 3 and leave the
    // second out.
    EXPECT_TRUE(view.inView(3) && view.inView(4)) << "rows " << view.topRow << " on";

    // More than the table shows: the first of them stays in view, with as many after it as fit.
    for (const fs::path& found :
         {folder.path() / "Pictures" / "New.lrcat", folder.path() / "Pictures" / "Other.ivc"})
        fs::remove(found);
    // The two finds of the first scan were deleted, or they would be found again and add to these
    // five. The new rows are 3 to 7, and four fit, so `topRow` 3 shows rows 3 to 6. Going on to
    // the last one would give 4 and lose the first.
    scanFinding({"Found1.lrcat", "Found2.lrcat", "Found3.lrcat", "Found4.lrcat", "Found5.lrcat"});
    rows = controller->browserTableViewData();
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[3].name.rfind("Found", 0), 0u);
    EXPECT_EQ(view.topRow, 3);

    // The rows of a search are no deep scan's finds: nothing scrolls for them.
    const fs::path later = folder.path() / "Pictures" / "Later.lrcat";
    write(later, "x");
    existing.insert(later.string());
    // Forgets the scrolling of the scan before. This volume's list now comes from a deep scan, so
    // the test also shows that it is the source of the new rows that decides and not the origin of
    // the list.
    view.scrolledTo.clear();
    controller->volumeSelected(root);
    controller->handleCatalogEvents(
        {added(CatalogLocation(root, CatalogType::Lightroom, "Later.lrcat", later))});
    settle();
    EXPECT_TRUE(view.scrolledTo.empty());
}

// The catalog library refuses an iPhoto library and anything inside it with its reason: chosen as the
// library, as its Info.plist, as a folder of it (which would otherwise be taken for a plain folder) or
// a file deeper down, the alert says why and names the library.
TEST_F(BrowserController, anIPhotoLibraryIsRefusedWithTheCatalogLibrarysReasonFromInsideToo) {
    const fs::path library = folder.path() / "Pictures" / "Old.photolibrary";
    fs::create_directories(library / "Database" / "apdb");
    write(library / "Info.plist", "<plist/>");
    write(library / "Database" / "apdb" / "Library.apdb", "x");
    // The real factory answers for each path. The alert has to name the library also where a file
    // three levels down was chosen, as that is the thing a person can open elsewhere.
    for (const fs::path& chosen : {library, library / "Info.plist", library / "Database",
                                   library / "Database" / "apdb" / "Library.apdb"}) {
        SCOPED_TRACE(chosen.string());
        readByTheFactory(chosen);
        alerts->shown.clear();
        EXPECT_FALSE(controller->openCatalogFrom(chosen, true));
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].messageText, localized("VolumeBrowser.Alert.NotASupportedCatalog.Title"));
        EXPECT_NE(alerts->shown[0].informativeText.find(library.string() + " is an iPhoto library"),
                  std::string::npos)
            << alerts->shown[0].informativeText;
    }
    EXPECT_TRUE(handOffs.empty());
}

// The deep scan lists an iPhoto library as refused (kind Unknown), without entering it, beside the
// takeout and the catalogs; its row carries the catalog library's reason and no summary is read. The
// legacy-layout Photos library is told apart by its version file, as the search does.
TEST_F(BrowserController, aDeepScanListsARefusedLibraryWithItsReasonAndDoesNotEnterIt) {
    ScopedEnvironment home("HOME", folder.path().string());
    const fs::path library = folder.path() / "Pictures" / "Old.photolibrary";
    fs::create_directories(library / "Masters");
    write(library / "Info.plist", "<plist/>");
    write(library / "Masters" / "Inside.lrcat", "x");
    write(folder.path() / "Pictures" / "Found.lrcat", "x");
    const CatalogVolume root = CatalogVolume::rootVolume();
    for (const fs::path& path : {library, folder.path() / "Pictures" / "Found.lrcat"})
        existing.insert(path.string());
    // The row's reason comes from this reader. Found.lrcat gets none, as its summary plays no part
    // in the test.
    readByTheFactory(library);

    controller->volumeSelected(root);
    settle();
    ASSERT_TRUE(deepScan(root));
    std::vector<std::string> found;
    const auto content = controller->volumeContent(root.volumeUUID());
    ASSERT_TRUE(content);
    for (const auto& entry : content->arrayControllerCache)
        found.push_back(entry.catalogLocation.name + ":" +
                        std::string(catalog_type::untranslatedDescription(entry.catalogLocation.type)));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Found.lrcat:Lightroom", "Old.photolibrary:Unknown.Catalog"}));

    // Listed with every format, not under one.
    const auto rows = controller->browserTableViewData();
    const auto refused = std::find_if(
        rows.begin(), rows.end(), [](const CatalogLocation& at) { return at.type == CatalogType::Unknown; });
    ASSERT_NE(refused, rows.end());
    // The reason stands in `refusal`, apart from the warning about versions, and the row does not
    // count as converted.
    const auto row = controller->rowConfiguration(static_cast<int>(refused - rows.begin()));
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->refusal);
    EXPECT_NE(row->refusal->find(library.string() + " is an iPhoto library"), std::string::npos)
        << *row->refusal;
    EXPECT_FALSE(row->converted);
    // The one row left is Found.lrcat: the refused library has the kind Unknown, which no single
    // format includes.
    view.format = 2; // Lightroom catalogs only
    controller->applyFilters(std::nullopt);
    EXPECT_EQ(controller->browserTableViewData().size(), 1u);
}

// A Photos library of the legacy layout is listed under the Photos libraries, whose extension it
// shares, although its own kind is no format of the filter; a refused library only with every format.
TEST_F(BrowserController, theFormatFilterListsLegacyPhotosLibrariesAndRefusedLibrariesWhereTheyBelong) {
    const auto legacy = location("Old.photoslibrary", CatalogType::ApplePhotos);
    const auto current = location("New.photoslibrary", CatalogType::NewApplePhotos);
    const auto refused = location("Older.photolibrary", CatalogType::Unknown);
    const auto lightroom = location("Trip.lrcat");
    // Four catalogs in a fixed order, which the expected lists keep: filtering leaves rows out but
    // does not move them.
    std::vector<OrderedCatalogLocation> list;
    for (const auto& at : {legacy, current, refused, lightroom})
        list.push_back({static_cast<std::int64_t>(list.size()), at});
    const auto names = [&](const FilterStruct& filter) {
        controller->setCurrentFilter(filter);
        std::vector<std::string> kept;
        for (const auto& at : controller->filteredCatalogLocations(list))
            kept.push_back(at.name);
        return kept;
    };
    const auto all = project_status::allCases();
    EXPECT_EQ(names({{CatalogType::NewApplePhotos}, all, ""}),
              (std::vector<std::string>{"Old.photoslibrary", "New.photoslibrary"}));
    EXPECT_EQ(names({{CatalogType::Lightroom}, all, ""}), (std::vector<std::string>{"Trip.lrcat"}));
    // The last value is what lets refused libraries in. The two filters above leave it out and do
    // not list "Older.photolibrary", whose kind is in no list. The search text still applies to
    // it, as the next check shows.
    EXPECT_EQ(names({std::vector<CatalogType>(kStartUpKinds), all, "", true}),
              (std::vector<std::string>{"Old.photoslibrary", "New.photoslibrary", "Older.photolibrary",
                                        "Trip.lrcat"}));
    EXPECT_EQ(names({std::vector<CatalogType>(kStartUpKinds), all, "older", true}),
              (std::vector<std::string>{"Older.photolibrary"}));
}

// What a deep scan found is listed again when its volume is browsed at the next start (a new
// controller over the same file), as long as it is still there; a scan that ran to its end replaces
// what the last one found.
TEST_F(BrowserController, deepScanFindsAreListedAgainAtTheNextStart) {
    ScopedEnvironment home("HOME", folder.path().string());
    fs::create_directories(folder.path() / "Downloads" / "Takeout" / "Google Photos" / "Trip");
    write(folder.path() / "Downloads" / "Takeout" / "Google Photos" / "Trip" / "IMG_1.jpg.json",
          R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1"}})");
    fs::create_directories(folder.path() / "Pictures" / "Old.photolibrary");
    write(folder.path() / "Pictures" / "Found.lrcat", "x");
    for (const char* name : {"Downloads/Takeout", "Pictures/Old.photolibrary", "Pictures/Found.lrcat"})
        existing.insert((folder.path() / name).string());
    const fs::path file = folder.path() / "data" / "quor" / "deep-scan.json";
    DeepScanFinds store(file);
    services.deepScanFinds = &store;
    // The store is a service, and services are given when a controller is created, so the
    // fixture's controller is closed and replaced. The store's file lies in folders that the test
    // does not make, which leaves making them to the store.
    controller->close();
    controller = VolumeBrowserController::create(services, &view);
    const CatalogVolume root = CatalogVolume::rootVolume();
    controller->volumeSelected(root);
    settle();
    ASSERT_TRUE(deepScan(root));
    ASSERT_EQ(store.finds(root.volumeUUID()).size(), 3u);
    // Readable and writable by the owner alone: the file lists paths from a person's home folder.
    EXPECT_EQ(modeOf(file), 0600u);

    // The next start: a store read from the file, a controller whose search finds nothing.
    fs::remove(folder.path() / "Pictures" / "Found.lrcat");
    existing.erase((folder.path() / "Pictures" / "Found.lrcat").string());
    // Built from the file and not from `store`, so what it knows must have been written to disk by
    // the scan. The second controller gets it together with a view of its own, as the first one
    // still exists.
    DeepScanFinds again(file);
    services.deepScanFinds = &again;
    FakeView nextView;
    auto next = VolumeBrowserController::create(services, &nextView);
    next->volumeSelected(root);
    // Three finds were kept, but Found.lrcat has been deleted since and must not return, so the
    // list is complete with two entries. No event is sent through the search, hence both come from
    // the store.
    ASSERT_TRUE(executor->runUntil([&] {
        next->waitForMerges();
        const auto content = next->volumeContent(root.volumeUUID());
        return content && content->arrayControllerCache.size() == 2u;
    }));
    std::vector<std::string> restored;
    const auto content = next->volumeContent(root.volumeUUID());
    for (const auto& entry : content->arrayControllerCache)
        restored.push_back(entry.catalogLocation.name + ":" +
                           std::string(catalog_type::untranslatedDescription(entry.catalogLocation.type)));
    std::sort(restored.begin(), restored.end());
    EXPECT_EQ(restored,
              (std::vector<std::string>{"Old.photolibrary:Unknown.Catalog", "Takeout:Google Photos"}));
    // Not a list of the deep scan: the volume's search still runs.
    EXPECT_FALSE(content->resultComesFromDeepScan);
    EXPECT_TRUE(queries.back()->subject.hasObservers());

    // A scan run to its end keeps only what it found.
    fs::remove_all(folder.path() / "Downloads");
    existing.erase((folder.path() / "Downloads" / "Takeout").string());
    // The takeout has gone from disk, and this scan finds the refused library alone. Its result
    // replaces the stored finds instead of being added to them.
    next->scanVolume(root);
    ASSERT_TRUE(executor->runUntil([&] {
        next->waitForMerges();
        return !next->deepScanInProgress.value();
    }));
    // Closing, waiting and draining come before the check, so that what the scan still had to
    // write has been written. The last check reads the file once more with a new store, since
    // `again` might hold the result in memory only.
    next->close();
    next->waitForMerges();
    executor->drain();
    ASSERT_EQ(again.finds(root.volumeUUID()).size(), 1u);
    EXPECT_EQ(again.finds(root.volumeUUID())[0].name, "Old.photolibrary");
    EXPECT_EQ(DeepScanFinds(file).finds(root.volumeUUID()).size(), 1u);
}

// An analysed catalog's row has its stored counts, and the version of this start's summary, which it
// asks for until the summary is there.
TEST_F(BrowserController, anAnalysedRowTakesItsVersionFromThisStartsSummary) {
    controller->volumeSelected(volume);
    auto analysedCatalog = location("Analysed.lrcat");
    controller->handleCatalogEvents({added(analysedCatalog)});
    settle();
    // Stored without a version, which is what makes the row ask for a summary. Its photo counts
    // differ from those the reader gives later, so that the test can tell from which of the two a
    // number was taken.
    CatalogInfo storedSummary(CatalogType::Lightroom, analysedCatalog.url);
    storedSummary.photoCount = CatalogPhotoCount{10, 5, 0, 0, 20};
    stored[*analysedCatalog.signature()].catalogInfo = storedSummary;
    auto before = controller->rowConfiguration(0);
    ASSERT_TRUE(before && before->catalogInfo);
    EXPECT_TRUE(before->converted);
    EXPECT_TRUE(before->wantsSummary);
    EXPECT_FALSE(before->catalogInfo->appVersion);

    readers.byPath[analysedCatalog.url->string()] = [] {
        auto reader = std::make_shared<SummaryReader>();
        reader->info.appVersion = SemanticVersion(12, 3, 0);
        reader->info.photoCount = CatalogPhotoCount{1, 0, 0, 0, 1};
        return reader;
    };
    controller->asyncGetCatalogInfo(*analysedCatalog.url, 0, {});
    controller->waitForSummaries();
    auto after = controller->rowConfiguration(0);
    ASSERT_TRUE(after && after->catalogInfo);
    EXPECT_FALSE(after->wantsSummary);
    EXPECT_EQ(after->catalogInfo->appVersion, SemanticVersion(12, 3, 0));
    // 10 + 5 from the stored entry. The summary just read has a single photo, so a row that took
    // over the whole summary, and not just its version, would show 1 here.
    EXPECT_EQ(after->masterCount, 15); // the stored counts stay
}

// Every format of the filter has a name of its own: a Capture One catalog and a session apart, an
// Aperture library and a migrated one apart.
TEST_F(BrowserController, theFormatFilterNamesEveryFormatApart) {
    BrontavelCatalogTypeIOHelper sources, destinations;
    registerAllowedCatalogTypes(sources, destinations);
    auto formats = sources.allowedFileFormats();
    std::stable_sort(formats.begin(), formats.end());
    // Titles come back in the order of the formats given, and the loop below relies on it to join
    // each title to its kind by position. The sorting has to be done before this call.
    const auto titles = VolumeBrowserController::formatTitles(formats);
    ASSERT_EQ(titles.size(), formats.size());
    std::map<CatalogType, std::string> byKind;
    for (std::size_t index = 0; index < formats.size(); ++index)
        byKind[formats[index].catalogType] = titles[index];
    // A set drops repeated titles, so equal sizes mean that no two formats share one. The kinds
    // most likely to clash, which belong to the same application, are then looked at by name.
    EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), titles.size());
    EXPECT_EQ(byKind.at(CatalogType::CaptureOne), "Capture One Catalog");
    EXPECT_EQ(byKind.at(CatalogType::CaptureOneSession), "Capture One Session");
    EXPECT_EQ(byKind.at(CatalogType::Lightroom), "Lightroom Classic Catalog");
    EXPECT_NE(byKind.at(CatalogType::Aperture), byKind.at(CatalogType::MigratedAperture));
    for (const auto& title : titles)
        EXPECT_FALSE(title.empty());
}
