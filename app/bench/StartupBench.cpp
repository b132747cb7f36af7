// Start to first shown window: the application (tour and release notes already dismissed, so the
// main window is the first window) against a bare QMainWindow program, each started as a new process
// that ends when its window is exposed; and the application with 1 GB of leftovers to remove first.
// Uses the display of $DISPLAY when there is one (make bench gives it a virtual one), offscreen drawing
// otherwise, where the bare window costs so little that the ratio says more of fixed costs than of start-up.
//
// The two programs run in pairs on the one display, taking turns at going first, so that a change of
// load or of the display server's state meets both sides of a pair alike; the counters are the
// medians of each side and the least, median and greatest ratio of the pairs.

#include "core/bench/support/AlternatingPairs.h"
#include "core/bench/support/BenchTargets.h"
#include "platform/Process/Process.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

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

// Seconds from start to the end of a program that ends when its window is shown; negative when it
// failed.
double secondsToFirstWindow(const fs::path& program, std::vector<std::string> arguments) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = quor::Process::runAndCapture(program, std::move(arguments));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.succeeded())
        return seconds;
    // Which program, how it ended and what it said: a failed start is rare, and the figures alone
    // would not tell.
    std::fprintf(stderr, "%s ended with %s %d:\n%s\n", program.c_str(),
                 result.terminationReason == quor::Process::TerminationReason::exit ? "status" : "signal",
                 result.terminationStatus, result.standardError.c_str());
    return -1;
}

double bareSide() {
    return secondsToFirstWindow(QUOR_BARE_WINDOW_PEER, {});
}

double applicationSide() {
    return secondsToFirstWindow(QUOR_APPLICATION, {"--quit-when-shown"});
}

// One iteration is one pair; the iteration's time is the application's.
void BM_BrontavelAgainstBareWindow(benchmark::State& state) {
    home();
    // One untimed pair first: the programs' files are in memory for every timed pair.
    if (bareSide() < 0 || applicationSide() < 0) {
        state.SkipWithError("a program did not show its window");
        return;
    }
    quor::bench::PairTimes times;
    if (!quor::bench::runAlternatingPairs(state, bareSide, applicationSide, times))
        state.SkipWithError("a program did not show its window");
    const auto& [bare, ours, ratios] = times;
    if (ratios.empty())
        return;
    const auto [bareMin, bareMax] = std::minmax_element(bare.begin(), bare.end());
    const auto [ourMin, ourMax] = std::minmax_element(ours.begin(), ours.end());
    state.counters["bare_min_ms"] = *bareMin * 1e3;
    state.counters["bare_median_ms"] = quor::bench::median(bare) * 1e3;
    state.counters["bare_max_ms"] = *bareMax * 1e3;
    state.counters["brontavel_min_ms"] = *ourMin * 1e3;
    state.counters["brontavel_median_ms"] = quor::bench::median(ours) * 1e3;
    state.counters["brontavel_max_ms"] = *ourMax * 1e3;
    state.counters["ratio_of_medians"] = quor::bench::median(ours) / quor::bench::median(bare);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = quor::bench::median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.4);
}
BENCHMARK(BM_BrontavelAgainstBareWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// 1 GB of leftovers in 1024 files of 1 MB, written (allocated) before each start: the folder of a
// process that ended without removing it, which the program removes as it starts.
void BM_BrontavelWith1GBLeftovers(benchmark::State& state) {
    home();
    const fs::path leftovers =
        quor::PrivateTemporaryDirectory::shared().userRoot() /
        (std::string(quor::PrivateTemporaryDirectory::processFolderPrefix) + "1-ended");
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
        if (applicationSide() < 0)
            state.SkipWithError("the program did not show its window");
    }
}
BENCHMARK(BM_BrontavelWith1GBLeftovers)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
