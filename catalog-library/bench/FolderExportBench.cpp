// The folder export's copying against the system's own, in one run: masters exported in the flat
// layout (through the coordinator, the file tasks and the file phase runner) against `cp -r` of the
// same files to the same disk, for many small files (20,000 of 100 KB) and for large ones (2,000 of
// 5 MB); and N copies of one file name into one folder, in both forms of copy (the free-name search
// must stay linear in N).
//
// Fair sides: the data fits in memory (the large masters are 40 distinct files of 5 MB, each named 50
// times through hard links, which neither side copies as links), and before each side every dirty
// page of the disk is written out (`sync`) and the whole source is read, so that neither side starts
// while the other's data is still being flushed or meets a colder source. Each side's time ends with
// its copies written out (`sync`): the export leaves nothing for the system to write later that `cp`
// would not, and neither side pays for the other's writing. The sides alternate which goes first,
// over sixteen repetitions (eight for the large files), and the figures are medians: of each side's
// times, and of the ratios of the pairs; the median ratio is judged (at most 1.1 for the small files,
// 1.15 for the large). Each side's copies are removed (and written out) before the next side, so the
// disk holds the source and one copy at most.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/bench/support/CopyAgainstCp.h"
#include "core/bench/support/BenchTargets.h"
#include "platform/Dispatch/Dispatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

struct Master final : MasterDefinition {
    std::string _uuid;
    std::string path;
    Master(std::string uuid, std::string path) : _uuid(std::move(uuid)), path(std::move(path)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> fileName() const override { return fs::path(path).filename().string(); }
    std::optional<std::string> masterPath() const override { return path; }
    bool isTrulyRaw() const override { return false; }
};

class Reader final : public HasMasters {
public:
    Masters all;
    CatalogHelperConfiguration config;
    bool Load(CatalogLoadingHint) override { return true; }
    CatalogInfo getInfo() override {
        CatalogInfo info(CatalogType::FileSystem, std::nullopt);
        info.photoCount = CatalogPhotoCount{0, static_cast<std::int64_t>(all.size()), 0, 0, 0};
        info.videoCount = CatalogVideoCount{};
        return info;
    }
    std::shared_ptr<const CatalogSignature> signature() override { return nullptr; }
    CatalogType getCatalogType() const override { return CatalogType::FileSystem; }
    std::string getCatalogName() const override { return "bench"; }
    fs::path catalogURL() const override { return {}; }
    const CatalogHelperConfiguration& configuration() const override { return config; }
    std::set<std::string> masterIds() override { return {}; }
    using HasMasters::masters;
    Masters masters(const CancellationRef&) override { return all; }
    std::shared_ptr<MasterDefinition> master(const std::string&) override { return nullptr; }
};

// The main queue of the benchmark: the completion handler is delivered there.
ManualExecutor& mainQueue() {
    static const auto executor = [] {
        auto e = std::make_shared<ManualExecutor>();
        setMainExecutor(e);
        return e;
    }();
    return *executor;
}

// A scratch folder in the temporary folder (the same disk as the build here), removed at the end.
fs::path scratch(const std::string& name) {
    const fs::path path =
        fs::temp_directory_path() / ("folder-export-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

void exportFlat(const std::shared_ptr<Reader>& reader, const fs::path& destination) {
    auto creator = FoldersCatalogCreator::make(
        FoldersCatalogCreatorOptions::make("Export", destination.string(), FolderLayoutType::Flat));
    auto coordinator = ConversionCoordinator::make(reader, creator);
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {});
    bool completed = false;
    std::int64_t copied = 0;
    coordinator
        ->exportCatalog([&](const CatalogCreatorResult& result) { copied = result.masterCount().actual; })
        .subscribe([](const CatalogCreationState&) {}, [](std::exception_ptr) {}, [&] { completed = true; });
    mainQueue().drain();
    if (!completed || copied != static_cast<std::int64_t>(reader->all.size()))
        std::abort();
}

// `count` masters of `bytes` each, made of `distinct` files (the others hard links to them), exported
// against `cp -r` as described at the top; the median ratio is reported as `figure`, at most `target`.
void ExportAgainstCp(benchmark::State& state, int count, std::size_t bytes, int distinct, const char* figure,
                     double target) {
    mainQueue();
    const fs::path base = scratch(std::to_string(count));
    const fs::path source = base / "source";
    fs::create_directories(source);
    auto reader = std::make_shared<Reader>();
    std::vector<fs::path> originals;
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 0; i < count; ++i) {
        const fs::path file = source / ("IMG_" + std::to_string(100000 + i) + ".JPG");
        if (i < distinct) {
            data[0] = static_cast<char>(i);
            data[data.size() / 2] = static_cast<char>(i >> 8);
            std::ofstream(file, std::ios::binary) << data;
            originals.push_back(file);
        } else {
            fs::create_hard_link(originals[static_cast<std::size_t>(i % distinct)], file);
        }
        reader->all.push_back(std::make_shared<Master>("m" + std::to_string(i), file.string()));
    }
    bench::runCommand("sync");

    const fs::path exportTarget = base / "export";
    const bench::CopyAgainstCp comparison(source, originals, base / "cp", true);
    auto exportSide = [&] {
        fs::create_directories(exportTarget);
        comparison.prepareSide();
        const auto start = std::chrono::steady_clock::now();
        exportFlat(reader, exportTarget);
        comparison.endSide();
        const double time = bench::secondsSince(start);
        comparison.clearSide(exportTarget);
        return time;
    };
    const auto ratios = comparison.run(state, "export", exportSide, count * static_cast<std::int64_t>(bytes));
    if (!ratios.empty())
        bench::reportTarget(state, figure, bench::Spread::of(ratios), bench::Goal::atMost, target);
    fs::remove_all(base);
    bench::runCommand("sync");
}

void SmallFilesAgainstCp(benchmark::State& state) {
    ExportAgainstCp(state, 20000, 100 * 1024, 20000, "small_files_ratio", 1.1);
}
void LargeFilesAgainstCp(benchmark::State& state) {
    ExportAgainstCp(state, 2000, 5 * 1024 * 1024, 40, "large_files_ratio", 1.15);
}
BENCHMARK(SmallFilesAgainstCp)->Iterations(16)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(LargeFilesAgainstCp)->Iterations(8)->UseManualTime()->Unit(benchmark::kSecond);

// N copies of one file name into one folder of a run's destination: IMG.JPG, IMG1.JPG, … IMG<N-1>.JPG,
// each made whole (written without a name and linked to the free name once complete) or, where the
// disk makes no file without a name, whole under a temporary name and renamed to the free one.
void CopiesOfOneNameIn(benchmark::State& state, bool unnamed) {
    const auto copies = state.range(0);
    const fs::path base = scratch(unnamed ? "whole-names" : "names");
    const fs::path source = base / "IMG.JPG";
    std::ofstream(source, std::ios::binary) << "jpeg";
    class Coordinator : public ConversionCoordinator {};
    struct Context : CoordinatorTaskContext {
        std::string description() const override { return "bench"; }
    } context;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path target = base / "out";
        fs::remove_all(target);
        Coordinator coordinator;
        const auto claim = DestinationClaim::claim(target, "FS");
        const auto destination = RunDestination::of(claim);
        if (!unnamed)
            destination->noteUnnamedFilesRefused();
        const DestinationFolder folder = destination->root();
        state.ResumeTiming();
        for (std::int64_t i = 0; i < copies; ++i) {
            FileKitCopyItemTask task(source, folder, false, CatalogObjectType::master);
            benchmark::DoNotOptimize(task.run(context, coordinator));
        }
        state.counters["attempts_per_copy"] =
            static_cast<double>(destination->freeNames().attempts()) / static_cast<double>(copies);
        state.PauseTiming();
        claim->abandon();
        state.ResumeTiming();
    }
    state.SetComplexityN(copies);
    fs::remove_all(base);
}
void CopiesOfOneName(benchmark::State& state) {
    CopiesOfOneNameIn(state, false);
}
void WholeCopiesOfOneName(benchmark::State& state) {
    CopiesOfOneNameIn(state, true);
}
BENCHMARK(CopiesOfOneName)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WholeCopiesOfOneName)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
