// 100,000 referenced versions (one per master, in 100 folders of one volume) written by the Luminar
// master task and its migration follow-up through the coordinator's database phase on a prepared
// destination (the writer's two connections in WAL mode, one savepoint per task, the follow-up in a
// transaction of its own on the migration database), against bare prepared inserts of the same rows
// (per version: images, paths_images, image_user_attributes, image_exiv_attributes and
// migrated_images; once per folder: paths) in transactions of the runner's chunk size, and one
// migration transaction per version as the runner has it. Counter: versions per second.
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

// Measures how fast image rows get into a prepared catalog and its migration database, once
// through the conversion tasks and once through hand-written SQL. Both benchmarks start each
// iteration with timing paused, make a new folder and let preparedCreator set up the databases in
// it. The first queues one task per version and times runAllTasks; the second drops the creator,
// opens the two files itself and times its insert loop. Folder paths, file names and version ids
// follow the same patterns on both sides and must be changed together. main removes the common
// root folder at the end.
constexpr int kVersions = 100000;
// Version i belongs to folder i % kFolders, which gives each folder 1,000 versions.
constexpr int kFolders = 100;

// The result is the same throughout the process, so main can find the folder again for its
// cleanup.
fs::path benchRoot() {
    return fs::temp_directory_path() / ("luminar-master-bench-" + std::to_string(::getpid()));
}

// Deletes the named folder before creating it, so each iteration starts without the databases of
// an earlier one.
fs::path freshFolder(const std::string& name) {
    const auto folder = benchRoot() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::shared_ptr<LuminarCatalogCreator> preparedCreator(const fs::path& folder) {
    const auto options = LuminarCatalogCreatorOptions::make("Bench", folder.string());
    auto creator = LuminarCatalogCreator::create(&options);
    creator->prepare();
    return creator;
}

// The fixed pixel size equals the 4032 and 3024 written as literals in the bare images insert, so
// a change here belongs there as well.
struct BenchMaster : testing::FakeMaster {
    using FakeMaster::FakeMaster;
    std::optional<double> pixelWidth() const override { return 4032; }
    std::optional<double> pixelHeight() const override { return 3024; }
};

// Only builds the path text; no such folder is created on disk. Both 5 and 205 give
// "/Users/bench/Pictures/F5".
std::string folderOf(int i) {
    return "/Users/bench/Pictures/F" + std::to_string(i % kFolders);
}

// Masters and versions are appended in step, so index i in one list matches index i in the other.
// The runner benchmark relies on this when it builds its tasks.
std::shared_ptr<testing::FakeFullReader> source() {
    auto reader = std::make_shared<testing::FakeFullReader>();
    for (int i = 0; i < kVersions; ++i) {
        auto master =
            std::make_shared<BenchMaster>("M-" + std::to_string(i), "IMG_" + std::to_string(i) + ".jpg");
        // For i = 205 this is "/Users/bench/Pictures/F5/IMG_205.jpg".
        master->_masterPath = folderOf(i) + "/" + *master->_fileName;
        reader->_masters.push_back(master);
        reader->_versions.push_back(
            std::make_shared<testing::FakeVersion>("V-" + std::to_string(i), master->uuid(), true));
    }
    return reader;
}

// Only runAllTasks and the making of its result object lie between resuming and pausing the clock
// in the middle of the loop. Preparing the databases, building the source and queuing the tasks
// come before it, untimed.
void BM_MasterTasksThroughTheRunner(benchmark::State& state) {
    setLocalizationTable({});
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = freshFolder("runner");
        auto creator = preparedCreator(folder);
        auto reader = source();
        // The source is not read: the tasks carry their master and version, and the follow-up's
        // keyword and face questions then answer nothing, as for a source without either.
        auto coordinator = ConversionCoordinator::make(reader, creator);
        LuminarTaskContext context(CatalogType::Lightroom, LuminarAppVersion::luminar4,
                                   creator->entityGenerator(), creator->pathURL()->string(), false);
        for (int i = 0; i < kVersions; ++i)
            coordinator->add(LuminarMasterCreationTask(reader->_masters[i], reader->_versions[i], nullptr,
                                                       creator->entityGenerator(), true),
                             CoordinatorTaskType::coreTask);
        state.ResumeTiming();
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        // The cast hands the creator over as its DatabaseCatalogCreator base, which selects the
        // database form of runAllTasks.
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), context,
                                 Observer<CatalogCreationState>(), result);
        state.PauseTiming();
        // The coordinator was made with the creator, so it is released first, then the creator,
        // and only then is the folder with their files deleted.
        coordinator.reset();
        creator.reset();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    // kIsRate divides the total by the measured time: one iteration of 100,000 versions measured
    // at 4 seconds would show 25,000.
    state.counters["versions_per_second"] =
        benchmark::Counter(static_cast<double>(kVersions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The caller owns the handle and must close it. In WAL mode with synchronous NORMAL a commit is
// appended to the log without waiting for a disk flush, which matters here because the migration
// database gets one commit per version. A negative cache_size counts KiB, so -32768 allows 32 MiB.
sqlite3* openLikeTheWriter(const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY; "
                 "PRAGMA cache_size = -32768",
                 nullptr, nullptr, nullptr);
    return db;
}

// Everything up to ResumeTiming is setup, including the preparation of the six statements; the
// timed part is binding, stepping and the transactions. Values equal for all rows are literals in
// the SQL, so only the keys and texts are bound.
void BM_BarePreparedInserts(benchmark::State& state) {
    setLocalizationTable({});
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = freshFolder("bare");
        auto creator = preparedCreator(folder);
        const auto catalogPath = *creator->databaseURL();
        const auto migrationPath = *creator->migrationDatabaseURL();
        // The paths were copied out above, because the creator is given up here, before this
        // benchmark opens its own connections to the two files.
        creator.reset();
        sqlite3* db = openLikeTheWriter(catalogPath);
        sqlite3* migration = openLikeTheWriter(migrationPath);
        sqlite3_stmt *path = nullptr, *image = nullptr, *link = nullptr, *user = nullptr, *exif = nullptr,
                     *migrated = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO paths (_id_int_64, volume_id_int_64, path_wide_ch) VALUES (?, 2, ?)",
                           -1, &path, nullptr);
        sqlite3_prepare_v2(
            db,
            "INSERT INTO images (_id_int_64, marked_to_delete_bool, guid_wide_ch, path_wide_ch, width, "
            "height, file_size_int_64, modification_date_int_64, import_date_int_64, import_index, "
            "creation_date_int_64) VALUES (?, 0, ?, ?, 4032, 3024, 0, 1700000000, 0, 1, 0)",
            -1, &image, nullptr);
        // The first parameter is the folder's key, the second the image's key.
        sqlite3_prepare_v2(db, "INSERT INTO paths_images (_key_id_int_64, _val_id_int_64) VALUES (?, ?)", -1,
                           &link, nullptr);
        sqlite3_prepare_v2(
            db,
            "INSERT INTO image_user_attributes (_id_int_64, marked_to_delete_bool, _out_id_int_64, "
            "trash_bool, marker, color, rating, edit_date_int_64, opened_bool, origin_path_wide_ch, "
            "_trashed_date_int_64) VALUES (?, 0, ?, 0, 0, 0, 0, 1700000000, 0, '', 0)",
            -1, &user, nullptr);
        // Both parameters take the image's key; the remaining columns are the same for every row.
        sqlite3_prepare_v2(
            db,
            "INSERT INTO image_exiv_attributes (_id_int_64, marked_to_delete_bool, _out_id_int_64, "
            "iso_speed, shutter_speed, number, focal_len, focal_len35mm, ev, focal_len_min, "
            "focal_len_max, shutter_min, shutter_max, aperture, focus_distance, bits_per_sample, "
            "white_balance, white_balance_index, light_source, metering_mode, camera_maker_wide_ch, "
            "camera_name_wide_ch, camera_model_wide_ch, lens_maker_wide_ch, lens_pretty_name_wide_ch, "
            "date_time_int_64, is_raw_bool, analog_balance, ad_tone_exposure, ad_tone_contrast, "
            "is_full_filled_bool, exiv_version) VALUES (?, 0, ?, -1, -1, 0, -1, -1, -1, -1, -1, 0, 0, "
            "0, 0, 0, 0, 0, 0, -1, '', '', '', '', '', 0, 0, 'analog_balance: [1.0, 1.0, 1.0, 1.0]', "
            "0, 0, 0, 2)",
            -1, &exif, nullptr);
        sqlite3_prepare_v2(
            migration,
            "INSERT INTO migrated_images (_id_int_64, marked_to_delete_bool, guid_wide_ch, "
            "id_image_wide_ch, src_filename_wide_ch, src_version_name_wide_ch, iptc_wide_ch) VALUES "
            "(?, 0, ?, ?, ?, ?, NULL)",
            -1, &migrated, nullptr);
        // Generated ahead of the clock, so that making 100,000 random ids does not count as insert
        // time.
        std::vector<std::string> uuids;
        uuids.reserve(kVersions);
        for (int i = 0; i < kVersions; ++i)
            uuids.push_back(randomUUIDString());
        state.ResumeTiming();
        // SQLITE_TRANSIENT makes SQLite copy the text at once. That is needed because some callers
        // pass a temporary string, which is gone before the statement is stepped.
        const auto text = [](sqlite3_stmt* statement, int index, const std::string& value) {
            sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
        };
        // The reset makes the statement ready for its next row but keeps the old bindings, so
        // callers bind every parameter again before each step.
        const auto step = [](sqlite3_stmt* statement) {
            sqlite3_step(statement);
            sqlite3_reset(statement);
        };
        const int chunk = static_cast<int>(ConversionCoordinator::rowsPerCommit);
        int rows = 0;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Folder f gets key f + 1, and these rows go in first so that the links written later
        // point to existing folders.
        for (int f = 0; f < kFolders; ++f) {
            sqlite3_bind_int64(path, 1, f + 1);
            // Drops the leading slash: folder 5 is stored as "Users/bench/Pictures/F5".
            text(path, 2, folderOf(f).substr(1));
            step(path);
        }
        for (int i = 0; i < kVersions; ++i) {
            const std::int64_t key = i + 1;
            const std::string name = "IMG_" + std::to_string(i) + ".jpg";
            const std::string versionUuid = "V-" + std::to_string(i);
            sqlite3_bind_int64(image, 1, key);
            text(image, 2, versionUuid);
            text(image, 3, name);
            step(image);
            // The same key rule as for the folders above: version 205 links to key 6, the row of
            // F5.
            sqlite3_bind_int64(link, 1, i % kFolders + 1);
            sqlite3_bind_int64(link, 2, key);
            step(link);
            sqlite3_bind_int64(user, 1, key);
            sqlite3_bind_int64(user, 2, key);
            step(user);
            sqlite3_bind_int64(exif, 1, key);
            sqlite3_bind_int64(exif, 2, key);
            step(exif);
            // This transaction is on the other connection and another database file, so it can
            // open and commit while the catalog's longer transaction stays open.
            sqlite3_exec(migration, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_bind_int64(migrated, 1, key);
            // SQLITE_STATIC makes no copy, which holds because the uuids vector stays unchanged
            // until the statements are finalized. The fixed length needs each id to have 36
            // characters.
            sqlite3_bind_text(migrated, 2, uuids[i].data(), 36, SQLITE_STATIC);
            text(migrated, 3, versionUuid);
            text(migrated, 4, name);
            text(migrated, 5, "IMG_" + std::to_string(i));
            step(migrated);
            sqlite3_exec(migration, "COMMIT", nullptr, nullptr, nullptr);
            // Counts the four catalog rows of this version; the folder rows and the migration row
            // are left out. If the chunk were 1,000, a commit would follow every 250 versions.
            rows += 4;
            if (rows >= chunk) {
                rows = 0;
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            }
        }
        // Commits the rows since the last full chunk. A transaction is open here in any case,
        // because each commit in the loop is followed by a new BEGIN.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // Statements go before their connections, since sqlite3_close refuses to close one that
        // still has unfinalized statements. The files are deleted after that, all of it untimed.
        for (auto* statement : {path, image, link, user, exif, migrated})
            sqlite3_finalize(statement);
        sqlite3_close(db);
        sqlite3_close(migration);
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["versions_per_second"] =
        benchmark::Counter(static_cast<double>(kVersions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// Both benchmarks run a single iteration, as each one already writes all 100,000 versions into a
// newly prepared destination.
BENCHMARK(BM_MasterTasksThroughTheRunner)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BarePreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Written out instead of using the library's own main, so that the root folder can be removed once
// all benchmarks have finished.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // An unknown argument ends the program with 1 before any benchmark has created a folder.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each side removes its own catalog; the folder that held them goes too.
    std::error_code ignored;
    // With the error code overload a failed or needless removal does not throw, and the exit code
    // stays 0.
    fs::remove_all(benchRoot(), ignored);
    return 0;
}
