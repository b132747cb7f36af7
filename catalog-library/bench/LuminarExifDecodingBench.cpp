// Every image_exiv_attributes row of a generated 100,000-image Luminar catalog decoded into records by
// column name (SELECT *, the columns looked up once per statement), against the bare sqlite3 step loop
// of the same statement reading the same 32 columns by position into a plain struct of the same
// fields (texts copied). The ratio is the records' time over the loop's (target: at most 1.5). Both
// read through one connection on a warm page cache. BM_AlternatingPairs runs the two in pairs,
// alternating which goes first, and reports the smallest, median and largest ratio of the pairs.

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

// Generates a catalog on disk, then times two ways of bringing its rows into memory: decodeRecords
// goes through the record layer, bareStepLoop through raw SQLite calls. Both take their connection
// from catalog(), whose first call builds the data, so the benchmarks call it ahead of their timed
// loops. Each reader returns its row count, and decodeRecords turns any decoding failure into
// zero. The two single-sided benchmarks report an error when the count is not kImages, while
// BM_AlternatingPairs times the same functions through seconds() and judges their median ratio.
constexpr std::int64_t kImages = 100'000;

// The catalog, made once and removed when the program ends.
struct BenchCatalog {
    fs::path folder;
    fs::path path;
    // The read-only connection both sides share. It has to be closed before the folder holding its
    // file is removed.
    std::unique_ptr<Database> db;

    BenchCatalog() {
        // The process id keeps two simultaneous runs apart, and the removal below clears what an
        // earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("quor-luminar-exif-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = folder / "Catalog.luminar";
        {
            // The writing connection lives only in this inner block, so it is gone before the file
            // is opened again read-only.
            Database build(path);
            build.execute(luminar_columns::createTableSQL(luminar_columns::image_exiv_attributes));
            // One transaction holds all the inserts; without it SQLite would commit every row on
            // its own, and the setup would take far longer.
            build.inTransaction(TransactionKind::immediate, [](Database& d) {
                // One row object is reused for all ids, so a field that varies must be assigned on
                // each pass, or it keeps the value of the previous id.
                LuminarExifMetadata row;
                for (std::int64_t id = 1; id <= kImages; ++id) {
                    row._id_int_64 = id;
                    row._out_id_int_64 = id;
                    // Cycles through six values from 100 to 3200: id 1 gives 200, id 5 gives 3200
                    // and id 6 gives 100 again.
                    row.iso_speed = static_cast<double>(100 << (id % 6));
                    row.shutter_speed = 1.0 / static_cast<double>(30 + id % 1000);
                    row.number = 1.8 + static_cast<double>(id % 10);
                    row.focal_len = static_cast<double>(18 + id % 200);
                    row.focal_len35mm = row.focal_len * 1.5;
                    // Runs from -1 to 1 in steps of a third: id 7 gives -1, id 10 gives 0 and id
                    // 13 gives 1.
                    row.ev = static_cast<double>(id % 7) / 3.0 - 1.0;
                    row.focal_len_min = 18;
                    row.focal_len_max = 200;
                    row.aperture = row.number;
                    row.focus_distance = static_cast<double>(id % 50) / 10.0;
                    row.bits_per_sample = 14;
                    row.white_balance = id % 2;
                    row.light_source = id % 4;
                    row.metering_mode = 5;
                    row.camera_maker_wide_ch = "Canon";
                    row.camera_name_wide_ch = "Canon EOS R5";
                    row.camera_model_wide_ch = "EOS R5";
                    // Ids divisible by three get a null here, 33,333 of the 100,000 rows, so both
                    // readers also take their null path for texts.
                    row.lens_maker_wide_ch = id % 3 == 0 ? std::nullopt : std::optional<std::string>("Canon");
                    row.lens_pretty_name_wide_ch = "RF24-105mm F4 L IS USM";
                    row.date_time_int_64 = 1'600'000'000 + id * 37;
                    row.is_raw_bool = id % 4 != 0;
                    row.analog_balance = "analog_balance: [1.0, 1.0, 1.0, 1.0]";
                    row.ad_tone_exposure = 0.25;
                    row.ad_tone_contrast = -0.1;
                    row.is_full_filled_bool = true;
                    row.exiv_version = 2;
                    d.insert(row);
                }
            });
        }
        Configuration readOnly;
        readOnly.readonly = true;
        db = std::make_unique<Database>(path, readOnly);
    }
    // Closes the connection first, then deletes the folder. The error code overload keeps a failed
    // deletion from throwing out of a destructor.
    ~BenchCatalog() {
        db.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// The function-local static is built on the first call and destroyed at normal program exit, so
// the benchmarks share one catalog whichever of them runs first.
BenchCatalog& catalog() {
    static BenchCatalog instance;
    return instance;
}

// The peer's row: the same fields, filled by position.
struct BareRow {
    std::int64_t id = 0, outId = 0, bitsPerSample = 0, whiteBalance = 0, whiteBalanceIndex = 0,
                 lightSource = 0, meteringMode = 0, dateTime = 0, exivVersion = 0;
    bool marked = false, isRaw = false, fullFilled = false;
    // Columns 3 to 14 in order, so values[i] comes from column 3 + i.
    double values[12] = {};
    double toneExposure = 0, toneContrast = 0;
    std::optional<std::string> texts[5];
    std::string analogBalance;
};

// Tells null from empty: a null column gives nullopt, an empty text an engaged empty string. The
// bytes are copied because SQLite's pointer is valid only until the next step or finalize, and the
// explicit length keeps any embedded zero byte.
std::optional<std::string> optionalText(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// A single failure makes the result 0, which the caller's row check then rejects. The fetched
// records are destroyed before the return, so freeing them is part of the measured time, as it is
// for the rows in bareStepLoop.
std::size_t decodeRecords() {
    auto fetched = luminar_records::fetch<LuminarExifMetadata>(*catalog().db);
    benchmark::DoNotOptimize(fetched.records.data());
    return fetched.failures.empty() ? fetched.records.size() : 0;
}

// Prepares and finalizes its statement on every call, so that cost is measured too. If preparing
// fails, the statement stays null, the loop ends at once and the count is 0. The column numbers
// are fixed here, so a change in the column order of selectSQL has to be followed by hand.
std::size_t bareStepLoop() {
    sqlite3* handle = catalog().db->handle();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, luminar_records::selectSQL<LuminarExifMetadata>().c_str(), -1, &statement,
                       nullptr);
    std::vector<BareRow> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        BareRow row;
        row.id = sqlite3_column_int64(statement, 0);
        row.marked = sqlite3_column_int64(statement, 1) != 0;
        row.outId = sqlite3_column_int64(statement, 2);
        for (int i = 0; i < 12; ++i)
            row.values[i] = sqlite3_column_double(statement, 3 + i);
        row.bitsPerSample = sqlite3_column_int64(statement, 15);
        row.whiteBalance = sqlite3_column_int64(statement, 16);
        row.whiteBalanceIndex = sqlite3_column_int64(statement, 17);
        row.lightSource = sqlite3_column_int64(statement, 18);
        row.meteringMode = sqlite3_column_int64(statement, 19);
        for (int i = 0; i < 5; ++i)
            row.texts[i] = optionalText(statement, 20 + i);
        row.dateTime = sqlite3_column_int64(statement, 25);
        row.isRaw = sqlite3_column_int64(statement, 26) != 0;
        // A null falls back to the same text the generator stores.
        row.analogBalance = optionalText(statement, 27).value_or("analog_balance: [1.0, 1.0, 1.0, 1.0]");
        row.toneExposure = sqlite3_column_double(statement, 28);
        row.toneContrast = sqlite3_column_double(statement, 29);
        row.fullFilled = sqlite3_column_int64(statement, 30) != 0;
        row.exivVersion = 2;
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

void BM_ExifRecordsByName(benchmark::State& state) {
    catalog(); // made before the timing
    std::size_t count = 0;
    for (auto _ : state)
        count = decodeRecords();
    // Looks at the last iteration's count, after the timing has ended.
    if (count != static_cast<std::size_t>(kImages))
        state.SkipWithError("not every row decoded");
    state.counters["rows"] = static_cast<double>(count);
}

void BM_BareStepByPosition(benchmark::State& state) {
    catalog();
    std::size_t count = 0;
    for (auto _ : state)
        count = bareStepLoop();
    if (count != static_cast<std::size_t>(kImages))
        state.SkipWithError("not every row read");
    state.counters["rows"] = static_cast<double>(count);
}

// Takes a plain function pointer so both sides are called the same way. DoNotOptimize keeps the
// call's result in use.
double seconds(std::size_t (*run)()) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(run());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_AlternatingPairs(benchmark::State& state) {
    catalog();
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < 15; ++pair) {
            double ours = 0;
            double peer = 0;
            // Even pairs start with the records and odd ones with the bare loop, so neither side
            // always profits from running second. With 15 pairs the records go first 8 times.
            if (pair % 2 == 0) {
                ours = seconds(decodeRecords);
                peer = seconds(bareStepLoop);
            } else {
                peer = seconds(bareStepLoop);
                ours = seconds(decodeRecords);
            }
            ratios.push_back(ours / peer);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratioMin"] = ratios.front();
    // One iteration gives 15 ratios, so index 7 of the sorted list is the true median, with seven
    // ratios on either side.
    state.counters["ratioMedian"] = ratios[ratios.size() / 2];
    state.counters["ratioMax"] = ratios.back();
    if (ratios[ratios.size() / 2] > 1.5)
        state.SkipWithError("decoding by name takes more than 1.5 times the bare loop");
}

} // namespace

BENCHMARK(BM_ExifRecordsByName)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareStepByPosition)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// A single iteration is enough, because the 15 pairs are repeated inside the loop body.
BENCHMARK(BM_AlternatingPairs)->Unit(benchmark::kMillisecond)->Iterations(1);
