// The takeout reader's load of a generated takeout (50,000 media with 50,000 side files in 250
// folders, 200 of them albums) against the JSON floor: every side file through `cat | jq -c .`
// (target: at most 2 times the floor's real time). The growth of the peak resident size over the
// load is reported per master.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 250;
constexpr int kAlbums = 200;
constexpr int kMediaPerFolder = 200;

struct Takeout {
    fs::path base;
    fs::path root;

    Takeout() {
        char pattern[] = "/tmp/quor-takeout-bench-XXXXXX";
        base = ::mkdtemp(pattern);
        root = base / "Google Photos";
        for (int folder = 0; folder < kFolders; ++folder) {
            const bool album = folder < kAlbums;
            const fs::path directory = root / (album ? "Album " + std::to_string(folder)
                                                     : "Photos from " + std::to_string(1800 + folder));
            fs::create_directories(directory);
            if (album)
                std::ofstream(directory / "metadata.json")
                    << R"({"title":"Album )" << folder
                    << R"(","description":"","access":"protected","date":{"timestamp":"1669356087","formatted":"Nov 25, 2022"}})";
            for (int item = 0; item < kMediaPerFolder; ++item) {
                const std::string name = "IMG_" + std::to_string(folder * kMediaPerFolder + item) + ".jpg";
                std::ofstream(directory / name) << "x";
                std::ofstream(directory / (name + ".supplemental-metadata.json"))
                    << R"({"title":")" << name
                    << R"(","description":"A description of the photo","imageViews":"3",)"
                    << R"("creationTime":{"timestamp":"1669356087","formatted":"Nov 25, 2022, 6:01:27 AM UTC"},)"
                    << R"("photoTakenTime":{"timestamp":")" << 1400000000 + folder * 1000 + item
                    << R"(","formatted":"Jun 20, 2017, 7:48:00 AM UTC"},)"
                    << R"("geoData":{"latitude":-34.9188917,"longitude":138.5968611,"altitude":0.0,"latitudeSpan":0.0,"longitudeSpan":0.0},)"
                    << R"("geoDataExif":{"latitude":-34.9188917,"longitude":138.5968611,"altitude":0.0,"latitudeSpan":0.0,"longitudeSpan":0.0},)"
                    << R"("people":[{"name":"Person )" << item % 50
                    << R"("}],"url":"https://example.invalid/p"})";
            }
        }
    }
    ~Takeout() {
        std::error_code error;
        fs::remove_all(base, error);
    }
};

Takeout& takeout() {
    static Takeout instance;
    return instance;
}

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_JsonFloor(benchmark::State& state) {
    const std::string command =
        "find '" + takeout().root.string() + "' -name '*.json' -print0 | xargs -0 cat | jq -c . >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("jq failed");
    }
    state.counters["sidefiles"] = kFolders * kMediaPerFolder;
}

void BM_TakeoutLoad(benchmark::State& state) {
    takeout();
    std::size_t masters = 0;
    const long before = peakKilobytes();
    for (auto _ : state) {
        auto reader = GooglePhotoCatalogHelper::make(takeout().root.string(), {});
        reader->Load();
        masters = reader->masterIds().size();
        benchmark::DoNotOptimize(masters);
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    state.counters["masters"] = static_cast<double>(masters);
    state.counters["peakBytesPerMaster"] =
        masters ? static_cast<double>(peakKilobytes() - before) * 1024.0 / static_cast<double>(masters) : 0;
}

} // namespace

BENCHMARK(BM_JsonFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TakeoutLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
