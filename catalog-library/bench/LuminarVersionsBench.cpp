// The Luminar versions and change detection over a generated 100,000-image Luminar AI catalog whose
// every fifth image carries an edit state in History (develop settings, a crop, two tools), read with
// disk reads off (no master file is opened).
//
// BM_Versions builds versions() on a fresh loaded reader (made outside the timing); BM_BareVersions
// runs the same statements bare through sqlite3 (the master statement, the current-state link and
// state rows, the user and EXIF attribute rows of each image) into plain structs and parses each
// state file with the house XML property-list reader. BM_VersionPairs alternates the two seven times
// and reports the ratios (target: at most 1.5) and the peak memory per version over the first build
// (target: at most 2 KB held per version; the peak bounds what is held).
//
// BM_FingerPrintAndNeedsSync times fingerPrint() and needsSync on it; BM_BareChangeCounters runs the
// counters statement and the two counts needsSync asks, bare.

#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

// One generated catalog, a database plus a History folder of state files, is built on the first
// call of catalog() and shared by all the benchmarks. The library side reaches it through
// loadedReader(), the bare side through readOnlyDatabase() and hand-written sqlite3 calls. The
// single benchmarks report absolute times. The pair benchmarks run both sides in turn inside one
// iteration, so a change in machine load tends to touch both, and pass one ratio per pair to
// reportRatios().
constexpr std::int64_t kImages = 100'000;
// Image ids 5, 10, 15 and so on get a state, which makes 20,000 state files for 100,000 images.
constexpr std::int64_t kEditedEvery = 5;

std::string stateText(std::int64_t seed) {
    using namespace quor::test;
    // The remainder is taken on whole numbers before the division: image 5 gives 0.5 and image 100
    // gives 0.3. Bases stay between 0 and 9.6.
    const double base = static_cast<double>(seed % 97) / 10;
    auto state = stateWithTools<LuminarAIState, LuminarAILayerState>(
        {developLayer<LuminarAILayerState>(
             {effect("MIPLRawDevelopCommonEffectID", {{"Exposure", valued(base)},
                                                      {"Contrast", valued(base + 1)},
                                                      {"Highlights", valued(base + 2)},
                                                      {"Shadows", valued(base + 3)},
                                                      {"Temperature", valued(5000 + base)},
                                                      {"Tint", valued(base)}})}),
         layer<LuminarAILayerState>(
             "GrainNewAdjustmentLayer",
             {effect("MIPLGrainNewEffect",
                     {{"Amount", valued(base)}, {"Roughness", valued(base)}, {"Size", valued(base)}})}),
         layer<LuminarAILayerState>("ExtendedColorAdjustmentLayer",
                                    {effect("MIPLSaturationEffect", {{"Saturation", valued(base)}})})});
    // The crop lies inside the image: 100 + 4000 is within the width of 6000, and 200 + 3000 is
    // within the height of 4000.
    LuminarStateCropInfo crop;
    crop.cropRectWidht = 4000;
    crop.cropRectHeight = 3000;
    crop.cropRectX = 100;
    crop.cropRectY = 200;
    crop.imageSizeWidht = 6000;
    crop.imageSizeHeight = 4000;
    crop.rotation = 0.01;
    state.cropDescription = crop;
    state.creationInfo = LuminarStateCreationInfo{"1234", "Mac", "1.5.1"};
    return state.stringRepresentation();
}

// Owns the temporary folder. The constructor does all the writing and the destructor deletes
// everything, so the object has to outlive every reader and connection opened on it.
struct BenchCatalog {
    fs::path folder;
    fs::path path;
    std::vector<std::string> stateFiles;

    BenchCatalog() {
        // The process id keeps two runs at the same time apart. The removal that follows clears
        // what an earlier process with the same id may have left behind.
        folder = fs::temp_directory_path() / ("quor-luminar-versions-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "History");
        // No preview cache: the versions go without a preview path on both sides.
        ::setenv("XDG_DATA_HOME", (folder / "no-data").c_str(), 1);
        path = folder / "Catalog.luminarai";
        // This writing connection is local to the constructor and is gone before catalog()
        // returns, so no reader or bare connection opens the catalog while it is still being
        // written.
        Database build(path);
        // Every record table is created except migrated_images, which is told apart by address
        // because the list holds pointers to the tables.
        for (const auto* table : luminar_columns::recordTables)
            if (table != &luminar_columns::migrated_images)
                build.execute(luminar_columns::createTableSQL(*table));
        // The indexes our empty catalogs carry on the columns rows are looked up by.
        for (const char* index :
             {"CREATE INDEX quor_idx_images_guid_wide_ch ON images (guid_wide_ch)",
              "CREATE INDEX quor_idx_image_user_attributes_out_id ON image_user_attributes (_out_id_int_64)",
              "CREATE INDEX quor_idx_image_exiv_attributes_out_id ON image_exiv_attributes (_out_id_int_64)",
              "CREATE INDEX quor_idx_image_history_state_proxy_image_id ON image_history_state_proxy "
              "(_image_id_int_64)",
              "CREATE INDEX quor_idx_paths_images_val_id ON paths_images (_val_id_int_64)"})
            build.execute(index);
        // One transaction covers all 440,003 rows: four for each image, two more for each edited
        // one, and three shared. Outside a transaction SQLite would commit every insert
        // separately, which would make the setup very slow.
        build.inTransaction(TransactionKind::immediate, [&](Database& d) {
            d.insert(LuminarSettings{1, 122});
            d.insert(LuminarVolume{1, "VOL-1", R"({"kMountPointSerializationKey":"/Volumes/Photos"})"});
            // All images are filed under this one path. Joined to the volume's mount point it
            // gives the folder that bareVersions() has as a literal, so the two have to change
            // together.
            d.insert(LuminarPath{1, 1, "2021/Trip"});
            // States are numbered without gaps, apart from the image ids: image 5 gets state 1 and
            // image 10 gets state 2.
            std::int64_t stateId = 0;
            for (std::int64_t id = 1; id <= kImages; ++id) {
                LuminarImages image{};
                image._id_int_64 = id;
                image.guid_wide_ch = "GUID-" + std::to_string(id);
                // Every fourth image gets a raw file name: image 4 is IMG_4.CR2 and image 5 is
                // IMG_5.jpg.
                image.path_wide_ch = "IMG_" + std::to_string(id) + (id % 4 == 0 ? ".CR2" : ".jpg");
                image.width = 6000;
                image.height = 4000;
                image.file_size_int_64 = 24'000'000;
                image.modification_date_int_64 = 1'620'000'000 + id;
                // Whole-number division groups the images into imports that share a date and an
                // index: ids 1 to 999 fall into import 0, ids 1000 to 1999 into import 1, and
                // image 100,000 is alone in import 100.
                image.import_date_int_64 = 1'620'000'000 + id / 1000;
                image.import_index = id / 1000;
                image.creation_date_int_64 = 1'619'000'000 + id;
                d.insert(image);
                LuminarImageUserAttributes user{};
                user._id_int_64 = id;
                user._out_id_int_64 = id;
                // Ratings and colors run from 0 to 5 and markers from 0 to 2, so unset and set
                // values both occur.
                user.rating = id % 6;
                user.color = id % 6;
                user.marker = id % 3;
                // These are the latest stamps in the catalog. The last image reaches
                // 1,620,200,000, which has to stay below kSince for the change detection
                // benchmarks to find nothing new.
                user.edit_date_int_64 = 1'620'100'000 + id;
                d.insert(user);
                d.insert(LuminarPathsImages{1, id});
                LuminarExifMetadata exif{};
                exif._id_int_64 = id;
                exif._out_id_int_64 = id;
                // Doubles from 100 at remainder 0 to 3200 at remainder 5.
                exif.iso_speed = static_cast<double>(100 << (id % 6));
                // Ranges from 1/30 to 1/1029 of a second.
                exif.shutter_speed = 1.0 / static_cast<double>(30 + id % 1000);
                exif.number = 4;
                exif.focal_len = 35;
                exif.camera_maker_wide_ch = "Canon";
                exif.camera_name_wide_ch = "Canon EOS R5";
                exif.camera_model_wide_ch = "EOS R5";
                exif.lens_pretty_name_wide_ch = "RF24-105mm F4 L IS USM";
                exif.date_time_int_64 = 1'600'000'000 + id;
                exif.is_full_filled_bool = true;
                exif.exiv_version = 2;
                d.insert(exif);
                // The other images get no state or link row at all, so the link lookup in
                // bareVersions() comes back without a row for them.
                if (id % kEditedEvery != 0)
                    continue;
                LuminarHistoryState state{};
                state._id_int_64 = ++stateId;
                state.name_wide_ch = "Edit";
                state.guid_wide_ch = "STATE-" + std::to_string(id);
                state.image_orientation_int_64 = 1;
                // A state that is not the original is what makes bareVersions() open and parse the
                // state file.
                state.original_bool = false;
                d.insert(state);
                // The link row and its state share one number, with the image id between them. The
                // final flag marks the state as current, which the link query asks for.
                d.insert(LuminarHistoryStateProxy{stateId, id, stateId, true});
                // The file is named after the state's guid, not the image's. bareVersions()
                // rebuilds the same name from guid_wide_ch.
                const fs::path file = folder / "History" / (state.guid_wide_ch + ".state");
                std::ofstream(file) << stateText(id);
                stateFiles.push_back(file.string());
            }
        });
        // Into the page cache before either side runs.
        for (const std::string& file : stateFiles) {
            std::ifstream in(file);
            benchmark::DoNotOptimize(std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
    // Runs at process exit, since the only instance is static. The error code overload reports a
    // failed removal instead of throwing out of a destructor.
    ~BenchCatalog() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// The first call builds the whole catalog, which takes long. Each benchmark therefore calls it
// before its timing loop, directly or through a helper.
BenchCatalog& catalog() {
    static BenchCatalog instance;
    return instance;
}

// Returns null when the reader cannot be made or does not load. BM_Versions turns that into a
// count of 0 and reports an error.
std::shared_ptr<LuminarCatalogHelper> loadedReader() {
    auto reader = LuminarCatalogHelper::make(catalog().path,
                                             {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                              CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    if (!reader || !reader->Load())
        return nullptr;
    return reader;
}

// The bare side's counterpart of a version: plain members filled by column position, without any
// conversion of dates or units.
struct BareVersion {
    std::int64_t id = 0, width = 0, height = 0, fileSize = 0, importDate = 0, creation = 0, rating = 0,
                 color = 0, marker = 0, pathId = 0, exifDate = 0;
    std::string uuid, name, path, stateUuid;
    // Starts as true so that an image without a current state skips the state file.
    bool stateIsOriginal = true;
    double numbers[12] = {};
    std::string texts[5];
    PropertyValue state;
};

// A NULL column becomes an empty string. The byte count is asked for after the text, so it is the
// length of the UTF-8 form just returned.
std::string text(sqlite3_stmt* statement, int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                 : std::string();
}

// Walks the master rows and, for each image, runs the four other statements by id, parsing the
// state file where there is one. The statements are prepared once and rebound for each image, so
// SQL compilation does not add up over 100,000 images.
std::size_t bareVersions(Database& db) {
    sqlite3* handle = db.handle();
    sqlite3_stmt* masters = nullptr;
    sqlite3_stmt* link = nullptr;
    sqlite3_stmt* state = nullptr;
    sqlite3_stmt* user = nullptr;
    sqlite3_stmt* exif = nullptr;
    // Copied into a string because a length of -1 makes sqlite3 read up to the terminating zero.
    const std::string query(LuminarCatalogHelperConstants::_masters_photoQuery);
    sqlite3_prepare_v2(handle, query.c_str(), -1, &masters, nullptr);
    sqlite3_prepare_v2(
        handle,
        "SELECT _state_id_int_64 FROM image_history_state_proxy WHERE _image_id_int_64 = ? AND current = 1",
        -1, &link, nullptr);
    sqlite3_prepare_v2(handle,
                       "SELECT guid_wide_ch, original_bool FROM img_history_states WHERE _id_int_64 = ?", -1,
                       &state, nullptr);
    // The star selects are read by fixed column numbers further down, so a change to the column
    // order of these tables has to be followed there.
    sqlite3_prepare_v2(handle, "SELECT * FROM image_user_attributes WHERE _out_id_int_64 = ?", -1, &user,
                       nullptr);
    sqlite3_prepare_v2(handle, "SELECT * FROM image_exiv_attributes WHERE _out_id_int_64 = ?", -1, &exif,
                       nullptr);
    // All rows are held until the function ends, so the cost of keeping every result in memory is
    // part of the bare time.
    std::vector<BareVersion> rows;
    const std::string folder = "/Volumes/Photos/2021/Trip/";
    const fs::path history = catalog().folder / "History";
    // The loop ends on anything but a row, including an error. A failure thus shows up as a count
    // that is too low, which BM_BareVersions checks.
    while (sqlite3_step(masters) == SQLITE_ROW) {
        BareVersion row;
        row.id = sqlite3_column_int64(masters, 0);
        row.uuid = text(masters, 1);
        row.name = text(masters, 2);
        row.width = sqlite3_column_int64(masters, 3);
        row.height = sqlite3_column_int64(masters, 4);
        row.fileSize = sqlite3_column_int64(masters, 5);
        row.importDate = sqlite3_column_int64(masters, 7);
        row.creation = sqlite3_column_int64(masters, 8);
        row.pathId = sqlite3_column_int64(masters, 13);
        row.path = folder + row.name;
        sqlite3_bind_int64(link, 1, row.id);
        if (sqlite3_step(link) == SQLITE_ROW) {
            // The state id is read while link still stands on its row, so link may be reset only
            // after this.
            sqlite3_bind_int64(state, 1, sqlite3_column_int64(link, 0));
            if (sqlite3_step(state) == SQLITE_ROW) {
                row.stateUuid = text(state, 0);
                row.stateIsOriginal = sqlite3_column_int64(state, 1) != 0;
            }
            // Each lookup is reset before its next use. Binding to a statement that has been
            // stepped and not reset is refused by sqlite3, and the previous image's id would stay
            // bound.
            sqlite3_reset(state);
        }
        sqlite3_reset(link);
        // For image 5 the state row gives STATE-5 and false, so History/STATE-5.state is read and
        // parsed. Images 1 to 4 skip this block.
        if (!row.stateIsOriginal) {
            std::ifstream file(history / (row.stateUuid + ".state"), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(file), {});
            row.state = PropertyList::read(std::string_view(bytes));
        }
        sqlite3_bind_int64(user, 1, row.id);
        if (sqlite3_step(user) == SQLITE_ROW) {
            row.rating = sqlite3_column_int64(user, 2);
            row.color = sqlite3_column_int64(user, 3);
            row.marker = sqlite3_column_int64(user, 4);
        }
        sqlite3_reset(user);
        sqlite3_bind_int64(exif, 1, row.id);
        if (sqlite3_step(exif) == SQLITE_ROW) {
            // The numbers come from columns 3 to 14, the texts below from 20 to 24, and the date
            // from 25.
            for (int i = 0; i < 12; ++i)
                row.numbers[i] = sqlite3_column_double(exif, 3 + i);
            for (int i = 0; i < 5; ++i)
                row.texts[i] = text(exif, 20 + i);
            row.exifDate = sqlite3_column_int64(exif, 25);
        }
        sqlite3_reset(exif);
        rows.push_back(std::move(row));
    }
    // The statements belong to the caller's connection and have to be finalized before it closes.
    // A statement that failed to prepare is null, which finalize ignores.
    for (auto* statement : {masters, link, state, user, exif})
        sqlite3_finalize(statement);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

// Opened read-only, so the bare side cannot alter the catalog that the other benchmarks share.
Database readOnlyDatabase() {
    Configuration readOnly;
    readOnly.readonly = true;
    return Database(catalog().path, readOnly);
}

void BM_Versions(benchmark::State& state) {
    catalog();
    std::size_t count = 0;
    for (auto _ : state) {
        // Making and loading the reader are left out of the time here, as is its destruction
        // below. Each iteration gets a new one, so no build can profit from what an earlier build
        // left in the reader.
        state.PauseTiming();
        auto reader = loadedReader();
        state.ResumeTiming();
        count = reader ? reader->versions(CancellationRef()).size() : 0;
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    // Guards against a fast result that comes from a failed load or a partial read. Only the count
    // of the last iteration is checked.
    if (count != static_cast<std::size_t>(kImages))
        state.SkipWithError("not every version built");
    state.counters["versions"] = static_cast<double>(count);
}
BENCHMARK(BM_Versions)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareVersions(benchmark::State& state) {
    catalog();
    Database db = readOnlyDatabase();
    std::size_t count = 0;
    for (auto _ : state)
        count = bareVersions(db);
    if (count != static_cast<std::size_t>(kImages))
        state.SkipWithError("not every row read");
    state.counters["versions"] = static_cast<double>(count);
}
BENCHMARK(BM_BareVersions)->Unit(benchmark::kMillisecond)->Iterations(3);

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the ratios by value because it sorts them, and needs at least one. With seven values the
// median is the fourth, at index 3. With an even count it would be the upper of the two middle
// values.
void reportRatios(benchmark::State& state, std::vector<double> ratios) {
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratioMin"] = ratios.front();
    state.counters["ratioMedian"] = ratios[ratios.size() / 2];
    state.counters["ratioMax"] = ratios.back();
}

void BM_VersionPairs(benchmark::State& state) {
    catalog();
    Database db = readOnlyDatabase();
    std::vector<double> ratios;
    double bytesPerVersion = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < 7; ++pair) {
            auto reader = loadedReader();
            // Memory is measured in the first pair only. Later pairs can reuse memory the process
            // already holds, which would hide what a build needs. The reader is loaded before the
            // reset, so its own memory counts towards the starting value.
            if (pair == 0)
                bench::resetPeakResident();
            const auto before = bench::peakResidentBytes();
            const auto start = std::chrono::steady_clock::now();
            const auto versions = reader->versions(CancellationRef());
            const double ours = seconds(start);
            // The divisor is at least 1, so an empty result does not divide by zero.
            if (pair == 0)
                bytesPerVersion = static_cast<double>(bench::peakResidentBytes() - before) /
                                  static_cast<double>(std::max<std::size_t>(1, versions.size()));
            const auto bareStart = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(bareVersions(db));
            // The library's time over the bare time: 3 seconds against 2 gives 1.5, and anything
            // above 1 means the library is slower.
            ratios.push_back(ours / seconds(bareStart));
        }
    }
    reportRatios(state, std::move(ratios));
    state.counters["peakBytesPerVersion"] = bytesPerVersion;
}
// A single iteration already holds all seven pairs. Its reported time covers both sides and the
// loading of readers, so the counters are the result to read.
BENCHMARK(BM_VersionPairs)->Unit(benchmark::kMillisecond)->Iterations(1);

// Adds up every value it reads, so that the caller gets one number depending on all three
// statements. The sum itself has no meaning.
std::int64_t bareChangeCounters(Database& db, double since) {
    sqlite3* handle = db.handle();
    std::int64_t sum = 0;
    const std::string counters(LuminarSynchronizationQuery::fingerprintCounters);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, counters.c_str(), -1, &statement, nullptr);
    // Adds however many columns the counters statement returns, so a counter added there is
    // included without a change here. A NULL counts as 0.
    if (sqlite3_step(statement) == SQLITE_ROW)
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            sum += sqlite3_column_int64(statement, column);
    sqlite3_finalize(statement);
    // Both counts take the same single parameter, the time since which to look. The statement
    // variable is free for reuse because it was finalized above and is again at the end of each
    // pass.
    for (const auto query :
         {LuminarSynchronizationQuery::addedMastersCount, LuminarSynchronizationQuery::editedMastersCount}) {
        const std::string sql(query);
        sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr);
        sqlite3_bind_double(statement, 1, since);
        if (sqlite3_step(statement) == SQLITE_ROW)
            sum += sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    return sum;
}

// Later than every change: needsSync goes past the equal fingerprint to both counts.
constexpr double kSince = 1'700'000'000;

void BM_FingerPrintAndNeedsSync(benchmark::State& state) {
    catalog();
    auto reader = loadedReader();
    // Starts as true, so the counter shows 0 only if needsSync really answered that nothing had
    // changed.
    bool changed = true;
    for (auto _ : state) {
        // Taken anew in each iteration and passed straight on, so both calls are timed together on
        // a reader that was loaded once.
        const auto fingerprint = reader->fingerPrint();
        changed = reader->needsSync(Date::since1970(kSince), fingerprint);
    }
    // A catalog at rest: 0 expected.
    state.counters["changed"] = changed ? 1 : 0;
}
BENCHMARK(BM_FingerPrintAndNeedsSync)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareChangeCounters(benchmark::State& state) {
    catalog();
    Database db = readOnlyDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(bareChangeCounters(db, kSince));
}
BENCHMARK(BM_BareChangeCounters)->Unit(benchmark::kMillisecond)->Iterations(5);

// Alternates fingerPrint() plus needsSync with the bare counters, seven times on one reader and
// one connection. Unlike BM_VersionPairs it needs no new reader for each pair.
void BM_ChangeDetectionPairs(benchmark::State& state) {
    catalog();
    auto reader = loadedReader();
    Database db = readOnlyDatabase();
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < 7; ++pair) {
            const auto start = std::chrono::steady_clock::now();
            // fingerPrint() is evaluated as an argument, so its time falls inside the measured
            // span, just as the counters statement does on the bare side.
            benchmark::DoNotOptimize(reader->needsSync(Date::since1970(kSince), reader->fingerPrint()));
            const double ours = seconds(start);
            const auto bareStart = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(bareChangeCounters(db, kSince));
            ratios.push_back(ours / seconds(bareStart));
        }
    }
    // The ratios are handed over after the loop, which runs once, so the counters describe exactly
    // seven pairs.
    reportRatios(state, std::move(ratios));
}
BENCHMARK(BM_ChangeDetectionPairs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
