// The shell's tests run offscreen with DejaVu Sans pinned, the Qt main-queue executor installed and
// the controls' clock moved by hand. The program sets up its own surroundings, so that it behaves the
// same under CTest and run by hand: the build's resource folder, UTC, and a home of its own (with the
// preferences, history, logs and runtime folders inside it), removed when the tests end.

#include "app/src/Views/AppDelegate.h"
#include "app/src/Views/ShellPorts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

void setIfEmpty(const char* name, const char* value) {
    if (const char* current = std::getenv(name); current == nullptr || *current == '\0')
        ::setenv(name, value, 1);
}

// A fresh home for the whole program; the user's own home and preferences are never touched.
struct TestHome {
    fs::path path;
    TestHome() {
        std::string pattern = (fs::temp_directory_path() / "quor-views-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        path = pattern;
        ::setenv("HOME", path.c_str(), 1);
        for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", ".config"},
                                           {"XDG_DATA_HOME", ".local/share"},
                                           {"XDG_STATE_HOME", ".local/state"},
                                           {"XDG_CACHE_HOME", ".cache"}}) {
            std::error_code ignored;
            fs::create_directories(path / folder, ignored);
            ::setenv(name, (path / folder).c_str(), 1);
        }
        // Qt's runtime folder too, which it would otherwise make in the temporary folder and leave.
        const fs::path runtime = path / ".runtime";
        std::error_code ignored;
        fs::create_directories(runtime, ignored);
        fs::permissions(runtime, fs::perms::owner_all, ignored);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~TestHome() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Tests never need a display.
    setIfEmpty("QT_QPA_PLATFORM", "offscreen");
    setIfEmpty("QUOR_RESOURCE_DIR", QUOR_BUILD_RESOURCE_DIR);
    // Dates and years are cut in the system time zone.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const TestHome home;
    int status = 0;
    {
        QApplication application(argc, argv);
        quor::setMainExecutor(std::make_shared<quor::QtMainExecutor>());
        quor::installApplicationAppearance(/*pinTestFont=*/true);
        status = RUN_ALL_TESTS();
        quor::setMainExecutor(nullptr);
    }
    return status;
}
