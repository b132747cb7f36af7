// asShotCCT per file: open the raw file with LibRaw, read its colour data, invert the camera matrix
// and find temperature and tint by Robertson's method. The file is opened anew on every call, as
// the catalog model does for each master.

#include "raw-bridge/LibRawHelper.h"
#include "raw-bridge/LibRawWhiteBalance.h"
#include "raw-bridge/tests/SyntheticDNG.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

namespace {

std::filesystem::path syntheticDNG() {
    const auto path =
        std::filesystem::temp_directory_path() / ("quor-bench-" + std::to_string(::getpid()) + ".dng");
    quor::testing::SyntheticDNG dng;
    dng.colorMatrix1 = {0.45f, 0, 0, 0, 1, 0, 0, 0, 1.9f};
    dng.colorMatrix2 = {0.53f, 0, 0, 0, 1, 0, 0, 0, 0.61f};
    quor::testing::writeSyntheticDNG(path, dng);
    return path;
}

void AsShotCCTPerFile(benchmark::State& state) {
    const auto path = syntheticDNG();
    for (auto _ : state) {
        auto cct = quor::asShotCCT(path.string());
        benchmark::DoNotOptimize(cct);
    }
    std::filesystem::remove(path);
}

// The floor: LibRaw opening and parsing the same file, nothing else.
void LibRawOpenOnly(benchmark::State& state) {
    const auto path = syntheticDNG();
    for (auto _ : state) {
        auto helper = quor::LibRawHelper::make(path.string());
        benchmark::DoNotOptimize(helper);
    }
    std::filesystem::remove(path);
}

void RobertsonOnly(benchmark::State& state) {
    double u = 0.1978;
    for (auto _ : state) {
        auto cct = quor::CCT::robertson(u, 0.3122);
        benchmark::DoNotOptimize(cct);
        u += 1e-12;
    }
}

void PlanckianLocus(benchmark::State& state) {
    for (auto _ : state) {
        auto uv = quor::planckianLocus(5000, 0.003);
        benchmark::DoNotOptimize(uv);
    }
}

} // namespace

BENCHMARK(AsShotCCTPerFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibRawOpenOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(RobertsonOnly);
BENCHMARK(PlanckianLocus)->Unit(benchmark::kMicrosecond);
