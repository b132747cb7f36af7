// The entry point: the Qt application, the main-queue executor, the launch, the main loop.

#include "app/src/Views/AppDelegate.h"
#include "app/src/Views/ShellPorts.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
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
