// The controls need a Qt application object: fonts, images and widgets all ask it.
#include "core/tests/support/TemporaryFolder.h"

#include <QApplication>
#include <QFont>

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
    // Text measurements depend on the font: every test uses DejaVu Sans.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(12);
    QApplication::setFont(font);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
