// The destination side inside the conversion screen: the tabs a source offers, the settled
// destination and its words, the estimate that follows the shown pane's options, the folder page's
// Browse, the export folder and its failure alert, the pane switch that resizes the window.

#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/ConversionConstants.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/Views/BrowseViewController.h"
#include "app/src/UI/Conversion/Views/ConversionDestinationController.h"
#include "app/src/UI/Conversion/Views/ConversionTabViews.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/UI/Conversion/Views/DestinationSettingsPanes.h"
#include "app/tests/views/support/EventLoop.h"
#include "app/tests/views/support/HeldRun.h"
#include "app/tests/views/support/ModalDriver.h"
#include "app/tests/views/support/SampleCatalogs.h"
#include "core/Views/NumberScrollView.h"
#include "platform/tests/FakeFileLookup.h"
#include "ui-controls/FlatButton/FlatButton.h"
#include "ui-controls/Foundation/AnimationClock.h"

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/tests/support/FakeCreators.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Each instance makes a folder of its own under /tmp and takes it away, contents and all, in its
// destructor. Objects that keep files in it must be declared after it: members and locals are
// destroyed in reverse order, so the folder outlives them.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
        // pointer to a literal. The pointer it returns is into this array, whose text is copied
        // into the path before the array goes out of scope.
        char pattern[] = "/tmp/quor-destination-test-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        // The overloads that take an error code report a failed removal here instead of throwing;
        // an exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        // The owner's rights come back first, because a folder that a test made read-only could
        // not be emptied. This touches the top folder alone, not what lies below it.
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
};

// Answers the folder question from a list, front to back, without opening a panel. An empty
// optional plays the user who cancels. There must be one answer left for each call, as front() on
// an empty vector is undefined; the counter lets a test check how often it was asked.
struct ScriptedChooser : FolderChooser {
    std::vector<std::optional<fs::path>> answers;
    int asked = 0;
    std::optional<fs::path> choose(const FolderChooserRequest&) override {
        ++asked;
        // Taken as a copy before the erase, which would leave a reference to the front element
        // pointing at the next answer or at nothing.
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

// Keeps each request and answers at once with the first button, so code that raises an alert goes
// on without a modal loop waiting for a user.
struct RecordingAlerts : AlertPresenter {
    std::vector<AlertRequest> shown;
    ModalResponse runModal(const AlertRequest& request) override {
        shown.push_back(request);
        return ModalResponse::alertFirstButtonReturn;
    }
};

// Moves the animation clock and lets the main queue run.
struct ManualClock {
    // The global animation clock is a plain pointer to this member, so the destructor takes it
    // back before the member dies. Declare a ManualClock ahead of the screen it drives, so that
    // the screen is destroyed while the clock is still installed.
    uikit::ManualAnimationClock clock;
    ManualClock() { uikit::setAnimationClock(&clock); }
    ~ManualClock() { uikit::setAnimationClock(nullptr); }
    // Advances in steps of 0.05 and handles the events between them, without waiting in real time.
    // A length that is no multiple is rounded up: run(0.12) takes the steps at 0, 0.05 and 0.1, so
    // the clock moves by 0.15.
    void run(double seconds) {
        // The small tolerance absorbs the rounding error of adding 0.05 again and again. Without
        // it, run(1) could take a 21st step when the sum of twenty lies a hair under 1.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            QCoreApplication::processEvents();
            clock.advance(0.05);
        }
        // One more pass, since the last advance may have queued events that no turn of the loop
        // has handled yet.
        QCoreApplication::processEvents();
    }
};

// A screen without a catalog, driven by the manual clock. The order of the members matters: the
// screen's services hold a pointer to the defaults, whose file is in the folder, so the screen
// comes last and goes first.
struct ScreenFixture : ::testing::Test {
    ManualClock clock;
    TempFolder home;
    UserDefaults defaults{home.path / "defaults.json"};
    std::unique_ptr<ConversionViewController> screen;

    ScreenFixture() {
        // The shared model lives as long as the process. It is cleared before the screen is built
        // and again after it is gone, so options changed by one test do not reach the next one run
        // in the same process.
        ConversionModel::shared().removeAll();
        auto& exports = BrontavelCatalogTypeExportHelper::shared();
        // The kinds are allowed before the screen is made, so that it has its tabs from the start;
        // the late kinds test below covers the other order. The order of these two calls does not
        // set the order of the pages: the first test expects Lightroom ahead of FileSystem.
        exports.allow(CatalogType::FileSystem);
        exports.allow(CatalogType::Lightroom);
        ConversionScreenModel::Services services;
        services.defaults = &defaults;
        screen = std::make_unique<ConversionViewController>(nullptr, services);
        screen->resize(1200, 800);
    }
    ~ScreenFixture() override {
        // Done by hand, as the members are destroyed only after this body: the screen has to be
        // gone before the shared model is emptied.
        screen.reset();
        ConversionModel::shared().removeAll();
    }
    ConversionDestinationController& destinations() { return *screen->destinations(); }
    // The buttons carry the raw value of their kind, in decimal, as object name. A hidden tab is
    // found as well, which the isHidden checks rely on; the result is null when the kind has no
    // button.
    QPushButton* tab(CatalogType kind) {
        return destinations().tabBar()->findChild<QPushButton*>(
            QString::number(catalog_type::rawValue(kind)));
    }
    void chooseSource(CatalogType source, CatalogType published) {
        // The source has to be in place before the destination is published, because the
        // destination is settled against what that source can become. The second on the clock
        // afterwards lets queued reactions and animations finish before a test looks.
        screen->model().sourceCatalogType = source;
        screen->model().catalogTypeDestinationObs.accept(published);
        clock.run(1);
    }
};

TEST_F(ScreenFixture, TheTabsFollowWhatTheSourceCanBecome) {
    ASSERT_TRUE(tab(CatalogType::Lightroom));
    ASSERT_TRUE(tab(CatalogType::FileSystem));
    // The position in this list is the index the tests compare with: 0 for Lightroom, 1 for
    // FileSystem, 2 for the folder page. Hiding a tab does not renumber them, so FileSystem is
    // still 1 when its tab is the only one shown.
    EXPECT_EQ(destinations().conversionPageController()->pages,
              (std::vector<std::string>{"Lightroom", "FileSystem", "BrowseViewController"}));

    // A Lightroom catalog only becomes a folder tree; an unknown destination settles there.
    chooseSource(CatalogType::Lightroom, CatalogType::Unknown);
    // isHidden asks about the tab's own state. The screen is not shown in this test, so isVisible
    // would be false for every tab and could not tell the two apart.
    EXPECT_TRUE(tab(CatalogType::Lightroom)->isHidden());
    EXPECT_FALSE(tab(CatalogType::FileSystem)->isHidden());
    EXPECT_EQ(screen->model().catalogTypeDestination, CatalogType::FileSystem);
    EXPECT_EQ(screen->model().currentTabSelected, "FileSystem");
    EXPECT_EQ(destinations().catalogOrFolderString, "Folder");
    EXPECT_TRUE(destinations().openCatalogButtonHidden);
    EXPECT_EQ(destinations().conversionPageController()->selectedIndex(), 1);

    // A takeout becomes either.
    chooseSource(CatalogType::GooglePhotos, CatalogType::Unknown);
    EXPECT_FALSE(tab(CatalogType::Lightroom)->isHidden());
    EXPECT_FALSE(tab(CatalogType::FileSystem)->isHidden());
    // An unknown destination settles here on the first tab the source offers: Lightroom at index 0
    // for a takeout, FileSystem at index 1 for the Lightroom source above.
    EXPECT_EQ(screen->model().catalogTypeDestination, CatalogType::Lightroom);
    EXPECT_EQ(destinations().catalogOrFolderString, "Catalog");
    EXPECT_FALSE(destinations().openCatalogButtonHidden);
    EXPECT_EQ(destinations().convertedTextBottomLine,
              "The Google Photos catalog was successfully converted into a Lightroom catalog.");
    EXPECT_EQ(destinations().conversionPageController()->selectedIndex(), 0);

    // A kind without a tab for the source (its own, one it cannot become) settles on a tab it has:
    // the selected tab is shown, with its pane.
    for (const auto& [source, published] : {std::pair{CatalogType::Lightroom, CatalogType::Lightroom},
                                            std::pair{CatalogType::LuminarNeo, CatalogType::Lightroom},
                                            std::pair{CatalogType::LuminarNeo, CatalogType::Unknown}}) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(source));
        // Each round starts from a takeout that shows the Lightroom pane. Without this step the
        // second and third rounds would begin on the folder tree left by the round before, and the
        // checks would pass even if nothing had moved.
        chooseSource(CatalogType::GooglePhotos, CatalogType::Lightroom);
        chooseSource(source, published);
        EXPECT_TRUE(tab(CatalogType::Lightroom)->isHidden());
        EXPECT_EQ(screen->model().catalogTypeDestination, CatalogType::FileSystem);
        EXPECT_EQ(screen->model().currentTabSelected, "FileSystem");
        EXPECT_EQ(destinations().catalogOrFolderString, "Folder");
        EXPECT_EQ(destinations().conversionPageController()->selectedIndex(), 1);
    }
}

TEST_F(ScreenFixture, ATabClickReturnsToTheOptionsAndPublishesItsKind) {
    chooseSource(CatalogType::GooglePhotos, CatalogType::Lightroom);
    // The screen is put on the folder step first, so that the idle state seen after the click is
    // the work of the click and not where the screen already stood.
    screen->model().idleState.accept(ConversionState::browse);
    tab(CatalogType::FileSystem)->click();
    clock.run(1);
    EXPECT_EQ(screen->model().idleState.value(), ConversionState::idle);
    // The published value and the settled one are held apart in the model. A click has to bring
    // both to the same kind, or observers would act on another destination than the one shown.
    EXPECT_EQ(screen->model().catalogTypeDestinationObs.value(), CatalogType::FileSystem);
    EXPECT_EQ(screen->model().catalogTypeDestination, CatalogType::FileSystem);
    EXPECT_EQ(destinations().conversionPageController()->selectedIndex(), 1);
}

// Compares shown texts with each other and not with a fixed figure, so the test does not depend on
// how the estimate is computed or formatted. It asks that ticking the box changes the text and
// that unticking brings the same text back.
TEST_F(ScreenFixture, IgnoringVideosOfATakeoutChangesTheEstimate) {
    chooseSource(CatalogType::GooglePhotos, CatalogType::FileSystem);
    // at() throws if the pane has not been made yet; choosing the FileSystem destination above has
    // seen to that. The cast gives null for a pane of another class, which the assertion after it
    // catches.
    auto* pane = dynamic_cast<FileSystemSettingsViewController*>(
        destinations().conversionPageController()->savedViewControllers.at("FileSystem"));
    ASSERT_TRUE(pane);
    // Fetched from the shared model and not from the pane, so the checks on it prove that the
    // pane's box writes into the very set the rest of the program reads.
    auto options = ConversionModel::shared().conversionOptions(CatalogType::FileSystem);
    ASSERT_TRUE(options);

    // Before the sizes are known nothing is estimated.
    const QString before = screen->estimatedSizeView()->text();
    pane->ignoreVideosCheckBox->click();
    EXPECT_EQ(options->ignoreVideos.value(), ControlState::on);
    clock.run(0.2);
    EXPECT_EQ(screen->estimatedSizeView()->text(), before);
    // Unticks the box again, so that the estimate taken below starts with the videos included.
    pane->ignoreVideosCheckBox->click();

    // Sizes put in by hand in place of a loaded catalog: 3,000,000,000 for the masters against
    // 2,000,000,000 for the videos. The videos are a large share on purpose, so that leaving them
    // out shows in a rounded text.
    screen->model().masterCatalogFileSize = CatalogFileSize{3'000'000'000, 0, false};
    screen->model().videosCatalogFileSize = CatalogFileSize{2'000'000'000, 0, false};
    screen->model().versionsCount = 1000;
    // The estimate is asked for once all three values are in, so that the text kept next belongs
    // to them together and not to a half-filled model.
    screen->model().refreshEstimatedSize();
    clock.run(1);
    const QString withVideos = screen->estimatedSizeView()->text();
    pane->ignoreVideosCheckBox->click();
    EXPECT_EQ(options->ignoreVideos.value(), ControlState::on);
    clock.run(1);
    EXPECT_NE(screen->estimatedSizeView()->text(), withVideos);
    pane->ignoreVideosCheckBox->click();
    clock.run(1);
    EXPECT_EQ(screen->estimatedSizeView()->text(), withVideos);
}

TEST_F(ScreenFixture, SwitchingPanesKeepsTheWindowsSizeAndPlace) {
    chooseSource(CatalogType::GooglePhotos, CatalogType::Lightroom);
    screen->show();
    screen->move(100, 120);
    clock.run(0.5);
    auto* pages = destinations().conversionPageController();
    SettingsViewController* lightroom = pages->savedViewControllers.at("Lightroom");
    // Asked for by name instead of read from the saved panes, because the FileSystem tab has not
    // been chosen in this test and at() would throw for a pane that is not there.
    SettingsViewController* folderTree = pages->settingsViewController("FileSystem");
    const QPoint topLeft = screen->pos();
    const int height = screen->height();
    const int area = screen->convertToTabContainerView()->height();
    // Called directly rather than through a tab click, and without running the clock afterwards:
    // the size and position checked below have to be right by the time the call returns.
    destinations().settingsPageDidChange(lightroom, folderTree);
    EXPECT_EQ(destinations().currentSettingsViewController(), folderTree);
    EXPECT_TRUE(screen->model().containedViewHasScroller);
    EXPECT_EQ(screen->pos(), topLeft);
    // The window never grows past the screen for a pane: the pane scrolls in the area it has.
    EXPECT_EQ(screen->height(), height);
    EXPECT_TRUE(folderTree->scrollView());
    (void)area;

    // From a pane without a scroll area nothing is resized.
    auto* page = pages->settingsViewController("BrowseViewController");
    // Read anew, so that this half judges its own switch alone and does not lean on the height
    // measured before the first one.
    const int now = screen->height();
    destinations().settingsPageDidChange(page, lightroom);
    EXPECT_EQ(screen->height(), now);
    EXPECT_EQ(destinations().currentSettingsViewController(), lightroom);
}

TEST_F(ScreenFixture, TheKeyboardWalksTabsPaneControlsAndTheFolderPage) {
    chooseSource(CatalogType::GooglePhotos, CatalogType::Lightroom);
    screen->model().displayMode = ConversionViewMode::Conversion;
    screen->model().applyDisplayMode();
    screen->show();
    screen->activateWindow();
    // Qt reports no focus widget while none of the program's windows is active, and the walk below
    // would then end at its first step. The window is therefore also made active inside Qt,
    // whatever the window system does with the request before.
    QApplication::setActiveWindow(screen.get());
    clock.run(0.3);
    // Presses Tab from a starting widget and collects the object names it passes, the start
    // included when it takes the focus. The number of steps is an upper bound and not a count of
    // controls: the focus wraps round, so names may repeat, and a widget without a name adds an
    // empty string.
    const auto walk = [&](QWidget* from, int steps) {
        std::vector<QString> names;
        from->setFocus(Qt::TabFocusReason);
        for (int step = 0; step < steps; ++step) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused)
                break;
            names.push_back(focused->objectName());
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        return names;
    };
    // On a miss it lists the whole walk, as a bare false would not show where the focus went
    // instead. It also returns the result, so the EXPECT_TRUE around it fails too and gives the
    // line of the call.
    const auto contains = [](const std::vector<QString>& names, const char* name) {
        const bool found = std::find(names.begin(), names.end(), QString::fromLatin1(name)) != names.end();
        if (!found) {
            QStringList walked;
            for (const QString& each : names)
                walked << each;
            ADD_FAILURE() << name << " not reached: " << walked.join(QStringLiteral(", ")).toStdString();
        }
        return found;
    };
    const auto fromTabs = walk(tab(CatalogType::Lightroom), 40);
    EXPECT_TRUE(contains(fromTabs, "200"));
    EXPECT_TRUE(contains(fromTabs, "folderLayoutPopUp"));
    EXPECT_TRUE(contains(fromTabs, "exportSideCarXMPCheckBox"));

    // Space opens a pop-up.
    auto* lightroom = dynamic_cast<LightroomSettingsViewController*>(
        destinations().conversionPageController()->savedViewControllers.at("Lightroom"));
    ASSERT_TRUE(lightroom);
    lightroom->exportedFolderStructureTypePopUpButton->setFocus();
    QTest::keyClick(lightroom->exportedFolderStructureTypePopUpButton, Qt::Key_Space);
    QAbstractItemView* list = lightroom->exportedFolderStructureTypePopUpButton->view();
    EXPECT_TRUE(list->isVisible());
    // An open list takes the keyboard for itself. It is closed here so that the Tab presses of the
    // next walk reach the screen.
    lightroom->exportedFolderStructureTypePopUpButton->hidePopup();

    auto* pages = destinations().conversionPageController();
    // Index 2 is the folder page, after the two panes with tabs. Without a transition the page is
    // in place as soon as the call returns, so the clock need not run before the walk.
    pages->showPane(2, PaneTransition::none);
    auto* page = dynamic_cast<BrowseViewController*>(pages->savedViewControllers.at("BrowseViewController"));
    ASSERT_TRUE(page);
    const auto fromFolderPage = walk(tab(CatalogType::FileSystem), 12);
    EXPECT_TRUE(contains(fromFolderPage, "browseButton"));
}

TEST(ConversionDestinationLateKindsTests, KindsFixedAfterTheScreenWasMadeBringTheirTabsWithTheFirstCatalog) {
    // The kinds are fixed once per process and never taken back: only a process where no test has
    // fixed them yet shows the screen made before them (CTest runs every test in a process of its own).
    if (!BrontavelCatalogTypeExportHelper::shared().allowedFileFormats().empty())
        GTEST_SKIP() << "the destination kinds of this process are fixed already";
    ManualClock clock;
    TempFolder home;
    UserDefaults defaults{home.path / "defaults.json"};
    ConversionModel::shared().removeAll();
    ConversionScreenModel::Services services;
    services.defaults = &defaults;
    // Built while no kind is allowed, which is what sets this test apart from the fixture: the
    // tabs have to arrive later, with the first destination that is published.
    ConversionViewController screen(nullptr, services);
    auto* destinations = screen.destinations();
    EXPECT_TRUE(destinations->tabBar()->destinationTabContents.empty());
    // As the shell does once the tour has closed.
    BrontavelCatalogTypeExportHelper::shared().allow(CatalogType::Lightroom);
    BrontavelCatalogTypeExportHelper::shared().allow(CatalogType::FileSystem);
    screen.model().sourceCatalogType = CatalogType::Aperture;
    screen.model().catalogTypeDestinationObs.accept(CatalogType::Unknown);
    clock.run(1);
    // Two tabs but three pages: the folder page has no tab. Later tests use this and take the
    // number of tab contents as the index of the folder page.
    EXPECT_EQ(destinations->tabBar()->destinationTabContents.size(), 2u);
    EXPECT_EQ(destinations->conversionPageController()->pages,
              (std::vector<std::string>{"Lightroom", "FileSystem", "BrowseViewController"}));
    EXPECT_EQ(destinations->conversionPageController()->selectedIndex(), 0);
    EXPECT_TRUE(ConversionModel::shared().conversionOptions(CatalogType::Lightroom));
    ConversionModel::shared().removeAll();
}

TEST(ConversionDestinationServicesTests, BrowseChoosesTheFolderToWriteInto) {
    ManualClock clock;
    TempFolder home;
    UserDefaults defaults{home.path / "defaults.json"};
    ConversionModel::shared().removeAll();
    BrontavelCatalogTypeExportHelper::shared().allow(CatalogType::FileSystem);
    ConversionScreenModel::Services screenServices;
    screenServices.defaults = &defaults;
    ConversionViewController screen(nullptr, screenServices);
    // A controller of its own over the screen's areas, with scripted services.
    auto chooser = std::make_shared<ScriptedChooser>();
    auto alerts = std::make_shared<RecordingAlerts>();
    ConversionDestinationServices services;
    // Replaces the real panel and the real alerts, so browsing returns at once. The test keeps its
    // own shared pointers to both, to write the chooser's answers and read its count while the
    // controller uses them.
    services.folderChooser = chooser;
    services.alerts = alerts;
    services.defaults = &defaults;
    QWidget header, container;
    // A layout built with a parent installs itself there and belongs to it, so the header deletes
    // it. Both widgets are declared before the controller that works on them and are destroyed
    // after it.
    new QHBoxLayout(&header);
    ConversionDestinationController controller(screen.model(), &header, &container, nullptr, services);
    int cancelled = 0;
    controller.cancelConversion = [&] { ++cancelled; };

    const fs::path out = home.path / "Out";
    fs::create_directories(out);
    auto* page = dynamic_cast<BrowseViewController*>(
        controller.conversionPageController()->settingsViewController("BrowseViewController"));
    ASSERT_TRUE(page);
    // One answer for each of the two clicks that follow: the first chooses the folder, the second
    // cancels.
    chooser->answers = {out, std::nullopt};
    page->browseButton->click();
    EXPECT_FALSE(page->destinationPath->isHidden());
    EXPECT_EQ(page->destinationPath->toolTip().toStdString(), out.string());
    EXPECT_EQ(screen.model().destinationURL, out);

    // Cancelling goes back to the folder step.
    page->browseButton->click();
    EXPECT_EQ(screen.model().idleState.value(), ConversionState::browse);
    EXPECT_TRUE(screen.model().goBackState.value());
    EXPECT_EQ(page->destinationPath->toolTip(), QString());
    EXPECT_FALSE(screen.model().destinationURL);
    // Cancelling clears the destination of the model but not the remembered folder: the defaults
    // still hold what the first click chose.
    EXPECT_EQ(defaults.value(conversion_constants::outputDirectory), out);

    // A sender that is not the folder page still runs the chooser.
    chooser->answers = {out};
    controller.browseDestinationPath(&header);
    // Two clicks on the page and the direct call make three. The count proves that the last call
    // reached the chooser although its sender was the header.
    EXPECT_EQ(chooser->asked, 3);

    ConversionModel::shared().removeAll();
}

// The folder chosen at an earlier start is the destination again, shown on the folder page, until
// another is chosen; one that has gone since is not.
TEST(ConversionDestinationServicesTests, TheFolderChosenAtAnEarlierStartIsTheDestinationAgain) {
    TempFolder home;
    const fs::path out = home.path / "Out";
    fs::create_directories(out);
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there ? "still there" : "gone");
        // Each round has a defaults file of its own, so the second cannot read what the first one
        // stored.
        UserDefaults defaults{home.path / (there ? "there.json" : "gone.json")};
        // "Gone" is not created anywhere, so in the second round the remembered path names a
        // folder that does not exist.
        defaults.set(conversion_constants::outputDirectory, there ? out : home.path / "Gone");
        ConversionModel::shared().removeAll();
        BrontavelCatalogTypeExportHelper::shared().allow(CatalogType::FileSystem);
        ConversionScreenModel::Services screenServices;
        screenServices.defaults = &defaults;
        ConversionViewController screen(nullptr, screenServices);
        // Checked straight after construction, with no events handled in between: the remembered
        // folder has to be taken over, or dropped, while the screen is being built. The button on
        // the folder step depends on it, and is enabled only in the round whose folder is there.
        EXPECT_EQ(screen.model().destinationURL, there ? std::optional<fs::path>(out) : std::nullopt);
        EXPECT_EQ(screen.model().convertButtonLook(ConversionState::browse).enabled, there);
        auto* page = dynamic_cast<BrowseViewController*>(
            screen.destinations()->conversionPageController()->settingsViewController(
                "BrowseViewController"));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->destinationPath->isHidden(), !there);
        EXPECT_EQ(page->destinationPath->toolTip().toStdString(), there ? out.string() : std::string());
        ConversionModel::shared().removeAll();
    }
}

// Real catalogs ------------------------------------------------------------------------------------------

// The application model's tests keep the sample catalogs.
const fs::path sampleData = testing::sampleCatalogFolder();
using testing::rebuildTakeout;

using testing::runUntil;

// The same screen with real catalogs, a cache and real time: loading goes on in the background, so
// the tests wait with runUntil instead of moving a clock. The cache and the defaults are declared
// before the screen, which holds pointers to both.
struct RealCatalogFixture : ::testing::Test {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    TempFolder home;
    UserDefaults defaults{home.path / "defaults.json"};
    CatalogCacheDatabase cache{CatalogCacheConfiguration{home.path / "cache.realm"}};
    std::unique_ptr<ConversionViewController> screen;

    RealCatalogFixture() {
        ConversionModel::shared().removeAll();
        BrontavelCatalogTypeExportHelper::shared().allow(CatalogType::FileSystem);
        BrontavelCatalogTypeExportHelper::shared().allow(CatalogType::Lightroom);
        ConversionScreenServices services;
        services.cache = &cache;
        services.defaults = &defaults;
        screen = std::make_unique<ConversionViewController>(nullptr, services);
        screen->resize(1200, 800);
        screen->show();
    }
    ~RealCatalogFixture() override {
        // A load still in flight works for the screen and its cache, so the loads have to end
        // before either is destroyed. A test that stops early at an assertion passes through here
        // as well.
        runUntil([this] { return screen->model().loadsInFlight() == 0; });
        screen.reset();
        ConversionModel::shared().removeAll();
    }
    QPushButton* tab(CatalogType kind) {
        return screen->destinations()->tabBar()->findChild<QPushButton*>(
            QString::number(catalog_type::rawValue(kind)));
    }
    // As the browser hands a catalog over: the destination is not chosen yet (a row's Convert) or
    // proposed (File > Open proposes Lightroom for anything but a Lightroom catalog).
    void open(const fs::path& url, CatalogType kind, CatalogType proposed = CatalogType::Unknown) {
        screen->sourceCatalogType = kind;
        screen->catalogTypeDestination = proposed;
        screen->updateLoadingAppearance();
        // The kind and the destination are set before the catalog is handed over, since loading
        // starts from here. The title is the file name without its extension: "Trip.lrcat" is
        // opened as "Trip", the word a later test looks for in the history.
        screen->setCatalogToConvert(
            CatalogLocation(CatalogVolume::rootVolume(), kind, url.stem().string(), url),
            ConversionViewMode::Conversion, false);
        // A failed assertion leaves this helper alone and not the test that called it, so tests
        // that need a loaded catalog check for the model's helper object themselves.
        ASSERT_TRUE(runUntil([this] { return screen->model().loadsInFlight() == 0; }));
    }
};

// Opened for a look (File > Open, a drop), a catalog is shown with the button that turns the look
// into its conversion, named after what is looked at: an application's catalog or library, or a
// takeout's folder.
TEST_F(RealCatalogFixture, TheButtonThatTurnsALookIntoAConversionNamesWhatIsLookedAt) {
    const fs::path catalog = home.path / "Trip.lrcat";
    // The test works on a copy in its own folder, so whatever opening the catalog does to the
    // file, the shared sample stays as it is.
    fs::copy_file(sampleData / "lr5_test_catalog_1.lrcat", catalog);
    struct Case {
        fs::path url;
        CatalogType kind;
        QString title;
    };
    const Case cases[] = {
        {catalog, CatalogType::Lightroom, "CONVERT THIS CATALOG"},
        {rebuildTakeout(home.path / "takeout"), CatalogType::GooglePhotos, "CONVERT THIS FOLDER"},
    };
    // Both cases run on one screen, so the second also shows that the button's title changes when
    // another kind of catalog follows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.string());
        screen->sourceCatalogType = c.kind;
        screen->updateLoadingAppearance();
        screen->setCatalogToConvert(CatalogLocation(CatalogVolume::rootVolume(), c.kind, "Looked at", c.url),
                                    ConversionViewMode::AnalysisOnly, false);
        ASSERT_TRUE(runUntil([this] { return screen->model().loadsInFlight() == 0; }));
        EXPECT_TRUE(screen->convertThisProjectButton()->isVisible());
        EXPECT_EQ(screen->convertThisProjectButton()->title(), c.title);
    }
}

TEST_F(RealCatalogFixture, ALightroomFiveCatalogOnlyBecomesAFolderTree) {
    const fs::path catalog = home.path / "Trip.lrcat";
    fs::copy_file(sampleData / "lr5_test_catalog_1.lrcat", catalog);
    open(catalog, CatalogType::Lightroom);
    EXPECT_TRUE(runUntil(
        [this] { return screen->destinations()->conversionPageController()->selectedIndex() == 1; }));
    EXPECT_TRUE(tab(CatalogType::Lightroom)->isHidden());
    EXPECT_FALSE(tab(CatalogType::FileSystem)->isHidden());
    EXPECT_EQ(screen->model().catalogTypeDestination, CatalogType::FileSystem);
    EXPECT_EQ(screen->destinations()->conversionPageController()->selectedIndex(), 1);
}

// A Neo catalog's only tab is the folder tree's: it is selected, its pane is the one shown and the
// cursor lies under it, whichever destination the catalog came with.
TEST_F(RealCatalogFixture, ALuminarNeoCatalogOpensOnThePaneOfItsOnlyTab) {
    const fs::path catalog = testing::makeNeoCatalog(home.path / "Travels.luminarneo");
    for (CatalogType proposed : {CatalogType::Lightroom, CatalogType::Unknown}) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(proposed));
        // The screen shows another catalog's Lightroom pane first.
        open(rebuildTakeout(home.path / ("takeout-" + std::to_string(int(proposed)))),
             CatalogType::GooglePhotos, CatalogType::Lightroom);
        auto* pages = screen->destinations()->conversionPageController();
        ASSERT_TRUE(runUntil(
            [&] { return pages->stack()->currentWidget() == pages->savedViewControllers["Lightroom"]; }));

        open(catalog, CatalogType::LuminarNeo, proposed);
        ASSERT_TRUE(screen->model().acHelper);
        EXPECT_TRUE(tab(CatalogType::Lightroom)->isHidden());
        ASSERT_FALSE(tab(CatalogType::FileSystem)->isHidden());
        EXPECT_EQ(screen->model().catalogTypeDestination, CatalogType::FileSystem);
        SettingsViewController* folderPane = nullptr;
        // Waits for three things: the pane exists, it is the one on top of the stack, and it has
        // finished fading in. A pane that is current but still half transparent does not count.
        ASSERT_TRUE(runUntil([&] {
            // The count comes first because operator[] on a map would insert a null entry for a
            // pane that is not there, and later code would find the name as if the pane had been
            // made.
            folderPane = pages->savedViewControllers.count("FileSystem")
                             ? pages->savedViewControllers["FileSystem"]
                             : nullptr;
            return folderPane && pages->stack()->currentWidget() == folderPane && paneAlpha(folderPane) == 1;
        }));
        EXPECT_EQ(pages->selectedIndex(), 1);
        const QRect cursor = screen->destinations()->tabBar()->lineTabCursor()->geometry();
        const QPushButton* folderTab = tab(CatalogType::FileSystem);
        // The tab's corner is mapped into the coordinates of the tab bar before it is compared
        // with the cursor line. QRect counts its right edge as left plus width minus one: a tab at
        // 200 that is 120 wide ends at 319, so the cursor has to reach from 200 or less to 319 or
        // more.
        const QRect under(folderTab->mapTo(screen->destinations()->tabBar(), QPoint(0, 0)),
                          folderTab->size());
        // The geometry is read again on each try, as the cursor may still be sliding. The one read
        // earlier serves the failure message, where it tells from where the cursor set out.
        EXPECT_TRUE(runUntil([&] {
            const QRect now = screen->destinations()->tabBar()->lineTabCursor()->geometry();
            return now.left() <= under.left() && now.right() >= under.right();
        })) << cursor.left()
            << "-" << cursor.right() << " under " << under.left() << "-" << under.right();
    }
}

TEST_F(RealCatalogFixture, ATakeoutsVideoChoiceReachesTheOptionsAndTheEstimate) {
    const fs::path takeout = rebuildTakeout(home.path / "takeout");
    open(takeout, CatalogType::GooglePhotos);
    EXPECT_FALSE(tab(CatalogType::Lightroom)->isHidden());
    EXPECT_FALSE(tab(CatalogType::FileSystem)->isHidden());
    // Both measured sizes have to be in before the video size is replaced below; one that arrived
    // later could overwrite the value put in by hand.
    ASSERT_TRUE(runUntil(
        [this] { return screen->model().masterCatalogFileSize && screen->model().videosCatalogFileSize; }));

    tab(CatalogType::FileSystem)->click();
    runUntil([this] { return screen->destinations()->conversionPageController()->selectedIndex() == 1; });
    ASSERT_EQ(screen->model().catalogTypeDestination, CatalogType::FileSystem);
    auto* pane = dynamic_cast<FileSystemSettingsViewController*>(
        screen->destinations()->conversionPageController()->savedViewControllers.at("FileSystem"));
    ASSERT_TRUE(pane);
    // Videos that hold bytes make the difference visible.
    screen->model().videosCatalogFileSize = CatalogFileSize{4'000'000'000, 0, false};
    screen->model().refreshEstimatedSize();
    // Number and unit are joined because either may change alone: going from 1 GB to 1 MB leaves
    // the number as it was.
    const auto shown = [this] {
        return screen->estimatedSizeView()->text() + screen->estimatedSizeUnitView()->text();
    };
    const QString withVideos = shown();
    pane->ignoreVideosCheckBox->click();
    EXPECT_EQ(ConversionModel::shared().conversionOptions(CatalogType::FileSystem)->ignoreVideos.value(),
              ControlState::on);
    EXPECT_TRUE(runUntil([&] { return shown() != withVideos; })) << withVideos.toStdString();
}

// Picks an entry by its tag and not by its position. findData gives -1 for a missing tag; the
// assertion then ends this helper, and the calling test goes on with the failure recorded.
void choose(PopUpButton* popUp, int tag) {
    const int index = popUp->findData(tag);
    ASSERT_GE(index, 0);
    popUp->setCurrentIndex(index);
    // Setting the index from code does not count as a choice by the user, so the signal a real
    // choice sends is sent by hand.
    emit popUp->choiceMade();
}

// What the user changes for one catalog stays with it: the next catalog opens with the panes' defaults
// (its copies counted again), and the first, shown again, as it was left; the copy box never says it is
// on by default while it is off.
TEST_F(RealCatalogFixture, TheOptionsOfACatalogStayWithItAndTheNextOpensWithTheDefaults) {
    const fs::path first = rebuildTakeout(home.path / "first");
    const fs::path second = rebuildTakeout(home.path / "second");
    auto* pages = screen->destinations()->conversionPageController();
    // Looks the pane up each time instead of keeping it, so that the test can tell whether opening
    // another catalog replaced it.
    const auto lightroomPane = [&] {
        return dynamic_cast<LightroomSettingsViewController*>(pages->savedViewControllers.at("Lightroom"));
    };
    // -1 stands for "not estimated yet" and keeps that apart from 0, which means nothing is to be
    // copied. Both the checks for more than 0 and those for exactly 0 fail while there is no
    // estimate.
    const auto copies = [this] { return screen->model().estimatedCopyBytes.value_or(-1); };
    // Opening returns when the loads are done, but the copy estimate and the pane may come later.
    // Waiting for both here lets the checks that follow read them directly.
    const auto openAndSettle = [&](const fs::path& takeout) {
        open(takeout, CatalogType::GooglePhotos, CatalogType::Lightroom);
        ASSERT_TRUE(runUntil([&] {
            return screen->model().estimatedCopyBytes && pages->savedViewControllers.count("Lightroom") &&
                   pages->stack()->currentWidget() == pages->savedViewControllers["Lightroom"];
        }));
    };

    openAndSettle(first);
    ASSERT_EQ(screen->model().catalogTypeDestination, CatalogType::Lightroom);
    LightroomSettingsViewController* pane = lightroomPane();
    ASSERT_TRUE(pane);
    ASSERT_GT(copies(), 0);
    EXPECT_TRUE(pane->copyReferencedMasterFilesCheckBox->isChecked());
    EXPECT_EQ(pane->copyReferencedMasterFilesCheckBox->text(), "Copy referenced masters (on by default)");
    pane->copyReferencedMasterFilesCheckBox->click();
    choose(pane->libraryStructureExportTypePopUpButton, 1);
    EXPECT_TRUE(runUntil([&] { return copies() == 0; }));
    EXPECT_EQ(pane->copyReferencedMasterFilesCheckBox->text(),
              "Copy referenced masters (off for this catalog)");
    const auto firstSet = ConversionModel::shared().conversionOptions(CatalogType::Lightroom);
    ASSERT_TRUE(firstSet);

    openAndSettle(second);
    // The pane is the same object for both catalogs. Its boxes and pop-ups therefore have to be
    // refreshed from the new set, or they would go on showing, and changing, the options of the
    // first catalog.
    EXPECT_EQ(lightroomPane(), pane) << "the pane stays, its set changes";
    const auto secondSet = ConversionModel::shared().conversionOptions(CatalogType::Lightroom);
    ASSERT_TRUE(secondSet);
    EXPECT_NE(secondSet, firstSet);
    EXPECT_EQ(secondSet->copyReferencedMasterFiles.value(), ControlState::on);
    EXPECT_EQ(secondSet->targetLibraryStructure.value(), LibraryStructureExportType::SameAsOriginal);
    EXPECT_TRUE(pane->copyReferencedMasterFilesCheckBox->isChecked());
    EXPECT_EQ(pane->copyReferencedMasterFilesCheckBox->text(), "Copy referenced masters (on by default)");
    EXPECT_EQ(pane->libraryStructureExportTypePopUpButton->selectedTag(), 0);
    EXPECT_GT(copies(), 0);
    // A change now is the second catalog's alone.
    pane->ignoreVideosCheckBox->click();
    EXPECT_EQ(secondSet->ignoreVideos.value(), ControlState::on);
    // The two checks work as a pair: the click reached the set of the catalog now shown, and the
    // set left behind did not follow.
    EXPECT_EQ(firstSet->ignoreVideos.value(), ControlState::off);

    openAndSettle(first);
    // Compares the sets themselves and not their values: the first catalog gets back the very set
    // it had, so nothing changed in it can be lost by rebuilding it.
    EXPECT_EQ(ConversionModel::shared().conversionOptions(CatalogType::Lightroom), firstSet);
    EXPECT_FALSE(pane->copyReferencedMasterFilesCheckBox->isChecked());
    EXPECT_FALSE(pane->ignoreVideosCheckBox->isChecked());
    EXPECT_EQ(pane->libraryStructureExportTypePopUpButton->selectedTag(), 1);
    EXPECT_EQ(pane->copyReferencedMasterFilesCheckBox->text(),
              "Copy referenced masters (off for this catalog)");
    EXPECT_TRUE(runUntil([&] { return copies() == 0; }));
}

} // namespace
} // namespace quor

namespace quor {
namespace {

TEST_F(RealCatalogFixture, TheConvertButtonTakesATakeoutToAFolderTreeByKeyboard) {
    const fs::path takeout = rebuildTakeout(home.path / "takeout");
    open(takeout, CatalogType::GooglePhotos);
    ASSERT_TRUE(screen->model().acHelper);
    tab(CatalogType::FileSystem)->click();
    auto* pages = screen->destinations()->conversionPageController();
    ASSERT_TRUE(runUntil([&] { return screen->model().catalogTypeDestination == CatalogType::FileSystem; }));
    // The folder page follows the pages of the tabs, so the number of tab contents is its index:
    // with two contents it is page 2.
    const int folderPage = static_cast<int>(screen->destinations()->tabBar()->destinationTabContents.size());

    // Space on Convert: the folder page.
    QTest::keyClick(screen->convertButton(), Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return pages->selectedIndex() == folderPage; }));
    EXPECT_EQ(screen->model().idleState.value(), ConversionState::browse);

    // The folder is chosen (as the Browse button's panel would), then Space on Convert runs.
    const fs::path chosen = home.path / "Out";
    fs::create_directories(chosen);
    screen->model().destinationURL = chosen;
    // The destination was assigned directly, without the Browse button's path, so the button is
    // enabled by hand too; a disabled button would ignore the key press.
    screen->model().setConvertButtonEnabled(true);
    QTest::keyClick(screen->convertButton(), Qt::Key_Space);
    // The state, the count of runs and the label are updated separately. All three are awaited, so
    // that the files are complete and the label has caught up before anything is checked.
    ASSERT_TRUE(runUntil([&] {
        return screen->model().idleState.value() == ConversionState::finished &&
               screen->runController().runsInFlight() == 0 &&
               screen->mainPercentProgressLabel()->text() == "100%";
    })) << int(screen->model().idleState.value());
    const auto exportFolder = screen->runController().runFolder();
    ASSERT_TRUE(exportFolder);
    // The run writes into a folder of its own inside the chosen one, not into the chosen one
    // itself.
    EXPECT_EQ(exportFolder->parent_path(), chosen);
    EXPECT_TRUE(fs::is_regular_file(*exportFolder / "Brontavel.log"));
    EXPECT_TRUE(fs::is_regular_file(*exportFolder / "conversion.log.csv"));
    // The application's history (the test program keeps it in a home of its own).
    const auto historyFile = ConversionHistoryManager::shared().url();
    ASSERT_TRUE(historyFile);
    EXPECT_TRUE(fs::exists(*historyFile));
    // The takeout's masters are copied into the tree, byte for byte in size.
    std::map<std::string, std::uintmax_t> sourceSizes;
    // Sizes are kept by bare file name, because the tree may put a master in another folder than
    // the takeout did. The JSON side files are left out, as the check is about the masters.
    for (const auto& entry : fs::recursive_directory_iterator(takeout))
        if (entry.is_regular_file() && entry.path().extension() != ".json")
            sourceSizes[entry.path().filename().string()] = entry.file_size();
    int copied = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*exportFolder)) {
        const auto found = sourceSizes.find(entry.path().filename().string());
        // The run's own logs lie in the same folder and have no entry in the map, so they are
        // passed over.
        if (entry.is_regular_file() && found != sourceSizes.end()) {
            EXPECT_EQ(entry.file_size(), found->second) << entry.path();
            ++copied;
        }
    }
    // Without this, a tree in which no file matched would pass, since the loop would have compared
    // nothing.
    EXPECT_GT(copied, 0);
}

// The whole road with the real panels: Browse's folder panel and the alert the catalog's Mac master
// folders raise are answered as a user would.
TEST_F(RealCatalogFixture, ALightroomFiveCatalogConvertsThroughItsPanelsAndAlert) {
    const QByteArray savedHome = qgetenv("HOME");
    // Until the end of the test the home folder of the process is the temporary one, so code that
    // looks up HOME finds the test's files and not those of the account.
    qputenv("HOME", QByteArray::fromStdString(home.path.string()));
    const fs::path catalog = home.path / "Trip.lrcat";
    fs::copy_file(sampleData / "lr5_test_catalog_1.lrcat", catalog);
    open(catalog, CatalogType::Lightroom);
    ASSERT_TRUE(screen->model().acHelper);
    ASSERT_TRUE(runUntil([&] { return screen->model().catalogTypeDestination == CatalogType::FileSystem; }));
    auto* pages = screen->destinations()->conversionPageController();
    const int folderPage = static_cast<int>(screen->destinations()->tabBar()->destinationTabContents.size());

    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return pages->selectedIndex() == folderPage; }));
    auto* page = dynamic_cast<BrowseViewController*>(pages->settingsViewController("BrowseViewController"));
    ASSERT_TRUE(page);

    const fs::path chosen = home.path / "Out";
    fs::create_directories(chosen);
    {
        // The block limits this driver to the folder panel; it is gone before the one for the
        // alert is made.
        testing::ModalDriver driver;
        // The answer is registered before the click, because the click does not return until the
        // modal panel has been closed.
        driver.expect("folderChooser", [chosen](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_TRUE(dialog);
            dialog->setDirectory(QString::fromStdString(chosen.string()));
            // QFileDialog makes accept() protected, while in QDialog it is public and virtual.
            // Calling it through the base class compiles and still runs the file dialog's own
            // version.
            static_cast<QDialog*>(dialog)->accept();
        });
        page->browseButton->click();
    }
    ASSERT_EQ(screen->model().destinationURL, chosen);
    ASSERT_TRUE(screen->convertButton()->isEnabled());

    testing::ModalDriver driver;
    QString alertText;
    // The text is read before the button is pressed, since the box may be gone once it has been
    // answered.
    driver.expect("alert", [&alertText](QWidget* window) {
        alertText = static_cast<QMessageBox*>(window)->text();
        testing::clickButton("alertButton0")(window);
    });
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        return screen->model().idleState.value() == ConversionState::finished &&
               screen->runController().runsInFlight() == 0;
    })) << int(screen->model().idleState.value());
    // The catalog's folders lie on a Mac's start-up disk, which is not here.
    EXPECT_EQ(alertText, "Some masters are not on this computer");
    EXPECT_EQ(screen->mainPercentProgressLabel()->text(), "100%");
    // The masters are missing: their status warns. The report opens; a folder tree has no catalog.
    EXPECT_EQ(screen->statusImages()[0]->property("imageName").toString(), "CatalogWarning");
    for (QLabel* status : screen->statusImages()) {
        EXPECT_FALSE(status->isHidden());
        EXPECT_FALSE(status->pixmap().isNull());
    }
    EXPECT_TRUE(screen->openBuildLogsButton()->isEnabled());
    EXPECT_TRUE(screen->openCatalogButton()->isHidden());

    const auto exportFolder = screen->runController().runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_EQ(exportFolder->parent_path(), chosen);
    EXPECT_TRUE(fs::is_regular_file(*exportFolder / "Brontavel.log"));
    // Nothing could be copied into the tree: it leaves no empty folder beside the run's own files.
    int folders = 0;
    // Looks at the run's folder itself without going deeper: one subfolder, even an empty one, is
    // enough to fail.
    for (const auto& entry : fs::directory_iterator(*exportFolder))
        folders += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(folders, 0);
    std::ifstream report(*exportFolder / "conversion.log.csv");
    ASSERT_TRUE(report);
    // The empty braces are a default-made iterator, which marks the end of the stream, so the
    // whole report is read into the string.
    const std::string reportText{std::istreambuf_iterator<char>(report), {}};
    // The catalog's masters lie on a Mac that is not here: the report names them.
    EXPECT_NE(reportText.find("/Users/"), std::string::npos) << reportText.substr(0, 2000);
    const auto historyFile = ConversionHistoryManager::shared().url();
    ASSERT_TRUE(historyFile);
    std::ifstream history(*historyFile);
    const std::string historyText{std::istreambuf_iterator<char>(history), {}};
    // No master could be written: the run converted nothing, so the history keeps no copy of it.
    EXPECT_EQ(historyText.find("Trip"), std::string::npos) << historyText;
    EXPECT_EQ(screen->mainProgressLabel()->text(), "Nothing was converted: no photo or video was written");
    // The source is untouched.
    EXPECT_EQ(fs::file_size(catalog), fs::file_size(sampleData / "lr5_test_catalog_1.lrcat"));
    qputenv("HOME", savedHome);
}

// A conversion that ends short of its end leaves a screen whose page and button agree, and nothing in
// the folder. A No in the alert before it started leaves the folder page as it was before CONVERT
// (its folder, CONVERT and ‹). A run that was cancelled or whose writer failed ends as a cancellation
// does: the destination's tab chosen again with its options, the button saying "Next", and the folder
// still chosen on the folder page it leads to. At the end ‹ leads back to the options and a run
// completes.
TEST_F(RealCatalogFixture, AConversionEndedShortLeavesAPageAndButtonThatAgree) {
    enum class End { declined, cancelled, failed };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"a No in the alert before the run", End::declined},
        {"CANCEL while the run runs", End::cancelled},
        {"a writer that fails", End::failed},
    };
    // The screen as the program makes it, but for a writer that fails once asked to.
    bool writerFails = false;
    ConversionRunServices run;
    // Asked for a creator for each run. The flag is captured by reference, so changing it between
    // rounds turns the next run into a failing one without building another screen.
    run.makeCreator =
        [&writerFails](CatalogType destination,
                       const ConversionOptionsProtocol& options) -> std::shared_ptr<CatalogCreator> {
        if (!writerFails)
            return BrontavelCatalogTypeExportHelper::shared().catalogCreator(destination, options);
        // As every writer does, it takes back the folder it was given when its run fails.
        auto failing = std::make_shared<testing::DiscardingFileCreator>();
        // Throws while the tasks are still being built, so the run ends before this creator has
        // any task to carry out.
        failing->buildTasks = [](ConversionCoordinator&) {
            throw RunEndingFailure("No space left on device");
        };
        return failing;
    };
    ConversionScreenServices services;
    services.cache = &cache;
    services.defaults = &defaults;
    // Takes the place of the fixture's screen, which was made without these run services. The new
    // screen is built first; the old one is destroyed when the pointer is assigned.
    screen = std::make_unique<ConversionViewController>(nullptr, services, run);
    screen->resize(1200, 800);
    screen->show();
    testing::HeldRun hold;
    // Installed on the new screen's controller before any run starts, so that the first run can
    // already be held.
    hold.install(screen->runController());

    const fs::path catalog = home.path / "Trip.lrcat";
    fs::copy_file(sampleData / "lr5_test_catalog_1.lrcat", catalog);
    open(catalog, CatalogType::Lightroom);
    ASSERT_TRUE(runUntil([&] { return screen->model().catalogTypeDestination == CatalogType::FileSystem; }));
    auto* pages = screen->destinations()->conversionPageController();
    const int folderPage = static_cast<int>(screen->destinations()->tabBar()->destinationTabContents.size());
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return pages->selectedIndex() == folderPage; }));
    const fs::path chosen = home.path / "Out";
    fs::create_directories(chosen);
    {
        testing::ModalDriver driver;
        driver.expect("folderChooser", [chosen](QWidget* window) {
            qobject_cast<QFileDialog*>(window)->setDirectory(QString::fromStdString(chosen.string()));
            static_cast<QDialog*>(window)->accept();
        });
        dynamic_cast<BrowseViewController*>(pages->settingsViewController("BrowseViewController"))
            ->browseButton->click();
    }
    ASSERT_EQ(screen->model().destinationURL, chosen);
    // A widget without an opacity effect counts as fully opaque. The back button is judged by its
    // opacity, since one that has been faded out may still count as visible.
    const auto opaque = [](const QWidget* widget) {
        const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return !effect || effect->opacity() == 1;
    };
    // Everything the user sees on the folder page before CONVERT, in one condition. It serves
    // three times: as the starting point, as the end state after a No, and as the goal of "Next"
    // after the other endings.
    const auto asBeforeConvert = [&] {
        return screen->model().idleState.value() == ConversionState::browse &&
               screen->convertButton()->title() == "CONVERT" && screen->convertButton()->isEnabled() &&
               opaque(screen->previousStepButton()) && pages->selectedIndex() == folderPage &&
               screen->model().destinationURL == chosen &&
               screen->bottomTabView()->currentIndex() == static_cast<int>(BottomViewType::BottomViewOptions);
    };
    ASSERT_TRUE(runUntil(asBeforeConvert));
    const auto onTheOptionsWithNext = [&] {
        return screen->model().idleState.value() == ConversionState::idle &&
               screen->convertButton()->title() == "Next" && screen->convertButton()->isEnabled() &&
               pages->selectedIndex() != folderPage && screen->model().destinationURL == chosen &&
               screen->bottomTabView()->currentIndex() == static_cast<int>(BottomViewType::BottomViewOptions);
    };

    // Each round needs the screen on the folder page with CONVERT ready. A No leaves it there;
    // after the other two endings the last step of the round leads back to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writerFails = c.end == End::failed;
        hold.rearm();
        // Released at once unless the round cancels, so the runs of the other rounds pass through
        // without stopping.
        if (c.end != End::cancelled)
            hold.release();
        testing::ModalDriver driver;
        // The alert of the catalog's masters that are not here, then (for the failure) the failure's.
        driver.expect("alert",
                      testing::clickButton(c.end == End::declined ? "alertButton1" : "alertButton0"));
        // Expected second: the question about the absent masters comes before the run, the
        // failure's alert after it.
        if (c.end == End::failed)
            driver.expect("alert", testing::clickButton("alertButton0"));
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
        if (c.end == End::cancelled) {
            // CANCEL is pressed while the run is known to be held, and the hold is released after
            // that. The other way round, the run could be over before the click, and the button
            // would no longer say CANCEL.
            ASSERT_TRUE(runUntil([&] { return hold.isHeld(); }));
            EXPECT_EQ(screen->convertButton()->title(), "CANCEL");
            QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
            hold.release();
        }
        // A failure brings two alerts, the other endings one. Waiting for the exact number also
        // catches an alert too many, which would keep the condition from being met.
        const qsizetype alerts = c.end == End::failed ? 2 : 1;
        // The two lambdas have different types, and the conditional operator needs a common one,
        // so the first is wrapped in std::function and the second is converted to match.
        const std::function<bool()> settled =
            c.end == End::declined ? std::function<bool()>(asBeforeConvert) : onTheOptionsWithNext;
        ASSERT_TRUE(runUntil([&] {
            return driver.seen().size() == alerts && screen->runController().runsInFlight() == 0 && settled();
        })) << screen->convertButton()->title().toStdString()
            << " state " << int(screen->model().idleState.value()) << " page " << pages->selectedIndex();
        // The state holds once every late block of the run has come.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        // Checked again after the extra rounds of events: a page and button that agreed for a
        // moment, and were then changed by something queued, fail here.
        EXPECT_TRUE(settled());
        EXPECT_TRUE(fs::is_empty(chosen));
        if (c.end != End::declined) {
            // Next leads to the folder page with the folder still chosen.
            QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
            ASSERT_TRUE(runUntil(asBeforeConvert));
        }
    }

    // ‹ still leads back to the options; CONVERT, then Continue, runs.
    hold.release();
    // The last round left the flag set, so without this the final run would fail as well and never
    // reach the finished state.
    writerFails = false;
    QTest::mouseClick(screen->previousStepButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return pages->selectedIndex() != folderPage; }));
    EXPECT_EQ(screen->model().idleState.value(), ConversionState::idle);
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return pages->selectedIndex() == folderPage; }));
    testing::ModalDriver driver;
    driver.expect("alert", testing::clickButton("alertButton0"));
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] {
        return screen->model().idleState.value() == ConversionState::finished &&
               screen->runController().runsInFlight() == 0;
    }));
}

} // namespace
} // namespace quor
