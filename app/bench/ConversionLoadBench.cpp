// Time from handing a catalog to the conversion screen until its summary is shown, against the bare
// reader (the factory's reader, Load() and getInfo() on one thread), over a generated folder tree of
// 100,000 photos; and the longest the event loop went without a turn during the screen's load, from a
// 5 ms heartbeat timer. Runs offscreen unless $DISPLAY is set.

#include "app/bench/EventLoopHeartbeat.h"
#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/Views/ShellPorts.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "platform/UserDefaults/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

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
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

quor::CatalogHelperConfiguration screenConfiguration() {
    using O = quor::CatalogHelperConfigurationOption;
    return {O::populateIPTCLocationFromGPS, O::skipReadRawDataFromDisk};
}

void BM_BareReaderLoadAndInfo(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto reader = quor::CatalogHelperFactory::getCatalogHelper(f.tree.string(), screenConfiguration());
        if (!reader || !reader->Load())
            state.SkipWithError("the folder reader did not load");
        benchmark::DoNotOptimize(reader->getInfo());
        // Letting go of the reader is not part of the load (the screen keeps its reader).
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareReaderLoadAndInfo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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

void BM_ScreenTimeToSummary(benchmark::State& state) {
    Fixture& f = fixture();
    double worstStall = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A cache and preferences of their own each time: every load is a first one.
        const fs::path home = f.root / ("home-" + std::to_string(run++));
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
        state.ResumeTiming();

        screen->sourceCatalogType = quor::CatalogType::FileSystem;
        screen->catalogToConvertEstimatedSize = photoCount;
        screen->updateLoadingAppearance();
        heartbeat.start();
        screen->setCatalogToConvert(quor::CatalogLocation(quor::CatalogVolume::rootVolume(),
                                                          quor::CatalogType::FileSystem, "Photos", f.tree),
                                    quor::ConversionViewMode::Conversion, false);
        while (!screen->shown)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        state.PauseTiming();
        heartbeat.stop();
        worstStall = std::max(worstStall, heartbeat.longest());
        while (screen->model().loadsInFlight() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["worst_stall_ms"] = worstStall;
}
BENCHMARK(BM_ScreenTimeToSummary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
