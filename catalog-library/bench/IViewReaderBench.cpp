// The iView reader's Load() of a generated catalog of 100,000 items with about forty fields each (the
// test writer's large catalog, written once to a private temporary folder and removed at exit),
// against the catalog parser alone on the same file with a delegate that only counts. Each iteration
// runs one pair, the two sides alternating which goes first (the machine is shared); the counters give
// the ratio Load() / parser of the pairs (min, median, max), the milliseconds of each side, and the
// bytes the loaded reader holds per item: the load's table measured by the table, and the heap growth
// over the load measured by the allocator plus the table's arena, which is mapped apart from the heap.

#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogHelper.h"
#include "core/bench/support/BenchTargets.h"
#include "iview-parser/IVParser.h"
#include "iview-parser/tests/support/IvcWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quor;

constexpr std::size_t kItems = 100'000;

class BenchFolder {
public:
    BenchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "iview-reader-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        path = pattern;
        catalog = path / "Large.ivc";
        const Bytes bytes = ivc::write(ivc::large(kItems, kIVFormat025)).bytes;
        std::ofstream(catalog, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
    fs::path catalog;
};

const BenchFolder& folder() {
    static const BenchFolder f;
    return f;
}

class Counter : public IVParserDelegate {
public:
    void parsedElement(const IVField&) override { ++fields; }
    std::size_t fields = 0;
};

double seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadAgainstParser(benchmark::State& state) {
    const fs::path catalog = folder().catalog;
    const CatalogHelperConfiguration configuration{CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                                   CatalogHelperConfigurationOption::skipReadRawDataFromDisk};
    std::vector<double> ratios;
    double loadTotal = 0;
    double parserTotal = 0;
    double tableBytesPerItem = 0;
    double heapBytesPerItem = 0;
    bool loadFirst = true;
    for (auto _ : state) {
        double load = 0;
        double parse = 0;
        const auto runLoad = [&] {
            auto reader = *IVCatalogHelper::make(catalog, configuration);
            ::malloc_trim(0);
            // Large blocks are mapped apart from the heap: both count.
            const auto held = [] {
                const auto info = ::mallinfo2();
                return info.uordblks + info.hblkhd;
            };
            const std::size_t before = held();
            load = seconds([&] { reader->Load(); });
            const std::size_t after = held();
            heapBytesPerItem =
                static_cast<double>(after - std::min(after, before) + reader->loadMappedBytes()) / kItems;
            tableBytesPerItem = static_cast<double>(reader->loadHeldBytes()) / kItems;
            benchmark::DoNotOptimize(reader->getInfo());
        };
        const auto runParser = [&] {
            Counter counter;
            parse = seconds([&] { IVParser(catalog).parseWithDelegate(counter); });
            benchmark::DoNotOptimize(counter.fields);
        };
        if (loadFirst) {
            runLoad();
            runParser();
        } else {
            runParser();
            runLoad();
        }
        loadFirst = !loadFirst;
        ratios.push_back(load / parse);
        loadTotal += load;
        parserTotal += parse;
    }
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(ratios.size());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.5);
    state.counters["load_ms"] = loadTotal * 1000 / n;
    state.counters["parser_ms"] = parserTotal * 1000 / n;
    state.counters["table_B_per_item"] = tableBytesPerItem;
    state.counters["heap_B_per_item"] = heapBytesPerItem;
}
BENCHMARK(BM_LoadAgainstParser)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
