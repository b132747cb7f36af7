// Nearest-k latency of the similarity index against a plain scan of the same hashes (the floor:
// XOR, popcount and a bounded heap over a contiguous array, nothing else). Run on 10^5 and 10^6
// random 64-bit hashes; the index goes through its queue and keeps (distance, uuid) order.

#include "core/ImageHashing/ImageSimilarityHelper.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <random>

namespace {

using namespace quor;

constexpr std::size_t k = 10;

std::vector<std::int64_t> randomHashes(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<std::int64_t> hashes(count);
    for (auto& hash : hashes)
        hash = static_cast<std::int64_t>(random());
    return hashes;
}

void PlainScan(benchmark::State& state) {
    const auto hashes = randomHashes(static_cast<std::size_t>(state.range(0)), 1);
    const auto queries = randomHashes(64, 2);
    std::size_t q = 0;
    for (auto _ : state) {
        const std::int64_t query = queries[q++ % queries.size()];
        std::vector<std::pair<int, std::size_t>> heap;
        heap.reserve(k + 1);
        int bound = 65; // the k-th best distance so far
        const std::int64_t* data = hashes.data();
        const std::size_t count = hashes.size();
        for (std::size_t i = 0; i < count; ++i) {
            const int d = std::popcount(static_cast<std::uint64_t>(data[i] ^ query));
            if (d >= bound)
                continue;
            heap.emplace_back(d, i);
            std::push_heap(heap.begin(), heap.end());
            if (heap.size() > k) {
                std::pop_heap(heap.begin(), heap.end());
                heap.pop_back();
            }
            if (heap.size() == k)
                bound = heap.front().first;
        }
        std::sort_heap(heap.begin(), heap.end());
        benchmark::DoNotOptimize(heap.data());
    }
}

void IndexNearestK(benchmark::State& state) {
    const auto hashes = randomHashes(static_cast<std::size_t>(state.range(0)), 1);
    const auto queries = randomHashes(64, 2);
    ImageSimilarityHelperWithKDTree index(ImageHashKind::pHash);
    std::vector<ImageSignature> signatures;
    signatures.reserve(hashes.size());
    for (std::size_t i = 0; i < hashes.size(); ++i)
        signatures.push_back(
            ImageSignature{static_cast<std::int64_t>(i), hashes[i], fmt::format("{:08}", i), std::nullopt});
    index.add(std::move(signatures));
    index.nearestK(k, ImageSignature{0, 0, "warm-up", std::nullopt}, 65.0); // builds the search structure
    std::size_t q = 0;
    for (auto _ : state) {
        const ImageSignature query{0, queries[q++ % queries.size()], "query", std::nullopt};
        auto result = index.nearestK(k, query, 65.0);
        benchmark::DoNotOptimize(result);
    }
}

} // namespace

BENCHMARK(PlainScan)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IndexNearestK)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
