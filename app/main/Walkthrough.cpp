// The screenshot walk-through: starts the application as a first launch would (tour, release notes,
// main window) with its preferences and logs in a fresh folder, pictures every window on the way (the
// conversion screen of each sample source with every pane it offers among them), and then the about
// and preferences windows. `brontavel-walkthrough <folder>` writes the PNGs there; run
// it under xvfb-run (make screenshots).

#include "app/main/WalkthroughBrowser.h"
#include "app/src/AppDelegate/LaunchSupport.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/Views/ConversionDestinationController.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/UI/Conversion/Views/ConversionViewParts.h"
#include "app/src/UI/Conversion/Views/DestinationTabBar.h"
#include "app/src/UI/Conversion/Views/TimelineDensityView.h"
#include "app/src/Views/AppDelegate.h"
#include "app/src/Views/OnBoarding.h"
#include "app/src/Views/ShellPorts.h"
#include "app/src/Views/SmallWindows.h"
#include "app/tests/views/support/SampleCatalogs.h"
#include "catalog-library/tests/support/TakeoutTree.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <QElapsedTimer>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

// The destination side of the conversion screen (WalkthroughSettings.cpp).
void pictureDestinationSettings(const QString& folder);

namespace {

QString outputFolder;

void wait(int milliseconds);

void saveAsIs(QWidget* window, const QString& name) {
    const QString file = QDir(outputFolder).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// The main window is pictured at the two screen sizes it must fit, a large and a small one; other
// windows as they are.
void save(QWidget* window, const QString& name) {
    if (window->objectName() != QLatin1String("mainWindow")) {
        saveAsIs(window, name);
        return;
    }
    const QSize before = window->size();
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 700)}) {
        window->resize(size);
        wait(400);
        saveAsIs(window, name + QStringLiteral("-%1x%2").arg(size.width()).arg(size.height()));
    }
    window->resize(before);
    wait(100);
}

// Lets the event loop and the animations run for `milliseconds`.
void wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the event loop run until `done` (ten seconds at most).
void waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

namespace fs = std::filesystem;

// The 2022 takeout of the tests' data, rebuilt with placeholder media of the listed sizes.
fs::path rebuildTakeout(const fs::path& into) {
    return quor::testing::rebuildTakeoutTree(
        fs::path(QUOR_WALKTHROUGH_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", into);
}

// The folder writer, held once half-way through its export until the progress has been pictured:
// it passes every state on and then, at the first one past the middle, waits for the gate to open.
class HalfWayGate {
public:
    // Called on the conversion queue.
    void holdAt(double progress) {
        std::unique_lock lock(_mutex);
        if (_passed || progress < 0.5 || progress >= 1.0)
            return;
        _passed = true;
        _held = true;
        // Never for ever: a walk-through that stopped looking lets the run end.
        _changed.wait_for(lock, std::chrono::seconds(20), [this] { return _open; });
        _held = false;
    }
    bool held() const {
        std::lock_guard lock(_mutex);
        return _held;
    }
    void open() {
        std::lock_guard lock(_mutex);
        _open = true;
        _changed.notify_all();
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _passed = false;
    bool _held = false;
    bool _open = false;
};

HalfWayGate& halfWayGate() {
    static HalfWayGate gate;
    return gate;
}

class GatedFolderWriter final : public quor::FileBasedCatalogCreator {
public:
    explicit GatedFolderWriter(std::shared_ptr<quor::CatalogCreator> writer)
        : _writer(std::move(writer)), _steps(dynamic_cast<quor::FileBasedCatalogCreator*>(_writer.get())) {}

    const quor::CatalogCreatorOptions& options() const override { return _writer->options(); }
    // The folder the run claimed is the gated writer's to write into.
    void prepare() override {
        _writer->setDestinationClaim(givenDestinationClaim());
        _writer->prepare();
    }
    bool isPrepared() const override { return _writer->isPrepared(); }
    void close() override { _writer->close(); }
    void doExport(quor::ConversionCoordinator& coordinator,
                  quor::CatalogCreatorCompletionHandler completionHandler,
                  const quor::Observer<quor::CatalogCreationState>& observable) override {
        const quor::Observer<quor::CatalogCreationState> gated(
            [observable](const quor::CatalogCreationState& state) {
                observable.onNext(state);
                if (state.mainProgress)
                    halfWayGate().holdAt(*state.mainProgress);
            },
            [observable](std::exception_ptr error) { observable.onError(error); },
            [observable] { observable.onCompleted(); });
        _writer->doExport(coordinator, std::move(completionHandler), gated);
    }
    // Never asked: doExport() hands the whole run to the gated writer, whose passes run.
    quor::CreatorPasses exportPasses(quor::CreatorRun&) override { return {}; }
    void runCompletion(const std::function<void()>& completion) override {
        _writer->runCompletion(completion);
    }
    quor::AdjustmentConversionQuality
    conversionQuality(quor::CatalogType source,
                      const quor::ImageAdjustmentStack& adjustments) const override {
        return _writer->conversionQuality(source, adjustments);
    }
    std::optional<std::filesystem::path> openableURL() const override { return _writer->openableURL(); }
    quor::CreatorProgressStep filePreparationProgressStep() const override {
        return _steps ? _steps->filePreparationProgressStep() : quor::CreatorProgressStep{};
    }
    quor::CreatorProgressStep fileOperationsProgressStep() const override {
        return _steps ? _steps->fileOperationsProgressStep() : quor::CreatorProgressStep{};
    }

private:
    std::shared_ptr<quor::CatalogCreator> _writer;
    quor::FileBasedCatalogCreator* _steps;
};

// The conversion screen of the walk-through: the application's, with its folder writer gated.
quor::ConversionViewController* gatedConversionScreen() {
    quor::ConversionRunServices run;
    run.makeCreator =
        [](quor::CatalogType destination,
           const quor::ConversionOptionsProtocol& options) -> std::shared_ptr<quor::CatalogCreator> {
        auto writer = quor::BrontavelCatalogTypeExportHelper::shared().catalogCreator(destination, options);
        if (writer && destination == quor::CatalogType::FileSystem &&
            dynamic_cast<quor::FileBasedCatalogCreator*>(writer.get()))
            return std::make_shared<GatedFolderWriter>(std::move(writer));
        return writer;
    };
    return new quor::ConversionViewController(nullptr, {}, std::move(run));
}

// The conversion screen: a takeout's loading icon half-way into the top bar, its summary with the
// tool tip of its highest peak, a Lightroom 5 catalog's summary, then a copy of it cut short.
void pictureConversionScreen(quor::MainWindow* window, const fs::path& scratch) {
    auto* controller = window->mainViewController();
    auto* screen = dynamic_cast<quor::ConversionViewController*>(controller->converterViewController());
    if (!screen)
        return;
    const fs::path takeout = rebuildTakeout(scratch / "takeout");
    const quor::CatalogLocation takeoutLocation(quor::CatalogVolume::rootVolume(),
                                                quor::CatalogType::GooglePhotos, "Takeout", takeout);
    controller->volumeBrowserDidSelectCatalog({takeoutLocation, std::nullopt}, false,
                                              quor::CatalogType::FileSystem, 0, false);
    waitFor([screen] { return screen->droppedIcon() && screen->droppedIcon()->flight(); });
    if (auto* flight = screen->droppedIcon() ? screen->droppedIcon()->flight() : nullptr) {
        flight->pause();
        flight->setCurrentTime(flight->duration() / 2);
        wait(100);
        save(window, "13-conversion-icon-flight");
        flight->resume();
    }
    waitFor([screen] { return !screen->droppedIcon(); });
    wait(1200);
    quor::TimelineDensityView* timeline = screen->timelineView();
    const auto& areas = timeline->trackingAreas();
    if (!areas.empty()) {
        auto highest = std::max_element(areas.begin(), areas.end(),
                                        [](const auto& a, const auto& b) { return a.count < b.count; });
        const double x = highest->rect.x + highest->rect.width / 2;
        timeline->trackingAreaEntered(*highest, QPointF(x, timeline->height() / 2.0));
        wait(700);
    }
    save(window, "14-conversion-takeout");

    // A Lightroom 5 catalog, then a copy of it cut short.
    const fs::path lightroom = scratch / "Trip.lrcat";
    fs::copy_file(fs::path(QUOR_WALKTHROUGH_DATA_DIR) / "lr5_test_catalog_1.lrcat", lightroom);
    const quor::CatalogLocation lightroomLocation(quor::CatalogVolume::rootVolume(),
                                                  quor::CatalogType::Lightroom, "Trip", lightroom);
    controller->volumeBrowserDidSelectCatalog({lightroomLocation, std::nullopt}, false,
                                              quor::CatalogType::FileSystem, 100, false);
    waitFor([screen] { return screen->model().loadsInFlight() == 0 && screen->model().acHelper != nullptr; });
    wait(1500);
    save(window, "15-conversion-lightroom");

    const fs::path cut = scratch / "Cut.lrcat";
    fs::copy_file(lightroom, cut);
    fs::resize_file(cut, 6000);
    const quor::CatalogLocation cutLocation(quor::CatalogVolume::rootVolume(), quor::CatalogType::Lightroom,
                                            "Cut", cut);
    controller->volumeBrowserDidSelectCatalog({cutLocation, std::nullopt}, false,
                                              quor::CatalogType::FileSystem, 100, false);
    waitFor([screen] { return screen->model().displayMode == quor::ConversionViewMode::CannotConvert; });
    wait(800);
    save(window, "16-conversion-error");
}

// The alert before a run is modal: it is pictured and answered (go on) from inside its own event
// loop, while the answer lives.
class AlertAnswer : public QObject {
public:
    explicit AlertAnswer(QString picture) : _picture(std::move(picture)) { qApp->installEventFilter(this); }
    ~AlertAnswer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box && box->objectName() == QLatin1String("alert")) {
            QPointer<QMessageBox> guarded(box);
            QTimer::singleShot(400, box, [guarded, picture = _picture] {
                if (!guarded)
                    return;
                save(guarded, picture);
                if (auto* button = guarded->findChild<QAbstractButton*>(QStringLiteral("alertButton0")))
                    button->click();
            });
        }
        return false;
    }

private:
    QString _picture;
};

// A run of the Lightroom 5 catalog into a folder tree: the alert of its missing master folders
// (pictured, then answered Continue), the run's progress (held half-way by the gated writer) and its
// finished state.
void pictureConversionRun(quor::MainWindow* window, const fs::path& scratch) {
    auto* controller = window->mainViewController();
    auto* screen = dynamic_cast<quor::ConversionViewController*>(controller->converterViewController());
    if (!screen)
        return;
    const fs::path lightroom = scratch / "Run.lrcat";
    fs::copy_file(fs::path(QUOR_WALKTHROUGH_DATA_DIR) / "lr5_test_catalog_1.lrcat", lightroom);
    const quor::CatalogLocation location(quor::CatalogVolume::rootVolume(), quor::CatalogType::Lightroom,
                                         "Run", lightroom);
    controller->volumeBrowserDidSelectCatalog({location, std::nullopt}, false, quor::CatalogType::FileSystem,
                                              100, false);
    waitFor([screen] { return screen->model().loadsInFlight() == 0 && screen->model().acHelper != nullptr; });
    waitFor([screen] { return screen->model().catalogTypeDestination == quor::CatalogType::FileSystem; });
    wait(800);
    screen->runController().destinationPageCount =
        static_cast<int>(screen->destinations()->tabBar()->destinationTabContents.size());
    screen->runController().convertCatalog();
    wait(800);
    save(window, "28-run-folder-page");
    const fs::path out = scratch / "Out";
    fs::create_directories(out);
    screen->model().destinationURL = out;
    screen->model().setConvertButtonEnabled(true);

    AlertAnswer answer(QStringLiteral("29-run-alert"));
    bool progressPictured = false;
    QTimer::singleShot(0, [&] { screen->runController().convertCatalog(); });
    QElapsedTimer timer;
    timer.start();
    while (screen->model().idleState.value() != quor::ConversionState::finished && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!progressPictured && halfWayGate().held()) {
            // What the run posted before it was held reaches the screen, and the overall progress's
            // animation its value.
            wait(3500);
            save(window, "30-run-progress");
            progressPictured = true;
            halfWayGate().open();
        }
    }
    halfWayGate().open();
    waitFor([screen] { return screen->runController().runsInFlight() == 0; });
    wait(1000);
    save(window, "31-run-finished");
}

// Each sample source on the conversion screen as it first opens, then every pane its tabs offer and
// its folder page: a Lightroom 5 catalog (five destinations), an Aperture library (all six) and a
// Luminar Neo catalog (the folder tree alone).
void pictureSources(quor::MainWindow* window, const fs::path& scratch) {
    auto* controller = window->mainViewController();
    auto* screen = dynamic_cast<quor::ConversionViewController*>(controller->converterViewController());
    if (!screen)
        return;
    const fs::path folder = scratch / "sources";
    fs::create_directories(folder / "neo");
    fs::copy_file(fs::path(QUOR_WALKTHROUGH_DATA_DIR) / "lr5_test_catalog_1.lrcat", folder / "Wedding.lrcat");
    struct Source {
        const char* name;
        quor::CatalogType kind;
        fs::path path;
    };
    const Source sources[] = {
        {"lightroom5", quor::CatalogType::Lightroom, folder / "Wedding.lrcat"},
        {"aperture", quor::CatalogType::Aperture,
         quor::testing::copyApertureLibrary(folder / "Family.aplibrary")},
        {"luminar-neo", quor::CatalogType::LuminarNeo,
         quor::testing::makeNeoCatalog(folder / "neo" / "Travels.luminarneo")},
    };
    int number = 40;
    for (const Source& source : sources) {
        const quor::CatalogLocation location(quor::CatalogVolume::rootVolume(), source.kind,
                                             source.path.stem().string(), source.path);
        controller->volumeBrowserDidSelectCatalog({location, std::nullopt}, false, quor::CatalogType::Unknown,
                                                  0, false);
        waitFor(
            [screen] { return screen->model().loadsInFlight() == 0 && screen->model().acHelper != nullptr; });
        wait(1500);
        const QString prefix = QStringLiteral("%1-%2-").arg(number++).arg(QString::fromLatin1(source.name));
        save(window, prefix + QStringLiteral("0-first-pane"));
        int position = 1;
        for (const auto& [key, content] : screen->destinations()->tabBar()->sortedContents()) {
            if (!content->view || !content->view->isVisible())
                continue;
            content->view->click();
            wait(900);
            const QString name =
                QString::fromStdString(
                    std::string(quor::catalog_type::untranslatedDescription(content->catalogType)))
                    .toLower()
                    .replace(QLatin1Char(' '), QLatin1Char('-'));
            save(window, prefix + QString::number(position++) + QLatin1Char('-') + name);
        }
        screen->runController().destinationPageCount =
            static_cast<int>(screen->destinations()->tabBar()->destinationTabContents.size());
        screen->runController().convertCatalog();
        wait(900);
        save(window, prefix + QString::number(position++) + QStringLiteral("-folder-page"));

        // Its run into a folder tree, to the finished page.
        const fs::path out = folder / (std::string(source.name) + "-out");
        fs::create_directories(out);
        screen->model().destinationURL = out;
        screen->model().setConvertButtonEnabled(true);
        {
            AlertAnswer answer(prefix + QString::number(position++) + QStringLiteral("-alert"));
            QTimer::singleShot(0, [screen] { screen->runController().convertCatalog(); });
            waitFor([screen] {
                return screen->model().idleState.value() == quor::ConversionState::finished &&
                       screen->runController().runsInFlight() == 0;
            });
        }
        wait(1000);
        save(window, prefix + QString::number(position) + QStringLiteral("-finished"));
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder for the pictures>\n", argv[0]);
        return 2;
    }
    outputFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputFolder);
    // A first launch: preferences, logs and leftovers in a folder of their own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    // The browser's home folder, with catalogs to find.
    quor::walkthrough::prepareBrowserHome(home.path() + "/home");
    qputenv("HOME", (home.path() + "/home").toLocal8Bit());
    quor::setMainExecutor(std::make_shared<quor::QtMainExecutor>());
    quor::installApplicationAppearance();

    quor::LaunchEnvironment environment = quor::LaunchEnvironment::standard();
    quor::UserDefaults* defaults = environment.defaults;
    environment.presentOnBoarding = [defaults](QWidget* parent) {
        quor::OnBoardingWindow window(*defaults, parent);
        QTimer::singleShot(0, &window, [&window] {
            wait(1500);
            save(&window, "1-tour-page1");
            window.contentView()->nextButton->click();
            wait(2300);
            save(&window, "2-tour-page2");
            window.contentView()->nextButton->click();
            wait(2300);
            save(&window, "3-tour-page3");
            window.contentView()->onBoardingPageController->currentPhotoController()->startButton->click();
        });
        window.exec();
    };
    const std::string version = environment.runningVersion;
    environment.showReleaseNotes = [defaults, version](QWidget* parent) {
        quor::BetaProgramViewController window(*defaults, version, parent);
        window.setWindowTitle(QStringLiteral("Release Notes"));
        QTimer::singleShot(0, &window, [&window] {
            wait(300);
            save(&window, "4-release-notes");
            window.accept();
        });
        window.exec();
    };
    auto* browser = qobject_cast<quor::VolumeBrowserViewController*>(environment.browser);
    environment.makeConverter = [] { return gatedConversionScreen(); };
    quor::AppDelegate delegate(std::move(environment));
    if (const auto status = delegate.launch())
        return *status;
    wait(500);
    // At the size it opens at on this screen, then at the two sizes.
    const QSize opened = delegate.mainWindow()->size();
    saveAsIs(delegate.mainWindow(),
             QStringLiteral("5-main-window-as-opened-%1x%2").arg(opened.width()).arg(opened.height()));
    save(delegate.mainWindow(), "5-main-window");

    QTimer::singleShot(0, [] {
        wait(600);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("aboutWindow") && window->isVisible()) {
                save(window, "6-about");
                static_cast<QDialog*>(window)->accept();
            }
        }
    });
    delegate.showAbout();

    delegate.showPreferences();
    wait(500);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("preferencesWindow") && window->isVisible())
            save(window, "7-preferences");
    quor::walkthrough::pictureBrowser(browser, delegate.mainWindow(), save);
    pictureConversionScreen(delegate.mainWindow(), fs::path(home.path().toStdString()));
    pictureConversionRun(delegate.mainWindow(), fs::path(home.path().toStdString()));
    pictureSources(delegate.mainWindow(), fs::path(home.path().toStdString()));
    pictureDestinationSettings(outputFolder);
    quor::setMainExecutor(nullptr);
    return 0;
}
