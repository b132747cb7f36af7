// The conversion screen's model against a recording view: the hand-over and loading of real catalogs
// (a rebuilt 2022 takeout, copies of a Lightroom 5 catalog) with the catalog cache, readers that fail
// or finish late, the summary texts, the estimate and the convert button's looks.

#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/ConversionScreenModel.h"
#include "app/src/UI/Conversion/TimelineGeometry.h"
#include "app/tests/support/AppTestSupport.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "catalog-library/tests/support/PhotosLibraryBuilder.h"
#include "core/Dates/DateFormatter.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/UserDefaults/UserDefaults.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cctype>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::rebuild2022Takeout;
using testing::RecordingLogger;
using testing::TemporaryFolder;

// Every call of the model, by name, with what the tests look at.
class RecordingView : public ConversionView {
public:
    // Names in the order the model called them. Tests compare slices of this list, so every
    // override has to add its name, or a change in the order of the screen's updates would go
    // unseen.
    std::vector<std::string> calls;
    // Filled by two calls, prepareLoadingLook and beginLoadingAppearance. A test that wants the
    // look of one step clears the list before that step.
    std::vector<bool> loadingLooks;
    std::vector<ConvertButtonLook> looks;
    std::vector<std::optional<bool>> enabledLooks;
    // The last summary shown. It stays after the next hand-over until a new one arrives, so a
    // check on it is worth something when the figures of the two catalogs differ.
    std::optional<CatalogSummaryDisplay> summary;
    // One entry for each call. An entry of nullopt means the model asked for no estimate to be
    // shown, while an empty list means it did not touch the estimate at all; the tests tell these
    // two apart.
    std::vector<std::optional<EstimateDisplay>> estimates;
    std::optional<std::vector<CountOnDate>> timeline;
    // Nothing in the view clears this. A test that expects a new failure resets it first, or the
    // error of an earlier load would satisfy the check.
    std::optional<LoadingErrorDisplay> error;
    std::vector<BottomViewType> bottomViews;
    std::vector<ConversionViewMode> modes;
    // The outer optional tells whether updateTopBar was called, the inner one is the location it
    // was given, which may be none.
    std::optional<std::optional<CatalogLocation>> topBar;

    void prepareLoadingLook(bool animated) override {
        record("prepareLoadingLook"), loadingLooks.push_back(animated);
    }
    void resetSummaryDisplay() override { record("resetSummaryDisplay"); }
    void placeDroppedCatalogIcon(CatalogType) override { record("placeDroppedCatalogIcon"); }
    void beginLoadingAppearance(bool animated) override {
        record("beginLoadingAppearance");
        loadingLooks.push_back(animated);
    }
    void endLoadingAppearance(bool) override { record("endLoadingAppearance"); }
    void updateTopBar(const std::optional<CatalogLocation>& location) override {
        record("updateTopBar");
        topBar = location;
    }
    void showBottomView(BottomViewType type) override {
        record("showBottomView");
        bottomViews.push_back(type);
    }
    void resetProgressDisplay() override { record("resetProgressDisplay"); }
    void applyConvertButtonLook(const ConvertButtonLook& look) override {
        record("applyConvertButtonLook");
        looks.push_back(look);
    }
    void setConvertButtonEnabled(bool enabled) override {
        record("setConvertButtonEnabled");
        enabledLooks.push_back(enabled);
    }
    void applyDisplayMode(ConversionViewMode mode) override {
        record("applyDisplayMode");
        modes.push_back(mode);
    }
    void showCatalogSummary(const CatalogSummaryDisplay& display) override {
        record("showCatalogSummary");
        summary = display;
    }
    void showEstimate(const std::optional<EstimateDisplay>& estimate) override {
        record("showEstimate");
        estimates.push_back(estimate);
    }
    void showTimeline(const std::vector<CountOnDate>& counts) override {
        record("showTimeline");
        timeline = counts;
    }
    void clearTimeline() override { record("clearTimeline"); }
    void showLoadingError(const LoadingErrorDisplay& display) override {
        record("showLoadingError");
        error = display;
    }

private:
    void record(const char* name) { calls.emplace_back(name); }
};

// A reader of made-up figures; `gate`, when set, holds Load() until it opens.
class FakeReader : public virtual CatalogHelper {
public:
    // A door that opens once and stays open: a Load() that comes after release() passes straight
    // through. It lets a test hold one load at a known point while other things happen.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        void release() {
            // The flag changes under the lock, so a waiter cannot test it, find it false and then
            // miss the notification that comes before it sleeps.
            std::lock_guard lock(mutex);
            open = true;
            opened.notify_all();
        }
        void wait() {
            std::unique_lock lock(mutex);
            // The predicate covers a release() that came before the wait, as well as a wake-up
            // without any notification.
            opened.wait(lock, [this] { return open; });
        }
    };

    // The figures the model is to show. Tests change them between loads, with the loads settled,
    // as nothing guards them against a load that is still running.
    CatalogInfo info{CatalogType::Lightroom, fs::path("/fake.lrcat")};
    std::shared_ptr<Gate> gate;
    bool loads = true;
    // Rethrown by Load() before it looks at `loads`, so a test that wants a plain false from
    // Load() has to clear this first.
    std::exception_ptr failure;
    // Atomic, so that a test can read the count whichever thread let the reader go.
    std::atomic<int> unloads{0};

    bool Load(CatalogLoadingHint) override {
        // The gate comes first, so a held reader can still fail or decline once it is released.
        if (gate)
            gate->wait();
        if (failure)
            std::rethrow_exception(failure);
        return loads;
    }
    CatalogInfo getInfo() override { return info; }
    std::shared_ptr<const CatalogSignature> signature() override { return nullptr; }
    CatalogType getCatalogType() const override { return CatalogType::Lightroom; }
    std::string getCatalogName() const override { return "fake"; }
    fs::path catalogURL() const override { return "/fake.lrcat"; }
    const CatalogHelperConfiguration& configuration() const override { return _configuration; }
    void unLoad() override { ++unloads; }

private:
    CatalogHelperConfiguration _configuration;
};

// Volume and title are made the same way for each path, so a location built twice for one file has
// equal parts. The failure tests rely on it when they look into the cache with a newly built
// location. The path need not exist: "/a.lrcat" simply gets the title "a".
CatalogLocation locationOf(const fs::path& url, CatalogType type) {
    return CatalogLocation(CatalogVolume("11111111-2222-3333-4444-555555555555", "Photos", std::nullopt),
                           type, url.stem().string(), url);
}

class ConversionScreenModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before any model is made. Work for the main queue then waits in this executor
        // until a test drains it, which makes it possible to tell what the model does at once from
        // what it posts.
        setMainExecutor(main);
        defaults = std::make_unique<UserDefaults>(folder.path() / "defaults.json");
        // Defaults and cache both lie in the temporary folder, so each test starts with an empty
        // cache and without settings left by another.
        cache =
            std::make_unique<CatalogCacheDatabase>(CatalogCacheConfiguration{folder.path() / "cache.realm"});
    }
    void TearDown() override {
        // The order matters here. Running loads still use the cache and the defaults through plain
        // pointers, so they are finished first; then the model goes, and what it left on the main
        // queue runs while the executor is still installed. A test that has already dropped its
        // model skips the wait.
        if (model)
            settle();
        model.reset();
        main->drain();
        setMainExecutor(nullptr);
        // The shared conversion model outlives the fixture. Options left in it would give the next
        // test an estimate where it expects none.
        ConversionModel::shared().removeAll();
    }

    // Replaces the fixture's model, if there was one, by a new one on the same view, cache and
    // defaults. Without a maker the model opens catalogs with its real readers; a test that passes
    // a maker chooses the reader by path.
    std::shared_ptr<ConversionScreenModel> makeModel(ConversionScreenModel::ReaderMaker maker = {}) {
        ConversionScreenServices services;
        // Plain pointers: the fixture keeps owning the cache and the defaults and must outlive the
        // model and its loads.
        services.cache = cache.get();
        services.defaults = defaults.get();
        services.logger = log.logger;
        services.makeReader = std::move(maker);
        // A fixed clock, 14 November 2023 in UTC, so that what the model takes from it does not
        // change with the day the tests run.
        services.now = [] { return Date::since1970(1700000000); };
        model = std::make_shared<ConversionScreenModel>(view, services);
        return model;
    }
    // Runs the main queue until every load has finished its background steps.
    void settle() {
        // Posted steps run here until no load is counted as running. A failed assertion leaves
        // settle() but not the test that called it, so the test's own checks still run afterwards.
        ASSERT_TRUE(main->runUntil([this] { return model->loadsInFlight() == 0; }));
        // The last step of a load may itself have posted work, such as a button update; this runs
        // it too.
        main->drain();
    }
    // The whole way of a catalog in one step: on return the summary or the error is in the view.
    // Tests that look at a state in between, or hold a reader at its gate, call
    // setCatalogToConvert themselves, since settle() waits for every load.
    void load(const CatalogLocation& location, ConversionViewMode mode = ConversionViewMode::Conversion) {
        model->sourceCatalogType = location.type;
        model->setCatalogToConvert(location, mode, false);
        settle();
    }
    // Skips the first `from` calls; `from` must not be greater than the number recorded so far.
    std::vector<std::string> callsAfter(std::size_t from) const {
        return {view.calls.begin() + static_cast<std::ptrdiff_t>(from), view.calls.end()};
    }

    // Members are destroyed from the last to the first, so the order is part of the design: the
    // model goes before the view, the cache and the defaults it refers to, and the folder goes
    // last because their files lie in it.
    TemporaryFolder folder;
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<CatalogCacheDatabase> cache;
    RecordingLogger log;
    RecordingView view;
    std::shared_ptr<ConversionScreenModel> model;
};

TEST_F(ConversionScreenModelTest, ANewScreenStartsIdleInAnalysisWithLightroomProposed) {
    makeModel();
    EXPECT_EQ(model->idleState.value(), ConversionState::idle);
    EXPECT_TRUE(model->goBackState.value());
    // Two values for the destination: the observable one already proposes Lightroom for the
    // screen, while the plain field, by which estimates are made, stays Unknown until a choice is
    // taken over.
    EXPECT_EQ(model->catalogTypeDestinationObs.value(), CatalogType::Lightroom);
    EXPECT_EQ(model->catalogTypeDestination, CatalogType::Unknown);
    EXPECT_EQ(model->sourceCatalogType, CatalogType::Unknown);
    EXPECT_EQ(model->preliminariesChecker.value(), PreliminaryChecksStatus::unset);
    EXPECT_EQ(model->displayMode, ConversionViewMode::AnalysisOnly);
    EXPECT_EQ(model->currentBottomViewType(), BottomViewType::BottomViewOptions);
    EXPECT_FALSE(model->location);
    EXPECT_FALSE(model->acHelper);
    EXPECT_EQ(model->destinationTabButtonSize, (Size{150, 39}));
    // A subscriber hears the proposed destination first.
    std::optional<CatalogType> heard;
    // The subscription is disposed of in the same statement, so the value must be replayed during
    // subscribe() itself. value_or keeps the first value heard should more than one come.
    model->catalogTypeDestinationObs.asObservable()
        .subscribe(Observer<CatalogType>([&](CatalogType type) { heard = heard.value_or(type); }))
        .dispose();
    EXPECT_EQ(heard, CatalogType::Lightroom);

    // Raw values with no view of their own, 4 just past the last and -1 below the first, give
    // nothing rather than the nearest type.
    const std::pair<std::int64_t, std::optional<BottomViewType>> raws[] = {
        {0, BottomViewType::BottomViewOptions},
        {3, BottomViewType::BottomViewError},
        {4, std::nullopt},
        {-1, std::nullopt}};
    for (const auto& [raw, type] : raws)
        EXPECT_EQ(bottomViewTypeFromRaw(raw), type) << raw;
}

TEST_F(ConversionScreenModelTest, TheLoadingLookIsAnimatedForLargeUnknownOrDroppedCatalogs) {
    makeModel();
    struct Case {
        std::int64_t size;
        bool dropped;
        bool animated;
    };
    // The limit is 400: that size is still shown without animation and 401 with it. Zero counts as
    // unknown and is animated, a negative size is not. A drop overrides the size, so 400 and -5
    // both become animated.
    for (const Case& c : {Case{400, false, false}, Case{401, false, true}, Case{0, false, true},
                          Case{-5, false, false}, Case{400, true, true}, Case{-5, true, true}}) {
        model->catalogToConvertEstimatedSize = c.size;
        model->inputCatalogIsComingFromADrop = c.dropped;
        // Emptied for each case, so that the size check proves one look for one call and not the
        // sum of the cases.
        view.loadingLooks.clear();
        model->updateLoadingAppearance();
        ASSERT_EQ(view.loadingLooks.size(), 1u);
        EXPECT_EQ(view.loadingLooks[0], c.animated) << c.size << " dropped " << c.dropped;
        // The placeholders come through the main queue.
        EXPECT_EQ(view.calls.back(), "prepareLoadingLook");
        // Up to here the last call is prepareLoadingLook. That resetSummaryDisplay appears after
        // the drain shows it was posted and not called directly.
        main->drain();
        EXPECT_EQ(view.calls.back(), "resetSummaryDisplay");
    }
    // Before the view is loaded nothing happens, not even the placeholders.
    const std::size_t before = view.calls.size();
    model->updateLoadingAppearance(false);
    main->drain();
    EXPECT_EQ(view.calls.size(), before);
}

TEST_F(ConversionScreenModelTest, TheReaderConfigurationFollowsOnlyTheImagePropertiesDefault) {
    makeModel();
    using O = CatalogHelperConfigurationOption;
    const CatalogHelperConfiguration plain = model->catalogHelperConfiguration();
    // The comparison is of vectors, so the order of the options counts too: the one that depends
    // on the default comes before the two fixed ones.
    EXPECT_EQ(plain.backingArray,
              (std::vector<O>{O::populateIPTCLocationFromGPS, O::skipReadRawDataFromDisk}));
    // The model made above is used again on purpose: the default is read each time a configuration
    // is built, so a change takes effect without a new screen.
    ASSERT_TRUE(defaults->set(defaults_keys::skipReadingIOProperties, true));
    const CatalogHelperConfiguration skipping = model->catalogHelperConfiguration();
    EXPECT_EQ(skipping.backingArray,
              (std::vector<O>{O::skipReadMetadataFromDisk, O::populateIPTCLocationFromGPS,
                              O::skipReadRawDataFromDisk}));
    // Each configuration built writes one entry, hence two entries for the two calls above.
    const auto lines = log.lines(LogLevel::info);
    ASSERT_EQ(lines.size(), 2u);
    const std::string rule(41, '-');
    EXPECT_EQ(lines[0], "\n" + rule +
                            "\nCatalog Access Configuration\n - use IO access of images for metadata\n"
                            " - skip IO access for RAW data\n" +
                            rule);
    EXPECT_NE(lines[1].find(" - skip IO access of images for metadata\n - skip IO access for RAW data"),
              std::string::npos);
}

TEST_F(ConversionScreenModelTest, ATakeoutLoadsInThePartsOrderShowsTheReadersFiguresAndIsCachedOnce) {
    const fs::path takeout = rebuild2022Takeout(folder.path() / "tree");
    makeModel();
    auto options = std::make_shared<FileSystemConversionOptions>(CatalogType::FileSystem);
    // The estimate needs options for the destination. Without them updateEstimatedSizeFor leaves
    // the view alone, and the last showEstimate in the list below would be missing.
    ConversionModel::shared().setConversionOptions(CatalogType::FileSystem, options);
    model->catalogTypeDestination = CatalogType::FileSystem;
    const CatalogLocation location = locationOf(takeout, CatalogType::GooglePhotos);
    // Called directly rather than through load(), so that the calls made before the main queue
    // runs can be seen by themselves.
    model->setCatalogToConvert(location, ConversionViewMode::Conversion, false);
    // On the main thread at once: the dropped icon, then the display mode after loading started.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"placeDroppedCatalogIcon", "applyDisplayMode"}));
    settle();
    // The first two calls were checked above. The rest is compared as a whole, so a call added,
    // dropped or moved in the loading sequence fails here.
    EXPECT_EQ(callsAfter(2),
              (std::vector<std::string>{// the observer's update for the state at subscription, then for idle
                                        "applyConvertButtonLook", "applyConvertButtonLook",
                                        // the loading look, then the screen reset
                                        "beginLoadingAppearance", "updateTopBar", "showBottomView",
                                        "applyConvertButtonLook", "resetProgressDisplay", "clearTimeline",
                                        // the summary
                                        "endLoadingAppearance", "showCatalogSummary", "showEstimate",
                                        "showTimeline",
                                        // the estimate, once the files that lie here were looked for
                                        "showEstimate"}));

    // The figures are the reader's.
    auto reader =
        CatalogHelperFactory::getCatalogHelper(takeout.string(), model->catalogHelperConfiguration());
    // A second reader of the same takeout, opened with the model's own configuration, gives the
    // expected figures. The test thus needs no fixed numbers for the takeout.
    ASSERT_TRUE(reader && reader->Load());
    const CatalogInfo info = reader->getInfo();
    ASSERT_TRUE(view.summary && view.summary->masters && info.photoCount);
    const auto& photos = *info.photoCount;
    // A raw + JPEG pair is in the raw count and in the JPEG count, so the number of pairs is taken
    // off once: 3 raw and 4 JPEG files with 2 pairs are 5 masters.
    EXPECT_EQ(view.summary->masters->totalText,
              spaceGroupedNumber(photos.rawMasterCount + photos.jpegMasterCount + photos.otherMasterCount -
                                 photos.dualFormatMasterCount));
    EXPECT_EQ(view.summary->versionText, spaceGroupedNumber(photos.versionCount));
    EXPECT_EQ(model->versionsCount, photos.versionCount);
    ASSERT_TRUE(info.videoCount);
    EXPECT_EQ(view.summary->videoText, std::to_string(info.videoCount->versionCount));
    EXPECT_EQ(view.summary->albumText, std::to_string(info.albumCount));
    EXPECT_EQ(view.summary->faceText, std::to_string(info.faceCount));
    ASSERT_TRUE(info.startDate && info.endDate);
    EXPECT_EQ(view.summary->startDate.year, std::to_string(timeline::yearOf(*info.startDate)));
    EXPECT_EQ(view.summary->endDate.year, std::to_string(timeline::yearOf(*info.endDate)));
    EXPECT_EQ(view.summary->startDate.day, DateFormatter("d", "en_US_POSIX").string(*info.startDate));
    EXPECT_EQ(view.summary->endDate.month, DateFormatter("LLL", "en_US_POSIX").string(*info.endDate));
    EXPECT_EQ(view.topBar, std::optional<CatalogLocation>(location));
    EXPECT_EQ(model->acHelper->catalogURL(), reader->catalogURL());
    ASSERT_TRUE(view.timeline);
    EXPECT_FALSE(view.timeline->empty());
    EXPECT_TRUE(model->masterCatalogFileSize);

    // Written once, after the display, with the reader's signature and the display's byte total.
    const auto stored = cache->catalogAnalytics(*location.signature());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->signature, reader->signature()->hash());
    // The byte total is the sum of files referenced elsewhere and files embedded in the catalog,
    // the same two parts the estimate is made of.
    EXPECT_EQ(stored->masterFileSize,
              model->masterCatalogFileSize->referenced + model->masterCatalogFileSize->embedded);
    EXPECT_EQ(stored->countOnDates, *view.timeline);

    // Seen again with the same signature: the cache is not written and its counts are shown.
    const std::vector<CountOnDate> marked = {{Date::since1970(1500000000), 7}};
    ASSERT_TRUE(info.volume);
    // Plants an entry with figures the takeout does not have, 12345 bytes and one day with 7
    // photos, under the signature that matches. Whatever shows up after the next load then tells
    // where it came from.
    cache->addCatalogFor(*location.signature(), info, 12345, 0, marked, stored->signature);
    load(location);
    // Still the planted 12345: a matching signature keeps the entry as it is, and the timeline
    // comes from it rather than from the reader.
    EXPECT_EQ(cache->catalogAnalytics(*location.signature())->masterFileSize, 12345u);
    EXPECT_EQ(view.timeline, marked);

    // With a changed signature it is rewritten, and the stale counts are read again.
    cache->addCatalogFor(*location.signature(), info, 12345, 0, marked, "stale");
    load(location);
    const auto rewritten = cache->catalogAnalytics(*location.signature());
    EXPECT_EQ(rewritten->signature, stored->signature);
    EXPECT_EQ(rewritten->masterFileSize, stored->masterFileSize);
    EXPECT_EQ(rewritten->countOnDates, stored->countOnDates);
    EXPECT_EQ(view.timeline, stored->countOnDates);
}

TEST_F(ConversionScreenModelTest, ASlowLoadOfOneCatalogNeverFillsTheScreenOfTheNext) {
    // The two album counts, 111 and 222, tell on the screen which reader filled it.
    auto slow = std::make_shared<FakeReader>();
    slow->gate = std::make_shared<FakeReader::Gate>();
    slow->info.albumCount = 111;
    auto fast = std::make_shared<FakeReader>();
    fast->info.albumCount = 222;
    // The maker refers to locals of the test, so loads must end within the test body, as settle()
    // sees to below.
    makeModel(
        [&](const std::string& path, const CatalogHelperConfiguration&) -> std::shared_ptr<CatalogHelper> {
            return path == "/a.lrcat" ? slow : fast;
        });
    model->setCatalogToConvert(locationOf("/a.lrcat", CatalogType::Lightroom), ConversionViewMode::Conversion,
                               false);
    // The second catalog is handed over while the first is still held inside Load(), so both loads
    // are under way at once.
    model->setCatalogToConvert(locationOf("/b.lrcat", CatalogType::Lightroom), ConversionViewMode::Conversion,
                               false);
    // One load left means the fast one has finished, as the other cannot pass its gate yet.
    // Waiting for zero here would not end.
    ASSERT_TRUE(main->runUntil([&] { return model->loadsInFlight() == 1; }));
    main->drain();
    ASSERT_TRUE(view.summary);
    EXPECT_EQ(view.summary->albumText, "222");
    slow->gate->release();
    // The slow load now finishes last. Its result belongs to a catalog that is no longer chosen
    // and must be dropped, so the album text stays 222.
    settle();
    EXPECT_EQ(view.summary->albumText, "222");
    EXPECT_EQ(model->acHelper, fast);
    // The reader that came too late is unloaded, and once. The one on the screen stays loaded,
    // because the model keeps it as acHelper.
    EXPECT_EQ(slow->unloads.load(), 1);
    EXPECT_EQ(fast->unloads.load(), 0);
    // The late load must not even show its summary for a moment, which the final text alone would
    // not reveal.
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "showCatalogSummary"), 1);
}

TEST_F(ConversionScreenModelTest, AViewThatGoesDuringALoadIsNotCalledAgain) {
    auto slow = std::make_shared<FakeReader>();
    slow->gate = std::make_shared<FakeReader::Gate>();
    makeModel([&](const std::string&, const CatalogHelperConfiguration&) { return slow; });
    model->setCatalogToConvert(locationOf("/a.lrcat", CatalogType::Lightroom), ConversionViewMode::Conversion,
                               false);
    // Lets the calls for the start of the load arrive, so that the count taken next holds all that
    // may rightly reach the view.
    main->drain();
    const std::size_t before = view.calls.size();
    // The view is detached while the reader is still held, so every later step of the load finds
    // no view to call.
    model->detachView();
    // The screen lets go of its model while the load still holds it.
    std::weak_ptr<ConversionScreenModel> weak = model;
    // Drops the fixture's reference. From here the running load keeps the model alive, and
    // TearDown finds no model to settle.
    model.reset();
    slow->gate->release();
    // The model expires when the load lets go of it, which shows both that the load ended and that
    // nothing else holds the model. It takes the place of settle(), which needs a model.
    ASSERT_TRUE(main->runUntil([&] { return weak.expired(); }));
    main->drain();
    EXPECT_EQ(view.calls.size(), before);
}

TEST_F(ConversionScreenModelTest, LoadsThatFailOrEndWithoutSummaryShowTheErrorView) {
    auto reader = std::make_shared<FakeReader>();
    makeModel([&](const std::string&, const CatalogHelperConfiguration&) { return reader; });
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string detail;
    };
    const Case cases[] = {
        {"a failure that is no catalog error",
         [&] { reader->failure = std::make_exception_ptr(std::runtime_error("disk on fire")); },
         CatalogError::cannotLoad("disk on fire").errorDescription()},
        {"a catalog error",
         [&] { reader->failure = std::make_exception_ptr(CatalogError::corrupted("page 3")); },
         "This catalog file is damaged and cannot be read: x.lrcat"},
        {"a file SQLite does not take for a database",
         [&] { reader->failure = std::make_exception_ptr(std::runtime_error("file is not a database")); },
         "This catalog file is damaged and cannot be read: x.lrcat"},
        {"a reader that does not load",
         [&] {
             // The failures of the cases before are still set in the shared reader, and Load()
             // would rethrow the last one before looking at `loads`.
             reader->failure = nullptr;
             reader->loads = false;
         },
         CatalogError::cannotLoad("No reader could open this catalog.").errorDescription()},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Forgets the error of the case before, so that each case has to bring its own.
        view.error.reset();
        load(locationOf("/x.lrcat", CatalogType::Lightroom));
        ASSERT_TRUE(view.error) << c.what;
        // An ordinary exception keeps its own words inside the general message. Damage, whether
        // reported as such or recognised from SQLite's text, gives a message with the file's name,
        // without its folder.
        EXPECT_EQ(view.error->detail, c.detail) << c.what;
        EXPECT_EQ(view.error->today.year, "-") << c.what; // no date is made up for it
        EXPECT_EQ(model->displayMode, ConversionViewMode::CannotConvert);
        EXPECT_EQ(model->currentBottomViewType(), BottomViewType::BottomViewError);
        EXPECT_FALSE(model->acHelper);
        // The error view is the last thing the model asks for; a later call could cover it with
        // another view.
        EXPECT_EQ(view.calls.back(), "showBottomView");
        // A load that failed leaves no entry behind, so nothing about the catalog can be shown
        // from the cache later.
        EXPECT_FALSE(cache->catalogAnalytics(*locationOf("/x.lrcat", CatalogType::Lightroom).signature()));
    }
    const auto errors = log.lines(LogLevel::error);
    // The first case alone gives the two entries compared next. The later cases add more, hence
    // the lower bound instead of an exact count.
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Unexpected error when trying to get a Catalog Opener for content at path ");
    EXPECT_EQ(errors[1], "The coordinator failed to prepare the data because of error: " +
                             CatalogError::cannotLoad("disk on fire").errorDescription());

    // A location without URL ends the same way.
    view.error.reset();
    // There is no path to give to a reader here, yet the screen must not stay in its loading look.
    load(CatalogLocation(CatalogVolume::rootVolume(), CatalogType::Lightroom, "nowhere", std::nullopt));
    ASSERT_TRUE(view.error);
    EXPECT_EQ(model->displayMode, ConversionViewMode::CannotConvert);
}

TEST_F(ConversionScreenModelTest, ALightroomCatalogShowsItsReadersFiguresAndACutCopyItsReason) {
    const fs::path whole = folder.path() / "Trip.lrcat";
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "lr5_test_catalog_1.lrcat", whole);
    const fs::path truncated = folder.path() / "Cut.lrcat";
    fs::copy_file(whole, truncated);
    // Keeps the first 6000 bytes. SQLite has its header at the very start, so the file still looks
    // like a database but its later pages are missing.
    fs::resize_file(truncated, 6000);
    makeModel();

    const CatalogLocation trip = locationOf(whole, CatalogType::Lightroom);
    load(trip);
    // The streamed text is evaluated when the assertion fails, that is when there is an error, so
    // reading its detail here is valid.
    ASSERT_FALSE(view.error) << view.error->detail;
    auto reader = CatalogHelperFactory::getCatalogHelper(whole.string(), model->catalogHelperConfiguration());
    ASSERT_TRUE(reader && reader->Load());
    const CatalogInfo info = reader->getInfo();
    ASSERT_TRUE(view.summary && view.summary->masters && info.photoCount);
    const auto& photos = *info.photoCount;
    EXPECT_EQ(view.summary->masters->totalText,
              spaceGroupedNumber(photos.rawMasterCount + photos.jpegMasterCount + photos.otherMasterCount -
                                 photos.dualFormatMasterCount));
    EXPECT_EQ(view.summary->versionText, spaceGroupedNumber(photos.versionCount));
    EXPECT_EQ(view.summary->albumText, std::to_string(info.albumCount));
    if (info.startDate) {
        EXPECT_EQ(view.summary->startDate.year, std::to_string(timeline::yearOf(*info.startDate)));
    }
    const auto stored = cache->catalogAnalytics(*trip.signature());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->signature, reader->signature() ? reader->signature()->hash() : std::string());
    // The timeline shows the capture dates whose range the summary gives.
    ASSERT_TRUE(view.timeline && info.startDate && info.endDate);
    ASSERT_FALSE(view.timeline->empty());
    for (const CountOnDate& day : *view.timeline) {
        // Within a day of the range: the wall-clock capture times are placed in the local time zone
        // by the summary and in UTC by the timeline.
        EXPECT_GE(day.date.timeIntervalSince1970(), info.startDate->timeIntervalSince1970() - 86400);
        EXPECT_LE(day.date.timeIntervalSince1970(), info.endDate->timeIntervalSince1970() + 86400);
    }
    EXPECT_EQ(stored->countOnDates, *view.timeline);
    reader.reset();

    std::string expected;
    // Runs the factory, Load() and getInfo() by hand, since the cut may be noticed in any of the
    // three. Should none of them throw, `expected` stays empty and the checks on the exact message
    // and the log are left out.
    try {
        auto cut =
            CatalogHelperFactory::getCatalogHelper(truncated.string(), model->catalogHelperConfiguration());
        if (cut && cut->Load())
            cut->getInfo();
    } catch (...) {
        expected = describe(std::current_exception());
    }
    view.error.reset();
    load(locationOf(truncated, CatalogType::Lightroom));
    ASSERT_TRUE(view.error);
    EXPECT_FALSE(view.error->detail.empty());
    if (!expected.empty()) {
        // The person is told the file is damaged; the reader's own words are in the log.
        EXPECT_EQ(view.error->detail,
                  "This catalog file is damaged and cannot be read: " + truncated.filename().string());
        const auto errors = log.lines(LogLevel::error);
        // Looks for the reader's words anywhere in a line, as the log puts its own text in front
        // of them.
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
            return line.find(expected) != std::string::npos;
        })) << ::testing::PrintToString(errors);
    }
    EXPECT_EQ(model->displayMode, ConversionViewMode::CannotConvert);
    EXPECT_FALSE(cache->catalogAnalytics(*locationOf(truncated, CatalogType::Lightroom).signature()));
}

TEST_F(ConversionScreenModelTest, ALuminarCatalogShowsItsSummaryAndIsCached) {
    namespace lf = luminar_fixture;
    lf::LuminarTestCatalog catalog(folder.path() / "Luminar", LuminarAppVersion::luminar4, "Trip");
    const auto volume = catalog.addVolume(lf::volumeInfo("Volumes/Photos"), "V1");
    const auto path = catalog.addPath(volume, "2021");
    const auto first = catalog.addImage(lf::image("A", "a.jpg", path));
    catalog.addImage(lf::image("B", "b.cr3", path));
    // Only the first image goes into the album. The album text counts albums, so it is 1 whatever
    // the number of images inside.
    catalog.addAlbum("Trip", {first});
    // Writing ends before the model opens the same file.
    catalog.close();
    makeModel();

    const CatalogLocation trip = locationOf(catalog.catalogPath(), CatalogType::Luminar4);
    load(trip);
    ASSERT_FALSE(view.error) << view.error->detail;
    ASSERT_TRUE(view.summary && view.summary->masters);
    EXPECT_EQ(view.summary->masters->totalText, "2");
    EXPECT_EQ(view.summary->versionText, "2");
    EXPECT_EQ(view.summary->albumText, "1");
    EXPECT_EQ(view.summary->startDate.year, "2021");
    const auto stored = cache->catalogAnalytics(*trip.signature());
    ASSERT_TRUE(stored);
    // Opened with an empty configuration, unlike the model's, and still expected to give the
    // stored signature: it stands for the catalog and not for the way it is read.
    auto reader = CatalogHelperFactory::getCatalogHelper(catalog.catalogPath().string(), {});
    ASSERT_TRUE(reader && reader->Load());
    ASSERT_TRUE(reader->signature());
    EXPECT_EQ(stored->signature, reader->signature()->hash());
}

// The summary's dates are those the run writes. A Luminar AI photo without an EXIF date is written at
// its file's creation date (ticks): 10 June, before the EXIF dates the catalog's own range is taken
// from; a photo removed from the catalog is written at none.
TEST_F(ConversionScreenModelTest, ASummarysDatesAreTheRangeOfThePhotosWritten) {
    namespace lf = luminar_fixture;
    lf::LuminarTestCatalog catalog(folder.path() / "Luminar", LuminarAppVersion::luminarAI, "Trip");
    const auto volume = catalog.addVolume(lf::volumeInfo("Volumes/Photos"), "V1");
    const auto path = catalog.addPath(volume, "2021");
    constexpr std::int64_t june10 = 1'623'326'400; // 2021-06-10T12:00:00Z
    constexpr std::int64_t june12 = 1'623'499'200;
    auto withExif = lf::image("A", "a.jpg", path);
    // The two dates of an image are in different units: the creation date in ticks, the EXIF date
    // in Unix seconds. Photo A has the same moment in both, so it gives 12 June whichever is
    // taken.
    withExif.image.creation_date_int_64 = luminar_dates::ticksOfUnixSeconds(june12);
    withExif.exif.date_time_int_64 = june12;
    catalog.addImage(withExif);
    auto withoutExif = lf::image("B", "b.jpg", path);
    withoutExif.image.creation_date_int_64 = luminar_dates::ticksOfUnixSeconds(june10);
    // Zero stands for no EXIF date. Photo B is dated by its creation date alone, 10 June, which
    // makes it the start of the range.
    withoutExif.exif.date_time_int_64 = 0;
    catalog.addImage(withoutExif);
    auto removed = lf::image("C", "c.jpg", path);
    removed.image.marked_to_delete_bool = 1;
    // 15 June, later than the other two. Were the removed photo counted, the summary would end on
    // that day instead of the 12th.
    removed.exif.date_time_int_64 = june12 + 86400 * 3;
    catalog.addImage(removed);
    catalog.close();
    makeModel();
    load(locationOf(catalog.catalogPath(), CatalogType::LuminarAI));
    ASSERT_FALSE(view.error) << view.error->detail;
    ASSERT_TRUE(view.summary);
    // Both moments are at midday UTC, so the day shown is the same in nearly all time zones.
    EXPECT_EQ(view.summary->startDate, (DateDisplay{"2021", "Jun", "10"}));
    EXPECT_EQ(view.summary->endDate, (DateDisplay{"2021", "Jun", "12"}));
}

TEST_F(ConversionScreenModelTest, ACaptureOneCatalogShowsItsReadersSummary) {
    auto catalog = testing::CaptureOneFixture::catalog(folder.path(), "Trip");
    auto& rows = catalog.rows();
    rows.addStandardRows();
    const auto location = rows.addRelativePathLocation("Originals");
    // Adds one image with the given number of variants and returns its key, which the album
    // membership below needs. The image row is inserted before its variants, which refer to it by
    // that key.
    const auto add = [&](const std::string& name, const std::string& format, double date, int variants) {
        ZIMAGE image = rows.newImage(name, location, format);
        image.ZEXP_DATE = date;
        rows.insert(image);
        for (int index = 0; index < variants; ++index)
            rows.addVariant(*image.Z_PK, 127 + index);
        return *image.Z_PK;
    };
    // 1 June 2021 and 3 March 2023, midday UTC.
    const auto first = add("a.jpg", "JPEG", 1622548800, 2);
    add("b.CR2", "RAW", 1677844800, 1);
    add("clip.mov", "MOVIE", 1622548800, 1);
    const auto album = rows.addCollection(CaptureOneEntity::AlbumCollection, "Best", 1);
    rows.addMembership(album, first, CaptureOneLibraryVersion::v21);
    catalog.close();
    makeModel();

    const CatalogLocation trip = locationOf(catalog.document(), CatalogType::CaptureOne);
    load(trip);
    ASSERT_FALSE(view.error) << view.error->detail;
    ASSERT_TRUE(view.summary && view.summary->masters);
    // Masters are a.jpg and b.CR2; the clip is counted as a video and not among them. Versions are
    // the 2 variants of a.jpg and the 1 of b.CR2, so 3, without the clip's.
    EXPECT_EQ(view.summary->masters->totalText, "2");
    EXPECT_EQ(view.summary->versionText, "3");
    EXPECT_EQ(view.summary->videoText, "1");
    EXPECT_EQ(view.summary->albumText, "1");
    EXPECT_EQ(view.summary->startDate.year, "2021");
    EXPECT_EQ(view.summary->endDate.year, "2023");
    ASSERT_TRUE(view.timeline);
    // Three files but two days: the clip has the same date as a.jpg, and b.CR2 has its own.
    EXPECT_EQ(view.timeline->size(), 2u);
}

// A legacy library with raw + JPEG pairs (8 master rows, 3 pairs): the summary shows its 5 photos with
// the pairs apart, the timeline its photos on their days (2018 to 2020, the summary's range), and the
// cache keeps the pairs and the days, which the browser's row of a converted catalog shows.
TEST_F(ConversionScreenModelTest, ALegacyLibrarysPairsCountOnceInTheSummaryTheTimelineAndTheCache) {
    const fs::path library = testing::pairedLegacyLibrary(folder);
    // Gives the photos of the library their dates and returns the counts for each day, which are
    // the expected timeline and the expected content of the cache.
    const std::vector<CountOnDate> days = testing::datePairedLegacyLibrary(library);
    makeModel();
    const CatalogLocation location = locationOf(library, CatalogType::ApplePhotos);
    load(location);
    ASSERT_FALSE(view.error) << view.error->detail;
    ASSERT_TRUE(view.summary && view.summary->masters);
    // 8 master rows less the 3 that are the second half of a pair. The pairs are also shown by
    // themselves.
    EXPECT_EQ(view.summary->masters->totalText, "5");
    EXPECT_EQ(view.summary->masters->pairText, "3");
    EXPECT_EQ(view.summary->startDate.year, "2018");
    EXPECT_EQ(view.summary->endDate.year, "2020");
    ASSERT_TRUE(view.timeline);
    EXPECT_EQ(*view.timeline, days);

    const auto stored = cache->catalogAnalytics(*location.signature());
    ASSERT_TRUE(stored && stored->catalogInfo && stored->catalogInfo->photoCount);
    // totalMasterCount() has the pairs taken off already, so it gives 5, not 8. Subtracting
    // dualFormatMasterCount from it again would count the photos wrongly.
    EXPECT_EQ(stored->catalogInfo->photoCount->totalMasterCount(), 5);
    EXPECT_EQ(stored->catalogInfo->photoCount->dualFormatMasterCount, 3);
    EXPECT_EQ(stored->countOnDates, days);
}

TEST_F(ConversionScreenModelTest, TheSummaryCountsPairsOnceAndKeepsWhatItCannotTell) {
    auto reader = std::make_shared<FakeReader>();
    makeModel([&](const std::string&, const CatalogHelperConfiguration&) { return reader; });
    // The fourth figure is the pairs, the fifth the versions. The sum 1000 + 1000 + 0 less 1000
    // pairs gives 1000 masters, shown with the pairs in brackets.
    reader->info.photoCount = CatalogPhotoCount{1000, 1000, 0, 1000, 2500};
    load(locationOf("/pairs.lrcat", CatalogType::Lightroom));
    ASSERT_TRUE(view.summary && view.summary->masters);
    EXPECT_EQ(view.summary->masters->counterText, "1 000(1 000)");
    EXPECT_EQ(view.summary->masters->totalText, "1 000");
    EXPECT_EQ(view.summary->masters->pairText, "1 000");
    EXPECT_EQ(view.summary->masters->label, "MASTERS (in PAIRS)");
    EXPECT_EQ(view.summary->versionText, "2 500");
    EXPECT_EQ(model->versionsCount, 2500);
    // A reader with neither masters nor videos: no size, so no estimate.
    EXPECT_EQ(view.estimates.back(), std::nullopt);
    EXPECT_EQ(view.summary->cloudMastersText, "- - -");
    EXPECT_EQ(view.summary->lastEditText, "Last edit date unknown");

    // No pairs this time: 3 + 4 + 5 give 12, the brackets and the pair text disappear and the
    // label changes back. This also shows that nothing of the catalog before is left in the text.
    reader->info.photoCount = CatalogPhotoCount{3, 4, 5, 0, 9};
    reader->info.videoCount = CatalogVideoCount{1, 0, 0, 6};
    reader->info.lastEditDate = Date::since1970(1600000000);
    load(locationOf("/plain.lrcat", CatalogType::Lightroom));
    EXPECT_EQ(view.summary->masters->counterText, "12");
    EXPECT_EQ(view.summary->masters->label, "MASTERS");
    EXPECT_FALSE(view.summary->masters->pairText);
    EXPECT_EQ(view.summary->videoText, "6");
    // Compares the fixed words and leaves out the date behind them.
    EXPECT_NE(view.summary->lastEditText.find("Last edited on "), std::string::npos);

    // No counts at all, which is not the same as counts of zero: the summary then has no masters
    // and no video text instead of "0".
    reader->info.photoCount.reset();
    reader->info.videoCount.reset();
    load(locationOf("/empty.lrcat", CatalogType::Lightroom));
    EXPECT_FALSE(view.summary->masters);
    EXPECT_FALSE(view.summary->videoText);
    // Without a photo count the model keeps the number of versions it had, here the 9 of the
    // catalog loaded before.
    EXPECT_EQ(model->versionsCount, 9);
    EXPECT_EQ(view.summary->startDate, (DateDisplay{"-", "-", "-"}));
}

TEST_F(ConversionScreenModelTest, TheEstimateFollowsTheDestinationsOptions) {
    makeModel();
    auto options = std::make_shared<FileSystemConversionOptions>(CatalogType::FileSystem);
    options->copyReferencedMasterFiles.accept(ControlState::off);
    // The first figure is the bytes of referenced files, the second those embedded in the catalog.
    // Half a billion against two billion makes it visible in each sum below which part was
    // counted.
    const CatalogFileSize masters{500'000'000, 2'000'000'000, false};
    const CatalogFileSize videos{0, 1'000'000'000, false};

    // No option set for the destination: the views keep their texts.
    model->catalogTypeDestination = CatalogType::FileSystem;
    model->updateEstimatedSizeFor(masters, videos, 10'000);
    EXPECT_TRUE(view.estimates.empty());

    ConversionModel::shared().setConversionOptions(CatalogType::FileSystem, options);
    model->updateEstimatedSizeFor(masters, videos, 10'000);
    ASSERT_EQ(view.estimates.size(), 1u);
    // Referenced files are not copied, so 2,000,000,000 embedded and 1,000,000,000 of videos
    // remain. At 100 MiB a second that takes 28.61 s, and 10,000 versions at 0.0005 s each add 5
    // s: 33.61 s, shown as 34s.
    EXPECT_EQ(view.estimates[0], (EstimateDisplay{3'000'000'000, "34s"}));

    options->ignoreVideos.accept(ControlState::on);
    options->copyReferencedMasterFiles.accept(ControlState::on);
    model->updateEstimatedSizeFor(masters, videos, 0);
    // Now the videos are left out and the referenced masters come in: 500,000,000 + 2,000,000,000.
    EXPECT_EQ(view.estimates[1]->bytes, 2'500'000'000);

    // The rule itself: referenced files count when copied (or embedded); sums saturate.
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    // The second case adds 7 and 11 bytes of video, which shows up as the 18 at the end of the
    // sum. In the last one the sum would wrap around: it stops at the greatest unsigned value,
    // from which the seconds are worked out, while the bytes stop at the greatest signed one.
    const struct {
        CatalogFileSize masters, videos;
        std::int64_t versions;
        bool copy, ignoreVideos;
        std::int64_t bytes;
        double seconds;
    } cases[] = {
        {masters, videos, 10'000, false, false, 3'000'000'000, 33.61},
        {masters, {7, 11, false}, 0, true, false, 2'500'000'018, 23.84},
        {masters, videos, 0, true, true, 2'500'000'000, 23.84},
        {{0, 0, false}, {0, 0, false}, 0, false, false, 0, 0},
        {{most, most, false},
         {most, 0, false},
         1,
         true,
         false,
         std::numeric_limits<std::int64_t>::max(),
         0.0005 + static_cast<double>(most) / (100.0 * 1024 * 1024)},
    };
    for (const auto& c : cases) {
        const ConversionEstimate estimate =
            estimateConversion(c.masters, c.videos, c.versions, c.copy, c.ignoreVideos);
        EXPECT_EQ(estimate.bytes, c.bytes);
        EXPECT_NEAR(estimate.seconds, c.seconds, 0.01);
    }
}

// The estimate is made at this machine's pace, which the last finished run measured: a 20,000-photo
// takeout estimated at the assumed pace that took 13 seconds here makes the next estimate of it
// 13 seconds, and that of a 3,000-photo one about 2 seconds.
TEST_F(ConversionScreenModelTest, TheEstimateIsMadeAtTheMeasuredPaceOfThisMachine) {
    makeModel();
    auto options = std::make_shared<FileSystemConversionOptions>(CatalogType::FileSystem);
    options->copyReferencedMasterFiles.accept(ControlState::on);
    ConversionModel::shared().setConversionOptions(CatalogType::FileSystem, options);
    model->catalogTypeDestination = CatalogType::FileSystem;
    // 210,000,000 bytes in 20,000 photos: about 2 s for copying and 10 s for the versions, so some
    // 12 s at the assumed pace. The small catalog has the same bytes per photo and comes to about
    // 1.8 s.
    const CatalogFileSize large{20'000ull * 10'500, 0, false};
    const CatalogFileSize small{3'000ull * 10'500, 0, false};

    model->updateEstimatedSizeFor(large, {}, 20'000);
    ASSERT_TRUE(model->assumedPaceSeconds);
    const double assumed = *model->assumedPaceSeconds;
    // Reports a run that was expected to take three times `assumed`, about 36 s, and took 13. The
    // factor is about 0.36, which turns the next estimate of 12 s into 4.3 s.
    model->recordFinishedRun(CatalogType::FileSystem, assumed * 3, 13);
    model->updateEstimatedSizeFor(large, {}, 20'000);
    EXPECT_EQ(view.estimates.back()->durationText, "4s") << "a third of the assumed pace";
    // assumedPaceSeconds has to stay free of the factor, as it is what the next run is measured
    // against. With the factor in it, each run would correct an estimate that was already
    // corrected.
    EXPECT_EQ(*model->assumedPaceSeconds, assumed) << "the machine's factor is not part of it";

    // The newer run replaces the factor and is not averaged with the earlier one: 13 s against 12
    // s expected gives exactly 13s again.
    model->recordFinishedRun(CatalogType::FileSystem, assumed, 13);
    model->updateEstimatedSizeFor(large, {}, 20'000);
    EXPECT_EQ(view.estimates.back()->durationText, "13s");
    // The factor of about 1.08 applies to any size of catalog: 1.8 s become 1.95 s, shown as 2s.
    model->updateEstimatedSizeFor(small, {}, 3'000);
    EXPECT_EQ(view.estimates.back()->durationText, "2s");

    // Without an estimate, a run has nothing to measure the machine by.
    model->catalogTypeDestination = CatalogType::Unknown;
    model->updateEstimatedSizeFor(small, {}, 3'000);
    EXPECT_FALSE(model->assumedPaceSeconds);
}

// A master at a path, referenced where it lies or kept inside its library, with the second file of
// a raw + JPEG pair when it has one.
struct PlacedMaster : testing::FakeMaster {
    PlacedMaster(const std::string& path, bool reference, std::optional<std::string> second = std::nullopt)
        : FakeMaster(path), _reference(reference), _second(std::move(second)) {
        // Set apart from the text given to the base: a FakeMaster made of a text alone stands in
        // the test below for a master without a path.
        _masterPath = path;
    }
    bool fileIsReference() const override { return _reference; }
    std::optional<std::string> pairedFilePath() const override { return _second; }
    bool _reference;
    std::optional<std::string> _second;
};

// What a run can copy is what lies here, by its size here: a file the catalog records (whatever size
// it gives it) that is not on this machine copies nothing, and both files of a pair count.
TEST(CopyableFilesSizeTest, OnlyTheFilesThatLieHereCountBySizeHere) {
    const testing::MacMastersAbsent macMastersAbsent;
    TemporaryFolder here;
    // Writes a file of exactly that many bytes and returns its path. The stream is a temporary and
    // closes at the end of its statement, so the size on disk is final before the path is used.
    const auto file = [&](const std::string& name, std::size_t bytes) {
        std::ofstream(here.path() / name) << std::string(bytes, 'x');
        return (here.path() / name).string();
    };
    testing::FakeFullReader reader;
    // Each file has a size with a different power of ten, so the total itself shows which files
    // were counted and which were not.
    reader._masters = {
        std::make_shared<PlacedMaster>(file("trip.jpg", 100), true),
        std::make_shared<PlacedMaster>("/Users/ann/Pictures/gone.jpg", true),
        std::make_shared<PlacedMaster>(file("inside.heic", 1'000), false),
        std::make_shared<PlacedMaster>(file("IMG_1.CR2", 10'000), false, file("IMG_1.JPG", 20'000)),
        // A pair whose JPEG was deleted: its raw file alone.
        std::make_shared<PlacedMaster>(file("IMG_2.CR2", 300'000), false,
                                       (here.path() / "IMG_2.JPG").string()),
        std::make_shared<testing::FakeMaster>("no path"),
    };
    auto video = std::make_shared<testing::FakeVideo>("clip");
    video->_videoPath = file("clip.mov", 5);
    video->_fileIsReference = true;
    // The catalog claims 5 GB for a file that has 5 bytes here. The result must be 5, the size on
    // disk.
    video->_fileSize = 5'000'000'000;
    auto away = std::make_shared<testing::FakeVideo>("away");
    away->_videoPath = "/Volumes/Gone/away.mov";
    away->_fileSize = 7'000'000;
    reader._videos = {video, away};
    const CopyableFilesSize sizes = copyableFilesSize(reader);
    ASSERT_TRUE(sizes.masters);
    // Referenced is trip.jpg alone, 100. Embedded are 1,000 for the single file, 10,000 + 20,000
    // for the full pair and 300,000 for the raw file whose JPEG is missing: 331,000. The missing
    // file and the master without a path add nothing.
    EXPECT_EQ(*sizes.masters, (CatalogFileSize{100, 331'000, false}));
    EXPECT_EQ(sizes.videos, (CatalogFileSize{5, 0, false}));

    // A reader without masters gives no size: no estimate is made of it.
    testing::FakeCatalogHelper plain;
    // No size is something else than a size of zero: zero still gives an estimate, made of the
    // versions, while none gives no estimate.
    EXPECT_FALSE(copyableFilesSize(plain).masters);
}

// A Photos library whose masters are not on this machine: its reader gives the sizes its database
// records, but the estimate copies none of them.
TEST_F(ConversionScreenModelTest, TheEstimatedSizeOfALibraryWhoseMastersAreNotHereIsNone) {
    const testing::MacMastersAbsent macMastersAbsent;
    const fs::path library = folder.path() / "Test-13.0.0.photoslibrary";
    testing::copyPhotosLibrary(fs::path(QUOR_TEST_DATA_DIR) / "Test-13.0.0.photoslibrary", library);
    makeModel();
    auto options = std::make_shared<LightroomConversionOptions>(CatalogType::Lightroom);
    // Switched on, so that a result of zero bytes can come from the files being absent and not
    // from the option leaving them out.
    options->copyReferencedMasterFiles.accept(ControlState::on);
    ConversionModel::shared().setConversionOptions(CatalogType::Lightroom, options);
    model->catalogTypeDestination = CatalogType::Lightroom;
    load(locationOf(library, CatalogType::NewApplePhotos));
    // Zero bytes to copy is still an estimate, so the view gets a value and not nullopt.
    ASSERT_TRUE(view.estimates.back()) << "the library's versions are written";
    EXPECT_EQ(view.estimates.back()->bytes, 0);
    EXPECT_EQ(model->estimatedCopyBytes, 0);
    ASSERT_TRUE(model->acHelper);
    // The cast to a reference throws if the reader has no masters, which would fail the test here
    // instead of letting the next check pass for a wrong reason.
    const FilesSize recorded = dynamic_cast<HasMasters&>(*model->acHelper).masterFilesSize();
    EXPECT_GT(recorded.referencedBytes + recorded.managedBytes, 0) << "what the library records";
}

// The estimate is the catalog's own: after a catalog whose reader gave its masters' bytes, one whose
// reader gives none shows no estimate, not one made of the catalog shown before.
TEST_F(ConversionScreenModelTest, TheEstimateIsNeverMadeOfTheCatalogShownBefore) {
    const fs::path trip = folder.path() / "Trip.lrcat";
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "lr5_test_catalog_1.lrcat", trip);
    auto fake = std::make_shared<FakeReader>();
    makeModel([&](const std::string& path,
                  const CatalogHelperConfiguration& configuration) -> std::shared_ptr<CatalogHelper> {
        // The real reader for the copied catalog and the fake one, which has no masters to
        // measure, for any other path. Both loads go through one model, as what it keeps between
        // them is the point.
        if (path == trip.string())
            return CatalogHelperFactory::getCatalogHelper(path, configuration);
        return fake;
    });
    ConversionModel::shared().setConversionOptions(
        CatalogType::Lightroom, std::make_shared<LightroomConversionOptions>(CatalogType::Lightroom));
    model->catalogTypeDestination = CatalogType::Lightroom;
    load(locationOf(trip, CatalogType::Lightroom));
    ASSERT_FALSE(view.estimates.empty());
    EXPECT_TRUE(view.estimates.back()) << "the Lightroom reader gives its masters' bytes";
    load(locationOf("/fake.lrcat", CatalogType::Lightroom));
    EXPECT_EQ(view.estimates.back(), std::nullopt);
    // The stored size is cleared as well, so a later change of destination or options cannot bring
    // back an estimate made of the catalog before.
    EXPECT_FALSE(model->masterCatalogFileSize);
}

TEST_F(ConversionScreenModelTest, TheEstimateFollowsTheChosenDestinationAndItsOptions) {
    makeModel();
    // Connects the observable destination with the plain field. From then on accept() below
    // changes catalogTypeDestination and makes a new estimate.
    model->observeDestinationChoice();
    // Sizes put in by hand in place of a load. With referenced files not copied the estimate is
    // 2000 + 1000 bytes, and the 500 stay out.
    model->masterCatalogFileSize = CatalogFileSize{500, 2000, false};
    model->videosCatalogFileSize = CatalogFileSize{0, 1000, false};
    auto options = std::make_shared<FileSystemConversionOptions>(CatalogType::FileSystem);
    options->copyReferencedMasterFiles.accept(ControlState::off);
    ConversionModel::shared().setConversionOptions(CatalogType::FileSystem, options);

    model->catalogTypeDestinationObs.accept(CatalogType::FileSystem);
    EXPECT_EQ(model->catalogTypeDestination, CatalogType::FileSystem);
    ASSERT_EQ(view.estimates.size(), 1u);
    EXPECT_EQ(view.estimates[0]->bytes, 3000);

    // Each option holder replays its value once when bound; a second binding replaces the first.
    model->optionsDidBind(CatalogType::FileSystem, CatalogType::Lightroom);
    // Bound twice before the main queue runs. If the first binding lived on, its replays would
    // come on top of the six expected.
    model->optionsDidBind(CatalogType::FileSystem, CatalogType::Lightroom);
    main->drain();
    EXPECT_EQ(view.estimates.size(), 1u + 6u);
    view.estimates.clear();
    // One change must give one new estimate; two would mean that two bindings are listening. With
    // the videos ignored, the 2000 embedded bytes are left.
    options->ignoreVideos.accept(ControlState::on);
    main->drain();
    ASSERT_EQ(view.estimates.size(), 1u);
    EXPECT_EQ(view.estimates[0]->bytes, 2000);
}

TEST(ConversionScreenTexts, NumbersAndDurationsReadAsOnScreen) {
    // The groups are counted from the right and the minus sign is not part of them. The smallest
    // 64-bit value is included because its magnitude does not fit the signed type, so simply
    // negating it would overflow.
    const std::pair<std::int64_t, const char*> numbers[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1 000"},
        {1234567, "1 234 567"},
        {-12345, "-12 345"},
        {std::numeric_limits<std::int64_t>::min(), "-9 223 372 036 854 775 808"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(spaceGroupedNumber(value), text);
    // Seconds are rounded and units that are zero are left out: 3600.4 gives "1h" and 86400 gives
    // "1d". 90061 is one of each unit, 86400 + 3600 + 60 + 1. A negative duration reads as zero.
    const std::pair<double, const char*> durations[] = {
        {0, "0s"},  {314.44, "5m 14s"}, {3725, "1h 2m 5s"}, {86400, "1d"}, {90061, "1d 1h 1m 1s"},
        {-4, "0s"}, {3600.4, "1h"}};
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(abbreviatedDuration(seconds), text) << seconds;
}

TEST_F(ConversionScreenModelTest, TheConvertButtonFollowsTheRunState) {
    makeModel();
    model->displayMode = ConversionViewMode::AnalysisOnly;
    // No value is a third answer beside true and false: in analysis mode the look says nothing
    // about whether the button is enabled.
    EXPECT_EQ(model->convertButtonLook(ConversionState::idle).enabled, std::nullopt);
    model->displayMode = ConversionViewMode::Conversion;
    EXPECT_EQ(model->convertButtonLook(ConversionState::idle).enabled, true);
    EXPECT_EQ(model->convertButtonLook(ConversionState::browse).enabled, false);
    // An empty path counts as no destination chosen, just like no path at all, so the button stays
    // disabled.
    model->destinationURL = fs::path();
    EXPECT_EQ(model->convertButtonLook(ConversionState::browse).enabled, false);
    model->destinationURL = fs::path("/out");
    const ConvertButtonLook browse = model->convertButtonLook(ConversionState::browse);
    EXPECT_EQ(browse.enabled, true);
    EXPECT_EQ(browse.previousStepAlpha, 1);
    EXPECT_EQ(browse.title, "CONVERT");
    EXPECT_EQ(model->convertButtonLook(ConversionState::running).title, "CANCEL");
    EXPECT_EQ(model->convertButtonLook(ConversionState::finished).title, "DONE");

    // One observer however many catalogs were loaded.
    auto reader = std::make_shared<FakeReader>();
    // Replaces the model used above by a new one without loads, so the number of its observers
    // depends on the two loads that follow.
    makeModel([&](const std::string&, const CatalogHelperConfiguration&) { return reader; });
    load(locationOf("/one.lrcat", CatalogType::Lightroom));
    load(locationOf("/two.lrcat", CatalogType::Lightroom));
    // Drops the looks of the loads. The one change of state below must then give one look; an
    // observer added by each load would give two.
    view.looks.clear();
    model->idleState.accept(ConversionState::finished);
    // The observer is reached through the main queue, so nothing has arrived before this.
    main->drain();
    ASSERT_EQ(view.looks.size(), 1u);
    EXPECT_EQ(view.looks[0].title, "DONE");
}

TEST_F(ConversionScreenModelTest, TheTimelineKeepsOnlyDaysStrictlyInsideTheTwoCenturies) {
    // A FakeReader that also offers a timeline; the plain one does not, so the other tests with it
    // say nothing about dates.
    class TimelineReader : public FakeReader, public HasTimeline {
    public:
        std::vector<CountOnDate> getPhotoDates() const override {
            // The first three dates are one second before, at and after the start of 1900 in UTC;
            // the last two are the start of 2100 and one second before it. The counts 1 to 6 serve
            // as names for the entries.
            return {{Date::since1970(-2208988801.0), 1}, {Date::since1970(-2208988800.0), 2},
                    {Date::since1970(-2208988799.0), 3}, {Date::since1970(1600000000), 4},
                    {Date::since1970(4102444800.0), 5},  {Date::since1970(4102444799.0), 6}};
        }
    };
    auto reader = std::make_shared<TimelineReader>();
    makeModel([&](const std::string&, const CatalogHelperConfiguration&) { return reader; });
    load(locationOf("/dates.lrcat", CatalogType::Lightroom));
    ASSERT_TRUE(view.timeline);
    std::vector<std::int64_t> counts;
    for (const auto& entry : *view.timeline)
        counts.push_back(entry.count);
    // Both limits themselves, 2 and 5, are left out, and so is 1 from before 1900. The one second
    // inside each limit stays, and the entries keep the reader's order.
    EXPECT_EQ(counts, (std::vector<std::int64_t>{3, 4, 6}));
}

} // namespace
} // namespace quor
