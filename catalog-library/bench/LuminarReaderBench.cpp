// The Luminar master scan over a generated 100,000-image catalog with disk reads off
// (skipReadMetadataFromDisk, skipReadRawDataFromDisk: no master file is opened), against the bare
// sqlite3 run of the same master statement with the same per-master lookups (the current edit state
// through its link row, the EXIF row read whole) into plain structs with the master's path. The ratio
// is the scan's time over the loop's (target: at most 1.5); each scan runs on a fresh loaded reader,
// made outside the timing. The peak memory per master is the growth of the process's peak resident
// size over the first scan, divided by the masters. The pairs take turns at going first.

#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "core/bench/support/BenchTargets.h"
#include "core/bench/support/TimedPair.h"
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

// Ids run from 1 up to and including this count. BM_LuminarMasterScan and BM_BareMasterLoop both
// report an error unless their last pass returned exactly this many rows.
constexpr std::int64_t kImages = 100'000;

struct BenchCatalog {
    fs::path folder;
    fs::path path;

    // The process id in the folder name keeps two simultaneous runs apart. Systems reuse process
    // ids, so a folder left under the same name is cleared first. The build database is local, so
    // its lifetime ends with the constructor, before a reader or the bare loop opens the file.
    BenchCatalog() {
        folder = fs::temp_directory_path() / ("quor-luminar-reader-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = folder / "Catalog.luminar";
        Database build(path);
        for (const auto* table : luminar_columns::recordTables)
            if (table != &luminar_columns::migrated_images)
                build.execute(luminar_columns::createTableSQL(*table));
        // The indexes our empty catalogs carry on the columns rows are looked up by: without them each
        // per-master lookup scans its whole table on both sides, and the run times SQLite's scans.
        for (const char* index :
             {"CREATE INDEX quor_idx_images_guid_wide_ch ON images (guid_wide_ch)",
              "CREATE INDEX quor_idx_image_user_attributes_out_id ON image_user_attributes (_out_id_int_64)",
              "CREATE INDEX quor_idx_image_exiv_attributes_out_id ON image_exiv_attributes (_out_id_int_64)",
              "CREATE INDEX quor_idx_image_history_state_proxy_image_id ON image_history_state_proxy "
              "(_image_id_int_64)",
              "CREATE INDEX quor_idx_paths_images_val_id ON paths_images (_val_id_int_64)"})
            build.execute(index);
        // Six rows per image and three shared ones make 600,003 inserts. In one transaction they
        // share a single commit; otherwise SQLite would commit after each insert and the setup
        // would take far longer.
        build.inTransaction(TransactionKind::immediate, [](Database& d) {
            d.insert(LuminarSettings{4, 121});
            // Mount point, path row and file name together make a master's path: image 8 is
            // /Volumes/Photos/2021/Trip/IMG_8.CR2. bareScan holds the folder part as a constant,
            // so a change here or in the path row has to be repeated there.
            d.insert(LuminarVolume{1, "VOL-1", R"({"kMountPointSerializationKey":"/Volumes/Photos"})"});
            d.insert(LuminarPath{1, 1, "2021/Trip"});
            for (std::int64_t id = 1; id <= kImages; ++id) {
                LuminarImages image{};
                image._id_int_64 = id;
                image.guid_wide_ch = "GUID-" + std::to_string(id);
                image.path_wide_ch = "IMG_" + std::to_string(id) + (id % 4 == 0 ? ".CR2" : ".jpg");
                image.width = 6000;
                image.height = 4000;
                image.file_size_int_64 = 24'000'000;
                image.modification_date_int_64 = 1'620'000'000 + id;
                // Integer division puts images into import groups, with time and index taken from
                // the same quotient. Ids 1 to 999 fall in group 0, ids 1000 to 1999 in group 1,
                // and image 100,000 is alone in group 100.
                image.import_date_int_64 = 1'620'000'000 + id / 1000;
                image.import_index = id / 1000;
                image.creation_date_int_64 = 1'619'000'000 + id;
                d.insert(image);
                LuminarImageUserAttributes user{};
                user._id_int_64 = id;
                user._out_id_int_64 = id;
                user.rating = id % 6;
                user.edit_date_int_64 = 1'620'100'000 + id;
                d.insert(user);
                d.insert(LuminarPathsImages{1, id});
                LuminarExifMetadata exif{};
                exif._id_int_64 = id;
                exif._out_id_int_64 = id;
                // The shift cycles through 100, 200, 400, 800, 1600 and 3200. Image 8 has 8 % 6 =
                // 2, so its value is 100 << 2 = 400, and its rating above is 2 from the same
                // remainder.
                exif.iso_speed = static_cast<double>(100 << (id % 6));
                // Adding 30 keeps the divisor above zero when the id is a multiple of 1,000: image
                // 1000 gets 1/30 and image 999 gets 1/1029.
                exif.shutter_speed = 1.0 / static_cast<double>(30 + id % 1000);
                exif.number = 4;
                exif.focal_len = 35;
                exif.camera_maker_wide_ch = "Canon";
                exif.camera_name_wide_ch = "Canon EOS R5";
                exif.camera_model_wide_ch = "EOS R5";
                exif.lens_pretty_name_wide_ch = "RF24-105mm F4 L IS USM";
                exif.date_time_int_64 = 1'600'000'000 + id;
                exif.analog_balance = "analog_balance: [1.0, 1.0, 1.0, 1.0]";
                exif.is_full_filled_bool = true;
                exif.exiv_version = 2;
                d.insert(exif);
                LuminarHistoryState state{};
                state._id_int_64 = id;
                state.name_wide_ch = "Edit";
                state.guid_wide_ch = "STATE-" + std::to_string(id);
                state.image_orientation_int_64 = 1;
                d.insert(state);
                // Image, state and link share one id, and the state is marked current. The bare
                // loop's link query asks for current = 1, so it finds exactly one state for each
                // master.
                d.insert(LuminarHistoryStateProxy{id, id, id, true});
            }
        });
    }
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving a destructor would end the process. The instance is static, so this runs at normal
    // program exit.
    ~BenchCatalog() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// The catalog is built by the first call and shared by the three benchmarks. Each of them calls
// this before its timed loop, which keeps the generation out of the measurements.
BenchCatalog& catalog() {
    static BenchCatalog instance;
    return instance;
}

// A null result means that making the reader or loading it failed. BM_LuminarMasterScan turns that
// into a count of 0 and so into a reported error.
std::shared_ptr<LuminarCatalogHelper> loadedReader() {
    auto reader = LuminarCatalogHelper::make(catalog().path,
                                             {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                              CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    if (!reader || !reader->Load())
        return nullptr;
    return reader;
}

// Holds what the bare loop copies out for one master. stateIsOriginal starts as true, so a master
// with no current state row counts as unedited.
struct BareMaster {
    std::int64_t id = 0, width = 0, height = 0, fileSize = 0, importDate = 0, creation = 0, editDate = 0,
                 rating = 0, pathId = 0;
    std::string uuid, name, path, stateUuid;
    bool stateIsOriginal = true;
    std::int64_t exifDate = 0;
    double numbers[12] = {};
    std::string texts[5];
};

// The text is fetched before its length because sqlite3_column_text may convert the value, and the
// byte count has to describe the converted form. SQLite's buffer lasts only until the statement is
// stepped, reset or finalized, hence the copy. An SQL NULL becomes an empty string.
std::string text(sqlite3_stmt* statement, int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                 : std::string();
}

// Steps through the master statement once and runs three prepared lookups per row, so the SQL is
// compiled four times per scan and not once per master. The return value is the number of rows
// collected.
std::size_t bareScan(Database& db) {
    sqlite3* handle = db.handle();
    sqlite3_stmt* masters = nullptr;
    sqlite3_stmt* link = nullptr;
    sqlite3_stmt* state = nullptr;
    sqlite3_stmt* exif = nullptr;
    const std::string query(LuminarCatalogHelperConstants::_masters_photoQuery);
    sqlite3_prepare_v2(handle, query.c_str(), -1, &masters, nullptr);
    sqlite3_prepare_v2(
        handle,
        "SELECT _state_id_int_64 FROM image_history_state_proxy WHERE _image_id_int_64 = ? AND current = 1",
        -1, &link, nullptr);
    sqlite3_prepare_v2(handle,
                       "SELECT guid_wide_ch, original_bool FROM img_history_states WHERE _id_int_64 = ?", -1,
                       &state, nullptr);
    // Columns are read by position below, so the numbers 3 to 14, the texts 20 to 24 and the date
    // at 25 depend on the column order of the created table.
    sqlite3_prepare_v2(handle, "SELECT * FROM image_exiv_attributes WHERE _out_id_int_64 = ?", -1, &exif,
                       nullptr);
    std::vector<BareMaster> rows;
    const std::string folder = "/Volumes/Photos/2021/Trip/";
    // The loop ends on any result other than a row, so an error part way looks like the end of the
    // data. The row count returned is what lets BM_BareMasterLoop notice it.
    while (sqlite3_step(masters) == SQLITE_ROW) {
        BareMaster row;
        row.id = sqlite3_column_int64(masters, 0);
        row.uuid = text(masters, 1);
        row.name = text(masters, 2);
        row.width = sqlite3_column_int64(masters, 3);
        row.height = sqlite3_column_int64(masters, 4);
        row.fileSize = sqlite3_column_int64(masters, 5);
        row.importDate = sqlite3_column_int64(masters, 7);
        row.creation = sqlite3_column_int64(masters, 8);
        row.rating = sqlite3_column_int64(masters, 11);
        row.editDate = sqlite3_column_int64(masters, 12);
        row.pathId = sqlite3_column_int64(masters, 13);
        row.path = folder + row.name;
        // A statement has to be reset before it can be bound again. Each lookup is therefore reset
        // after its step whether or not it found a row, which readies it for the next master.
        sqlite3_bind_int64(link, 1, row.id);
        if (sqlite3_step(link) == SQLITE_ROW) {
            // The state id is read from the link's current row, so the link is reset only after
            // the state lookup is done.
            sqlite3_bind_int64(state, 1, sqlite3_column_int64(link, 0));
            if (sqlite3_step(state) == SQLITE_ROW) {
                row.stateUuid = text(state, 0);
                row.stateIsOriginal = sqlite3_column_int64(state, 1) != 0;
            }
            sqlite3_reset(state);
        }
        sqlite3_reset(link);
        sqlite3_bind_int64(exif, 1, row.id);
        if (sqlite3_step(exif) == SQLITE_ROW) {
            for (int i = 0; i < 12; ++i)
                row.numbers[i] = sqlite3_column_double(exif, 3 + i);
            for (int i = 0; i < 5; ++i)
                row.texts[i] = text(exif, 20 + i);
            row.exifDate = sqlite3_column_int64(exif, 25);
        }
        sqlite3_reset(exif);
        rows.push_back(std::move(row));
    }
    for (auto* statement : {masters, link, state, exif})
        sqlite3_finalize(statement);
    // Keeps the compiler from dropping the collected rows as unused, since the caller sees only
    // their count.
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

void BM_LuminarMasterScan(benchmark::State& state) {
    catalog();
    std::size_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = loadedReader();
        state.ResumeTiming();
        // Only the scan is timed: loading the reader before it and destroying the reader after it
        // both happen while the clock is paused. A fresh reader per pass means that nothing a
        // previous reader kept can shorten the scan.
        count = reader ? reader->masters(CancellationRef()).size() : 0;
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    if (count != static_cast<std::size_t>(kImages))
        state.SkipWithError("not every master read");
    state.counters["masters"] = static_cast<double>(count);
}

// The read-only connection is opened once, outside the loop, and reused by the passes, while the
// four statements are prepared and finalized inside each timed pass.
void BM_BareMasterLoop(benchmark::State& state) {
    catalog();
    Configuration readOnly;
    readOnly.readonly = true;
    Database db(catalog().path, readOnly);
    std::size_t count = 0;
    for (auto _ : state)
        count = bareScan(db);
    if (count != static_cast<std::size_t>(kImages))
        state.SkipWithError("not every row read");
    state.counters["masters"] = static_cast<double>(count);
}

void BM_AlternatingPairs(benchmark::State& state) {
    catalog();
    Configuration readOnly;
    readOnly.readonly = true;
    Database db(catalog().path, readOnly);
    std::vector<double> ratios;
    double bytesPerMaster = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < 9; ++pair) {
            // The reader is loaded before either side is timed, so loading counts neither towards
            // the scan's time nor towards its memory growth.
            auto reader = loadedReader();
            const auto ours = [&] {
                // Memory is measured in pair 0 only, where the scan goes first. Had the bare loop
                // gone first, memory it had freed could be reused by the scan and hide part of the
                // growth.
                if (pair == 0)
                    bench::resetPeakResident();
                const auto before = bench::peakResidentBytes();
                const auto start = std::chrono::steady_clock::now();
                const auto masters = reader->masters(CancellationRef());
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // The clock has already been read here, so the memory query is not timed. The
                // lower bound of 1 avoids a division by zero when the scan returns nothing.
                if (pair == 0)
                    bytesPerMaster = static_cast<double>(bench::peakResidentBytes() - before) /
                                     static_cast<double>(std::max<std::size_t>(1, masters.size()));
                return seconds;
            };
            const auto peer = [&] {
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(bareScan(db));
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            };
            // Ours first, then the loop first, so that neither side always finds the caches warm.
            const auto [ourSeconds, peerSeconds] = bench::timedPair(pair % 2 == 0, ours, peer);
            // With nine pairs the scan goes first in five (0, 2, 4, 6, 8) and the loop in four. A
            // ratio is taken within a pair, so a slow spell of the machine tends to weigh on both
            // sides.
            ratios.push_back(ourSeconds / peerSeconds);
        }
    }
    const auto spread = bench::Spread::of(ratios);
    state.counters["ratioMin"] = spread.min;
    state.counters["ratioMedian"] = spread.median;
    state.counters["ratioMax"] = spread.max;
    state.counters["peakBytesPerMaster"] = bytesPerMaster;
    bench::reportTarget(state, "ratio", spread, bench::Goal::atMost, 1.5);
}

} // namespace

BENCHMARK(BM_LuminarMasterScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareMasterLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
// One iteration is enough, because the nine pairs run inside it.
BENCHMARK(BM_AlternatingPairs)->Unit(benchmark::kMillisecond)->Iterations(1);
