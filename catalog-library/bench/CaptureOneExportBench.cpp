// A generated source of 100,000 photo versions converted into a new Capture One v21 catalog through
// the coordinator (preparation, the export's passes and every filed task) with the masters referenced
// where they lie, against bare prepared inserts of the same rows: every row the conversion added to
// the catalog's database, read back beforehand and inserted by one prepared statement per table in
// one transaction on a fresh copy of the prepared empty catalog. Four masters in five carry one
// version, the fifth version is a second version of the master before it; the masters are hard links
// to a small JPEG, in folders of a thousand. The conversion's clock stops at its completion: the
// writer and coordinator are let go after it (their teardown is reported apart). The two sides
// alternate in pairs, taking turns at going first; reported are the conversion's versions per second
// and the min, median and max of the per-pair ratio.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/bench/support/AddedRows.h"
#include "catalog-library/bench/support/CompletedExport.h"
#include "catalog-library/bench/support/ExportBenchSource.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Imaging/CGImage.h"
#include "core/Localization/Localized.h"
#include "core/bench/support/BenchTargets.h"
#include "core/bench/support/TimedPair.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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
constexpr int kPairs = 6;

fs::path benchFolder(const std::string& name) {
    return bench::scratchFolder("captureone-export-bench", name);
}

using bench::IndexedReader;

struct Picture final : FakeMaster {
    using FakeMaster::FakeMaster;
    bool fileIsReference() const override { return true; }
};

std::shared_ptr<IndexedReader> makeSource(const fs::path& pictures) {
    const fs::path picture = pictures / "picture.JPG";
    if (!CGImage::blank(64, 48)->writeJPEG(picture, false, false, 0.8))
        throw std::runtime_error("the source picture was not written");
    auto reader = std::make_shared<IndexedReader>();
    reader->type = CatalogType::Lightroom;
    reader->url = benchFolder("source") / "source.lrcat";
    std::shared_ptr<Picture> master;
    for (int i = 0; i < kVersions; ++i) {
        const std::string id = std::to_string(i);
        if (i % 5 != 4) {
            const fs::path folder = pictures / std::to_string(i / 1000);
            // A file takes only so many links: each folder links to a copy of its own.
            const fs::path original = folder / "original.JPG";
            if (fs::create_directories(folder))
                fs::copy_file(picture, original);
            const fs::path file = folder / ("IMG_" + id + ".JPG");
            fs::create_hard_link(original, file);
            master = std::make_shared<Picture>("M-" + id, file.filename().string());
            master->_masterPath = file.string();
            reader->_masters.push_back(master);
        }
        auto version = std::make_shared<FakeVersion>("V-" + id, master->uuid(), i % 5 != 4);
        version->_pixelWidth = 64;
        version->_pixelHeight = 48;
        reader->_versions.push_back(version);
        reader->byMaster[master->uuid()].push_back(version);
    }
    return reader;
}

// The writer's template comes from the build's resources unless told otherwise: `make bench` runs the
// program from the build folder, where no "resources" folder lies beside it.
void useBuildResources() {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
}

CatalogCreatorOptions benchOptions(const std::string& name, const fs::path& folder) {
    auto options =
        CaptureOneCatalogCreatorOptions::make(name, CaptureOneLibraryVersion::v21, folder.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = false;
    return options;
}

// A copy of the first converted catalog goes to QUOR_BENCH_KEEP_CATALOG when that is set, so that
// a change to the writer can be shown to write the same rows (sqlite3 .dump before and after).
void keepCatalog(const fs::path& database) {
    if (const char* keep = std::getenv("QUOR_BENCH_KEEP_CATALOG"))
        fs::copy_file(database, keep, fs::copy_options::overwrite_existing);
}

// A finished conversion: the catalog's database, and the writer and coordinator, which the caller
// lets go once the clock has stopped. The run ends with its completion; what the two then free
// (the identifiers of every row written, the source's index) is no part of the conversion, and the
// bare side's rows are freed outside its clock as well.
struct Conversion {
    fs::path database;
    std::shared_ptr<CaptureOneCatalogCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
};

// Converts the source into `folder`.
Conversion convert(const std::shared_ptr<IndexedReader>& reader, const fs::path& folder) {
    const auto options = benchOptions("Bench", folder);
    auto creator = CaptureOneCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const ExportRun run = bench::completedExport(*coordinator, kVersions);
    return {*creator->databaseURL(), std::move(creator), std::move(coordinator)};
}

// The prepared empty catalog's database, as the writer leaves it before its first row.
fs::path emptyCatalog(const fs::path& folder) {
    const auto options = benchOptions("Empty", folder);
    auto creator = CaptureOneCatalogCreator::create(&options);
    creator->prepare();
    const auto path = *creator->databaseURL();
    creator->closeDatabases();
    creator.reset();
    return path;
}

using bench::AddedRows;
using bench::addedRows;

// The rows inserted into `copy` with automatic checkpoints off, as the runner keeps them; its log
// then goes into the database, as the writer's close does.
void insertTheRowsBare(const AddedRows& rows, const fs::path& copy) {
    bench::insertBare(
        rows, copy,
        [](sqlite3* db) { sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr); },
        [](sqlite3* db) {
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr,
                         nullptr, nullptr);
        });
}

using bench::median;
using bench::seconds;

void BM_ConvertIntoCaptureOneAgainstBareInserts(benchmark::State& state) {
    useBuildResources();
    setLocalizationTable({});
    const auto reader = makeSource(benchFolder("pictures"));
    const auto empty = emptyCatalog(benchFolder("empty"));
    // The bare side's rows are those of the first conversion.
    AddedRows rows;
    std::vector<double> convertSeconds;
    std::vector<double> teardownSeconds;
    std::vector<double> ratios;
    int run = 0;
    // One conversion, timed; its rows kept for the bare side when it is the first.
    const auto convertOnce = [&] {
        const auto folder = benchFolder("convert" + std::to_string(run));
        auto start = std::chrono::steady_clock::now();
        auto conversion = convert(reader, folder);
        const double converting = seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        const auto converted = conversion.database;
        conversion = {};
        teardownSeconds.push_back(seconds(std::chrono::steady_clock::now() - start));
        if (rows.total == 0) {
            rows = addedRows(converted, empty);
            keepCatalog(converted);
        }
        fs::remove_all(folder);
        state.ResumeTiming();
        return converting;
    };
    // The same rows inserted bare into a fresh copy of the empty catalog, timed.
    const auto insertOnce = [&] {
        state.PauseTiming();
        const auto copy = benchFolder("bare" + std::to_string(run)) / "Bare.cocatalogdb";
        fs::copy_file(empty, copy);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        insertTheRowsBare(rows, copy);
        const double inserting = seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        fs::remove_all(copy.parent_path());
        state.ResumeTiming();
        return inserting;
    };
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair, ++run) {
            // The bare side needs the first conversion's rows; after it the sides take turns at going
            // first, so that neither always finds the caches warm.
            const auto [converting, inserting] = bench::timedPair(pair % 2 == 0, convertOnce, insertOnce);
            convertSeconds.push_back(converting);
            ratios.push_back(converting / inserting);
        }
    }
    state.counters["rows"] = static_cast<double>(rows.total);
    // What letting the writer and coordinator go took after each conversion, outside its clock.
    state.counters["teardown_s"] = median(teardownSeconds);
    state.counters["versions/s"] = static_cast<double>(kVersions) / median(convertSeconds);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.5);
}

BENCHMARK(BM_ConvertIntoCaptureOneAgainstBareInserts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
