// GPS burning: files per second through stay-open exiftool clients (one process per client, kept
// for every file) against one exiftool batch over a folder of the same copies. The ratio to report
// is the batch's files per second over ours.
#include "metadata-bridge/ExifToolLib.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both benchmarks multiply this count by the iterations for their rate, so they must work through
// the same number of files. At three iterations that is 600 files each.
constexpr int fileCount = 200;

// A folder with `fileCount` copies of a small JPEG carrying some EXIF.
struct Corpus {
    fs::path folder;
    fs::path original;
    Corpus() {
        char pattern[] = "/tmp/quor-gps-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        original = folder / "original.jpg";
        std::system(
            ("ffmpeg -loglevel error -f lavfi -i testsrc=size=1024x768 -frames:v 1 " + original.string() +
             " && exiftool -q -overwrite_original -Make=Canon -Model=R5 -ISO=400 " + original.string())
                .c_str());
    }
    ~Corpus() { fs::remove_all(folder); }
    // Fresh copies in `copies/`.
    std::vector<std::string> copies() {
        const fs::path target = folder / "copies";
        // Files from the previous round already carry a position, so the folder is emptied first
        // and each round writes into untagged copies.
        fs::remove_all(target);
        fs::create_directories(target);
        std::vector<std::string> paths;
        for (int i = 0; i < fileCount; ++i) {
            const fs::path copy = target / ("IMG_" + std::to_string(i) + ".jpg");
            fs::copy_file(original, copy);
            paths.push_back(copy.string());
        }
        return paths;
    }
};

// Built on first use and removed at program exit. Both benchmarks reach it first while their
// timing is paused, so making the original image is not measured.
Corpus& corpus() {
    static Corpus instance;
    return instance;
}

void BM_StayOpenClients(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<quor::ExifToolLib>> bridges;
    for (int i = 0; i < clients; ++i) {
        bridges.push_back(std::make_unique<quor::ExifToolLib>());
        bridges.back()->client(); // started once, outside the timing
    }
    for (auto _ : state) {
        state.PauseTiming();
        const auto paths = corpus().copies();
        state.ResumeTiming();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                // Each thread strides through the list from its own index, so no file is written
                // twice and no bridge is shared between threads. With 4 clients, client 1 takes
                // files 1, 5, 9 up to 197, 50 in all.
                for (std::size_t i = static_cast<std::size_t>(c); i < paths.size();
                     i += static_cast<std::size_t>(clients))
                    bridges[static_cast<std::size_t>(c)]->writeGPSData(48.858093, 2.294113, 35, paths[i]);
            });
        }
        // Joining inside the timed part makes a round last until the slowest client is done.
        for (auto& thread : threads)
            thread.join();
    }
    state.counters["files_per_second"] =
        benchmark::Counter(static_cast<double>(fileCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
// The work happens in other threads and processes, so wall-clock time is measured; the CPU time of
// the main thread would miss nearly all of it.
BENCHMARK(BM_StayOpenClients)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExiftoolBatch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        corpus().copies();
        // The same position and altitude as the clients write, with the references spelled out:
        // north, east and 0 for above sea level.
        const std::string command =
            "exiftool -q -overwrite_original -GPSLatitude=48.858093 -GPSLatitudeRef=N "
            "-GPSLongitude=2.294113 -GPSLongitudeRef=E -GPSAltitude=35 -GPSAltitudeRef=0 " +
            (corpus().folder / "copies").string();
        state.ResumeTiming();
        // The start of the exiftool process falls inside the timing here, once for the whole
        // folder.
        std::system(command.c_str());
    }
    state.counters["files_per_second"] =
        benchmark::Counter(static_cast<double>(fileCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExiftoolBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
