// Start to first shown window: the application (tour and release notes already dismissed, so the
// main window is the first window) against a bare QMainWindow program, each started as a new process
// that ends when its window is exposed; and the application with 1 GB of leftovers to remove first.
// Uses the display of $DISPLAY when there is one (run under xvfb-run), offscreen drawing otherwise.

#include "platform/Process/Process.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Home {
    fs::path root;
    Home() {
        char pattern[] = "/tmp/quor-startup-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root / "config" / "quor");
        std::ofstream(root / "config" / "quor" / "defaults.json")
            << R"({"hideOnBoarding": true, "hideBetaReleaseNotesForVersion": "0.1.0"})";
        fs::create_directories(root / "tmp");
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        if (!std::getenv("DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ~Home() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Home& home() {
    static Home instance;
    return instance;
}

void runToFirstWindow(benchmark::State& state, const fs::path& program, std::vector<std::string> arguments) {
    auto result = quor::Process::runAndCapture(program, std::move(arguments));
    if (!result.succeeded())
        state.SkipWithError("the program did not show its window");
}

void BM_BareQMainWindow(benchmark::State& state) {
    home();
    for (auto _ : state)
        runToFirstWindow(state, QUOR_BARE_WINDOW_PEER, {});
}
BENCHMARK(BM_BareQMainWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BrontavelToMainWindow(benchmark::State& state) {
    home();
    for (auto _ : state)
        runToFirstWindow(state, QUOR_APPLICATION, {"--quit-when-shown"});
}
BENCHMARK(BM_BrontavelToMainWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 1 GB of leftovers in 1024 files of 1 MB, written (allocated) before each start.
void BM_BrontavelWith1GBLeftovers(benchmark::State& state) {
    home();
    const fs::path leftovers = quor::PrivateTemporaryDirectory::shared().root() / "Brontavel";
    for (auto _ : state) {
        state.PauseTiming();
        fs::create_directories(leftovers / "part");
        for (int i = 0; i < 1024; ++i) {
            const int file =
                ::open((leftovers / "part" / std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (file >= 0) {
                [[maybe_unused]] int ignored = ::posix_fallocate(file, 0, 1 << 20);
                ::close(file);
            }
        }
        state.ResumeTiming();
        runToFirstWindow(state, QUOR_APPLICATION, {"--quit-when-shown"});
    }
}
BENCHMARK(BM_BrontavelWith1GBLeftovers)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
