// Finding catalogs on a volume: the browser query's first gathering (until its marker event) over a
// tree of 200,000 files, against `find <root> ( -name '*.lrcat' -o … )` for the same suffixes, in one
// run. The target is a ratio of at most 2 (browser query time / find time).

#include "catalog-library/Catalogs/ReaderBase/CatalogBrowserQuery.h"
#include "platform/Process/Process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// Shared by both sides so that they look for the same kinds: tree() names its catalogs from it,
// the query is created with it, and find's patterns are built from it. Each kind listed must have
// a file extension, because the result of fileExtension is dereferenced directly.
const std::vector<CatalogType> kTypes{
    CatalogType::Aperture,         CatalogType::Lightroom,  CatalogType::ApplePhotos,
    CatalogType::NewApplePhotos,   CatalogType::CaptureOne, CatalogType::CaptureOneSession,
    CatalogType::Luminar4,         CatalogType::LuminarAI,  CatalogType::LuminarNeo,
    CatalogType::MigratedAperture, CatalogType::iViewMedia, CatalogType::MediaPro};

// 20,000 folders of 10 files each; one file in a hundred is a catalog of one of the kinds.
const fs::path& tree() {
    // Built once, by the first call. Both benchmarks call tree() from their Setup, so creating the
    // files never falls into a measured time.
    static const fs::path root = [] {
        fs::path r = fs::temp_directory_path() / ("quor-discovery-bench-" + std::to_string(::getpid()));
        fs::remove_all(r);
        int n = 0;
        for (int a = 0; a < 200; ++a) {
            for (int b = 0; b < 100; ++b) {
                const fs::path folder = r / ("folder" + std::to_string(a)) / ("sub" + std::to_string(b));
                fs::create_directories(folder);
                for (int f = 0; f < 10; ++f, ++n) {
                    std::string name = "IMG_" + std::to_string(n) + ".jpg";
                    // With n = 1300 the index is 13 % 12 = 1, so the file becomes Catalog1300 with
                    // the second kind's extension. Over the whole tree this gives 2,000 catalogs,
                    // the kinds taken in turn.
                    if (n % 100 == 0) {
                        auto extension = catalog_type::fileExtension(kTypes[(n / 100) % kTypes.size()]);
                        name = "Catalog" + std::to_string(n) + "." + std::string(*extension);
                    }
                    std::ofstream(folder / name) << "x";
                }
            }
        }
        // std::atexit takes a plain function, so the lambda can capture nothing and builds the
        // path again from the process id. It could not use root either: that static is completed
        // after this registration and so is destroyed before the handler runs.
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() /
                           ("quor-discovery-bench-" + std::to_string(::getpid())));
        });
        return r;
    }();
    return root;
}

// Presents the tree as a mounted volume of its own beside "/", under the same name as the
// CatalogVolume handed to the query.
class OneVolume : public VolumeProvider {
public:
    std::vector<VolumeResourceValues> mountedVolumes() const override {
        VolumeResourceValues root;
        root.mountPoint = "/";
        VolumeResourceValues bench;
        bench.mountPoint = tree();
        bench.volumeName = "QuorDiscoveryBench";
        return {root, bench};
    }
    bool fileExists(const fs::path& path) const override { return fs::exists(path); }
};

void BM_CatalogBrowserQueryGathering(benchmark::State& state) {
    static OneVolume volumes;
    const CatalogVolume volume("UUID", "QuorDiscoveryBench", "sdz1");
    std::size_t found = 0;
    for (auto _ : state) {
        // The subscriber's callback holds these locals by reference, so the subscription is
        // disposed before the iteration's scope ends.
        std::mutex mutex;
        std::condition_variable condition;
        bool ended = false;
        found = 0;
        // The measured time covers creating the query, subscribing and waiting for the marker
        // event.
        const auto start = std::chrono::steady_clock::now();
        auto query = CatalogBrowserQuery::create(kTypes, volume, volumes);
        auto subscription = query->scan().subscribe([&](const CatalogEvent& event) {
            std::lock_guard lock(mutex);
            if (event.event == CatalogEventType::CatalogFirstQueryPhaseEnded) {
                ended = true;
                condition.notify_all();
            } else {
                ++found;
            }
        });
        {
            std::unique_lock lock(mutex);
            // The predicate also covers a marker that arrives before the wait begins: ended is
            // then already true and the wait returns at once.
            condition.wait(lock, [&] { return ended; });
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        subscription.dispose();
        query.reset(); // releasing the watches is not part of the gathering
    }
    state.counters["catalogs"] = static_cast<double>(found);
}
BENCHMARK(BM_CatalogBrowserQueryGathering)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Setup([](const benchmark::State&) { tree(); });

void BM_FindSameSuffixes(benchmark::State& state) {
    // Gives find the root, then one parenthesised group of -name tests joined by -o: 38 arguments
    // for the 12 kinds.
    std::vector<std::string> arguments{tree().string(), "("};
    for (std::size_t i = 0; i < kTypes.size(); ++i) {
        if (i > 0)
            arguments.push_back("-o");
        arguments.push_back("-name");
        arguments.push_back("*" + std::string(*catalog_type::fileExtension(kTypes[i])));
    }
    arguments.push_back(")");
    for (auto _ : state) {
        // Starting the process counts towards find's time, as creating the query does on the other
        // side.
        const auto start = std::chrono::steady_clock::now();
        Process find("find", arguments);
        find.standardOutput = Process::Stream::nullDevice;
        find.run();
        find.waitUntilExit();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_FindSameSuffixes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Setup([](const benchmark::State&) { tree(); });

} // namespace
