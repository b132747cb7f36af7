#pragma once

// From the entry point to the main loop and back: the two launch steps, the main window, the small
// windows the menus open, and the ends of the process (Quit, SIGTERM, SIGINT).

// moc reads no further than the Qt declarations (it cannot parse C++20 library headers).
#ifndef Q_MOC_RUN
#include "app/src/Views/MainViewController.h"
#include "core/Base/Date.h"
#include "core/Base/Logger.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"
#include "platform/UserDefaults/UserDefaults.h"
#endif

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace quor {

struct LaunchEnvironment {
    UserDefaults* defaults = nullptr;
    const PrivateTemporaryDirectory* temporaryDirectory = nullptr;
    std::optional<std::filesystem::path> logFolder;
    std::shared_ptr<Logger> logger;
    Date now;
    // The launch's log file when the environment opened it already (standard() does, before anything
    // that may log); applicationWillFinishLaunching() opens it otherwise.
    std::optional<std::filesystem::path> logFile;
    // Replaced by tests; the real windows by default.
    std::function<void(QWidget* parent)> presentOnBoarding;
    std::function<void(QWidget* parent)> showReleaseNotes;
    std::function<void()> registerKinds;
    std::shared_ptr<AlertPresenter> alerts;
    BrowserScreen* browser = nullptr;
    // A ready conversion screen; without one, the main window makes it with makeConverter the first
    // time it is shown.
    ConversionScreen* converter = nullptr;
    MainViewController::ConversionScreenMaker makeConverter;
    std::string runningVersion;
    std::string applicationFullName;

    // The environment of a real launch: the log file opened first, then the user's files (handed the
    // application logger, so that what they set aside is logged), the Qt windows.
    static LaunchEnvironment standard();
};

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(LaunchEnvironment environment);
    ~AppDelegate() override;

    // Leftovers, log file, logger hand-over. False when the leftovers could not be removed (the
    // reason went to stderr; the process ends with status 1).
    bool applicationWillFinishLaunching();
    // The main window and its controller's load: the tour unless hidden, then the kinds.
    void createMainWindow();
    // Analytics, then the release notes when due, then the dark main window in front.
    void applicationDidFinishLaunching();
    // All three; the exit status when the launch cannot go on (0 when a termination signal came
    // during it).
    std::optional<int> launch();

    MainWindow* mainWindow() const { return _mainWindow; }
    const std::optional<std::filesystem::path>& logFile() const { return _logFile; }

    void showReleaseNotesWindow();
    void showPreferences();
    void showAbout();

    // SIGTERM and SIGINT: every dialog up is closed (and any that opens from then on), a running
    // conversion is cancelled and takes back what it made, then, once it has ended, the application
    // quits (or, during the launch, the launch ends).
    void installTerminationSignals();
    void terminateFromSignal();
    bool terminationRequested() const { return _terminationRequested; }

private:
    class DialogCloser;
    void quitAfterSignal();

    LaunchEnvironment _environment;
    QPointer<MainWindow> _mainWindow;
    QPointer<QWidget> _preferences;
    std::optional<std::filesystem::path> _logFile;
    QSocketNotifier* _signalNotifier = nullptr;
    DialogCloser* _dialogCloser = nullptr;
    bool _terminationRequested = false;
};

// Dark Fusion palette, the Inter text font (when installed) and the about window's opener.
void installApplicationAppearance(bool pinTestFont = false);
// The named pictures of the tour and the about window, drawn from our SVG artwork on first use.
void installApplicationArtwork();

} // namespace quor
