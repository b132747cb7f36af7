// The catalog cache keeps one connection per calling thread, so that the main thread and the
// background stores never share one. What the cache adds: 1,000 look-ups through the cache against
// the same 1,000 look-ups on one bare connection kept open (target: at most 3x), and the latency of
// main-thread look-ups while four threads keep storing summaries.

#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/DB/CatalogCacheRecords.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace quor;
namespace fs = std::filesystem;

// Look-ups take their index modulo this count, so 1,000 of them visit each of the 100 catalogs ten
// times.
constexpr int catalogCount = 100;
constexpr int lookupsPerIteration = 1000;

// A cache in a temporary folder of its own, filled with one record per key from 0 to 99. The
// benchmarks share it, so what the writers store stays there for whatever runs afterwards.
struct Fixture {
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "quor-cache-bench-XXXXXX").string();
        // mkdtemp writes the generated name over the X's, so it needs a writable buffer ending in
        // a null character.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        folder = ::mkdtemp(buffer.data());
        cache = std::make_unique<CatalogCacheDatabase>(CatalogCacheConfiguration{folder / "default.realm"});
        for (int i = 0; i < catalogCount; ++i)
            store(*cache, key(i), i);
    }
    ~Fixture() {
        // The cache is destroyed before its folder is removed, so that its files are no longer in
        // use.
        cache.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // The number is padded to 32 hexadecimal digits: 10 gives "Lightroom-", thirty zeros and "0a".
    static std::string key(int i) { return fmt::format("Lightroom-{:032x}", i); }
    // The key names the record and i varies its content, so the same key can be stored again with
    // other data. The 30 counts lie one day (86,400 seconds) apart and start at i: for i = 5 they
    // run from 5 to 34.
    static void store(const CatalogCacheDatabase& cache, const std::string& key, int i) {
        CatalogInfo info(CatalogType::Lightroom,
                         fs::path(fmt::format("/Volumes/Photos/Catalog {}.lrcat", i)));
        info.volume = CatalogVolume("11111111-2222-3333-4444-555555555555", "Photos", std::nullopt);
        info.photoCount = CatalogPhotoCount{100, 200, 3, 4, 400};
        info.startDate = Date::since1970(1e9);
        std::vector<CountOnDate> counts;
        for (int d = 0; d < 30; ++d)
            counts.emplace_back(Date::since1970(1e9 + d * 86400.0), d + i);
        cache.addCatalogFor(key, info, 1u << 30, 0, counts, fmt::format("signature-{}", i));
    }

    fs::path folder;
    std::unique_ptr<CatalogCacheDatabase> cache;
};

// Built on first use. The benchmarks call it before their timed loops, which keeps the filling of
// the cache out of the figures.
Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void BM_LookupsThroughTheCache(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        for (int i = 0; i < lookupsPerIteration; ++i)
            benchmark::DoNotOptimize(f.cache->catalogAnalytics(Fixture::key(i % catalogCount)));
    }
    state.SetItemsProcessed(state.iterations() * lookupsPerIteration);
}
BENCHMARK(BM_LookupsThroughTheCache)->Unit(benchmark::kMillisecond);

// Reads the cache's own file through a separate connection, opened once before the loop, so
// neither opening it nor the cache's handling of connections is timed.
void BM_LookupsOnePersistentConnection(benchmark::State& state) {
    auto& f = fixture();
    Database db(*f.cache->configuration().fileURL);
    for (auto _ : state) {
        for (int i = 0; i < lookupsPerIteration; ++i)
            benchmark::DoNotOptimize(catalog_cache::fetchCatalog(db, Fixture::key(i % catalogCount)));
    }
    state.SetItemsProcessed(state.iterations() * lookupsPerIteration);
}
BENCHMARK(BM_LookupsOnePersistentConnection)->Unit(benchmark::kMillisecond);

// 1,000 main-thread look-ups, each timed, while four threads store summaries without pause.
void BM_LookupLatencyUnderFourWriters(benchmark::State& state) {
    auto& f = fixture();
    std::vector<double> latencies;
    std::int64_t stores = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<std::int64_t> stored{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w)
            writers.emplace_back([&, w] {
                for (int n = 0; !stop.load(); ++n) {
                    // The writers start at keys 0, 25, 50 and 75 and each goes round all 100: the
                    // last one reaches key 0 when n is 25. They only replace keys the fixture
                    // stored, and passing n changes the content each time.
                    Fixture::store(*f.cache, Fixture::key((w * 25 + n) % catalogCount), n);
                    stored.fetch_add(1);
                }
            });
        // Cleared for each iteration, so the percentiles describe the last iteration, while the
        // count of stores adds up over all of them.
        latencies.clear();
        for (int i = 0; i < lookupsPerIteration; ++i) {
            const auto start = std::chrono::steady_clock::now();
            auto found = f.cache->catalogAnalytics(Fixture::key(i % catalogCount));
            const auto end = std::chrono::steady_clock::now();
            if (!found)
                state.SkipWithError("a look-up found nothing");
            latencies.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        // The writers hold references to the flag and the counter, which are locals of this
        // iteration, so they must be joined before it ends.
        stop = true;
        for (auto& writer : writers)
            writer.join();
        stores += stored.load();
    }
    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted list and rounds the position down: with 1,000 latencies, 0.99 gives 989.01,
    // so index 989, the 990th smallest.
    auto percentile = [&](double p) {
        return latencies[static_cast<std::size_t>(p * (latencies.size() - 1))];
    };
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["max_us"] = latencies.back();
    state.counters["stores"] = static_cast<double>(stores);
}
// Wall-clock time includes what the main thread spends waiting, which its CPU time would leave
// out.
BENCHMARK(BM_LookupLatencyUnderFourWriters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
