// The controls need a Qt application object: fonts, images and widgets all ask it.
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    // Tests never need a display; CTest sets this too, a direct run may not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
