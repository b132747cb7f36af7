// The whole road a user takes, in the main window as the program builds it: the browser finds the
// catalogs of the home folder on the root volume, a row hands its catalog over to the conversion
// screen, the folder tree is chosen with the real panel, the alert of the catalog's missing volumes
// is answered, the run shows its progress and finishes, and the browser then shows the row converted.
// Once with the mouse, once with the keyboard alone; a takeout opened through File > Open and one found
// by the deep scan. Each road at a small and a large screen's size: every page fits the window, which
// keeps its size, and the summary's numbers are whole.

#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/Views/BrowseViewController.h"
#include "app/src/UI/Conversion/Views/ConversionDestinationController.h"
#include "app/src/UI/Conversion/Views/ConversionIssueTable.h"
#include "app/src/UI/Conversion/Views/ConversionTabViews.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/UI/Conversion/Views/DestinationSettingsPanes.h"
#include "app/src/UI/Conversion/Views/DestinationTabBar.h"
#include "app/src/UI/VolumeBrowser/Views/VolumeBrowserViewController.h"
#include "app/src/Views/AppDelegate.h"
#include "app/tests/views/support/ClippedWidgets.h"
#include "app/tests/views/support/EventLoop.h"
#include "app/tests/views/support/HeldRun.h"
#include "app/tests/views/support/ModalDriver.h"
#include "app/tests/views/support/SampleCatalogs.h"
#include "app/tests/views/support/ScreenFit.h"
#include "core/Views/NumberScrollView.h"
#include "platform/tests/FakeFileLookup.h"
#include "ui-controls/ComponentSelector/ComponentSelectorItemView.h"
#include "ui-controls/FlatButton/FlatButton.h"
#include "ui-controls/ProgressBars/ImageMorphingView.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

using testing::runUntil;

// How opaque a widget is drawn (its opacity effect's, else whole).
double opacity(const QWidget* widget) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The painting warnings of a road: any is a fault of ours (painting outside a paint event, a device
// painted by two painters, an empty device). Qt's message handler runs on the thread that warns.
std::mutex paintWarningsMutex;
QStringList paintWarnings;
QtMessageHandler previousHandler = nullptr;

void recordPaintWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("QPainter"))) {
        std::lock_guard lock(paintWarningsMutex);
        paintWarnings << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// The main window of a launch over a home folder holding a Lightroom 5 catalog and a takeout.
struct BrowserRoad : ::testing::TestWithParam<QSize> {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    QTemporaryDir folder;
    fs::path home;
    fs::path catalog;
    QByteArray savedHome = qgetenv("HOME");
    std::unique_ptr<AppDelegate> delegate;
    MainWindow* window = nullptr;
    VolumeBrowserViewController* browser = nullptr;
    ConversionViewController* screen = nullptr;
    // The run is held on the conversion queue right before its export, so that its progress can be
    // seen on the progress page.
    testing::HeldRun hold;
    bool progressSeen = false;

    BrowserRoad() {
        {
            std::lock_guard lock(paintWarningsMutex);
            paintWarnings.clear();
        }
        previousHandler = qInstallMessageHandler(recordPaintWarnings);
        home = fs::path(folder.path().toStdString());
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        fs::create_directories(home / "Pictures");
        catalog = home / "Pictures" / "Trip.lrcat";
        fs::copy_file(testing::sampleCatalogFolder() / "lr5_test_catalog_1.lrcat", catalog);
        testing::rebuildTakeout(home / "Downloads");
        ConversionModel::shared().removeAll();
        // A user who has never chosen a folder: the folder panel opens on Pictures.
        UserDefaults::standard().set(defaults_keys::outputDirectory, std::nullopt);

        LaunchEnvironment environment = LaunchEnvironment::standard();
        environment.presentOnBoarding = [](QWidget*) {};
        environment.showReleaseNotes = [](QWidget*) {};
        browser = qobject_cast<VolumeBrowserViewController*>(environment.browser);
        delegate = std::make_unique<AppDelegate>(std::move(environment));
        delegate->createMainWindow();
        window = delegate->mainWindow();
        screen =
            qobject_cast<ConversionViewController*>(window->mainViewController()->converterViewController());
        window->resize(GetParam());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);

        hold.install(screen->runController());
    }
    // A started run: its progress seen while it is held, then its end.
    ::testing::AssertionResult runsToTheEnd(bool readingShareSeen = true) {
        expectProgressWhileHeld(readingShareSeen);
        if (runUntil([this] {
                return screen->model().idleState.value() == ConversionState::finished &&
                       screen->runController().runsInFlight() == 0;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "state " << int(screen->model().idleState.value());
    }
    // While the run is held before its export: the progress page shows the reading's part.
    void expectProgressWhileHeld(bool readingShareSeen) {
        const bool reached = runUntil([&] { return hold.isHeld(); });
        EXPECT_TRUE(reached);
        // A takeout read for its look before the run reports no reading progress of its own.
        if (reached && readingShareSeen) {
            // The reading's progress reaches the screen while the run stands still: part of the
            // first fifth, the writing's share still empty.
            EXPECT_TRUE(runUntil([this] {
                auto* overall = screen->mainProgressView();
                return overall->isVisible() && overall->doubleValue() > 0;
            }));
            EXPECT_LE(screen->mainProgressView()->doubleValue(), 0.2 + 1e-9);
            EXPECT_NE(screen->mainPercentProgressLabel()->text(), "0%");
            EXPECT_EQ(screen->model().idleState.value(), ConversionState::running);
            progressSeen = true;
        }
        if (reached && !readingShareSeen) {
            EXPECT_EQ(screen->model().idleState.value(), ConversionState::running);
        }
        hold.release();
    }
    ~BrowserRoad() override {
        hold.release();
        if (screen)
            runUntil([this] { return screen->runController().runsInFlight() == 0; });
        delegate.reset();
        ConversionModel::shared().removeAll();
        qputenv("HOME", savedHome);
        qInstallMessageHandler(previousHandler);
        std::lock_guard lock(paintWarningsMutex);
        EXPECT_TRUE(paintWarnings.isEmpty())
            << paintWarnings.size()
            << " painting warnings, the first: " << paintWarnings.value(0).toStdString();
    }

    // The page in view fits the window, which kept the size it was given.
    void expectFits(const char* page) {
        SCOPED_TRACE(page);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->size(), GetParam());
        EXPECT_TRUE(testing::fitsTheWindow(window));
        // The conversion screen's pages: nothing of them is cut either, once the pane's slide has ended.
        if (mainPage() == 1) {
            EXPECT_TRUE(
                runUntil([this] { return paneInPlace() && testing::clippedWidgets(window).isEmpty(); }, 5000))
                << testing::noClippedWidget(window).message();
        }
    }
    // No transition plays, and the settings page in view shows its pane opaque at its place.
    bool paneInPlace() const {
        auto* pages = screen->destinations()->conversionPageController();
        auto* pane = pages->stack()->currentWidget();
        return !pages->transitionPlaying() && pane && paneAlpha(pane) == 1 && pane->x() == 0;
    }
    void expectWholeSummary() {
        EXPECT_TRUE(runUntil([this] { return bool(testing::summaryIsWhole(screen->summaryView())); }))
            << testing::summaryIsWhole(screen->summaryView()).message();
    }
    // A button of a page that scrolls is brought into view before it is clicked, as a person would.
    void clickInView(QWidget* button) {
        for (QWidget* parent = button->parentWidget(); parent; parent = parent->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(parent))
                scroll->ensureWidgetVisible(button);
        QCoreApplication::processEvents();
        const QRect place(button->mapTo(window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window->rect().intersects(place)) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    void takeoutToAFolderTree();

    int mainPage() const { return window->mainViewController()->mainTabViewController()->currentIndex(); }
    int folderPage() const {
        return static_cast<int>(screen->destinations()->tabBar()->destinationTabContents.size());
    }
    int conversionPage() const { return screen->destinations()->conversionPageController()->selectedIndex(); }
    QPushButton* tab(CatalogType kind) const {
        return screen->destinations()->tabBar()->findChild<QPushButton*>(
            QString::number(catalog_type::rawValue(kind)));
    }
    FileSystemSettingsViewController* folderPane() const {
        return dynamic_cast<FileSystemSettingsViewController*>(
            screen->destinations()->conversionPageController()->savedViewControllers.at("FileSystem"));
    }
    uikit::ComponentSelectorItemView* rootVolumeItem() const {
        const QString uuid = QString::fromStdString(CatalogVolume::rootVolume().volumeUUID());
        for (auto* view : browser->componentSelectorController()->componentViews())
            if (view->contentData() && view->contentData()->uuid == uuid)
                return view;
        return nullptr;
    }
    bool rootVolumeSelected() const {
        const auto selected = browser->componentSelectorController()->selectedIndices();
        const auto views = browser->componentSelectorController()->componentViews();
        auto* root = rootVolumeItem();
        for (auto index : selected)
            if (index >= 0 && static_cast<std::size_t>(index) < views.size() &&
                views[static_cast<std::size_t>(index)] == root)
                return true;
        return false;
    }
    // The row of the catalog, once its summary is in.
    template <typename Row = CatalogBrowserTableCellView>
    Row* catalogRow() const {
        for (int row : browser->browserTableView()->visibleRows())
            if (auto* view = qobject_cast<Row*>(browser->browserTableView()->viewAtRow(row, false)))
                if (view->textField()->text().contains("Trip") &&
                    view->catalogDetailsLabel()->text().contains("photos"))
                    return view;
        return nullptr;
    }
    // Inside the folder the folder panel opens on (Pictures).
    fs::path chosenFolder() const { return home / "Pictures" / "Exports"; }

    // Presses Tab until the focus is on `target` (a full round of the window at most); the widgets
    // passed on the way when it is not reached.
    ::testing::AssertionResult tabTo(QWidget* target) {
        activateAfterModal();
        QStringList passed;
        for (int step = 0; step < 120; ++step) {
            QWidget* focus = QApplication::focusWidget();
            if (focus == target)
                return ::testing::AssertionSuccess();
            passed << (focus ? focus->objectName() + "/" + focus->metaObject()->className() : "none");
            QTest::keyClick(focus ? focus : static_cast<QWidget*>(window), Qt::Key_Tab);
        }
        return ::testing::AssertionFailure() << "not reached by Tab: " << passed.join(", ").toStdString();
    }
    // A closed modal window hands the activation back to the main window, as the window manager does.
    void activateAfterModal() {
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(window);
    }
    void press(Qt::Key key) {
        activateAfterModal();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(window), key);
    }

    // What a finished run leaves: the run's folder in the chosen one with its log and its report naming
    // the missing masters, and no tree, into which nothing could be copied; the source as it was. No photo
    // could be written (the masters lie on a Mac's disk): the page says nothing was converted, and the
    // history holds no copy.
    void expectFinishedRunOutput() {
        ASSERT_EQ(screen->model().idleState.value(), ConversionState::finished);
        EXPECT_EQ(screen->mainPercentProgressLabel()->text(), "100%");
        EXPECT_TRUE(progressSeen);
        EXPECT_FALSE(screen->mainProgressView()->isVisible());
        for (QProgressBar* bar : screen->progressViews())
            EXPECT_FALSE(bar->isVisible());
        // The finished page lists the result's issues, the missing masters among them.
        auto* issues = screen->destinations()->catalogCreatorResultTableView();
        ASSERT_TRUE(issues->catalogCreatorResult());
        EXPECT_EQ(issues->catalogCreatorResult(), screen->runController().catalogCreatorResult());
        ASSERT_GT(issues->catalogCreatorResult()->issueCategoryCount(), 0u);
        EXPECT_NE(issues->existingRowView(0), nullptr);
        // The list takes the room the timeline leaves and opens at its top.
        QScrollArea* list = screen->catalogCreatorScrollView();
        EXPECT_TRUE(runUntil([list] { return list->verticalScrollBar()->value() == 0; }));
        EXPECT_GE(list->height(), 200) << list->height();

        const auto exportFolder = screen->runController().runFolder();
        ASSERT_TRUE(exportFolder);
        EXPECT_EQ(exportFolder->parent_path(), chosenFolder());
        EXPECT_TRUE(fs::is_regular_file(*exportFolder / "Brontavel.log"));
        // Nothing could be copied into the tree: it leaves no empty folder beside the logs.
        int folders = 0;
        for (const auto& entry : fs::directory_iterator(*exportFolder))
            folders += entry.is_directory() ? 1 : 0;
        EXPECT_EQ(folders, 0);
        const std::string report = readFile(*exportFolder / "conversion.log.csv");
        // The masters lie on a Mac's start-up disk, which is not here.
        EXPECT_NE(report.find("/Users/"), std::string::npos) << report.substr(0, 2000);
        // The page leads with what was written and where, then what was lost.
        const QString summary = screen->finishedSummaryLabel()->text();
        EXPECT_TRUE(summary.contains(" written")) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QString::fromStdString(exportFolder->string()).toHtmlEscaped()))
            << summary.toStdString();
        EXPECT_TRUE(summary.contains("4 of 4 photos not written")) << summary.toStdString();
        EXPECT_LT(summary.indexOf(" written"), summary.indexOf("not written"));
        EXPECT_EQ(screen->mainProgressLabel()->text(),
                  "Nothing was converted: no photo or video was written");
        const auto historyFile = ConversionHistoryManager::shared().url();
        ASSERT_TRUE(historyFile);
        EXPECT_FALSE(ConversionHistoryManager(*historyFile).event(*screen->model().location));
        EXPECT_EQ(fs::file_size(catalog),
                  fs::file_size(testing::sampleCatalogFolder() / "lr5_test_catalog_1.lrcat"));
    }
};

TEST_P(BrowserRoad, ALightroomFiveCatalogGoesFromItsBrowserRowToAFolderTreeAndSaysNothingWasConverted) {
    // The root volume: the home folder's catalogs, the Lightroom one with its summary.
    auto* root = rootVolumeItem();
    ASSERT_NE(root, nullptr);
    QTest::mouseClick(root, Qt::LeftButton, {}, root->rect().center());
    ASSERT_TRUE(runUntil([&] { return catalogRow() != nullptr; }));
    auto* row = catalogRow<CatalogBrowserDefaultCellView>();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->textField()->text().contains("(v 5."));
    expectFits("the browser's list");

    // Its Convert button hands it over: the conversion screen with the catalog's summary.
    clickInView(row->convertButton());
    ASSERT_TRUE(runUntil([&] { return mainPage() == 1 && screen->model().loadsInFlight() == 0; }));
    ASSERT_TRUE(screen->model().acHelper);
    EXPECT_EQ(screen->model().location->url, catalog);
    EXPECT_TRUE(runUntil([&] { return screen->masterCounterView()->text().startsWith("4"); }))
        << screen->masterCounterView()->text().toStdString();
    expectWholeSummary();

    // The folder tab and its options.
    ASSERT_TRUE(
        runUntil([&] { return tab(CatalogType::FileSystem) && tab(CatalogType::FileSystem)->isVisible(); }));
    QTest::mouseClick(tab(CatalogType::FileSystem), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return screen->model().catalogTypeDestination == CatalogType::FileSystem; }));
    ASSERT_NE(folderPane(), nullptr);
    const auto videosBefore =
        ConversionModel::shared().conversionOptions(CatalogType::FileSystem)->ignoreVideos.value();
    QCheckBox* ignoreVideos = folderPane()->ignoreVideosCheckBox;
    EXPECT_TRUE(ignoreVideos->isVisible()) << "the options are laid out when the pane first shows";
    clickInView(ignoreVideos);
    EXPECT_NE(ConversionModel::shared().conversionOptions(CatalogType::FileSystem)->ignoreVideos.value(),
              videosBefore);
    expectFits("the folder tree's options");

    // Next shows the folder page, "‹" goes back to the options, Next again.
    EXPECT_EQ(screen->convertButton()->title(), "Next");
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return conversionPage() == folderPage(); }));
    expectFits("the folder page");
    QTest::mouseClick(screen->previousStepButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return conversionPage() != folderPage(); }));
    EXPECT_EQ(screen->model().idleState.value(), ConversionState::idle);
    EXPECT_EQ(screen->model().catalogTypeDestination, CatalogType::FileSystem);
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return conversionPage() == folderPage(); }));
    auto* page = dynamic_cast<BrowseViewController*>(
        screen->destinations()->conversionPageController()->settingsViewController("BrowseViewController"));
    ASSERT_NE(page, nullptr);
    fs::create_directories(chosenFolder());
    {
        testing::ModalDriver driver;
        driver.expect("folderChooser", [this](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_TRUE(dialog);
            dialog->setDirectory(QString::fromStdString(chosenFolder().string()));
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(page->browseButton, Qt::LeftButton);
    }
    ASSERT_EQ(screen->model().destinationURL, chosenFolder());

    // Convert: the alert of the masters that are not here, answered to go on; progress, then finished.
    QString alertText;
    QString alertList;
    {
        testing::ModalDriver driver;
        driver.expect("alert", [&alertText, &alertList](QWidget* window) {
            alertText = static_cast<QMessageBox*>(window)->text();
            alertList = static_cast<QMessageBox*>(window)->informativeText();
            testing::clickButton("alertButton0")(window);
        });
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
        ASSERT_TRUE(runsToTheEnd());
    }
    EXPECT_EQ(alertText, "Some masters are not on this computer");
    // The start-up disk of the Mac the catalog was made on has no name: its two folders are named, each
    // with its masters, and what a folder tree does with them is said.
    EXPECT_TRUE(alertList.contains(" \u2022 /Users/maxmouchet/Pictures/2013 (2 masters)"))
        << alertList.toStdString();
    EXPECT_TRUE(
        alertList.contains(" \u2022 /Users/maxmouchet/Dropbox/Photos/Exports Random/fb_vaasa (2 masters)"))
        << alertList.toStdString();
    EXPECT_FALSE(alertList.contains("/Volumes")) << alertList.toStdString();
    EXPECT_TRUE(alertList.contains("A folder tree holds only the files it copies"))
        << alertList.toStdString();
    expectFinishedRunOutput();
    expectFits("the finished page");

    // The issue list opens on its items.
    auto* issues = screen->destinations()->catalogCreatorResultTableView();
    auto* firstRow = issues->existingRowView(0);
    ASSERT_NE(firstRow, nullptr);
    ASSERT_TRUE(firstRow->showItemsButton->isVisible());
    clickInView(firstRow->showItemsButton);
    EXPECT_TRUE(firstRow->issueItems->isVisible());
    EXPECT_FALSE(firstRow->issueItems->text().isEmpty());

    // Back on the browser the analysed row shows its counts, but no converted copy: nothing of it was
    // converted, and it is offered for conversion again.
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return mainPage() == 0; }));
    ASSERT_TRUE(runUntil([&] { return catalogRow<CatalogBrowserConvertedCellView>() != nullptr; }));
    auto* accordion = catalogRow<CatalogBrowserConvertedCellView>()->convertedCatalogsAccordion();
    for (CatalogType kind : catalog_type::destinationTypes()) {
        if (auto* section = accordion->button(CatalogBrowserConvertedCellView::submenuTarget(kind))) {
            EXPECT_TRUE(section->isHidden()) << catalog_type::untranslatedDescription(kind);
        }
    }
    auto* analysedRow = catalogRow<CatalogBrowserConvertedCellView>();
    EXPECT_TRUE(analysedRow->convertButton()->isVisibleTo(analysedRow));
}

// Every destination's options, with the catalog's summary above them, lay out in the window without
// cutting a label.
TEST_P(BrowserRoad, EveryDestinationsOptionsFitTheWindow) {
    auto* root = rootVolumeItem();
    ASSERT_NE(root, nullptr);
    QTest::mouseClick(root, Qt::LeftButton, {}, root->rect().center());
    ASSERT_TRUE(runUntil([&] { return catalogRow<CatalogBrowserDefaultCellView>() != nullptr; }));
    clickInView(catalogRow<CatalogBrowserDefaultCellView>()->convertButton());
    ASSERT_TRUE(runUntil([&] { return mainPage() == 1 && screen->model().loadsInFlight() == 0; }));
    ASSERT_TRUE(
        runUntil([&] { return tab(CatalogType::FileSystem) && tab(CatalogType::FileSystem)->isVisible(); }));
    int shown = 0;
    for (CatalogType kind : catalog_type::destinationTypes()) {
        if (!tab(kind) || !tab(kind)->isVisible())
            continue;
        QTest::mouseClick(tab(kind), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return screen->model().catalogTypeDestination == kind; }));
        expectWholeSummary();
        expectFits(catalog_type::untranslatedDescription(kind).data());
        ++shown;
    }
    // A Lightroom catalog goes into every destination but Lightroom.
    EXPECT_EQ(shown, static_cast<int>(catalog_type::destinationTypes().size()) - 1);
}

TEST_P(BrowserRoad, TheSameRoadByKeyboardAloneEndsOnAFinishedScreenPictured) {
    // The volume selector answers the arrow keys wherever the focus is, outside a text field.
    browser->browserTableView()->setFocus();
    for (std::size_t step = 0;
         step < browser->componentSelectorController()->componentViews().size() && !rootVolumeSelected();
         ++step)
        press(Qt::Key_Right);
    ASSERT_TRUE(rootVolumeSelected());
    ASSERT_TRUE(runUntil([&] { return catalogRow<CatalogBrowserDefaultCellView>() != nullptr; }));

    // Tab to the row's Convert, Space: the conversion screen.
    ASSERT_TRUE(tabTo(catalogRow<CatalogBrowserDefaultCellView>()->convertButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return mainPage() == 1 && screen->model().loadsInFlight() == 0; }));
    ASSERT_TRUE(screen->model().acHelper);
    ASSERT_TRUE(
        runUntil([&] { return tab(CatalogType::FileSystem) && tab(CatalogType::FileSystem)->isVisible(); }));

    // The folder tab, an option, Convert.
    ASSERT_TRUE(tabTo(tab(CatalogType::FileSystem)));
    press(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return screen->model().catalogTypeDestination == CatalogType::FileSystem; }));
    ASSERT_NE(folderPane(), nullptr);
    const auto videosBefore =
        ConversionModel::shared().conversionOptions(CatalogType::FileSystem)->ignoreVideos.value();
    ASSERT_TRUE(tabTo(folderPane()->ignoreVideosCheckBox));
    press(Qt::Key_Space);
    EXPECT_NE(ConversionModel::shared().conversionOptions(CatalogType::FileSystem)->ignoreVideos.value(),
              videosBefore);
    ASSERT_TRUE(tabTo(screen->convertButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return conversionPage() == folderPage(); }));
    expectFits("the folder page");
    // "‹" by the keyboard: back to the options, then forward again.
    ASSERT_TRUE(tabTo(screen->previousStepButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return conversionPage() != folderPage(); }));
    ASSERT_TRUE(tabTo(screen->convertButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return conversionPage() == folderPage(); }));

    // Browse: the panel takes the folder typed into it and Enter.
    auto* page = dynamic_cast<BrowseViewController*>(
        screen->destinations()->conversionPageController()->settingsViewController("BrowseViewController"));
    ASSERT_NE(page, nullptr);
    fs::create_directories(chosenFolder());
    ASSERT_TRUE(tabTo(page->browseButton));
    {
        testing::ModalDriver driver;
        driver.expect("folderChooser", [this](QWidget* window) {
            auto* name = window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, QString::fromStdString(chosenFolder().filename().string()));
            QTest::keyClick(name, Qt::Key_Return);
        });
        press(Qt::Key_Space);
    }
    ASSERT_EQ(screen->model().destinationURL, chosenFolder());

    // Escape answers the alert with its last button: nothing runs, nothing is written.
    ASSERT_TRUE(tabTo(screen->convertButton()));
    {
        testing::ModalDriver driver;
        driver.expect("alert", [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
        press(Qt::Key_Space);
        ASSERT_TRUE(runUntil(
            [&] { return driver.seen().size() == 1 && screen->runController().runsInFlight() == 0; }));
    }
    EXPECT_TRUE(fs::is_empty(chosenFolder()));
    // The screen is as it was before Convert: the folder page with its folder, Convert and ‹.
    EXPECT_TRUE(runUntil([&] {
        return screen->model().idleState.value() == ConversionState::browse &&
               screen->convertButton()->title() == "CONVERT" && screen->convertButton()->isEnabled() &&
               opacity(screen->previousStepButton()) == 1;
    })) << screen->convertButton()->title().toStdString();
    EXPECT_EQ(conversionPage(), folderPage());
    EXPECT_EQ(screen->model().destinationURL, chosenFolder());

    // Convert again: Enter answers the alert with its first button and the run goes on to the end.
    ASSERT_TRUE(tabTo(screen->convertButton()));
    QString alertText;
    {
        testing::ModalDriver driver;
        driver.expect("alert", [&alertText](QWidget* window) {
            alertText = static_cast<QMessageBox*>(window)->text();
            QTest::keyClick(window, Qt::Key_Return);
        });
        press(Qt::Key_Space);
        ASSERT_TRUE(runsToTheEnd());
    }
    EXPECT_EQ(alertText, "Some masters are not on this computer");
    expectFinishedRunOutput();
    expectFits("the finished page");

    // The finished screen, pictured.
    const QString picture = folder.filePath(QStringLiteral("finished.png"));
    ASSERT_TRUE(window->grab().save(picture));
    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 0);
    EXPECT_GT(image.height(), 0);
    EXPECT_GT(fs::file_size(picture.toStdString()), 0u);

    // Space on the finished screen's button goes back to the browser, the row without a converted copy.
    ASSERT_TRUE(tabTo(screen->convertButton()));
    press(Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return mainPage() == 0; }));
    ASSERT_TRUE(runUntil([&] { return catalogRow<CatalogBrowserConvertedCellView>() != nullptr; }));
    EXPECT_TRUE(catalogRow<CatalogBrowserConvertedCellView>()
                    ->convertedCatalogsAccordion()
                    ->button(CatalogBrowserConvertedCellView::kFolderSubmenu)
                    ->isHidden());
}

// The takeout's way to a folder tree, once it is on the conversion screen: the folder tab, Next, the
// folder panel, Convert; the finished page with its report.
void BrowserRoad::takeoutToAFolderTree() {
    ASSERT_TRUE(runUntil([&] { return mainPage() == 1 && screen->model().loadsInFlight() == 0; }));
    ASSERT_TRUE(screen->model().acHelper);
    ASSERT_TRUE(screen->model().location);
    EXPECT_EQ(screen->model().location->type, CatalogType::GooglePhotos);
    expectWholeSummary();
    // Opened by the panel, the takeout is shown for a look first: its button leads on to the options.
    if (screen->model().displayMode == ConversionViewMode::AnalysisOnly) {
        expectFits("the takeout's look");
        ASSERT_TRUE(screen->convertThisProjectButton()->isVisible());
        QTest::mouseClick(screen->convertThisProjectButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(
        runUntil([&] { return tab(CatalogType::FileSystem) && tab(CatalogType::FileSystem)->isVisible(); }));
    QTest::mouseClick(tab(CatalogType::FileSystem), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return screen->model().catalogTypeDestination == CatalogType::FileSystem; }));
    expectFits("the takeout's options");
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return conversionPage() == folderPage(); }));
    auto* page = dynamic_cast<BrowseViewController*>(
        screen->destinations()->conversionPageController()->settingsViewController("BrowseViewController"));
    ASSERT_NE(page, nullptr);
    fs::create_directories(chosenFolder());
    {
        testing::ModalDriver driver;
        driver.expect("folderChooser", [this](QWidget* window) {
            // The chooser says what will be written.
            EXPECT_TRUE(window->windowTitle().contains("folder tree")) << window->windowTitle().toStdString();
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_TRUE(dialog);
            dialog->setDirectory(QString::fromStdString(chosenFolder().string()));
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(page->browseButton, Qt::LeftButton);
    }
    ASSERT_EQ(screen->model().destinationURL, chosenFolder());
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    // A takeout is read before the run is held: its progress may be past the reading's share.
    ASSERT_TRUE(runsToTheEnd(false));
    expectFits("the takeout's finished page");
    const auto exportFolder = screen->runController().runFolder();
    ASSERT_TRUE(exportFolder);
    const QString summary = screen->finishedSummaryLabel()->text();
    EXPECT_TRUE(summary.contains(" photos")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromStdString(exportFolder->string()).toHtmlEscaped()));
    const std::string report = readFile(*exportFolder / "conversion.log.csv");
    EXPECT_EQ(report.rfind("Object Type,Catalog Object,Path,Outcome,", 0), 0u) << report.substr(0, 200);
    EXPECT_EQ(report.find('\t'), std::string::npos);
    const std::string log = readFile(*exportFolder / "Brontavel.log");
    EXPECT_NE(log.find("\nEnded: "), std::string::npos);

    // DONE: the browser shows the takeout's row converted into a folder tree, whichever way it came.
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return mainPage() == 0; }));
    if (!browser->controller().browsedVolume()) {
        auto* root = rootVolumeItem();
        ASSERT_NE(root, nullptr);
        QTest::mouseClick(root, Qt::LeftButton, {}, root->rect().center());
        ASSERT_TRUE(runUntil([&] { return browser->deepScanCatalogButton()->isVisible(); }));
        QTest::mouseClick(browser->deepScanCatalogButton(), Qt::LeftButton);
    }
    CatalogBrowserConvertedCellView* converted = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (int row : browser->browserTableView()->visibleRows())
            if (auto* view = qobject_cast<CatalogBrowserConvertedCellView*>(
                    browser->browserTableView()->viewAtRow(row, false)))
                if (view->catalogLocationItem && view->catalogLocationItem->type == CatalogType::GooglePhotos)
                    converted = view;
        return converted != nullptr && !browser->controller().deepScanInProgress.value();
    })) << "the takeout's row is not shown converted";
    EXPECT_EQ(converted->catalogLocationItem->url, home / "Downloads" / "Takeout");
    EXPECT_FALSE(converted->convertedCatalogsAccordion()
                     ->button(CatalogBrowserConvertedCellView::kFolderSubmenu)
                     ->isHidden());
}

TEST_P(BrowserRoad, ATakeoutOpenedThroughFileOpenByTheKeyboardGoesToAFolderTree) {
    // The welcome page names the three ways in.
    auto* waysIn = browser->findChild<QLabel*>("waysInLabel");
    ASSERT_NE(waysIn, nullptr);
    EXPECT_TRUE(waysIn->isVisible());
    EXPECT_TRUE(waysIn->text().contains("File > Open"));
    expectFits("the welcome page");

    // Ctrl+O: the panel, in the download folder, takes the takeout's folder typed into it.
    {
        testing::ModalDriver driver;
        driver.expect("openPanel", [this](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_TRUE(dialog);
            dialog->setDirectory(QString::fromStdString((home / "Downloads").string()));
            auto* name = window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("Takeout"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        activateAfterModal();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(window), Qt::Key_O, Qt::ControlModifier);
    }
    takeoutToAFolderTree();
}

TEST_P(BrowserRoad, TheDeepScanFindsTheUnpackedTakeoutOfTheHomeAndItsRowConvertsIt) {
    auto* root = rootVolumeItem();
    ASSERT_NE(root, nullptr);
    QTest::mouseClick(root, Qt::LeftButton, {}, root->rect().center());
    ASSERT_TRUE(runUntil([&] { return catalogRow() != nullptr; }));
    // The quick search lists the catalog file; the deep scan under the list finds the takeout too.
    ASSERT_TRUE(runUntil([&] { return browser->deepScanCatalogButton()->isVisible(); }));
    expectFits("the list with its deep scan");
    QTest::mouseClick(browser->deepScanCatalogButton(), Qt::LeftButton);
    CatalogBrowserDefaultCellView* takeout = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (int row : browser->browserTableView()->visibleRows())
            if (auto* view = qobject_cast<CatalogBrowserDefaultCellView*>(
                    browser->browserTableView()->viewAtRow(row, false)))
                if (view->catalogLocationItem && view->catalogLocationItem->type == CatalogType::GooglePhotos)
                    takeout = view;
        return takeout != nullptr && !browser->controller().deepScanInProgress.value();
    }));
    EXPECT_EQ(takeout->catalogLocationItem->url, home / "Downloads" / "Takeout");
    auto* convert = takeout->convertButton();
    ASSERT_TRUE(runUntil([&] { return convert->isVisibleTo(takeout); }));
    clickInView(convert);
    takeoutToAFolderTree();
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, BrowserRoad,
                         ::testing::Values(QSize(1024, 700), QSize(1280, 800), QSize(1600, 1000)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

} // namespace
} // namespace quor
