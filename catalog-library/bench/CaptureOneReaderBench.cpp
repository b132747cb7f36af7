// The Capture One master read over a generated 100,000-image catalog with disk reads off
// (skipReadMetadataFromDisk, skipReadRawDataFromDisk: no master file is opened), against the bare
// sqlite3 run of the same master statement with the same per-master metadata statement, into plain
// structs with the master's path. The ratio is the read's time over the loop's (target: at most 1.5);
// each read runs on a fresh loaded reader, made outside the timing. The peak memory per master is the
// growth of the process's peak resident size over the first read, divided by the masters.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "core/bench/support/BenchTargets.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;
namespace q = capture_one_sql_query;

// Times the library's master read and a hand-written sqlite3 loop over one temporary catalog,
// which the first benchmark to run builds and the rest share. The reader goes through
// loadedReader() and masters(), the loop through bareRead() on its own read-only connection. Two
// benchmarks time the sides separately and fail unless kImages masters come back; the third runs
// both in turn and reports their ratio. Each calls catalog() before its loop, so building the data
// is never timed.
constexpr std::int64_t kImages = 100'000;

struct BenchCatalog {
    fs::path folder;
    fs::path document;

    BenchCatalog() {
        // The process id keeps two runs at the same time from deleting each other's catalog.
        folder = fs::temp_directory_path() / ("quor-captureone-reader-bench-" + std::to_string(::getpid()));
        // A run that ended without its destructor may have left a folder under a reused process
        // id.
        fs::remove_all(folder);
        auto catalog = testing::CaptureOneFixture::catalog(folder, "Bench");
        auto& rows = catalog.rows();
        rows.addStandardRows();
        const auto location = rows.addPathLocation("/Volumes/Photos", "2021/Trip");
        // One transaction spans all inserts; outside it SQLite would commit each statement on its
        // own, which makes building 100,000 images far slower.
        rows.db().inTransaction(TransactionKind::immediate, [&](Database&) {
            for (std::int64_t index = 1; index <= kImages; ++index) {
                // Every fourth image is raw: index 4 gives IMG_4.CR2 with "RAW", index 5 gives
                // IMG_5.jpg with "JPEG". That makes 25,000 raw and 75,000 JPEG masters.
                const auto image =
                    rows.addImage("IMG_" + std::to_string(index) + (index % 4 == 0 ? ".CR2" : ".jpg"),
                                  location, index % 4 == 0 ? "RAW" : "JPEG");
                rows.addVariant(image);
            }
        });
        catalog.close();
        document = catalog.document();
    }
    ~BenchCatalog() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

BenchCatalog& catalog() {
    // Built on the first call and destroyed at normal program exit, which is when the folder goes
    // away.
    static BenchCatalog instance;
    return instance;
}

// Gives null when the helper can't be made or its Load() fails.
std::shared_ptr<CaptureOneCatalogHelper> loadedReader() {
    auto reader = SQLiteCatalogHelperBase::make<CaptureOneCatalogHelper>(
        catalog().document, {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                             CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    if (!reader || !reader->Load())
        return nullptr;
    return reader;
}

struct BareMaster {
    std::int64_t id = 0, entity = 0, variant = 0, width = 0, height = 0, fileSize = 0;
    double date = 0, rotation = 0;
    std::string name, format, path, title, caption, keywords;
};

// Copies the value, because SQLite's pointer is only good until the statement is stepped, reset or
// finalized. The text is fetched before its byte count, since fetching may convert the value and
// change its length. SQL NULL becomes an empty string.
std::string text(sqlite3_stmt* statement, int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                 : std::string();
}

// Finds a result column by name, or gives -1 if the statement has none. bareRead() does this once
// per statement, ahead of its row loop, so no names are compared per row.
int column(sqlite3_stmt* statement, std::string_view name) {
    for (int index = 0; index < sqlite3_column_count(statement); ++index) {
        if (name == sqlite3_column_name(statement, index))
            return index;
    }
    return -1;
}

// Steps the master statement and, for each row, runs the metadata statement on the same
// connection. Both are prepared once per call and reused for all rows, so preparing them counts in
// the measured time but is spread over 100,000 masters.
std::size_t bareRead(Database& db) {
    sqlite3* handle = db.handle();
    sqlite3_stmt* masters = nullptr;
    sqlite3_stmt* metadata = nullptr;
    const std::string master(q::rawValue(CaptureOneSQLQuery::MasterPhotoQuery));
    const std::string iptc(q::rawValue(CaptureOneSQLQuery::MasterMetaDataQuery));
    sqlite3_prepare_v2(handle, master.c_str(), -1, &masters, nullptr);
    sqlite3_prepare_v2(handle, iptc.c_str(), -1, &metadata, nullptr);
    const int id = column(masters, "modelId"), entity = column(masters, "Z_ENT"),
              variant = column(masters, "ZMASTERVARIANT_PK"), name = column(masters, "name"),
              type = column(masters, "type"), file = column(masters, "imagePath"),
              date = column(masters, "imageDate"), size = column(masters, "fileSize"),
              width = column(masters, "masterWidth"), height = column(masters, "masterHeight"),
              rotation = column(masters, "rotation");
    const int title = column(metadata, "title"), caption = column(metadata, "caption");
    std::vector<BareMaster> rows;
    // Every generated image lies in the one location the catalog constructor adds, so a fixed
    // prefix stands in for a location lookup. It must match the two arguments given to
    // addPathLocation().
    const std::string folder = "/Volumes/Photos/2021/Trip/";
    while (sqlite3_step(masters) == SQLITE_ROW) {
        BareMaster row;
        row.id = sqlite3_column_int64(masters, id);
        row.entity = sqlite3_column_int64(masters, entity);
        row.variant = sqlite3_column_int64(masters, variant);
        row.name = text(masters, name);
        row.format = text(masters, type);
        row.path = folder + text(masters, file);
        row.date = sqlite3_column_double(masters, date);
        row.fileSize = sqlite3_column_int64(masters, size);
        row.width = sqlite3_column_int64(masters, width);
        row.height = sqlite3_column_int64(masters, height);
        row.rotation = sqlite3_column_double(masters, rotation);
        // Parameters count from 1, while the column indexes above count from 0.
        sqlite3_bind_int64(metadata, 1, row.variant);
        // Only the first metadata row is used. A master without one keeps an empty title and
        // caption and still counts.
        if (sqlite3_step(metadata) == SQLITE_ROW) {
            row.title = title >= 0 ? text(metadata, title) : std::string();
            row.caption = caption >= 0 ? text(metadata, caption) : std::string();
        }
        // SQLite refuses to bind a statement that has been stepped and not reset, so without this
        // the next master's key would not take effect.
        sqlite3_reset(metadata);
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(masters);
    sqlite3_finalize(metadata);
    // Makes the filled rows count as used, so the compiler can't drop the work of building them.
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

void BM_CaptureOneMasterRead(benchmark::State& state) {
    catalog();
    std::size_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = loadedReader();
        state.ResumeTiming();
        // A reader that failed to load gives 0, which the check after the loop turns into a
        // benchmark error.
        count = reader ? reader->masters(CancellationRef()).size() : 0;
        state.PauseTiming();
        // Destroys the reader while the clock is stopped, so tearing it down is not charged to the
        // read.
        reader.reset();
        state.ResumeTiming();
    }
    // count holds the last iteration's result, so that is the one checked.
    if (count != static_cast<std::size_t>(kImages))
        state.SkipWithError("not every master read");
    state.counters["masters"] = static_cast<double>(count);
}

void BM_BareMasterLoop(benchmark::State& state) {
    catalog();
    Configuration readOnly;
    readOnly.readonly = true;
    // The file name follows from the name "Bench" given to the fixture. The connection is opened
    // once, outside the timing, and serves all iterations.
    Database db(catalog().document / "Bench.cocatalogdb", readOnly);
    std::size_t count = 0;
    for (auto _ : state)
        count = bareRead(db);
    if (count != static_cast<std::size_t>(kImages))
        state.SkipWithError("not every row read");
    state.counters["masters"] = static_cast<double>(count);
}

// Runs read and loop back to back, so a slow spell of the machine tends to touch both sides of a
// ratio. A read of 300 ms against a loop of 200 ms gives 1.5, just within the target.
void BM_AlternatingPairs(benchmark::State& state) {
    catalog();
    Configuration readOnly;
    readOnly.readonly = true;
    Database db(catalog().document / "Bench.cocatalogdb", readOnly);
    std::vector<double> ratios;
    double bytesPerMaster = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < 5; ++pair) {
            auto reader = loadedReader();
            // Done after the reader is loaded, so that building the catalog and loading don't hide
            // or inflate the growth. Only the first pair is measured, since later ones can reuse
            // memory that earlier ones released.
            if (pair == 0)
                bench::resetPeakResident();
            const auto before = bench::peakResidentBytes();
            const auto readStart = std::chrono::steady_clock::now();
            const auto masters = reader->masters(CancellationRef());
            const double ours =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
            // Taken before bareRead() runs, so the loop's own rows stay out of the figure. The max
            // avoids dividing by zero on an empty result; a growth of 50,000,000 bytes over
            // 100,000 masters gives 500.
            if (pair == 0)
                bytesPerMaster = static_cast<double>(bench::peakResidentBytes() - before) /
                                 static_cast<double>(std::max<std::size_t>(1, masters.size()));
            const auto loopStart = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(bareRead(db));
            const double peer =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
            ratios.push_back(ours / peer);
        }
    }
    // The front, middle and back below are minimum, median and maximum only once sorted; with five
    // ratios the median is index 2.
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratioMin"] = ratios.front();
    state.counters["ratioMedian"] = ratios[ratios.size() / 2];
    state.counters["ratioMax"] = ratios.back();
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.5);
    state.counters["peakBytesPerMaster"] = bytesPerMaster;
}

} // namespace

BENCHMARK(BM_CaptureOneMasterRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareMasterLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
// A single iteration is enough, as it already holds five pairs.
BENCHMARK(BM_AlternatingPairs)->Unit(benchmark::kMillisecond)->Iterations(1);
