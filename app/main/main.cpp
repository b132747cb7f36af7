// The entry point: the Qt application, the main-queue executor, the launch, the main loop.

#include "app/src/Views/AppDelegate.h"
#include "app/src/Views/ShellPorts.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <cstdlib>
#include <cstring>

namespace {
// `--quit-when-shown`: the process ends as soon as its first window is on screen (start-up
// measurements; the launch runs as usual up to that moment).
class QuitWhenShown : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed())
            std::_Exit(0);
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QuitWhenShown quitWhenShown;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quit-when-shown") == 0)
            application.installEventFilter(&quitWhenShown);
    QApplication::setApplicationName(QStringLiteral("Brontavel"));
    QApplication::setQuitOnLastWindowClosed(true);
    quor::setMainExecutor(std::make_shared<quor::QtMainExecutor>());
    quor::installApplicationAppearance();

    // Files handed over at launch (an open-with request) are ignored.
    quor::AppDelegate delegate(quor::LaunchEnvironment::standard());
    delegate.installTerminationSignals();
    if (const auto status = delegate.launch())
        return *status;
    const int status = application.exec();
    quor::setMainExecutor(nullptr);
    return status;
}
