// A generated source of 100,000 referenced masters, each with its version, converted into a new
// Lightroom Classic catalog through the coordinator (preparation, task building and every phase),
// against the bare insert of the same rows: every row the conversion added, read back beforehand and
// inserted by one prepared statement per table in one transaction on a fresh copy of the prepared
// empty catalog. Reports versions per second of the conversion and the peak resident growth of the
// conversion per version, above the source's own.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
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

// Converts the source into `folder`; the catalog made.
fs::path convert(const std::shared_ptr<IndexedReader>& reader, const fs::path& folder) {
    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    auto options = LightroomCatalogCreatorOptions::make("Bench", LRLibraryVersion::v10, folder.string());
    options.adjustDevelopSettingsUsingML = false;
    auto creator = LightroomCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {});
    bool completed = false;
    coordinator->exportCatalog([](const CatalogCreatorResult&) {})
        .subscribe([](const CatalogCreationState&) {}, [](std::exception_ptr) {}, [&] { completed = true; });
    executor->drain();
    setMainExecutor(nullptr);
    // A conversion that failed would otherwise be timed as a very fast one.
    if (!completed)
        throw std::runtime_error("the conversion did not complete");
    return *creator->databaseURL();
}

void BM_ConvertIntoLightroom(benchmark::State& state) {
    useBuildResources();
    setLocalizationTable({});
    const auto reader = makeSource();
    int run = 0;
    std::int64_t peakGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = benchFolder("convert" + std::to_string(run++));
        // Each repetition's own peak, above what the source (and the last repetition's heap) holds.
        bench::resetPeakResident();
        const auto before = bench::peakResidentBytes();
        state.ResumeTiming();
        convert(reader, folder);
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, bench::peakResidentBytes() - before);
        state.ResumeTiming();
    }
    state.counters["versions/s"] =
        benchmark::Counter(static_cast<double>(kVersions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_bytes_per_version"] = static_cast<double>(peakGrowth) / kVersions;
}

// Every row of the converted catalog that the empty catalog lacks, by table.
struct Rows {
    std::map<std::string, std::vector<std::string>> columns;
    std::map<std::string, std::vector<std::vector<DatabaseValue>>> values;
};

Rows addedRows(const fs::path& converted, const fs::path& empty) {
    Rows rows;
    Database db(converted);
    db.execute("ATTACH DATABASE ? AS empty", {empty.string()});
    std::vector<std::string> tables;
    db.forEachRow("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
                  [&](const Row& row) {
                      tables.push_back(row.get<std::string>(0));
                      return true;
                  });
    for (const auto& table : tables) {
        const std::string sql =
            "SELECT * FROM main.\"" + table + "\" EXCEPT SELECT * FROM empty.\"" + table + "\"";
        db.forEachRow(sql, {}, [&](const Row& row) {
            auto& names = rows.columns[table];
            if (names.empty())
                for (int c = 0; c < row.count(); ++c)
                    names.push_back(row.columnName(c));
            std::vector<DatabaseValue> values;
            for (int c = 0; c < row.count(); ++c)
                values.push_back(row.get<DatabaseValue>(c));
            rows.values[table].push_back(std::move(values));
            return true;
        });
    }
    return rows;
}

void BM_BareInsertOfTheSameRows(benchmark::State& state) {
    useBuildResources();
    setLocalizationTable({});
    const auto converted = convert(makeSource(), benchFolder("reference"));
    const auto emptyFolder = benchFolder("empty");
    const auto emptyOptions =
        LightroomCatalogCreatorOptions::make("Empty", LRLibraryVersion::v10, emptyFolder.string());
    fs::path empty;
    {
        LightroomCatalogCreator creator(emptyOptions);
        creator.prepare();
        creator.closeDatabases();
        empty = *creator.databaseURL();
    }
    const Rows rows = addedRows(converted, empty);
    std::size_t total = 0;
    for (const auto& [table, list] : rows.values)
        total += list.size();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto copy = benchFolder("bare" + std::to_string(run++)) / "copy.lrcat";
        fs::copy_file(empty, copy);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(copy.c_str(), &db);
        sqlite3_exec(
            db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -32768; BEGIN",
            nullptr, nullptr, nullptr);
        for (const auto& [table, list] : rows.values) {
            const auto& names = rows.columns.at(table);
            std::string sql = "INSERT OR REPLACE INTO \"" + table + "\" (";
            std::string marks;
            for (std::size_t c = 0; c < names.size(); ++c) {
                sql += (c ? ",\"" : "\"") + names[c] + "\"";
                marks += c ? ",?" : "?";
            }
            sql += ") VALUES (" + marks + ")";
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
                continue;
            }
            for (const auto& values : list) {
                for (std::size_t c = 0; c < values.size(); ++c) {
                    const auto index = static_cast<int>(c + 1);
                    const auto& storage = values[c].storage();
                    if (const auto* integer = std::get_if<std::int64_t>(&storage))
                        sqlite3_bind_int64(statement, index, *integer);
                    else if (const auto* real = std::get_if<double>(&storage))
                        sqlite3_bind_double(statement, index, *real);
                    else if (const auto* text = std::get_if<std::string>(&storage))
                        sqlite3_bind_text(statement, index, text->c_str(), static_cast<int>(text->size()),
                                          SQLITE_STATIC);
                    else if (const auto* blob = std::get_if<Bytes>(&storage))
                        sqlite3_bind_blob(statement, index, blob->data(), static_cast<int>(blob->size()),
                                          SQLITE_STATIC);
                    else
                        sqlite3_bind_null(statement, index);
                }
                sqlite3_step(statement);
                sqlite3_reset(statement);
            }
            sqlite3_finalize(statement);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.counters["rows"] = static_cast<double>(total);
    state.counters["versions/s"] =
        benchmark::Counter(static_cast<double>(kVersions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ConvertIntoLightroom)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareInsertOfTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
