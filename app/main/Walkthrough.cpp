// The screenshot walk-through: starts the application as a first launch would (tour, release notes,
// main window) with its preferences and logs in a fresh folder, pictures every window on the way, and
// then the about and preferences windows. `brontavel-walkthrough <folder>` writes the PNGs there; run
// it under xvfb-run (make screenshots).

#include "app/main/WalkthroughBrowser.h"
#include "app/src/AppDelegate/LaunchSupport.h"
#include "app/src/Views/AppDelegate.h"
#include "app/src/Views/OnBoarding.h"
#include "app/src/Views/ShellPorts.h"
#include "app/src/Views/SmallWindows.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

QString outputFolder;

void save(QWidget* window, const QString& name) {
    const QString file = QDir(outputFolder).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

// Lets the event loop and the animations run for `milliseconds`.
void wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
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
    quor::AppDelegate delegate(std::move(environment));
    if (const auto status = delegate.launch())
        return *status;
    wait(500);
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
    quor::setMainExecutor(nullptr);
    return 0;
}
