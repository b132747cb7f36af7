// The views need a Qt application object: fonts, images and animations all ask it.
#include "core/tests/support/TemporaryFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <optional>

int main(int argc, char** argv) {
    // Tests never need a display; CTest sets this too, a direct run may not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt's runtime folder, which it would otherwise make in the temporary folder and leave there.
    std::optional<quor::testing::TemporaryFolder> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace("quor-qt-runtime");
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime->path().string()));
    }
    QApplication application(argc, argv);
    // Qt took the locale from the environment; numbers in the C library stay in "C".
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
