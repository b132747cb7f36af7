// The Capture One keyword tree task writing a random tree of 10,000 and of 100,000 keywords into an
// empty ZKEYWORD table, in the shared task frame inside one transaction per run, as the coordinator's
// chunk would hold it. The counters give the time per keyword of each size and their ratio (target:
// the larger tree costs at most 1.5 times as much per keyword), the medians of the runs and their
// spread.
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "database/Database.h"
#include "database/Transaction.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::shared_ptr<quor::CatalogKeywordTreeNode> randomTree(int size) {
    std::mt19937 random(static_cast<unsigned>(size));
    auto root = std::make_shared<quor::CatalogKeywordTreeNode>();
    std::vector<std::shared_ptr<quor::CatalogKeywordTreeNode>> all{root};
    for (int i = 0; i < size; ++i) {
        // Mostly shallow, as keyword trees are: parents drawn from the first nodes more often.
        const auto bound = std::min<std::size_t>(
            all.size() - 1, 1 + std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random));
        const auto& parent = all[std::uniform_int_distribution<std::size_t>(0, bound)(random)];
        const std::string name = "Keyword " + std::to_string(i);
        auto child = std::make_shared<quor::CatalogKeywordTreeNode>(quor::CatalogKeyword(
            i + 1, "UUID-" + std::to_string(i), name, std::nullopt, name, false, std::nullopt));
        parent->addChild(child);
        all.push_back(child);
    }
    return root;
}

// Seconds for one run of the task on a fresh table.
double runOnce(const fs::path& folder, const std::shared_ptr<quor::CatalogKeywordTreeNode>& root) {
    const auto path = folder / "Keywords.cocatalogdb";
    fs::remove(path);
    quor::Database db(path);
    db.execute("CREATE TABLE ZKEYWORD (Z_ENT INTEGER, Z_PK INTEGER PRIMARY KEY, ZNAME TEXT, ZPARENT INTEGER, "
               "ZLEFT INTEGER, ZRIGHT INTEGER, ZISEXPORTABLE INTEGER, ZDESCRIPTION TEXT)");
    quor::CaptureOneTaskContext context(std::make_shared<quor::GenericEntityGenerator>(),
                                        quor::CaptureOneLibraryVersion::v21);
    quor::testing::FakeConversionCoordinator coordinator;
    quor::CaptureOneKeywordCreationTask task(root);
    const auto start = Clock::now();
    quor::Transaction transaction(db, quor::TransactionKind::immediate);
    quor::TaskFilings filings;
    const auto result = quor::database_task_frame::run(task, db, context, coordinator, filings);
    transaction.commit();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result->success())
        throw std::runtime_error("the keyword task failed");
    return seconds;
}

void BM_CaptureOneKeywordTree(benchmark::State& state) {
    const fs::path folder =
        fs::temp_directory_path() / ("quor-captureone-keyword-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto small = randomTree(10'000);
    const auto large = randomTree(100'000);
    std::vector<double> smallPerNode, largePerNode;
    for (auto _ : state) {
        smallPerNode.push_back(runOnce(folder, small) / 10'000);
        largePerNode.push_back(runOnce(folder, large) / 100'000);
    }
    fs::remove_all(folder);
    std::sort(smallPerNode.begin(), smallPerNode.end());
    std::sort(largePerNode.begin(), largePerNode.end());
    const double smallMedian = smallPerNode[smallPerNode.size() / 2];
    const double largeMedian = largePerNode[largePerNode.size() / 2];
    state.counters["us_per_keyword_10k"] = smallMedian * 1e6;
    state.counters["us_per_keyword_100k"] = largeMedian * 1e6;
    state.counters["ratio_100k_over_10k"] = largeMedian / smallMedian;
    // The spread of the runs: the smallest and largest time per keyword of each size.
    state.counters["us_per_keyword_10k_min"] = smallPerNode.front() * 1e6;
    state.counters["us_per_keyword_10k_max"] = smallPerNode.back() * 1e6;
    state.counters["us_per_keyword_100k_min"] = largePerNode.front() * 1e6;
    state.counters["us_per_keyword_100k_max"] = largePerNode.back() * 1e6;
}
BENCHMARK(BM_CaptureOneKeywordTree)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
