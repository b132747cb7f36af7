// The main window's size: the one it opens at on a screen, and the one it keeps.

#include "app/src/Views/MainViewController.h"
#include "app/tests/views/support/EventLoop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace quor {
namespace {

namespace fs = std::filesystem;

using testing::runUntil;

// The size the window opens at, and the text it is kept as.
TEST(MainWindowSize, OpensAtTheDesignedSizeWithinTheScreenOrAtTheLastOne) {
    struct Case {
        std::optional<QSize> remembered;
        QSize available;
        QSize opening;
    };
    const Case cases[] = {
        // The designed size where the screen holds it, else the screen's room.
        {std::nullopt, QSize(1600, 1000), main_window_size::designed},
        {std::nullopt, QSize(1280, 770), QSize(1200, 770)},
        {std::nullopt, QSize(1024, 700), QSize(1024, 700)},
        // The last size, within the screen it opens on now.
        {QSize(1400, 900), QSize(1600, 1000), QSize(1400, 900)},
        {QSize(1400, 900), QSize(1280, 770), QSize(1280, 770)},
    };
    for (const Case& test : cases)
        EXPECT_EQ(main_window_size::opening(test.remembered, test.available), test.opening)
            << test.available.width() << "x" << test.available.height();

    EXPECT_EQ(main_window_size::text(QSize(1300, 850)), "1300x850");
    EXPECT_EQ(main_window_size::parse("1300x850"), QSize(1300, 850));
    for (const char* stored : {"", "x", "1300", "1300x", "x850", "0x850", "-1300x850", "1300x850x2",
                               "1300 x 850", "1300x850 ", "99999999999x850"})
        EXPECT_FALSE(main_window_size::parse(stored)) << stored;
}

// The window keeps the size the user gives it, once the resizing has stopped, and at its close.
TEST(MainWindowSize, TheWindowKeepsTheSizeItIsGiven) {
    QTemporaryDir folder;
    UserDefaults defaults(fs::path(folder.path().toStdString()) / "defaults.json");
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    {
        MainViewDependencies dependencies;
        dependencies.defaults = &defaults;
        MainWindow window(std::move(dependencies));
        EXPECT_EQ(window.size(), main_window_size::opening(std::nullopt, available));
        EXPECT_EQ(window.minimumSize(), main_window_size::smallest.boundedTo(available));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(1300, 850);
        EXPECT_TRUE(
            runUntil([&] { return defaults.value(defaults_keys::mainWindowSize) == "1300x850"; }, 3000));
        // A maximized window leaves the size it had before.
        window.setWindowState(Qt::WindowMaximized);
        QCoreApplication::processEvents();
        window.rememberSize();
        EXPECT_EQ(defaults.value(defaults_keys::mainWindowSize), "1300x850");
        window.setWindowState(Qt::WindowNoState);
        window.resize(1111, 777);
        window.close();
        EXPECT_EQ(defaults.value(defaults_keys::mainWindowSize), "1111x777");
    }
    // Read again, as at the next start.
    UserDefaults reread(defaults.fileURL());
    EXPECT_EQ(main_window_size::parse(reread.value(defaults_keys::mainWindowSize)), QSize(1111, 777));
    MainViewDependencies dependencies;
    dependencies.defaults = &reread;
    MainWindow window(std::move(dependencies));
    EXPECT_EQ(window.size(), main_window_size::opening(QSize(1111, 777), available)
                                 .expandedTo(main_window_size::smallest.boundedTo(available)));
}

} // namespace
} // namespace quor
