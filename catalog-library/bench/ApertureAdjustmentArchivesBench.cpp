// 10,000 Aperture adjustment archives decoded through the allow-list and carried into their versions'
// stacks (eight adjustments a version), against the plain property-list parse of the same bytes, in
// one run. The archives are the fifteen of the real library's RKImageAdjustment (raw decode, shadow
// and highlight, levels, white balance, enhance, crop, exposure), each copied into buffers of its
// own in turn. The two sides take turns at going first; counters: each side's median and the least,
// median and greatest of the pairs' ratios (target: at most 3).

#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureArchivedObjects.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentData.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentStack.h"
#include "core/bench/support/BenchTargets.h"
#include "core/bench/support/TimedPair.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quor;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kArchives = 10'000;
constexpr std::size_t kPerVersion = 8;

struct Archive {
    std::string name;
    std::int64_t adjIndex = 0;
    bool hasMask = false;
    Bytes data;
};

const std::vector<Archive>& archives() {
    static const std::vector<Archive> made = [] {
        Configuration readOnly;
        readOnly.readonly = true;
        readOnly.immutable = true;
        Database db(fs::path(QUOR_TEST_DATA_DIR) / "Test-iPhoto-9.6.1.photolibrary" / "Database" / "apdb" /
                        "Library.apdb",
                    readOnly);
        std::vector<Archive> real;
        db.forEachRow("SELECT name, adjIndex, maskUuid IS NOT NULL AS masked, data FROM RKImageAdjustment "
                      "ORDER BY modelId",
                      {}, [&](const Row& row) {
                          real.push_back({row.get<std::string>("name"), row.get<std::int64_t>("adjIndex"),
                                          row.get<std::int64_t>("masked") != 0, row.get<Bytes>("data")});
                      });
        if (real.empty())
            throw std::runtime_error("the real library holds no adjustment archives");
        std::vector<Archive> all;
        all.reserve(kArchives);
        for (std::size_t index = 0; index < kArchives; ++index)
            all.push_back(real[index % real.size()]);
        return all;
    }();
    return made;
}

double ourSide() {
    const auto& all = archives();
    const auto start = Clock::now();
    std::size_t described = 0;
    for (std::size_t first = 0; first < all.size(); first += kPerVersion) {
        ApertureImageAdjustmentStack stack(true, 0, 0, 4000, 3000);
        for (std::size_t index = first; index < std::min(all.size(), first + kPerVersion); ++index) {
            const Archive& archive = all[index];
            const ApertureImageAdjustmentData record(
                archive.name, "UUID", static_cast<std::int64_t>(index), archive.adjIndex,
                decodeApertureAdjustmentArchive(archive.data), archive.hasMask);
            record.update(stack);
        }
        described += stack.hasNonSupportedAdjustments() ? 1 : 0;
    }
    benchmark::DoNotOptimize(described);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double plainSide() {
    const auto& all = archives();
    const auto start = Clock::now();
    for (const Archive& archive : all) {
        auto value = PropertyList::read(std::span<const std::uint8_t>(archive.data));
        benchmark::DoNotOptimize(value);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ApertureArchivesAgainstPlainParse(benchmark::State& state) {
    archives();
    ourSide(); // both sides once before the clock, so neither pays for the first touch of the bytes
    plainSide();
    std::vector<double> ours, plain, ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        const auto [mine, theirs] = bench::timedPair(oursFirst, ourSide, plainSide);
        oursFirst = !oursFirst;
        state.SetIterationTime(mine);
        ours.push_back(mine);
        plain.push_back(theirs);
        ratios.push_back(mine / theirs);
    }
    state.counters["archives"] = static_cast<double>(kArchives);
    state.counters["ours_median_ms"] = median(ours) * 1000;
    state.counters["plist_median_ms"] = median(plain) * 1000;
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost, 3);
}

} // namespace

BENCHMARK(BM_ApertureArchivesAgainstPlainParse)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
