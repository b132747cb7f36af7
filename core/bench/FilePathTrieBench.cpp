// The trie as the catalog readers use it: the folders of a large catalog inserted one by one, then
// the root folders and the root folder of every master's folder looked up.

#include "core/Containers/FilePathTrie.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t folderCount = 100000;

// 100,000 event folders in year and month folders on four disks.
const std::vector<std::string>& folders() {
    static const std::vector<std::string> paths = [] {
        const char* roots[] = {"/Volumes/Archive/Photos", "/Volumes/Work", "/home/ann/Pictures",
                               "/media/ann/Backup"};
        std::vector<std::string> made;
        made.reserve(folderCount);
        for (int event = 0; made.size() < folderCount; ++event)
            for (const char* root : roots)
                for (int year = 2000; year < 2025; ++year)
                    for (int month = 1; month <= 12 && made.size() < folderCount; ++month)
                        made.push_back(fmt::format("{}/{}/{:02}/Event {:03}", root, year, month, event));
        return made;
    }();
    return paths;
}

void fill(quor::FilePathTrie& trie) {
    for (const auto& folder : folders())
        trie.insert(folder);
}

void BM_Insert100kFolders(benchmark::State& state) {
    for (auto _ : state) {
        auto trie = std::make_unique<quor::FilePathTrie>(true);
        fill(*trie);
        benchmark::DoNotOptimize(trie->count());
        state.PauseTiming(); // the trie's destruction is not part of inserting
        trie.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(folderCount));
}

void BM_ComputeClusterNodes100k(benchmark::State& state) {
    quor::FilePathTrie trie(true);
    fill(trie);
    for (auto _ : state)
        benchmark::DoNotOptimize(trie.computeClusterNodes());
    state.counters["clusters"] = static_cast<double>(trie.computeClusterNodes().size());
}

// Every folder's cluster path, answered from the cache (one descent and one hash lookup each).
void BM_ClusterPathCached100k(benchmark::State& state) {
    quor::FilePathTrie trie(true);
    fill(trie);
    for (const auto& folder : folders())
        trie.clusterPath(folder);
    for (auto _ : state)
        for (const auto& folder : folders())
            benchmark::DoNotOptimize(trie.clusterPath(folder));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(folderCount));
}

// The same without the cache: after the first lookup the cluster marks stay complete until the next
// change, so each lookup is a descent and a walk up to the nearest marked folder.
void BM_ClusterPathUncached100k(benchmark::State& state) {
    quor::FilePathTrie trie(false);
    fill(trie);
    for (auto _ : state)
        for (const auto& folder : folders())
            benchmark::DoNotOptimize(trie.clusterPath(folder));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(folderCount));
}

// A cache miss after a change: inserting a stored folder again empties the cache and leaves the marks
// out of date, so the lookup that follows runs the whole cluster computation again. The cached lookup
// above must cost a small fraction of this.
void BM_ClusterPathAfterChange100k(benchmark::State& state) {
    quor::FilePathTrie trie(true);
    fill(trie);
    const std::string& folder = folders()[folderCount / 2];
    for (auto _ : state) {
        trie.insertUnweighted(folder);
        benchmark::DoNotOptimize(trie.clusterPath(folder));
    }
}

} // namespace

BENCHMARK(BM_Insert100kFolders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeClusterNodes100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterPathCached100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterPathUncached100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterPathAfterChange100k)->Unit(benchmark::kMicrosecond);
