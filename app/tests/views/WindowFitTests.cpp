// The main window as it fits its screen: the size it opens at and keeps, and every page of the
// conversion screen at the smallest window its pages are laid out for (1024×700) and at a large one
// (1600×1000), for a Lightroom 5 catalog (five tabs), an Aperture library (all six) and a Luminar Neo
// catalog (the folder tree alone): each destination's pane, the folder page, the progress and the
// finished page, the look of a catalog opened for a look only and the error page. On each, no widget
// reaches past what its parent shows and no text is cut or elided where it has room.

#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/Views/BrowseViewController.h"
#include "app/src/UI/Conversion/Views/ConversionDestinationController.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/UI/Conversion/Views/DestinationTabBar.h"
#include "app/src/Views/AppDelegate.h"
#include "app/tests/views/support/ClippedWidgets.h"
#include "app/tests/views/support/EventLoop.h"
#include "app/tests/views/support/HeldRun.h"
#include "app/tests/views/support/ModalDriver.h"
#include "app/tests/views/support/SampleCatalogs.h"
#include "ui-controls/FlatButton/FlatButton.h"
#include "ui-controls/ProgressBars/ImageMorphingView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

using testing::runUntil;

// The size the window opens at, and the text it is kept as.
TEST(MainWindowSize, OpensAtTheDesignedSizeWithinTheScreenOrAtTheLastOne) {
    struct Case {
        std::optional<QSize> remembered;
        QSize available;
        QSize opening;
    };
    const Case cases[] = {
        // The designed size where the screen holds it, else the screen's room.
        {std::nullopt, QSize(1600, 1000), main_window_size::designed},
        {std::nullopt, QSize(1280, 770), QSize(1200, 770)},
        {std::nullopt, QSize(1024, 700), QSize(1024, 700)},
        // The last size, within the screen it opens on now.
        {QSize(1400, 900), QSize(1600, 1000), QSize(1400, 900)},
        {QSize(1400, 900), QSize(1280, 770), QSize(1280, 770)},
    };
    for (const Case& test : cases)
        EXPECT_EQ(main_window_size::opening(test.remembered, test.available), test.opening)
            << test.available.width() << "x" << test.available.height();

    EXPECT_EQ(main_window_size::text(QSize(1300, 850)), "1300x850");
    EXPECT_EQ(main_window_size::parse("1300x850"), QSize(1300, 850));
    for (const char* stored : {"", "x", "1300", "1300x", "x850", "0x850", "-1300x850", "1300x850x2",
                               "1300 x 850", "1300x850 ", "99999999999x850"})
        EXPECT_FALSE(main_window_size::parse(stored)) << stored;
}

// The window keeps the size the user gives it, once the resizing has stopped, and at its close.
TEST(MainWindowSize, TheWindowKeepsTheSizeItIsGiven) {
    QTemporaryDir folder;
    UserDefaults defaults(fs::path(folder.path().toStdString()) / "defaults.json");
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    {
        MainViewDependencies dependencies;
        dependencies.defaults = &defaults;
        MainWindow window(std::move(dependencies));
        EXPECT_EQ(window.size(), main_window_size::opening(std::nullopt, available));
        EXPECT_EQ(window.minimumSize(), main_window_size::smallest.boundedTo(available));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(1300, 850);
        EXPECT_TRUE(
            runUntil([&] { return defaults.value(defaults_keys::mainWindowSize) == "1300x850"; }, 3000));
        // A maximized window leaves the size it had before.
        window.setWindowState(Qt::WindowMaximized);
        QCoreApplication::processEvents();
        window.rememberSize();
        EXPECT_EQ(defaults.value(defaults_keys::mainWindowSize), "1300x850");
        window.setWindowState(Qt::WindowNoState);
        window.resize(1111, 777);
        window.close();
        EXPECT_EQ(defaults.value(defaults_keys::mainWindowSize), "1111x777");
    }
    // Read again, as at the next start.
    UserDefaults reread(defaults.fileURL());
    EXPECT_EQ(main_window_size::parse(reread.value(defaults_keys::mainWindowSize)), QSize(1111, 777));
    MainViewDependencies dependencies;
    dependencies.defaults = &reread;
    MainWindow window(std::move(dependencies));
    EXPECT_EQ(window.size(), main_window_size::opening(QSize(1111, 777), available)
                                 .expandedTo(main_window_size::smallest.boundedTo(available)));
}

// The sources, each made in a folder of the test's.
struct Source {
    const char* name;
    CatalogType kind;
    std::function<fs::path(const fs::path& folder)> make;
    // The destination tabs it is offered.
    std::vector<CatalogType> tabs;
};

const std::vector<Source>& sources() {
    static const std::vector<Source> all = {
        {"Lightroom5",
         CatalogType::Lightroom,
         [](const fs::path& folder) {
             const fs::path catalog = folder / "Trip.lrcat";
             fs::copy_file(testing::sampleCatalogFolder() / "lr5_test_catalog_1.lrcat", catalog);
             return catalog;
         },
         {CatalogType::NewApplePhotos, CatalogType::CaptureOne, CatalogType::Luminar4, CatalogType::LuminarAI,
          CatalogType::FileSystem}},
        {"Aperture",
         CatalogType::Aperture,
         [](const fs::path& folder) { return testing::copyApertureLibrary(folder / "Family.aplibrary"); },
         {CatalogType::Lightroom, CatalogType::NewApplePhotos, CatalogType::CaptureOne, CatalogType::Luminar4,
          CatalogType::LuminarAI, CatalogType::FileSystem}},
        {"LuminarNeo",
         CatalogType::LuminarNeo,
         [](const fs::path& folder) { return testing::makeNeoCatalog(folder / "Travels.luminarneo"); },
         {CatalogType::FileSystem}},
    };
    return all;
}

// Answers every alert of the run with its first button (go on), whichever the source raises.
struct AlertsAnsweredToGoOn : QObject {
    AlertsAnsweredToGoOn() { qApp->installEventFilter(this); }
    ~AlertsAnsweredToGoOn() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box && box->objectName() == QLatin1String("alert")) {
            QPointer<QMessageBox> guarded(box);
            QTimer::singleShot(0, box, [guarded] {
                if (auto* button = guarded
                                       ? guarded->findChild<QAbstractButton*>(QStringLiteral("alertButton0"))
                                       : nullptr)
                    button->click();
            });
        }
        return false;
    }
};

// The main window of a launch, at the size of the case.
struct SourcePages : ::testing::TestWithParam<QSize> {
    QTemporaryDir folder;
    fs::path home{folder.path().toStdString()};
    std::unique_ptr<AppDelegate> delegate;
    MainWindow* window = nullptr;
    ConversionViewController* screen = nullptr;
    testing::HeldRun hold;

    SourcePages() {
        ConversionModel::shared().removeAll();
        LaunchEnvironment environment = LaunchEnvironment::standard();
        environment.presentOnBoarding = [](QWidget*) {};
        environment.showReleaseNotes = [](QWidget*) {};
        delegate = std::make_unique<AppDelegate>(std::move(environment));
        delegate->createMainWindow();
        window = delegate->mainWindow();
        screen =
            qobject_cast<ConversionViewController*>(window->mainViewController()->converterViewController());
        window->resize(GetParam());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        // The run waits before its export, so that its progress page can be looked at.
        hold.install(screen->runController());
    }
    ~SourcePages() override {
        hold.release();
        runUntil([this] {
            return screen->runController().runsInFlight() == 0 && screen->model().loadsInFlight() == 0;
        });
        delegate.reset();
        ConversionModel::shared().removeAll();
    }

    DestinationTabBar* tabBar() const { return screen->destinations()->tabBar(); }
    ConversionPageController* pages() const { return screen->destinations()->conversionPageController(); }
    int folderPage() const { return static_cast<int>(tabBar()->destinationTabContents.size()); }
    QPushButton* tab(CatalogType kind) const {
        return tabBar()->findChild<QPushButton*>(QString::number(catalog_type::rawValue(kind)));
    }

    // The catalog handed over as the browser's Convert button does (or its look-only button).
    void open(const fs::path& url, CatalogType kind, bool lookOnly = false) {
        window->mainViewController()->volumeBrowserDidSelectCatalog(
            {CatalogLocation(CatalogVolume::rootVolume(), kind, url.stem().string(), url), std::nullopt},
            lookOnly, CatalogType::Unknown, 0, false);
        ASSERT_TRUE(runUntil([&] { return screen->model().loadsInFlight() == 0; }));
    }

    // The page in view, once its transition has ended: the window kept its size, nothing is cut, and
    // the screen itself does not scroll (only a pane does, inside its area).
    void expectNothingClipped(const std::string& page) {
        SCOPED_TRACE(page);
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        EXPECT_EQ(window->size(), GetParam());
        EXPECT_TRUE(runUntil([&] { return testing::clippedWidgets(window).isEmpty(); }, 5000))
            << testing::noClippedWidget(window).message();
        auto* content = screen->findChild<QScrollArea*>(QStringLiteral("contentScrollArea"));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->verticalScrollBar()->maximum(), 0) << "the screen scrolls as a whole";
    }

    // The page's pane is the one shown, opaque and in place (its transition has ended).
    bool showsPage(int index) const {
        if (index < 0 || index >= static_cast<int>(pages()->pages.size()))
            return false;
        const auto saved =
            pages()->savedViewControllers.find(pages()->pages[static_cast<std::size_t>(index)]);
        SettingsViewController* pane = saved == pages()->savedViewControllers.end() ? nullptr : saved->second;
        return pane && !pages()->transitionPlaying() && pages()->selectedIndex() == index &&
               pages()->stack()->currentWidget() == pane && paneAlpha(pane) == 1 && pane->x() == 0;
    }
    // The pane of the tab is shown, with the cursor under its tab.
    bool showsTabPane(CatalogType kind) const {
        const auto name = catalog_type::appName(kind);
        const auto found = tabBar()->destinationTabContents.find(std::string(name.value_or("")));
        if (found == tabBar()->destinationTabContents.end() || !showsPage(found->second.contentIndex))
            return false;
        const QRect cursor = tabBar()->lineTabCursor()->geometry();
        const QRect under(found->second.view->mapTo(tabBar(), QPoint(0, 0)), found->second.view->size());
        return cursor.left() <= under.left() && cursor.right() >= under.right();
    }
};

// Every page a source goes through, from its first pane to its finished page. The tabs stay at one
// place in the window, whichever source, pane or page is shown under them.
TEST_P(SourcePages, NoPageOfAnySourceIsClipped) {
    std::optional<int> tabsAt;
    const auto expectTabsInPlace = [&](const std::string& page) {
        const int y = tabBar()->mapTo(window, QPoint(0, 0)).y();
        if (!tabsAt)
            tabsAt = y;
        EXPECT_EQ(y, *tabsAt) << "the tabs moved on " << page;
    };
    for (const Source& source : sources()) {
        SCOPED_TRACE(source.name);
        const fs::path sourceFolder = home / source.name;
        fs::create_directories(sourceFolder);
        const fs::path catalog = source.make(sourceFolder);
        open(catalog, source.kind);
        ASSERT_TRUE(screen->model().acHelper) << source.name;

        // The tabs it is offered, their labels whole; the first pane is its selected tab's.
        std::vector<CatalogType> shown;
        for (const auto& [key, content] : tabBar()->sortedContents())
            if (content->view->isVisible())
                shown.push_back(content->catalogType);
        std::vector<CatalogType> expected = source.tabs;
        const auto byValue = [](CatalogType a, CatalogType b) {
            return catalog_type::rawValue(a) < catalog_type::rawValue(b);
        };
        std::sort(expected.begin(), expected.end(), byValue);
        std::sort(shown.begin(), shown.end(), byValue);
        EXPECT_EQ(shown, expected);
        ASSERT_TRUE(runUntil([&] { return showsTabPane(screen->model().catalogTypeDestination); }));
        expectNothingClipped(std::string(source.name) + ", its first pane");
        expectTabsInPlace(std::string(source.name) + ", its first pane");
        for (CatalogType kind : shown) {
            QTest::mouseClick(tab(kind), Qt::LeftButton);
            ASSERT_TRUE(runUntil([&] { return showsTabPane(kind); }))
                << catalog_type::untranslatedDescription(kind);
            const std::string page =
                std::string(source.name) + ", " + catalog_type::untranslatedDescription(kind).data();
            expectNothingClipped(page);
            expectTabsInPlace(page);
        }

        // The folder tree, Next: the folder page, its folder chosen.
        QTest::mouseClick(tab(CatalogType::FileSystem), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return showsTabPane(CatalogType::FileSystem); }));
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return showsPage(folderPage()); }));
        const fs::path out = sourceFolder / "Out";
        fs::create_directories(out);
        auto* page =
            dynamic_cast<BrowseViewController*>(pages()->settingsViewController("BrowseViewController"));
        ASSERT_NE(page, nullptr);
        {
            testing::ModalDriver driver;
            driver.expect("folderChooser", [out](QWidget* chooser) {
                auto* dialog = qobject_cast<QFileDialog*>(chooser);
                ASSERT_TRUE(dialog);
                dialog->setDirectory(QString::fromStdString(out.string()));
                static_cast<QDialog*>(dialog)->accept();
            });
            QTest::mouseClick(page->browseButton, Qt::LeftButton);
        }
        ASSERT_EQ(screen->model().destinationURL, out);
        expectNothingClipped(std::string(source.name) + ", the folder page");
        expectTabsInPlace(std::string(source.name) + ", the folder page");

        // Convert: the progress page while the run waits before its export, then the finished page.
        hold.rearm();
        AlertsAnsweredToGoOn alerts;
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return hold.isHeld(); }));
        ASSERT_TRUE(runUntil([&] { return screen->mainProgressView()->isVisible(); }));
        expectNothingClipped(std::string(source.name) + ", the progress page");
        hold.release();
        ASSERT_TRUE(runUntil([&] {
            return screen->model().idleState.value() == ConversionState::finished &&
                   screen->runController().runsInFlight() == 0;
        }));
        expectNothingClipped(std::string(source.name) + ", the finished page");
        // Back to the browser, as DONE does.
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil(
            [&] { return window->mainViewController()->mainTabViewController()->currentIndex() == 0; }));
    }
}

// A takeout opened for a look only, then a damaged catalog's error page.
TEST_P(SourcePages, TheLookOnlyAndTheErrorPagesAreNotClipped) {
    const fs::path takeout = testing::rebuildTakeout(home / "takeout");
    open(takeout, CatalogType::GooglePhotos, true);
    ASSERT_TRUE(screen->model().acHelper);
    ASSERT_TRUE(runUntil([&] { return screen->convertThisProjectButton()->isVisible(); }));
    expectNothingClipped("the takeout's look");

    const fs::path cut = home / "Cut.lrcat";
    fs::copy_file(testing::sampleCatalogFolder() / "lr5_test_catalog_1.lrcat", cut);
    fs::resize_file(cut, 6000);
    open(cut, CatalogType::Lightroom);
    ASSERT_TRUE(runUntil([&] { return screen->model().displayMode == ConversionViewMode::CannotConvert; }));
    ASSERT_TRUE(runUntil([&] { return screen->backButtonIfError()->isVisible(); }));
    expectNothingClipped("the error page");
}

// The checker itself finds what is made to be cut: a label, a button and a pop-up narrower than their
// texts, a child placed past its parent, a wrapped label shorter than its lines and a text elided with
// room; the same widgets given their room pass.
TEST(ClippedWidgets, AWidgetMadeToClipIsFound) {
    QWidget window;
    window.resize(400, 300);
    const QString longText = QStringLiteral("A text far too long for the room it is given here");
    auto* label = new QLabel(longText, &window);
    label->setObjectName(QStringLiteral("cutLabel"));
    label->setGeometry(10, 10, 60, 20);
    auto* button = new QPushButton(longText, &window);
    button->setObjectName(QStringLiteral("cutButton"));
    button->setGeometry(10, 40, 60, 30);
    auto* popUp = new QComboBox(&window);
    popUp->setObjectName(QStringLiteral("cutPopUp"));
    popUp->addItem(longText);
    popUp->setGeometry(10, 80, 60, 30);
    auto* outside = new QWidget(&window);
    outside->setObjectName(QStringLiteral("outside"));
    outside->setGeometry(350, 280, 100, 50);
    auto* wrapped = new QLabel(longText + QStringLiteral(" ") + longText, &window);
    wrapped->setObjectName(QStringLiteral("cutLines"));
    wrapped->setWordWrap(true);
    wrapped->setGeometry(10, 120, 80, 16);
    auto* elided = new QLabel(QStringLiteral("Short") + QChar(0x2026), &window);
    elided->setObjectName(QStringLiteral("elidedWithRoom"));
    elided->setToolTip(QStringLiteral("Shorter"));
    elided->setGeometry(10, 150, 300, 20);
    window.show();
    ASSERT_TRUE(testing::runUntil([&] { return window.isVisible(); }));

    const QStringList found = testing::clippedWidgets(&window);
    for (const char* name : {"cutLabel", "cutButton", "cutPopUp", "outside", "cutLines", "elidedWithRoom"})
        EXPECT_TRUE(
            std::any_of(found.begin(), found.end(),
                        [&](const QString& problem) { return problem.startsWith(QLatin1String(name)); }))
            << name << " not found among: " << found.join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(testing::noClippedWidget(&window));

    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(button),
                            static_cast<QWidget*>(popUp), static_cast<QWidget*>(wrapped)})
        widget->setGeometry(10, widget->y(), 380, widget->sizeHint().height() + 40);
    wrapped->setGeometry(10, wrapped->y(), 380, wrapped->heightForWidth(380) + 4);
    outside->setGeometry(10, 250, 50, 20);
    elided->setText(QStringLiteral("Shorter"));
    EXPECT_TRUE(testing::noClippedWidget(&window));
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, SourcePages, ::testing::Values(QSize(1024, 700), QSize(1600, 1000)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

} // namespace
} // namespace quor
