// The folder export's copying against the system's own: 2,000 masters of 5 MB exported in the flat
// layout (through the coordinator, the file tasks and the file phase runner) against `cp -r` of the
// same files to the same disk, both measured in one run; and N copies of one file name into one folder
// (the free-name search must stay linear in N).

#include "catalog-library/Catalogs/CatalogInfo.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/FileManagerTasks.h"
#include "catalog-library/Catalogs/Folders/FoldersCatalogCreator.h"
#include "platform/Dispatch/Dispatch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

constexpr int kMasters = 2000;
constexpr std::size_t kMasterBytes = 5 * 1024 * 1024;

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

// A scratch folder beside the build (the same disk as the copies), removed at the end.
fs::path scratch(const std::string& name) {
    const fs::path path = fs::current_path() / ("folder-export-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void exportFlat(const std::shared_ptr<Reader>& reader, const fs::path& destination) {
    auto creator = FoldersCatalogCreator::make(FoldersCatalogCreatorOptions("Export", destination.string(), FolderLayoutType::Flat));
    auto coordinator = ConversionCoordinator::make(reader, creator);
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {});
    bool completed = false;
    std::int64_t copied = 0;
    coordinator->exportCatalog([&](const CatalogCreatorResult& result) { copied = result.masterCount().actual; })
        .subscribe([](const CatalogCreationState&) {}, [](std::exception_ptr) {}, [&] { completed = true; });
    mainQueue().drain();
    if (!completed || copied != static_cast<std::int64_t>(reader->all.size()))
        std::abort();
}

void FlatExportAgainstCp(benchmark::State& state) {
    mainQueue();
    const fs::path base = scratch("masters");
    const fs::path source = base / "source";
    fs::create_directories(source);
    auto reader = std::make_shared<Reader>();
    std::string bytes(kMasterBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 0; i < kMasters; ++i) {
        const fs::path file = source / ("IMG_" + std::to_string(10000 + i) + ".JPG");
        bytes[0] = static_cast<char>(i);
        std::ofstream(file, std::ios::binary) << bytes;
        reader->all.push_back(std::make_shared<Master>("m" + std::to_string(i), file.string()));
    }
    std::system("sync");

    double cpTotal = 0;
    double exportTotal = 0;
    bool cpFirst = true; // alternate, so that neither side always meets the other's dirty pages
    for (auto _ : state) {
        const fs::path cpTarget = base / "cp";
        const fs::path exportTarget = base / "export";
        double cp = 0;
        double exported = 0;
        auto runCp = [&] {
            const auto start = std::chrono::steady_clock::now();
            const std::string command = "cp -r '" + source.string() + "' '" + cpTarget.string() + "'";
            if (std::system(command.c_str()) != 0)
                state.SkipWithError("cp failed");
            cp = seconds(start);
        };
        auto runExport = [&] {
            fs::create_directories(exportTarget);
            const auto start = std::chrono::steady_clock::now();
            exportFlat(reader, exportTarget);
            exported = seconds(start);
        };
        if (cpFirst) {
            runCp();
            runExport();
        } else {
            runExport();
            runCp();
        }
        cpFirst = !cpFirst;
        state.SetIterationTime(exported);
        cpTotal += cp;
        exportTotal += exported;
        state.PauseTiming();
        fs::remove_all(cpTarget);
        fs::remove_all(exportTarget);
        std::system("sync");
        state.ResumeTiming();
    }
    state.counters["cp_s"] = cpTotal / static_cast<double>(state.iterations());
    state.counters["export_s"] = exportTotal / static_cast<double>(state.iterations());
    state.counters["ratio"] = exportTotal / cpTotal;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMasters * static_cast<std::int64_t>(kMasterBytes));
    fs::remove_all(base);
}
BENCHMARK(FlatExportAgainstCp)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// N copies of one file name into one folder: IMG.JPG, IMG1.JPG, … IMG<N-1>.JPG.
void CopiesOfOneName(benchmark::State& state) {
    const auto copies = state.range(0);
    const fs::path base = scratch("names");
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
        fs::create_directories(target);
        Coordinator coordinator;
        auto names = std::make_shared<FreeNameRegistry>();
        state.ResumeTiming();
        for (std::int64_t i = 0; i < copies; ++i) {
            FileKitCopyItemTask task(source, target, false, CatalogObjectType::master);
            task.freeNames = names;
            benchmark::DoNotOptimize(task.run(context, coordinator));
        }
        state.counters["attempts_per_copy"] = static_cast<double>(names->attempts()) / static_cast<double>(copies);
    }
    state.SetComplexityN(copies);
    fs::remove_all(base);
}
BENCHMARK(CopiesOfOneName)->RangeMultiplier(2)->Range(1250, 10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
