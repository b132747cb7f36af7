// The shell's tests run offscreen with DejaVu Sans pinned, the Qt main-queue executor installed and
// the controls' clock moved by hand.

#include "app/src/Views/AppDelegate.h"
#include "app/src/Views/ShellPorts.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Tests never need a display; CTest sets this too, a listing of the tests may not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quor::setMainExecutor(std::make_shared<quor::QtMainExecutor>());
    quor::installApplicationAppearance(/*pinTestFont=*/true);
    const int status = RUN_ALL_TESTS();
    quor::setMainExecutor(nullptr);
    return status;
}
