// The conversion screen's widgets offscreen: what a load shows, the error view, the estimate texts,
// outside text kept plain, the keyboard, the icon flight, the timeline's peaks and tool tip, the edge
// fades, the size notices of the settings area and the kind pictures.

#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/UI/Conversion/Views/ConversionTabViews.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/UI/Conversion/Views/ConversionViewParts.h"
#include "app/src/UI/Conversion/Views/TimelineDensityView.h"
#include "app/tests/views/support/EventLoop.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Views/NumberScrollView.h"
#include "platform/UserDefaults/UserDefaults.h"
#include "ui-controls/FlatButton/FlatButton.h"
#include "ui-controls/Foundation/NotificationCenter.h"
#include "ui-controls/Foundation/UIKitResources.h"
#include "ui-controls/ImageHelpers/AspectFillImageView.h"
#include "ui-controls/Label/NSLabel.h"
#include "ui-controls/ToolTip/ToolTip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Creates a fresh directory in the constructor and removes it with its contents in the destructor.
// The defaults file and the catalog cache of the fixture lie inside it, so a Folder has to outlive
// whatever keeps files open there.
struct Folder {
    fs::path path;
    Folder() {
        // mkdtemp replaces the X characters in place with the name it picked, so the pattern has
        // to be a writable array and not a pointer to a string literal.
        char pattern[] = "/tmp/quor-conversion-test-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() {
        // With an error_code, remove_all reports a filesystem error through its argument instead
        // of throwing. An exception leaving a destructor would end the whole test process.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A catalog reader that touches no file. Load succeeds at once or rethrows the stored failure, and
// getInfo hands out whatever the test put into info. The fixture hands the same instance to each
// load, so a failure set for one load stays set for the next.
class Reader : public virtual CatalogHelper {
public:
    CatalogInfo info{CatalogType::Lightroom, fs::path("/fake.lrcat")};
    std::exception_ptr failure;
    bool Load(CatalogLoadingHint) override {
        // rethrow_exception needs a non-null pointer, so an empty failure has to take the success
        // path.
        if (failure)
            std::rethrow_exception(failure);
        return true;
    }
    CatalogInfo getInfo() override { return info; }
    std::shared_ptr<const CatalogSignature> signature() override { return nullptr; }
    CatalogType getCatalogType() const override { return CatalogType::Lightroom; }
    std::string getCatalogName() const override { return "fake"; }
    fs::path catalogURL() const override { return "/fake.lrcat"; }
    const CatalogHelperConfiguration& configuration() const override { return _configuration; }

private:
    CatalogHelperConfiguration _configuration;
};

using testing::runUntil;

// Runs the real view controller on a cache and defaults in a temporary folder, with the reader
// above supplied through the services. GoogleTest builds a new fixture for each test, so the
// counter, the defaults and the cache start afresh.
class ConversionScreenTest : public ::testing::Test {
protected:
    ConversionScreenTest() {
        defaults = std::make_unique<UserDefaults>(folder.path / "defaults.json");
        cache =
            std::make_unique<CatalogCacheDatabase>(CatalogCacheConfiguration{folder.path / "cache.realm"});
        ConversionScreenServices services;
        services.cache = cache.get();
        services.defaults = defaults.get();
        // The lambda reads the reader member when it is called, not when the screen is built. A
        // test can therefore change the reader's info or failure between two loads.
        services.makeReader = [this](const std::string&, const CatalogHelperConfiguration&) {
            return reader;
        };
        screen = std::make_unique<ConversionViewController>(nullptr, services);
        screen->resize(1200, 800);
        screen->show();
        // Delivers the pending show and layout events before the test body starts to look at
        // widgets.
        QCoreApplication::processEvents();
    }
    ~ConversionScreenTest() override {
        // A load still running may use the reader, the cache or the screen. Waiting here, before
        // the members are destroyed, keeps them alive until the last load has ended.
        runUntil([this] { return screen->model().loadsInFlight() == 0; });
    }
    // Runs one load to its end. The name serves as both the shown name and the path, so "Trip"
    // becomes "/Trip.lrcat". Source type, size and completion handler are set before
    // setCatalogToConvert starts the work. The ASSERT at the end returns from this helper alone,
    // so after a timeout the calling test goes on to its own checks.
    void load(const std::string& name, ConversionViewMode mode, std::int64_t size = 100) {
        screen->sourceCatalogType = CatalogType::Lightroom;
        screen->catalogToConvertEstimatedSize = size;
        screen->completionHandler = [this] { ++leaves; };
        screen->updateLoadingAppearance();
        screen->setCatalogToConvert(CatalogLocation(CatalogVolume::rootVolume(), CatalogType::Lightroom, name,
                                                    fs::path("/" + name + ".lrcat")),
                                    mode, false);
        ASSERT_TRUE(runUntil([this] { return screen->model().loadsInFlight() == 0; }));
    }

    // Members are destroyed in reverse order of declaration: the screen first, then the reader,
    // the cache and the defaults, and the folder with their files last. Keep this order when
    // adding members.
    Folder folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<CatalogCacheDatabase> cache;
    std::shared_ptr<Reader> reader = std::make_shared<Reader>();
    std::unique_ptr<ConversionViewController> screen;
    // Counts calls of the completion handler, which the tests trigger through the back buttons.
    // load() installs the handler again but does not reset the count, so it adds up over several
    // loads in one test.
    int leaves = 0;
};

TEST_F(ConversionScreenTest, ASummaryWithPairsAndAnOutsideNameShowsAsText) {
    // The 2500 comes out as the version count. The masters counter shows 1000 twice, first the
    // masters and then, in parentheses, those in pairs, which is why its caption changes too.
    reader->info.photoCount = CatalogPhotoCount{1000, 1000, 0, 1000, 2500};
    reader->info.albumCount = 4;
    load("<b>Trip</b>", ConversionViewMode::Conversion);
    EXPECT_EQ(screen->masterCounterView()->text(), "1 000(1 000)");
    EXPECT_EQ(screen->versionCounterView()->text(), "2 500");
    EXPECT_EQ(screen->albumCounterView()->text(), "4");
    EXPECT_EQ(screen->masterCounterLabel()->text(), "MASTERS (in PAIRS)");
    // The text field behind the counter holds markup, with the part in parentheses inside a span.
    // The counter's own text(), checked above, gives the same figures without markup.
    EXPECT_TRUE(screen->masterCounterTextField()->text().startsWith("1 000<span"));
    // The catalog's name is plain text, shown as it is.
    EXPECT_EQ(screen->topBarVolumeName()->textFormat(), Qt::PlainText);
    EXPECT_EQ(screen->topBarVolumeName()->text(), "<b>Trip</b>");
    EXPECT_TRUE(screen->topBarVolumeName()->isVisible());
    // No size figures from this reader: the estimate keeps its placeholders.
    EXPECT_EQ(screen->estimatedSizeView()->text(), "-");
    EXPECT_EQ(screen->estimatedTimeView()->text(), "?");
    EXPECT_FALSE(screen->loadingView()->isVisible());
    EXPECT_TRUE(screen->convertButton()->isVisible());
}

TEST_F(ConversionScreenTest, TheEstimateReadsAsCountUnitAndDuration) {
    // The size is shown in decimal units: 3,000,000,000 bytes divided by 10^9 gives exactly "3"
    // and "GB". Dividing by 1024 three times would give about 2.8.
    screen->showEstimate(EstimateDisplay{3'000'000'000, "5m 14s"});
    EXPECT_EQ(screen->estimatedSizeView()->text(), "3");
    EXPECT_EQ(screen->estimatedSizeUnitView()->text(), "GB");
    EXPECT_EQ(screen->estimatedTimeView()->text(), "5m 14s");
    // An empty estimate has to bring the placeholders back, or the figures of the previous one
    // would stay on the screen.
    screen->showEstimate(std::nullopt);
    EXPECT_EQ(screen->estimatedSizeView()->text(), "-");
    EXPECT_EQ(screen->estimatedTimeView()->text(), "?");
}

TEST_F(ConversionScreenTest, AFailedLoadShowsTheErrorViewWithItsDetailAsText) {
    // An error that is no damage is shown in the reader's words, as text.
    reader->failure = std::make_exception_ptr(CatalogError::cannotLoad("<i>page 3</i>"));
    load("Broken", ConversionViewMode::Conversion);
    EXPECT_EQ(screen->model().displayMode, ConversionViewMode::CannotConvert);
    EXPECT_EQ(screen->bottomTabView()->currentIndex(), 3);
    EXPECT_EQ(screen->errorDetail()->textFormat(), Qt::PlainText);
    // The expected words come from an equal error object, so this check holds when the wording of
    // the description changes and still proves that the tags reach the label unaltered.
    EXPECT_EQ(screen->errorDetail()->text().toStdString(),
              CatalogError::cannotLoad("<i>page 3</i>").errorDescription());
    for (QWidget* shown : std::initializer_list<QWidget*>{screen->errorLogo(), screen->errorMessage(),
                                                          screen->errorDetail(), screen->backButtonIfError()})
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    EXPECT_FALSE(screen->convertButton()->isVisible());
    EXPECT_FALSE(screen->convertThisProjectButton()->isVisible());
    EXPECT_EQ(screen->masterCounterView()->text(), "- - -");
    EXPECT_FALSE(screen->loadingView()->isVisible());
}

TEST_F(ConversionScreenTest, TheKeyboardReachesAndPressesTheScreensButtons) {
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // activation has to come before the Tab keys.
    screen->activateWindow();
    load("Trip", ConversionViewMode::AnalysisOnly);
    // Sends Tab to whichever widget has the focus, or to the screen if none has, until the target
    // holds it. The limit of 40 steps turns an unreachable button into a false result instead of
    // an endless loop.
    auto reaches = [this](QWidget* target) {
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen.get(),
                            Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };
    EXPECT_TRUE(reaches(screen->topBarBackButton()));
    // Space presses a focused push button, and keyClick sends both the press and the release that
    // a click needs.
    QTest::keyClick(screen->topBarBackButton(), Qt::Key_Space);
    EXPECT_EQ(leaves, 1);
    ASSERT_TRUE(reaches(screen->convertThisProjectButton()));
    QTest::keyClick(screen->convertThisProjectButton(), Qt::Key_Space);
    EXPECT_EQ(screen->model().displayMode, ConversionViewMode::Conversion);

    reader->failure = std::make_exception_ptr(CatalogError::cannotLoad("no"));
    load("Broken", ConversionViewMode::Conversion);
    ASSERT_TRUE(reaches(screen->backButtonIfError()));
    QTest::keyClick(screen->backButtonIfError(), Qt::Key_Space);
    EXPECT_EQ(leaves, 2);
}

// A run allows or forbids going back from its own queue; the button changes on the main thread only,
// and ends as the last value says.
TEST_F(ConversionScreenTest, TheBackButtonFollowsChangesMadeOnAnotherThread) {
    QPushButton* back = screen->topBarBackButton();
    std::thread run([this] {
        screen->model().goBackState.accept(false);
        screen->model().goBackState.accept(true);
        screen->model().goBackState.accept(false);
    });
    // Joining before the event loop runs means that the three values are already set when the main
    // thread handles them. The last one is false, so the button has to end up disabled.
    run.join();
    ASSERT_TRUE(runUntil([back] { return !back->isEnabled(); }));
    // A change made on the main thread shows at once, without the event loop. The events are then
    // processed and the button is checked again, because a late delivery of the earlier false
    // would disable it here.
    screen->model().goBackState.accept(true);
    EXPECT_TRUE(back->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_TRUE(back->isEnabled());
}

TEST_F(ConversionScreenTest, TheCatalogIconFliesIntoTheTopBarAndTheLoadingPanelGoes) {
    screen->sourceCatalogType = CatalogType::Lightroom;
    screen->catalogToConvertEstimatedSize = 0;
    screen->updateLoadingAppearance();
    screen->placeDroppedCatalogIcon(CatalogType::Lightroom);
    screen->beginLoadingAppearance(true);
    ASSERT_TRUE(screen->droppedIcon());
    EXPECT_TRUE(screen->loadingView()->isVisible());
    EXPECT_EQ(screen->droppedIcon()->size(), QSize(130, 130));
    screen->endLoadingAppearance(true);
    QVariantAnimation* flight = screen->droppedIcon()->flight();
    ASSERT_TRUE(flight);
    // Pausing and then setting the time puts the flight at a fixed point, so the size check does
    // not depend on how fast the machine runs. At 400 ms the icon is smaller than its starting 130
    // pixels but still taller than its target in the top bar.
    flight->pause();
    flight->setCurrentTime(400);
    const int halfway = screen->droppedIcon()->height();
    EXPECT_LT(halfway, 130);
    EXPECT_GT(halfway, screen->topBarCatalogToConvertImage()->height());
    flight->resume();
    // The icon goes away by itself at the end of the flight, so the flight pointer must not be
    // used after this wait.
    ASSERT_TRUE(runUntil([this] { return !screen->droppedIcon(); }));
    EXPECT_FALSE(screen->loadingView()->isVisible());
    EXPECT_TRUE(screen->topBarCatalogToConvertImage()->isVisible());

    // A kind without picture has nothing to fly: the panel goes at once.
    screen->model().sourceCatalogType = CatalogType::Unknown;
    screen->beginLoadingAppearance(true);
    EXPECT_FALSE(screen->droppedIcon());
    screen->endLoadingAppearance(true);
    EXPECT_FALSE(screen->loadingView()->isVisible());
}

TEST_F(ConversionScreenTest, TheSettingsAreaFadesOnlyWithAScrollerAndTheResultAlways) {
    auto* settings = screen->convertToTabContainerView()->findChild<EdgeFadeOverlay*>();
    auto* result = screen->catalogCreatorScrollView()->findChild<EdgeFadeOverlay*>();
    ASSERT_TRUE(settings && result);
    screen->model().containedViewHasScroller = true;
    screen->updateScrollFadeMasks();
    ASSERT_TRUE(settings->fade());
    const double h = settings->height();
    // The three points fit a ramp over the lowest 15 percent of the height: clear at the bottom
    // edge, half at 0.925 h, which is 7.5 percent above it, and opaque in the middle.
    EXPECT_NEAR(settings->maskAlpha(QPointF(10, h)), 0.0, 1e-9);
    EXPECT_NEAR(settings->maskAlpha(QPointF(10, h * 0.925)), 0.5, 1e-9);
    EXPECT_NEAR(settings->maskAlpha(QPointF(10, h * 0.5)), 1.0, 1e-9);
    // Ten pixels from the right edge the mask is opaque even at the very bottom, so the fade does
    // not span the full width.
    EXPECT_NEAR(settings->maskAlpha(QPointF(settings->width() - 10, h)), 1.0, 1e-9);
    screen->model().containedViewHasScroller = false;
    // No direct call this time: posting the notice has to be enough for the controller to read the
    // scroller flag again and drop the fade.
    uikit::NotificationCenter::defaultCenter().post(conversion_tab_event::refreshVertical, nullptr);
    EXPECT_FALSE(settings->fade());
    EXPECT_EQ(result->fade(), std::make_optional(std::make_pair(EdgeFadeStyle::topAndBottom, 0.1)));
}

TEST(ConversionTabViews, SizeNoticesGoOutOncePerChange) {
    // Collects the names of the notices in the order they arrive, so the checks cover their
    // sequence as well as their number.
    std::vector<QString> heard;
    QObject receiver;
    auto& center = uikit::NotificationCenter::defaultCenter();
    for (const QString& name :
         {conversion_tab_event::refreshHorizontal, conversion_tab_event::refreshVertical})
        center.addObserver(&receiver, name, [&heard, name](QObject*) { heard.push_back(name); });
    ConversionTabView tabs;
    tabs.resize(300, 200);
    // QResizeEvent takes the new size first and the old one second, so this event reports a change
    // in both directions. The tab view answers it with the horizontal notice alone, while the
    // result view below sends both, vertical first.
    QResizeEvent both(QSize(300, 200), QSize(0, 0));
    QCoreApplication::sendEvent(&tabs, &both);
    EXPECT_EQ(heard, (std::vector<QString>{conversion_tab_event::refreshHorizontal}));
    // The same event a second time brings no notice although it still claims a change from 0 by 0.
    // The view has to remember what it has reported and cannot go by the event's old size.
    QCoreApplication::sendEvent(&tabs, &both);
    EXPECT_EQ(heard.size(), 1u);
    QResizeEvent taller(QSize(300, 250), QSize(300, 200));
    QCoreApplication::sendEvent(&tabs, &taller);
    EXPECT_EQ(heard.back(), conversion_tab_event::refreshVertical);

    heard.clear();
    ConversionResultScrollView result;
    QCoreApplication::sendEvent(&result, &both);
    EXPECT_EQ(heard, (std::vector<QString>{conversion_tab_event::refreshVertical,
                                           conversion_tab_event::refreshHorizontal}));
    QCoreApplication::sendEvent(&result, &both);
    EXPECT_EQ(heard.size(), 2u);
    // The notification centre is shared by the whole process and the observers write into a local
    // vector, so they have to be removed before this test returns.
    center.removeObserver(&receiver);
}

TEST(TimelineDensityWidget, PeaksToolTipAndHighlight) {
    TimelineDensityView view;
    // Without animations the highlight and the tool tip reach their final state inside the calls,
    // so the checks need no waiting.
    view.setAnimationsEnabled(false);
    view.resize(410, 100);
    const Date start = Date::since1970(1577836800); // 2020-01-01 UTC
    // The counts lie on days 0, 5 and 9 after the start and turn up in the bins with those
    // numbers. The extra seconds keep the dates off the exact day boundary.
    view.setDensityFunction({{start.addingTimeInterval(3600), 10},
                             {start.addingTimeInterval(86400 * 5 + 10), 1},
                             {start.addingTimeInterval(86400 * 9 + 10), 5}});
    view.setDateRange(start, start.addingTimeInterval(86400 * 20));
    EXPECT_EQ(view.binData().maxCount, 10);
    EXPECT_EQ(view.peakTargetRatio(0), 1.0);
    // Peak heights are not proportional to the counts: 1 of 10 gives 0.231 instead of 0.1 and 5 of
    // 10 gives 0.699 instead of 0.5, so sparse bins stay visible beside the largest one.
    EXPECT_NEAR(*view.peakTargetRatio(5), 0.231, 0.0005);
    EXPECT_NEAR(*view.peakTargetRatio(9), 0.699, 0.0005);
    EXPECT_FALSE(view.peakTargetRatio(1));
    ASSERT_EQ(view.trackingAreas().size(), 3u);

    // There is one area for each bin with a peak, so index 1 among the areas is bin 5. An area's
    // index and its bin number are different things.
    const IndexedTrackingArea area = view.trackingAreas()[1];
    view.trackingAreaEntered(area, QPointF(50, 40));
    EXPECT_EQ(view.currentTrackedBin(), 5);
    EXPECT_EQ(view.highlightedPeak(), std::optional<std::size_t>(5));
    EXPECT_NEAR(view.toolTip().frameInOwner().center().x(), 100, 1e-9);
    // Leaving another area changes nothing; leaving this one ends the highlight.
    view.trackingAreaExited(view.trackingAreas()[0]);
    EXPECT_EQ(view.currentTrackedBin(), 5);
    view.trackingAreaExited(area);
    // -1 stands for no tracked bin, since 0 is a valid bin number.
    EXPECT_EQ(view.currentTrackedBin(), -1);
    EXPECT_FALSE(view.highlightedPeak());
    // A bin without peak is never highlighted.
    view.highlightPeak(1);
    EXPECT_FALSE(view.highlightedPeak());

    // No intervals: nothing to draw and nothing to hover.
    view.setNumberOfIntervals(0);
    EXPECT_TRUE(view.trackingAreas().empty());
}

TEST(CatalogKindImages, OurOwnPicturesAnswerForEveryKind) {
    // The artwork is installed before the first lookup, because the checks below expect the
    // pictures to be there.
    installConversionArtwork();
    const auto badge = conversionDoneIcon(CatalogType::Lightroom);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->size(), QSize(276, 276));
    // The catalog picture lies under the badge's top 20 rows; the badge itself is at the lower right.
    EXPECT_EQ(qAlpha(badge->pixel(128, 5)), 0);
    EXPECT_GT(qAlpha(badge->pixel(128, 150)), 0);
    EXPECT_GT(qAlpha(badge->pixel(220, 236)), 0);
    // Some kinds have no finished badge or no black and white icon, so callers have to cope with
    // an empty result.
    EXPECT_FALSE(conversionDoneIcon(CatalogType::GooglePhotos));
    EXPECT_EQ(applicationIcon(CatalogType::Instagram), uikit::namedImage(QStringLiteral("Icon")));
    EXPECT_FALSE(blackAndWhiteIcon(CatalogType::MigratedAperture));
    EXPECT_TRUE(blackAndWhiteIcon(CatalogType::ApplePhotos));
    // A size that is not a number gives a null image, which callers can test with isNull().
    EXPECT_TRUE(blankImage(std::nan(""), 4).isNull());
    EXPECT_EQ(blankImage(3, 4).size(), QSize(3, 4));
}

} // namespace
} // namespace quor
