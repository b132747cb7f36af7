// The plain-folder reader against the standard tools, in one run:
// - loading 200,000 small files in 2,000 folders (no metadata read) against
//   `find ROOT -type f -printf '%i %T@ %s %p\n'` (target: at most 2 times find's real time), the two
//   run in alternating pairs so that both meet the same load and the same cache state;
// - reading master metadata of 2,000 real JPEGs (exiftool-tagged) in files per second against
//   `exiftool -r -fast2 -n -j ROOT` over the same files (target: at least 10 times exiftool's rate).

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/bench/support/BenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 100;
constexpr int kMetadataFiles = 2000;

struct Trees {
    fs::path base;
    fs::path small;
    fs::path tagged;

    Trees() {
        char pattern[] = "/tmp/quor-finder-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        small = base / "small";
        for (int folder = 0; folder < kFolders; ++folder) {
            const fs::path directory =
                small / ("y" + std::to_string(folder / 100)) / ("f" + std::to_string(folder));
            fs::create_directories(directory);
            for (int file = 0; file < kFilesPerFolder; ++file)
                std::ofstream(directory /
                              ("IMG_" + std::to_string(file) + (file % 10 == 0 ? ".NEF" : ".jpg")))
                    << "x";
        }
        tagged = base / "tagged";
        fs::create_directories(tagged);
        const fs::path sample = base / "sample.jpg";
        const std::string make =
            "ffmpeg -loglevel error -f lavfi -i testsrc=size=640x480 -frames:v 1 " + sample.string() +
            " && exiftool -q -overwrite_original -XMP-dc:Title=Harbour -XMP:Rating=4 "
            "-EXIF:DateTimeOriginal='2021:03:14 10:15:00' -GPSLatitude=48.3 -GPSLatitudeRef=N " +
            sample.string();
        if (std::system((make + " >/dev/null 2>&1").c_str()) != 0)
            throw std::runtime_error("ffmpeg or exiftool failed");
        for (int file = 0; file < kMetadataFiles; ++file) {
            const fs::path directory = tagged / ("f" + std::to_string(file / 100));
            fs::create_directories(directory);
            fs::copy_file(sample, directory / ("IMG_" + std::to_string(file) + ".jpg"));
        }
    }
    ~Trees() {
        std::error_code error;
        fs::remove_all(base, error);
    }
};

Trees& trees() {
    static Trees instance;
    return instance;
}

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One iteration is one pair, the side that runs first alternating from pair to pair (the first of a
// pair meets a cache the other side left). The reader's release of its 200,000 records is not timed.
// Counters: the ratio reader / find over the pairs (min, median, max) and both sides' medians.
void BM_FinderLoadAgainstFind(benchmark::State& state) {
    const std::string command =
        "find '" + trees().small.string() + "' -type f -printf '%i %T@ %s %p\\n' >/dev/null";
    std::vector<double> ratios;
    std::vector<double> readerSeconds;
    std::vector<double> findSeconds;
    std::size_t loaded = 0;
    bool findFailed = false;
    const auto runFind = [&] {
        if (std::system(command.c_str()) != 0)
            findFailed = true;
    };
    std::shared_ptr<FinderCatalogHelper> reader;
    const auto runReader = [&] {
        reader = FinderCatalogHelper::make(trees().small.string(),
                                           {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                            CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        reader->Load();
        loaded = reader->masters(nullptr).size();
    };
    for (auto _ : state) {
        double ours = 0;
        double theirs = 0;
        if (ratios.size() % 2 == 0) {
            ours = secondsOf(runReader);
            reader.reset();
            theirs = secondsOf(runFind);
        } else {
            theirs = secondsOf(runFind);
            ours = secondsOf(runReader);
            reader.reset();
        }
        ratios.push_back(ours / theirs);
        readerSeconds.push_back(ours);
        findSeconds.push_back(theirs);
    }
    if (findFailed)
        state.SkipWithError("find failed");
    else if (loaded != static_cast<std::size_t>(kFolders) * kFilesPerFolder)
        state.SkipWithError("the reader did not find every file");
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    if (!state.error_occurred())
        bench::reportTarget(state, "ratio", bench::Spread::of(ratios), bench::Goal::atMost, 2.0);
    std::sort(ratios.begin(), ratios.end());
    state.counters["files"] = kFolders * kFilesPerFolder;
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    state.counters["reader_s"] = median(readerSeconds);
    state.counters["find_s"] = median(findSeconds);
}

void BM_ExiftoolFast2(benchmark::State& state) {
    const std::string command = "exiftool -r -fast2 -n -j '" + trees().tagged.string() + "' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("exiftool failed");
    }
    state.counters["files/s"] =
        benchmark::Counter(kMetadataFiles, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FinderMasterMetadata(benchmark::State& state) {
    imaging::initializeImagingLibraries();
    for (auto _ : state) {
        auto reader = FinderCatalogHelper::make(trees().tagged.string(), {});
        reader->Load();
        benchmark::DoNotOptimize(reader->masters(nullptr).size());
    }
    state.counters["files/s"] =
        benchmark::Counter(kMetadataFiles, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_FinderLoadAgainstFind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(11);
BENCHMARK(BM_ExiftoolFast2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FinderMasterMetadata)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
