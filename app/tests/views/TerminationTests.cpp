// SIGTERM in the main window as the program builds it, its main loop running: a conversion that runs
// (held before its export, so that the signal meets it running) is cancelled and takes back its export
// folder, no dialog is left open (the run's question before it starts, the close refusal of Quit), and
// the main loop ends.

#include "app/src/Support/ApplicationLogger.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/Views/ConversionDestinationController.h"
#include "app/src/UI/Conversion/Views/ConversionPageController.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/UI/Conversion/Views/DestinationTabBar.h"
#include "app/src/Views/AppDelegate.h"
#include "app/tests/views/support/EventLoop.h"
#include "app/tests/views/support/HeldRun.h"
#include "app/tests/views/support/ModalDriver.h"
#include "app/tests/views/support/SampleCatalogs.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "platform/tests/FakeFileLookup.h"
#include "ui-controls/FlatButton/FlatButton.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

enum class Moment {
    // The run is held before its export.
    runHeld,
    // The same, with Quit's alert ("A conversion is running") up.
    runHeldUnderQuitsAlert,
    // The question before the run (the masters not on this computer) is up; nothing is started.
    questionBeforeTheRun,
};

struct Case {
    const char* name;
    Moment moment;
};

[[maybe_unused]] void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

struct SignalDuringARun : ::testing::TestWithParam<Case> {
    // The sample catalog's masters are at Mac paths: the question before the run is asked because
    // they are not here, whatever this machine holds at those paths.
    const testing::MacMastersAbsent macMastersAbsent;
    QTemporaryDir folder;
    fs::path home{folder.path().toStdString()};
    fs::path chosen = home / "Out";
    std::unique_ptr<AppDelegate> delegate;
    MainWindow* window = nullptr;
    ConversionViewController* screen = nullptr;
    testing::HeldRun hold;

    SignalDuringARun() {
        fs::create_directories(chosen);
        ConversionModel::shared().removeAll();
        // The folder chosen at an earlier start: the folder page starts with it.
        UserDefaults::standard().set(defaults_keys::outputDirectory, chosen);
        LaunchEnvironment environment = LaunchEnvironment::standard();
        environment.presentOnBoarding = [](QWidget*) {};
        environment.showReleaseNotes = [](QWidget*) {};
        delegate = std::make_unique<AppDelegate>(std::move(environment));
        delegate->installTerminationSignals();
        delegate->createMainWindow();
        window = delegate->mainWindow();
        screen =
            qobject_cast<ConversionViewController*>(window->mainViewController()->converterViewController());
        window->resize(1280, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        hold.install(screen->runController());
    }
    ~SignalDuringARun() override {
        hold.release();
        runUntil([this] { return screen->runController().runsInFlight() == 0; });
        delegate.reset();
        ConversionModel::shared().removeAll();
        UserDefaults::standard().set(defaults_keys::outputDirectory, std::nullopt);
    }

    // The catalog handed over as a browser row's Convert hands it, then Next: the folder page, with
    // the folder chosen before.
    void toTheFolderPage(const fs::path& catalog, CatalogType kind) {
        window->mainViewController()->volumeBrowserDidSelectCatalog(
            {CatalogLocation(CatalogVolume::rootVolume(), kind, catalog.stem().string(), catalog),
             std::nullopt},
            false, CatalogType::FileSystem, 0, false);
        ASSERT_TRUE(runUntil([this] {
            return screen->model().loadsInFlight() == 0 &&
                   screen->model().catalogTypeDestination == CatalogType::FileSystem;
        }));
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
        auto* pages = screen->destinations()->conversionPageController();
        const int folderPage =
            static_cast<int>(screen->destinations()->tabBar()->destinationTabContents.size());
        ASSERT_TRUE(runUntil([&] { return pages->selectedIndex() == folderPage; }));
        ASSERT_EQ(screen->model().destinationURL, chosen);
    }

    static bool aDialogIsOpen() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget) && widget->isVisible())
                return true;
        return false;
    }
};

TEST_P(SignalDuringARun, CancelsTheRunClosesItsAlertsAndEndsTheMainLoop) {
    const Moment moment = GetParam().moment;
    testing::ModalDriver driver;
    const auto sendSigterm = [](QWidget*) { ::kill(::getpid(), SIGTERM); };
    if (moment == Moment::questionBeforeTheRun) {
        const fs::path catalog = home / "Trip.lrcat";
        fs::copy_file(testing::sampleCatalogFolder() / "lr5_test_catalog_1.lrcat", catalog);
        toTheFolderPage(catalog, CatalogType::Lightroom);
        // The signal comes while the question is up, unanswered.
        driver.expect("alert", sendSigterm);
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    } else {
        toTheFolderPage(testing::rebuildTakeout(home / "Downloads"), CatalogType::GooglePhotos);
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([this] { return hold.isHeld(); }));
        ASSERT_EQ(screen->idleState(), ConversionState::running);
        ASSERT_TRUE(screen->runController().runFolder());
        ASSERT_TRUE(fs::is_directory(*screen->runController().runFolder()));
    }

    auto log = std::make_shared<MemoryLogDestination>("termination-test");
    applicationLogger()->addDestination(log);
    // From here on the main loop runs, as in the program.
    if (moment == Moment::runHeld) {
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    } else if (moment == Moment::runHeldUnderQuitsAlert) {
        driver.expect("alert", sendSigterm);
        QTimer::singleShot(0, [this] { window->action("menuQuit")->trigger(); });
    }
    // The held run goes on only once the signal was taken, so that the signal meets it running.
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [this] {
        if (delegate->terminationRequested())
            hold.release();
    });
    release.start(10);
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        hold.release();
        QCoreApplication::exit(1);
    });
    watchdog.start(30000);
    const int status = QApplication::exec();
    release.stop();
    watchdog.stop();

    EXPECT_FALSE(watchdogFired) << "the main loop did not end";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(delegate->terminationRequested());
    EXPECT_FALSE(aDialogIsOpen());
    EXPECT_TRUE(runUntil([this] { return screen->runController().runsInFlight() == 0; }));
    EXPECT_NE(screen->idleState(), ConversionState::running);
    EXPECT_FALSE(aDialogIsOpen());
    EXPECT_EQ(driver.seen().size(), moment == Moment::runHeld ? 0 : 1);
    if (moment != Moment::questionBeforeTheRun) {
        const auto result = screen->runController().catalogCreatorResult();
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->isCancelled);
    }
    // The run took back what it made: its export folder is gone, the chosen folder empty again.
    EXPECT_TRUE(fs::is_empty(chosen));
    // The application's log says why the conversion ended (its own log went with its folder).
    applicationLogger()->removeDestination("termination-test");
    bool told = false;
    for (const std::string& line : log->messages())
        told = told || line.find("is cancelled: the application was asked to end") != std::string::npos;
    EXPECT_TRUE(told);
}

INSTANTIATE_TEST_SUITE_P(Moments, SignalDuringARun,
                         ::testing::Values(Case{"RunHeld", Moment::runHeld},
                                           Case{"RunHeldUnderQuitsAlert", Moment::runHeldUnderQuitsAlert},
                                           Case{"QuestionBeforeTheRun", Moment::questionBeforeTheRun}),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
} // namespace quor
