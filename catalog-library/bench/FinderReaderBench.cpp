// The plain-folder reader against the standard tools, in one run:
// - loading 200,000 small files in 2,000 folders (no metadata read) against
//   `find ROOT -type f -printf '%i %T@ %s %p\n'` (target: at most 2 times find's real time);
// - reading master metadata of 2,000 real JPEGs (exiftool-tagged) in files per second against
//   `exiftool -r -fast2 -n -j ROOT` over the same files (target: at least 10 times exiftool's rate).

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "core/Imaging/ImagingLibraries.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

void BM_FindPrintf(benchmark::State& state) {
    const std::string command =
        "find '" + trees().small.string() + "' -type f -printf '%i %T@ %s %p\\n' >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("find failed");
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
}

void BM_FinderLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto reader = FinderCatalogHelper::make(trees().small.string(),
                                                {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                                 CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        reader->Load();
        benchmark::DoNotOptimize(reader->masters(nullptr).size());
        // Loading is timed; releasing the 200,000 records afterwards is not.
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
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

BENCHMARK(BM_FindPrintf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_FinderLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ExiftoolFast2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FinderMasterMetadata)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
