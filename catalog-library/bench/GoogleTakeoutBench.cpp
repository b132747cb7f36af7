// The takeout reader's load of generated takeouts (10,000 and 100,000 media, each with its side
// file, in folders of 200, four in five of them albums) against the JSON floor: every side file
// through `cat | jq -c .` (target: at most 2 times the floor's real time). The growth of the peak
// resident size over the load is reported per master (target: at most 2 KB), the peak brought back
// to the present resident size before each load, the largest of the loads. The pages mapped from files
// (the program's own code and read-only data, paged in the first time the reader runs, the same for
// any takeout) are counted apart: the target judges the growth without them, and the whole growth and
// the file pages are reported beside it.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "core/bench/support/BenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

constexpr int kMediaPerFolder = 200;

struct Takeout {
    fs::path base;
    fs::path root;

    int folders = 0;

    explicit Takeout(int media) : folders(media / kMediaPerFolder) {
        std::string pattern = (fs::temp_directory_path() / "quor-takeout-bench-XXXXXX").string();
        base = ::mkdtemp(pattern.data());
        root = base / "Google Photos";
        for (int folder = 0; folder < folders; ++folder) {
            const bool album = folder % 5 != 4;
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

// One takeout of `media` media at a time: the files of 100,000 take much room.
const Takeout& takeout(int media) {
    static std::unique_ptr<Takeout> instance;
    if (!instance || instance->folders != media / kMediaPerFolder) {
        instance.reset();
        instance = std::make_unique<Takeout>(media);
    }
    return *instance;
}

void BM_JsonFloor(benchmark::State& state) {
    const auto& data = takeout(static_cast<int>(state.range(0)));
    const std::string command =
        "find '" + data.root.string() + "' -name '*.json' -print0 | xargs -0 cat | jq -c . >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("jq failed");
    }
    state.counters["sidefiles"] = data.folders * kMediaPerFolder;
}

void BM_TakeoutLoad(benchmark::State& state) {
    const auto& data = takeout(static_cast<int>(state.range(0)));
    std::size_t masters = 0;
    std::int64_t growth = 0;
    std::int64_t fileGrowth = 0;
    std::int64_t dataGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::resetPeakResident();
        const auto before = bench::peakResidentBytes();
        const auto filesBefore = bench::residentFileBytes();
        state.ResumeTiming();
        auto reader = GooglePhotoCatalogHelper::make(data.root.string(), {});
        reader->Load();
        state.PauseTiming();
        // The load's own peak, before the set of identifiers the count below copies.
        const auto peak = bench::peakResidentBytes() - before;
        const auto files = bench::residentFileBytes() - filesBefore;
        growth = std::max(growth, peak);
        fileGrowth = std::max(fileGrowth, files);
        dataGrowth = std::max(dataGrowth, peak - files);
        state.ResumeTiming();
        masters = reader->masterIds().size();
        benchmark::DoNotOptimize(masters);
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    state.counters["masters"] = static_cast<double>(masters);
    const auto perMaster = [&](std::int64_t bytes) {
        return masters ? static_cast<double>(bytes) / static_cast<double>(masters) : 0.0;
    };
    state.counters["peakBytesPerMaster"] = perMaster(growth);
    state.counters["fileBytesPerMaster"] = perMaster(fileGrowth);
    state.counters["bytesPerMaster"] = perMaster(dataGrowth);
    // One program measures two sizes: each figure names its size.
    const std::string size = masters >= 100000 ? "100k" : "10k";
    bench::reportTarget(state, "peak_kb_per_master_" + size,
                        bench::Spread::of(perMaster(dataGrowth) / 1024.0), bench::Goal::atMost, 2.0);
}

} // namespace

BENCHMARK(BM_JsonFloor)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TakeoutLoad)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JsonFloor)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TakeoutLoad)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
