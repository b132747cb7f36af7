// A generated source of 100,000 referenced masters, each with its version, converted into a new
// Lightroom Classic catalog through the coordinator (preparation, task building and every phase),
// against the bare insert of the same rows: every row the conversion added, read back once from a
// first conversion and inserted by one prepared statement per table in one transaction on a fresh
// copy of the prepared empty catalog. The two sides run in pairs that take turns at going first, so
// that neither always finds the caches warm; the ratio of each pair (ours / bare) is the figure, at
// most 1.5. Also reports versions per second of the conversion and the peak resident growth of the
// conversion per version, above the source's own.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/bench/support/AddedRows.h"
#include "catalog-library/bench/support/CompletedExport.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "core/Localization/Localized.h"
#include "core/bench/support/BenchTargets.h"
#include "core/bench/support/TimedPair.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <unistd.h>

namespace {

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

constexpr int kVersions = 100'000;
// Pairs of one conversion and one bare insert; the first conversion before them gives the rows.
constexpr int kPairs = 5;

fs::path benchRoot() {
    return fs::temp_directory_path() / ("lr-export-bench-" + std::to_string(::getpid()));
}

void removeBenchRoot() {
    std::error_code ignored;
    fs::remove_all(benchRoot(), ignored);
}

fs::path benchFolder(const std::string& name) {
    // The converted catalogs take hundreds of megabytes; none is left behind when the program ends.
    static const int registered = std::atexit(removeBenchRoot);
    (void)registered;
    const auto folder = benchRoot() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The test reader with its versions indexed by master, so that the source answers in constant time.
class IndexedReader : public FolderReader {
public:
    using HasVersions::versions;
    std::map<std::string, Versions> byMaster;
    std::optional<Versions> versions(const MasterDefinition& master) override {
        const auto found = byMaster.find(master.uuid());
        if (found == byMaster.end())
            return std::nullopt;
        return found->second;
    }
};

std::shared_ptr<IndexedReader> makeSource() {
    auto reader = std::make_shared<IndexedReader>();
    reader->rootFolderPaths = std::vector<std::string>{"/srv/photos"};
    reader->_masters.reserve(kVersions);
    reader->_versions.reserve(kVersions);
    for (int i = 0; i < kVersions; ++i) {
        const std::string uuid = "m" + std::to_string(i);
        auto master = std::make_shared<FolderMaster>(uuid, fs::path("/srv/photos") /
                                                               ("roll" + std::to_string(i / 1000)) /
                                                               ("IMG_" + std::to_string(i) + ".JPG"));
        master->_fileIsReference = true;
        reader->_masters.push_back(master);
        reader->_versions.push_back(std::make_shared<FakeVersion>("v" + std::to_string(i), uuid, true));
        reader->byMaster[uuid] = {reader->_versions.back()};
    }
    reader->info.photoCount = CatalogPhotoCount{0, kVersions, 0, 0, kVersions};
    reader->info.videoCount = CatalogVideoCount{};
    return reader;
}

// The writer's empty catalog comes from the build's resources unless told otherwise: `make bench`
// runs the program from the build folder, where no "resources" folder lies beside it.
void useBuildResources() {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
}

// A finished conversion: the catalog's database, and the writer and coordinator, which the caller
// lets go once the clock has stopped (what they then free is no part of the conversion).
struct Conversion {
    fs::path database;
    std::shared_ptr<LightroomCatalogCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
};

// Converts the source into `folder`.
Conversion convert(const std::shared_ptr<IndexedReader>& reader, const fs::path& folder) {
    auto options = LightroomCatalogCreatorOptions::make("Bench", LRLibraryVersion::v10, folder.string());
    options.adjustDevelopSettingsUsingML = false;
    auto creator = LightroomCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const ExportRun run = bench::completedExport(*coordinator, kVersions);
    return {*creator->databaseURL(), std::move(creator), std::move(coordinator)};
}

// The prepared empty catalog's database, as the writer leaves it before its first row.
fs::path emptyCatalog(const fs::path& folder) {
    const auto options =
        LightroomCatalogCreatorOptions::make("Empty", LRLibraryVersion::v10, folder.string());
    LightroomCatalogCreator creator(options);
    creator.prepare();
    creator.closeDatabases();
    return *creator.databaseURL();
}

// A copy of the first converted catalog goes to QUOR_BENCH_KEEP_CATALOG when that is set, so that
// a change to the writer can be shown to write the same rows (sqlite3 .dump before and after).
void keepCatalog(const fs::path& database) {
    if (const char* keep = std::getenv("QUOR_BENCH_KEEP_CATALOG"))
        fs::copy_file(database, keep, fs::copy_options::overwrite_existing);
}

void BM_ConvertIntoLightroomAgainstBareInserts(benchmark::State& state) {
    useBuildResources();
    setLocalizationTable({});
    const auto reader = makeSource();
    const auto empty = emptyCatalog(benchFolder("empty"));
    bench::AddedRows rows;
    {
        const auto reference = convert(reader, benchFolder("reference"));
        rows = bench::addedRows(reference.database, empty);
        keepCatalog(reference.database);
    }
    fs::remove_all(benchRoot() / "reference");
    int run = 0;
    std::int64_t peakGrowth = 0;
    std::vector<double> convertSeconds;
    std::vector<double> ratios;
    // Ours: one conversion, timed from its start to its completion, with its peak resident growth.
    const auto ours = [&] {
        const auto folder = benchFolder("convert" + std::to_string(run));
        bench::resetPeakResident();
        const auto before = bench::peakResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        auto conversion = convert(reader, folder);
        const double seconds = bench::seconds(std::chrono::steady_clock::now() - start);
        peakGrowth = std::max(peakGrowth, bench::peakResidentBytes() - before);
        conversion = {};
        fs::remove_all(folder);
        return seconds;
    };
    // The peer: the same rows inserted bare into a fresh copy of the empty catalog.
    const auto bare = [&] {
        const auto folder = benchFolder("bare" + std::to_string(run));
        const auto copy = folder / "copy.lrcat";
        fs::copy_file(empty, copy);
        const auto start = std::chrono::steady_clock::now();
        // The log goes into the catalog and the journal back to DELETE, as the writer's close does.
        bench::insertBare(rows, copy, {}, [](sqlite3* db) {
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr,
                         nullptr, nullptr);
        });
        const double seconds = bench::seconds(std::chrono::steady_clock::now() - start);
        fs::remove_all(folder);
        return seconds;
    };
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair, ++run) {
            const auto [ourSeconds, bareSeconds] = bench::timedPair(pair % 2 == 0, ours, bare);
            convertSeconds.push_back(ourSeconds);
            ratios.push_back(ourSeconds / bareSeconds);
        }
        state.SetIterationTime(bench::median(convertSeconds));
    }
    state.counters["rows"] = static_cast<double>(rows.total);
    state.counters["versions/s"] = static_cast<double>(kVersions) / bench::median(convertSeconds);
    state.counters["peak_bytes_per_version"] = static_cast<double>(peakGrowth) / kVersions;
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    bench::reportTarget(state, "ratio", bench::Spread::of(ratios), bench::Goal::atMost, 1.5);
}

BENCHMARK(BM_ConvertIntoLightroomAgainstBareInserts)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace
