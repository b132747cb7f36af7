// Luminar's preview-cache map of 100,000 units (a quarter each of gallery, gallery-high, single and
// original previews, as Luminar names them) loaded by the cache helper from a page-cached file:
// BM_PreviewMapLoad times a fresh helper's load() and reports the time and the peak memory per unit;
// BM_PreviewMapDecodeOnly decodes the same file through the keyed archive and its allow-list alone,
// the part of the load that filing the units into the four maps comes on top of.

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCachedPreviews.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "core/tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace quor;
namespace fs = std::filesystem;

constexpr int kUnits = 100'000;

constexpr const char* kSuffixes[] = {"_Processed_kMPDAMPreviewSizeKeyGallery_",
                                     "_Processed_kMPDAMPreviewSizeKeyGalleryHigh_",
                                     "_Processed_kMPDAMPreviewSizeKeySingle_", "_Original"};

std::string uuid(int index) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-2E8F-4C4B-9D0A-%012X", index, index * 7);
    return text;
}

// The data folder with the Luminar AI cache map, written once and read into the page cache.
const fs::path& mapFile() {
    static testing::TemporaryFolder folder("quor-luminar-preview-map-bench");
    static const fs::path path = [] {
        ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        const fs::path root = luminar_previews::cacheRoot(folder.path(), LuminarAppVersion::luminarAI);
        fs::create_directories(root);
        ArchiveValue::Dictionary map;
        for (int index = 0; index < kUnits; ++index) {
            const int kind = index % 4;
            auto unit = std::make_shared<MPEntitiesStorageMapUnit>();
            unit->_mapKey =
                uuid(index / 4) + kSuffixes[kind] + (kind == 3 ? "" : "STATE-" + std::to_string(index));
            unit->_subpath = "12/34/" + uuid(index) + ".prv";
            unit->_size = 180'000 + static_cast<std::uint64_t>(index % 1000);
            unit->_touchDate = Date::sinceReferenceDate(640'000'000.0 + index);
            map.emplace("unit-" + std::to_string(index), ArchiveValue(std::move(unit)));
        }
        const Bytes bytes =
            KeyedArchive::archive(ArchiveValue(std::move(map)), KeyedArchiveFormat::keyedArchiver);
        const fs::path file = root / "EntitiesStorage.map";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::ifstream again(file, std::ios::binary);
        benchmark::DoNotOptimize(std::string(std::istreambuf_iterator<char>(again), {}));
        return file;
    }();
    return path;
}

std::size_t filedUnits(const LuminarCatalogCachedPreviewsHelper& cache) {
    return cache.galeryPreviews().size() + cache.galeryHighPreviews().size() +
           cache.singleImagePreviews().size() + cache.originalImagePreviews().size();
}

void BM_PreviewMapLoad(benchmark::State& state) {
    mapFile();
    double seconds = 0;
    std::int64_t peakGrowth = 0;
    std::size_t filed = 0;
    for (auto _ : state) {
        bench::resetPeakResident();
        const auto before = bench::peakResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        auto cache = std::make_unique<LuminarCatalogCachedPreviewsHelper>(LuminarAppVersion::luminarAI);
        cache->load();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peakGrowth = std::max(peakGrowth, bench::peakResidentBytes() - before);
        state.PauseTiming();
        filed = filedUnits(*cache);
        cache.reset();
        state.ResumeTiming();
    }
    // Each unit is filed under its image and, but for originals, under its state too.
    if (filed != static_cast<std::size_t>(kUnits / 4 * 7))
        state.SkipWithError("not every unit filed");
    state.counters["nsPerUnit"] = seconds * 1e9 / static_cast<double>(state.iterations()) / kUnits;
    state.counters["peakBytesPerUnit"] = static_cast<double>(peakGrowth) / kUnits;
}
BENCHMARK(BM_PreviewMapLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreviewMapDecodeOnly(benchmark::State& state) {
    const fs::path& file = mapFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedArchive::unarchiveFile(file, KeyedArchiveFormat::keyedArchiver,
                                                             luminarPreviewArchiveClasses()));
    state.counters["nsPerUnit"] =
        benchmark::Counter(static_cast<double>(kUnits) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PreviewMapDecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
