// A generated source of 100,000 referenced masters, each with its version, converted into a new Photos
// library through the coordinator (preparation, the export's phases and every filed task, the derivative
// previews included), against bare prepared inserts of the same rows: every row the conversion added to
// the library's database, read back beforehand and inserted by one prepared statement per table in one
// transaction on a fresh copy of the prepared empty library. The two sides alternate in pairs; reported
// are the conversion's versions per second and the min, median and max of the per-pair ratio.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/bench/support/AddedRows.h"
#include "catalog-library/bench/support/CompletedExport.h"
#include "catalog-library/bench/support/ExportBenchSource.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Localization/Localized.h"
#include "core/bench/support/BenchTargets.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <unistd.h>

namespace {

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

constexpr int kVersions = 100'000;
constexpr int kPairs = 3;

fs::path benchFolder(const std::string& name) {
    return bench::scratchFolder("photos-export-bench", name);
}

using bench::IndexedReader;

// kVersions masters in folders of a thousand, one version each, all pointing to one small file on disk.
std::shared_ptr<IndexedReader> makeSource(const fs::path& file) {
    auto reader = std::make_shared<IndexedReader>();
    reader->type = CatalogType::Lightroom;
    reader->url = benchFolder("source") / "source.lrcat";
    reader->_masters.reserve(kVersions);
    reader->_versions.reserve(kVersions);
    for (int i = 0; i < kVersions; ++i) {
        const std::string uuid = "m" + std::to_string(i);
        auto master = std::make_shared<FakeMaster>(uuid, "IMG_" + std::to_string(i) + ".JPG");
        master->_masterPath = file.string();
        auto version = std::make_shared<FakeVersion>("v" + std::to_string(i), uuid, true);
        version->_pixelWidth = 4032;
        version->_pixelHeight = 3024;
        reader->_masters.push_back(master);
        reader->_versions.push_back(version);
        reader->byMaster[uuid] = {version};
    }
    return reader;
}

// The writer's template comes from the build's resources unless told otherwise: `make bench` runs the
// program from the build folder, where no "resources" folder lies beside it.
void useBuildResources() {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
}

// Converts the source into `folder` with the media referenced; the library's database.
fs::path convert(const std::shared_ptr<IndexedReader>& reader, const fs::path& folder) {
    auto options = NewApplePhotosCatalogCreatorOptions::make("Bench", folder.string());
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const ExportRun run = bench::completedExport(*coordinator);
    return *creator->databaseURL();
}

// The prepared empty library's database, as the writer leaves it before its first row.
fs::path emptyLibrary(const fs::path& folder) {
    const auto options = NewApplePhotosCatalogCreatorOptions::make("Empty", folder.string());
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    creator->prepare();
    const auto path = *creator->databaseURL();
    creator.reset();
    // The copies are of the file alone: its log goes into it first.
    Database db(path);
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    return path;
}

void BM_ConvertIntoPhotosAgainstBareInserts(benchmark::State& state) {
    useBuildResources();
    setLocalizationTable({});
    const auto file = benchFolder("media") / "IMG.JPG";
    std::ofstream(file) << std::string(1000, 'x');
    const auto reader = makeSource(file);
    const auto empty = emptyLibrary(benchFolder("empty"));
    // The bare side's rows are those of the first conversion.
    bench::AddedRows rows;
    std::vector<double> convertSeconds;
    std::vector<double> ratios;
    int run = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair, ++run) {
            const auto folder = benchFolder("convert" + std::to_string(run));
            auto start = std::chrono::steady_clock::now();
            const auto converted = convert(reader, folder);
            const double converting = bench::seconds(std::chrono::steady_clock::now() - start);
            state.PauseTiming();
            if (rows.total == 0)
                rows = bench::addedRows(converted, empty);
            fs::remove_all(folder);
            const auto copy = benchFolder("bare" + std::to_string(run)) / "Photos.sqlite";
            fs::copy_file(empty, copy);
            state.ResumeTiming();
            start = std::chrono::steady_clock::now();
            bench::insertBare(rows, copy, [](sqlite3* db) {
                // The template's triggers call these; the writer registers them answering NULL.
                for (const auto name : NewApplePhotosDatabaseTask::triggerFunctions)
                    sqlite3_create_function(
                        db, std::string(name).c_str(), -1, SQLITE_UTF8, nullptr,
                        [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_null(c); }, nullptr,
                        nullptr);
            });
            const double inserting = bench::seconds(std::chrono::steady_clock::now() - start);
            state.PauseTiming();
            fs::remove_all(copy.parent_path());
            state.ResumeTiming();
            convertSeconds.push_back(converting);
            ratios.push_back(converting / inserting);
        }
    }
    state.counters["rows"] = static_cast<double>(rows.total);
    std::vector<double> rates;
    for (const double seconds : convertSeconds)
        rates.push_back(static_cast<double>(kVersions) / seconds);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = bench::median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    quor::bench::reportTarget(state, "versions/s", quor::bench::Spread::of(rates), quor::bench::Goal::atLeast,
                              2000);
}

BENCHMARK(BM_ConvertIntoPhotosAgainstBareInserts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
