// Time from handing a catalog to the conversion screen until its summary is shown, against the bare
// reader (the factory's reader, Load() and getInfo() on one thread), over a generated folder tree of
// 100,000 photos; and the longest the event loop went without a turn during the screen's load, from a
// 5 ms heartbeat timer. The two sides run in pairs. Runs offscreen unless $DISPLAY is set.

#include "app/bench/EventLoopHeartbeat.h"
#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/Views/ShellPorts.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/bench/support/AlternatingPairs.h"
#include "platform/UserDefaults/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int photoCount = 100'000;

struct Fixture {
    fs::path root;
    fs::path tree;
    std::unique_ptr<QApplication> application;
    Fixture() {
        char pattern[] = "/tmp/quor-conversion-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        tree = root / "Photos";
        // 100 folders of 1,000 small files, dated one day apart.
        for (int folder = 0; folder < 100; ++folder) {
            const fs::path dir = tree / ("roll-" + std::to_string(folder));
            fs::create_directories(dir);
            for (int i = 0; i < photoCount / 100; ++i) {
                const fs::path file = dir / ("IMG_" + std::to_string(i) + ".jpg");
                std::ofstream(file, std::ios::binary) << "photo";
                fs::last_write_time(file, fs::file_time_type::clock::now() -
                                              std::chrono::hours(24 * (folder * 10 + i % 10)));
            }
        }
        if (!std::getenv("DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "conversion-load-bench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
        quor::setMainExecutor(std::make_shared<quor::QtMainExecutor>());
    }
    ~Fixture() {
        quor::setMainExecutor(nullptr);
        std::error_code ignored;
        fs::remove_all(root, ignored);
        // The fixture goes with the process's static objects, after Qt's own: destroying the
        // application then crashes in its input-device list, so the process's end reclaims it.
        (void)application.release();
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

quor::CatalogHelperConfiguration screenConfiguration() {
    using O = quor::CatalogHelperConfigurationOption;
    return {O::populateIPTCLocationFromGPS, O::skipReadRawDataFromDisk};
}

// The bare reader's side of a pair: the factory's reader, Load() and getInfo(), in seconds.
double bareReaderSeconds(const Fixture& f) {
    const auto start = std::chrono::steady_clock::now();
    auto reader = quor::CatalogHelperFactory::getCatalogHelper(f.tree.string(), screenConfiguration());
    if (!reader || !reader->Load())
        return -1;
    benchmark::DoNotOptimize(reader->getInfo());
    const double seconds = secondsSince(start);
    // Letting go of the reader is not part of the load (the screen keeps its reader).
    reader.reset();
    return seconds;
}

// The screen, noting when the summary reaches it.
class TimedScreen : public quor::ConversionViewController {
public:
    using ConversionViewController::ConversionViewController;
    bool shown = false;
    void showCatalogSummary(const quor::CatalogSummaryDisplay& summary) override {
        ConversionViewController::showCatalogSummary(summary);
        shown = true;
    }
};

// The screen's side of a pair: from handing it the catalog until its summary is shown, in seconds,
// with the longest the event loop went without a turn meanwhile. A cache and preferences of their
// own each time: every load is a first one.
double screenSeconds(Fixture& f, int run, double& worstStall) {
    const fs::path home = f.root / ("home-" + std::to_string(run));
    fs::create_directories(home);
    quor::UserDefaults defaults(home / "defaults.json");
    quor::CatalogCacheDatabase cache(quor::CatalogCacheConfiguration{home / "cache.realm"});
    quor::ConversionScreenServices services;
    services.cache = &cache;
    services.defaults = &defaults;
    auto screen = std::make_unique<TimedScreen>(nullptr, services);
    screen->resize(1200, 800);
    screen->show();
    QCoreApplication::processEvents();
    quor::bench::EventLoopHeartbeat heartbeat;

    const auto start = std::chrono::steady_clock::now();
    screen->sourceCatalogType = quor::CatalogType::FileSystem;
    screen->catalogToConvertEstimatedSize = photoCount;
    screen->updateLoadingAppearance();
    heartbeat.start();
    screen->setCatalogToConvert(quor::CatalogLocation(quor::CatalogVolume::rootVolume(),
                                                      quor::CatalogType::FileSystem, "Photos", f.tree),
                                quor::ConversionViewMode::Conversion, false);
    while (!screen->shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = secondsSince(start);

    heartbeat.stop();
    worstStall = std::max(worstStall, heartbeat.longest());
    while (screen->model().loadsInFlight() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    screen.reset();
    return seconds;
}

// One iteration is one pair, the two sides taking turns at going first, so that the state of the
// file system's caches and the machine's load meet both alike; the iteration's time is the screen's.
// Counters: both medians, the least, median and greatest ratio of the pairs, and the worst stall.
void BM_ScreenAgainstBareReader(benchmark::State& state) {
    Fixture& f = fixture();
    double worstStall = 0;
    int run = 0;
    // One untimed pair first: the tree's folders and inodes are in memory for every timed pair.
    if (bareReaderSeconds(f) < 0) {
        state.SkipWithError("the folder reader did not load");
        return;
    }
    screenSeconds(f, run++, worstStall);
    worstStall = 0;
    quor::bench::PairTimes times;
    if (!quor::bench::runAlternatingPairs(
            state, [&] { return bareReaderSeconds(f); }, [&] { return screenSeconds(f, run++, worstStall); },
            times))
        state.SkipWithError("the folder reader did not load");
    const auto& [bare, screen, ratios] = times;
    if (ratios.empty())
        return;
    state.counters["bare_median_ms"] = quor::bench::median(bare) * 1e3;
    state.counters["screen_median_ms"] = quor::bench::median(screen) * 1e3;
    state.counters["ratio_of_medians"] = quor::bench::median(screen) / quor::bench::median(bare);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = quor::bench::median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["worst_stall_ms"] = worstStall;
}
BENCHMARK(BM_ScreenAgainstBareReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
