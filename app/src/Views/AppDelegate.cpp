#include "app/src/Views/AppDelegate.h"

#include "app/src/UI/Conversion/Views/ConversionViewController.h"

#include "app/src/Analytics/QuorCountly.h"
#include "app/src/AppDelegate/LaunchSupport.h"
#include "app/src/Support/ApplicationLogger.h"
#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/BrontavelReleaseContext.h"
#include "app/src/UI/VolumeBrowser/Views/VolumeBrowserViewController.h"
#include "app/src/Views/OnBoarding.h"
#include "app/src/Views/ShellPorts.h"
#include "app/src/Views/SmallWindows.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Localization/Localized.h"
#include "core/Module/QuorCoreModule.h"
#include "platform/Bundle/Bundle.h"
#include "ui-controls/AboutDialog/AboutWindowViewController.h"
#include "ui-controls/Foundation/UIKitResources.h"

#include <QApplication>
#include <QDialog>
#include <QLinearGradient>
#include <QPainter>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace quor {

namespace {
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int signal) {
    const char byte = char(signal);
    if (signalPipe[1] >= 0) [[maybe_unused]]
        auto written = ::write(signalPipe[1], &byte, 1);
}
} // namespace

namespace {

std::optional<std::filesystem::path>
openLaunchLog(Logger& logger, const std::optional<std::filesystem::path>& folder, Date now) {
    return setupLogFile(
        logger, LogLevel::info, folder, "Brontavel", now,
        startupInformationLines(SystemDescription::current(), QuorCatalogKitModule::version()));
}

} // namespace

// Once the process is being ended, a dialog that opens (a run's last alert, the close refusal of a
// window the desktop closes at logout) is closed as it opens: nobody is there to answer it, and its
// loop would keep the process from ending.
class AppDelegate::DialogCloser : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        }
        return false;
    }
};

LaunchEnvironment LaunchEnvironment::standard() {
    LaunchEnvironment environment;
    // The log opens before the preferences, the cache or the history are first read, so that what
    // they find damaged and set aside is in it.
    environment.logFolder = standardLogFolder();
    environment.logger = applicationLogger();
    environment.now = Date::now();
    environment.logFile = openLaunchLog(*environment.logger, environment.logFolder, environment.now);
    environment.defaults = &UserDefaults::standard(environment.logger);
    environment.temporaryDirectory = &PrivateTemporaryDirectory::shared();
    environment.runningVersion = runningReleaseNotesVersion();
    environment.applicationFullName = BrontavelReleaseContext::shared().applicationFullName;
    // The browser screen; its alerts are shown over the window that holds it.
    auto holder = std::make_shared<QPointer<QWidget>>();
    VolumeBrowserViewController::Dependencies browser;
    browser.defaults = environment.defaults;
    browser.applicationFullName = environment.applicationFullName;
    browser.services.alerts = std::make_shared<QtAlertPresenter>(
        [holder]() -> QWidget* { return *holder ? (*holder)->window() : nullptr; });
    auto* screen = new VolumeBrowserViewController(std::move(browser));
    *holder = screen;
    environment.browser = screen;
    environment.makeConverter = [] { return new ConversionViewController(); };
    return environment;
}

AppDelegate::AppDelegate(LaunchEnvironment environment) : _environment(std::move(environment)) {
    if (!_environment.alerts)
        _environment.alerts =
            std::make_shared<QtAlertPresenter>([this]() -> QWidget* { return _mainWindow.data(); });
    UserDefaults* defaults = _environment.defaults;
    if (!_environment.presentOnBoarding)
        _environment.presentOnBoarding = [defaults](QWidget* parent) {
            OnBoardingWindow window(*defaults, parent);
            window.exec();
        };
    if (!_environment.showReleaseNotes) {
        const std::string version = _environment.runningVersion;
        const std::string name = _environment.applicationFullName;
        _environment.showReleaseNotes = [defaults, version, name](QWidget* parent) {
            BetaProgramViewController window(*defaults, version, parent);
            const std::string format =
                localized("ReleaseNotes.Window.title", "The title of the window showing the release notes. "
                                                       "Takes 1 %@ parameter that is the app name");
            const auto title = formatText(format, {name});
            window.setWindowTitle(QString::fromStdString(title ? *title : format));
            window.exec();
        };
    }
}

AppDelegate::~AppDelegate() {
    if (_dialogCloser)
        qApp->removeEventFilter(_dialogCloser);
    if (_signalNotifier) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    }
    delete _mainWindow.data();
}

bool AppDelegate::applicationWillFinishLaunching() {
    if (_environment.temporaryDirectory) {
        if (const auto error = removeTemporaryLeftovers(*_environment.temporaryDirectory)) {
            std::cerr << "Could not remove the temporary folder because of an error " << *error
                      << ". Exiting now!" << std::endl;
            return false;
        }
    }
    if (_environment.logger) {
        _logFile = _environment.logFile
                       ? _environment.logFile
                       : openLaunchLog(*_environment.logger, _environment.logFolder, _environment.now);
        QuorCatalogKitModule::setup(LogLevel::info, _environment.logger);
        QuorCoreModule::setup(LogLevel::info, _environment.logger);
    }
    return true;
}

void AppDelegate::createMainWindow() {
    MainViewDependencies dependencies;
    dependencies.defaults = _environment.defaults;
    dependencies.alerts = _environment.alerts;
    QPointer<AppDelegate> self(this);
    dependencies.presentOnBoarding = [self] {
        if (self)
            self->_environment.presentOnBoarding(
                self->_mainWindow && self->_mainWindow->isVisible() ? self->_mainWindow.data() : nullptr);
    };
    dependencies.showReleaseNotes = [self] {
        if (self)
            self->showReleaseNotesWindow();
    };
    dependencies.showPreferences = [self] {
        if (self)
            self->showPreferences();
    };
    dependencies.showAbout = [self] {
        if (self)
            self->showAbout();
    };
    dependencies.quit = [] { QCoreApplication::quit(); };
    dependencies.registerKinds = _environment.registerKinds;
    _mainWindow = new MainWindow(std::move(dependencies), _environment.browser, _environment.converter,
                                 _environment.makeConverter);
    _mainWindow->titleMenuItems(_environment.applicationFullName);
    _mainWindow->mainViewController()->viewDidLoad();
}

void AppDelegate::applicationDidFinishLaunching() {
    QuorCountly::shared().start();
    if (_environment.defaults &&
        shouldShowReleaseNotes(*_environment.defaults, _environment.runningVersion)) {
        // Notes seen once are not due again for this version: their box shows ticked, and unticking it
        // brings them back at the next start.
        hideReleaseNotesForCurrentVersion(*_environment.defaults, _environment.runningVersion);
        showReleaseNotesWindow();
    }
    if (_mainWindow && !_terminationRequested) {
        _mainWindow->show();
        _mainWindow->raise();
        _mainWindow->activateWindow();
    }
}

std::optional<int> AppDelegate::launch() {
    if (!applicationWillFinishLaunching())
        return 1;
    createMainWindow();
    // A signal that came while the tour of a first start was up ended the tour: the launch ends too,
    // since the main loop, which a quit would have left, has not started.
    if (_terminationRequested)
        return 0;
    applicationDidFinishLaunching();
    if (_terminationRequested)
        return 0;
    return std::nullopt;
}

void AppDelegate::showReleaseNotesWindow() {
    _environment.showReleaseNotes(_mainWindow && _mainWindow->isVisible() ? _mainWindow.data() : nullptr);
}

void AppDelegate::showPreferences() {
    if (_preferences) {
        _preferences->raise();
        _preferences->activateWindow();
        return;
    }
    auto* window =
        new PreferencesWindowController(*_environment.defaults, _environment.runningVersion, _mainWindow);
    window->setWindowFlag(Qt::Window);
    _preferences = window;
    window->show();
}

void AppDelegate::showAbout() {
    AboutViewController about(_mainWindow);
    about.exec();
}

void AppDelegate::installTerminationSignals() {
    if (_signalNotifier || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    _signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        terminateFromSignal();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

namespace {
// A dialog's own loop (the tour, the release notes, an alert, a file chooser) is ended: the signal may
// come while one runs before the main loop does (the tour of a first start), where a quit does
// nothing, and launch() then ends the launch.
void closeEveryDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}
} // namespace

void AppDelegate::terminateFromSignal() {
    _terminationRequested = true;
    if (!_dialogCloser) {
        _dialogCloser = new DialogCloser(this);
        qApp->installEventFilter(_dialogCloser);
    }
    closeEveryDialog();
    // A running conversion is cancelled and takes back what it made before the application quits: a
    // quit while it runs would be refused by the main window (its close alert), and the process must
    // not end with the run's folder half written.
    QPointer<AppDelegate> self(this);
    auto quit = [self] {
        if (self)
            self->quitAfterSignal();
    };
    if (_mainWindow) {
        if (ConversionScreen* converter =
                _mainWindow->mainViewController()->converterViewControllerIfLoaded()) {
            converter->cancelRunAndCleanUp(std::move(quit));
            return;
        }
    }
    quit();
}

void AppDelegate::quitAfterSignal() {
    closeEveryDialog();
    QCoreApplication::quit();
}

namespace {
QImage renderSvg(const QString& file, QSize size) {
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return {};
    if (size.isEmpty())
        size = renderer.defaultSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}
} // namespace

void installApplicationArtwork() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    const auto folder = Bundle::main().resourceURL() / "Artwork";
    const auto art = [&](const char* name) {
        return QString::fromStdString((folder / (std::string(name) + ".svg")).string());
    };
    uikit::setNamedImage(QStringLiteral("parallaxBgImage"),
                         renderSvg(art("parallaxBgImage"), QSize(1050 * 2, 191 * 2)));
    // The about window writes its texts over the lower part of its picture: that part is dimmed, so
    // that the texts do not run into the artwork's shapes.
    QImage about = renderSvg(art("AboutBackground"), QSize(600, 400));
    if (!about.isNull()) {
        QPainter painter(&about);
        QLinearGradient shade(0, 0, 0, about.height());
        shade.setColorAt(0.0, QColor(0, 0, 0, 0));
        shade.setColorAt(0.22, QColor(0, 0, 0, 150));
        shade.setColorAt(1.0, QColor(0, 0, 0, 215));
        painter.fillRect(about.rect(), shade);
    }
    uikit::setNamedImage(QStringLiteral("AboutBackground"), about);
    uikit::setNamedImage(QStringLiteral("AppIcon"), renderSvg(art("AppIcon"), QSize(256, 256)));
}

void installApplicationAppearance(bool pinTestFont) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(232, 232, 232));
    dark.setColor(QPalette::Base, QColor(22, 22, 24));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    dark.setColor(QPalette::ToolTipBase, QColor(50, 50, 54));
    dark.setColor(QPalette::ToolTipText, QColor(232, 232, 232));
    dark.setColor(QPalette::Text, QColor(232, 232, 232));
    dark.setColor(QPalette::Button, QColor(48, 48, 52));
    dark.setColor(QPalette::ButtonText, QColor(232, 232, 232));
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Link, QColor(127, 178, 255));
    dark.setColor(QPalette::Highlight, QColor(58, 110, 200));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    QApplication::setPalette(dark);
    // Inter when installed; the font matcher falls back to the system's sans-serif otherwise.
    QApplication::setFont(QFont(pinTestFont ? QStringLiteral("DejaVu Sans") : QStringLiteral("Inter"), 10));
    // Web addresses of the about window go through the one opener; its acknowledgments open as a file.
    uikit::AboutWindowViewController::setUrlOpener([](const QUrl& url) {
        return url.isLocalFile() ? WebLinkOpener::openLocalFile(url.toLocalFile()) : WebLinkOpener::open(url);
    });
}

} // namespace quor
