// The memory of a whole conversion: generated sources of 10,000, 50,000 and 100,000 referenced masters,
// each with its version, converted through the coordinator (preparation, task building and every
// phase) into a new Lightroom Classic catalog and into a new Photos library. For each size the peak
// resident size of the process during the conversion and its growth above what the process held
// before it (the source included) are reported; the figure is the growth per added version between
// 10,000 and 100,000 versions, in kilobytes (at most 2): what the conversion holds for each version
// it writes, without the fixed cost of the writer's template and caches.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/bench/support/CompletedExport.h"
#include "catalog-library/bench/support/ExportBenchSource.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "core/Localization/Localized.h"
#include "core/bench/support/BenchTargets.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

constexpr std::array<int, 3> kSizes = {10'000, 50'000, 100'000};
constexpr double kMiB = 1024.0 * 1024.0;

fs::path benchFolder(const std::string& name) {
    return bench::scratchFolder("conversion-memory-bench", name);
}

// The test reader with its versions indexed by master, so that the source answers in constant time.
class IndexedReader : public FolderReader {
public:
    using HasVersions::versions;
    std::unordered_map<std::string, Versions> byMaster;
    std::optional<Versions> versions(const MasterDefinition& master) override {
        const auto found = byMaster.find(master.uuid());
        if (found == byMaster.end())
            return std::nullopt;
        return found->second;
    }
};

// `count` referenced masters in folders of a thousand, one version each.
std::shared_ptr<IndexedReader> makeSource(int count, const fs::path& media) {
    auto reader = std::make_shared<IndexedReader>();
    reader->rootFolderPaths = std::vector<std::string>{media.string()};
    reader->_masters.reserve(static_cast<std::size_t>(count));
    reader->_versions.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string uuid = "m" + std::to_string(i);
        auto master = std::make_shared<FolderMaster>(uuid, media / std::to_string(i / 1000) /
                                                               ("IMG_" + std::to_string(i) + ".JPG"));
        master->_fileIsReference = true;
        reader->_masters.push_back(master);
        reader->_versions.push_back(std::make_shared<FakeVersion>("v" + std::to_string(i), uuid, true));
        reader->byMaster[uuid] = {reader->_versions.back()};
    }
    reader->info.photoCount = CatalogPhotoCount{0, count, 0, 0, count};
    reader->info.videoCount = CatalogVideoCount{};
    return reader;
}

// The writers' templates come from the build's resources unless told otherwise: `make bench` runs the
// program from the build folder, where no "resources" folder lies beside it.
void useBuildResources() {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
}

using MakeCreator = std::function<std::shared_ptr<CatalogCreator>(const fs::path& folder)>;

// Converts the source into `folder`; throws unless every version was written.
void convert(const std::shared_ptr<IndexedReader>& reader, const MakeCreator& make, const fs::path& folder,
             int count) {
    auto coordinator = ConversionCoordinator::make(reader, make(folder));
    const ExportRun run = bench::completedExport(*coordinator, count);
}

void measure(benchmark::State& state, const MakeCreator& make) {
    useBuildResources();
    setLocalizationTable({});
    // The masters are referenced where they are, and never read: the folder stays empty.
    const auto media = benchFolder("media");
    std::array<double, kSizes.size()> growth{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < kSizes.size(); ++i) {
            const int count = kSizes[i];
            auto reader = makeSource(count, media);
            const auto folder = benchFolder("convert" + std::to_string(count));
            bench::resetPeakResident();
            const auto before = bench::peakResidentBytes();
            const auto start = std::chrono::steady_clock::now();
            convert(reader, make, folder, count);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto peak = bench::peakResidentBytes();
            growth[i] = static_cast<double>(peak - before);
            const std::string size = std::to_string(count / 1000) + "k";
            state.counters["peak_MB_" + size] = static_cast<double>(peak) / kMiB;
            state.counters["growth_MB_" + size] = growth[i] / kMiB;
            state.counters["versions/s_" + size] = count / seconds;
            fs::remove_all(folder);
        }
    }
    const double perAdded = (growth.back() - growth.front()) / (kSizes.back() - kSizes.front()) / 1024.0;
    bench::reportTarget(state, "kb_per_added_version", bench::Spread::of(perAdded), bench::Goal::atMost, 2.0);
}

void BM_ConversionMemoryIntoLightroom(benchmark::State& state) {
    measure(state, [](const fs::path& folder) -> std::shared_ptr<CatalogCreator> {
        auto options = LightroomCatalogCreatorOptions::make("Bench", LRLibraryVersion::v10, folder.string());
        options.adjustDevelopSettingsUsingML = false;
        return LightroomCatalogCreator::create(&options);
    });
}

void BM_ConversionMemoryIntoPhotos(benchmark::State& state) {
    measure(state, [](const fs::path& folder) -> std::shared_ptr<CatalogCreator> {
        auto options = NewApplePhotosCatalogCreatorOptions::make("Bench", folder.string());
        return NewApplePhotosCatalogCreator::create(&options);
    });
}

BENCHMARK(BM_ConversionMemoryIntoLightroom)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ConversionMemoryIntoPhotos)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
