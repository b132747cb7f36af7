// 100,000 single-row tasks of the Photos writer (50,000 keywords, 50,000 import sessions) through the
// coordinator's database phase on a prepared library (the writer's own connection: WAL, synchronous
// NORMAL, the trigger functions registered; the writer's savepoint procedure around each task),
// against bare prepared inserts of the same rows into another prepared library, in transactions of
// the runner's chunk size. The two sides alternate in pairs; each side's timed region holds its
// inserts alone: the preparation, the filing of the tasks, the closing checkpoint and the destruction
// of what the run built (the coordinator's tasks, the entity generator) stay outside, as the bare
// side's statements and connection do. Counters: rows per second of each side (medians), and the
// min, median and max of the per-pair ratio of wall and of process CPU time.
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosRowTasks.h"
#include "catalog-library/bench/support/ExportBenchSource.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quor;
namespace fs = std::filesystem;

constexpr int kRows = 100000;
constexpr int kPairs = 3;

struct Session : ImportSessionDefinition {
    explicit Session(std::string uuid) : _uuid(std::move(uuid)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<Date> importDate() const override { return Date::sinceReferenceDate(700'000'000.5); }
    std::string _uuid;
};

fs::path benchFolder(const std::string& name) {
    return bench::scratchFolder("photos-writer-bench", name);
}

std::shared_ptr<NewApplePhotosCatalogCreator> preparedCreator(const fs::path& folder) {
    const auto options = NewApplePhotosCatalogCreatorOptions::make("Bench", folder.string());
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    creator->prepare();
    return creator;
}

double processCPUSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and process CPU seconds of one timed region.
struct Seconds {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
public:
    Stopwatch() : _wall(std::chrono::steady_clock::now()), _cpu(processCPUSeconds()) {}
    Seconds elapsed() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - _wall).count(),
                processCPUSeconds() - _cpu};
    }

private:
    std::chrono::steady_clock::time_point _wall;
    double _cpu;
};

// The writer's pass: the tasks filed, then the database phase timed.
Seconds runnerPass(const fs::path& folder) {
    auto creator = preparedCreator(folder);
    auto coordinator = ConversionCoordinator::make(std::make_shared<testing::FakeFullReader>(), creator);
    NewApplePhotosTaskContext context(CatalogType::Aperture, creator->entityGenerator(),
                                      creator->databaseURL()->parent_path().string(), false, false,
                                      creator->pk());
    coordinator->add(NewApplePhotosDatabaseTask(NewApplePhotosDatabaseTask::DatabaseAction::remove),
                     CoordinatorTaskType::coreTask);
    for (int i = 0; i < kRows / 2; ++i) {
        coordinator->add(NewApplePhotosKeywordTask(
                             CatalogKeyword(i, "K-" + std::to_string(i), "Keyword " + std::to_string(i),
                                            std::nullopt, std::nullopt, false, std::nullopt)),
                         CoordinatorTaskType::coreTask);
        coordinator->add(NewApplePhotosImportSessionTask(std::make_shared<Session>("S-" + std::to_string(i))),
                         CoordinatorTaskType::coreTask);
    }
    coordinator->add(NewApplePhotosDatabaseTask(NewApplePhotosDatabaseTask::DatabaseAction::create),
                     CoordinatorTaskType::postFileTask);
    CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    const Stopwatch watch;
    coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), context,
                             Observer<CatalogCreationState>(), result);
    const auto seconds = watch.elapsed();
    creator->closeDatabases();
    if (creator->closingFailure())
        throw std::runtime_error("the library did not close: " + *creator->closingFailure());
    return seconds;
}

// The same rows by two prepared statements, bound and stepped, in transactions of the runner's chunk
// size, on a connection set up as the writer's.
Seconds barePass(const fs::path& folder) {
    auto creator = preparedCreator(folder);
    const auto path = *creator->databaseURL();
    creator.reset();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("the bare side's library did not open");
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY; "
                 "PRAGMA cache_size = -32768",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* keyword = nullptr;
    sqlite3_stmt* session = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO ZKEYWORD (Z_PK, Z_ENT, Z_OPT, ZSHORTCUT, ZTITLE, ZUUID) VALUES (?, 40, 2, "
        "NULL, ?, ?)",
        -1, &keyword, nullptr);
    sqlite3_prepare_v2(
        db,
        "INSERT INTO ZGENERICALBUM (Z_PK, Z_ENT, Z_OPT, ZTITLE, ZCACHEDCOUNT, ZCACHEDPHOTOSCOUNT, "
        "ZCACHEDVIDEOSCOUNT, ZCLOUDDELETESTATE, ZCLOUDLOCALSTATE, ZCUSTOMSORTASCENDING, "
        "ZCUSTOMSORTKEY, ZISPINNED, ZISPROTOTYPE, ZKIND, ZPENDINGITEMSCOUNT, ZPENDINGITEMSTYPE, "
        "ZSYNCEVENTORDERKEY, ZTRASHEDSTATE, Z_FOK_PARENTFOLDER, ZCREATIONDATE, ZKEYASSET, "
        "ZPARENTFOLDER, ZSTARTDATE, ZENDDATE, ZUUID, ZIMPORTSESSIONID) VALUES (?, 37, 2, NULL, "
        "0, 0, 0, 0, 0, 1, 0, 0, 0, 1506, 0, 1, 0, 0, NULL, 700000000.5, NULL, NULL, NULL, NULL, "
        "?, ?)",
        -1, &session, nullptr);
    if (keyword == nullptr || session == nullptr)
        throw std::runtime_error(std::string("bare statements: ") + sqlite3_errmsg(db));
    std::vector<std::string> uuids;
    uuids.reserve(kRows + kRows / 2);
    for (int i = 0; i < kRows + kRows / 2; ++i)
        uuids.push_back(randomUUIDString());
    const int chunk = static_cast<int>(ConversionCoordinator::rowsPerCommit);
    const Stopwatch watch;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows / 2; ++i) {
        const std::string title = "Keyword " + std::to_string(i);
        sqlite3_bind_int64(keyword, 1, i + 1);
        sqlite3_bind_text(keyword, 2, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(keyword, 3, uuids[3 * i].data(), 36, SQLITE_STATIC);
        sqlite3_step(keyword);
        sqlite3_reset(keyword);
        sqlite3_bind_int64(session, 1, 46 + i);
        sqlite3_bind_text(session, 2, uuids[3 * i + 1].data(), 36, SQLITE_STATIC);
        sqlite3_bind_text(session, 3, uuids[3 * i + 2].data(), 36, SQLITE_STATIC);
        sqlite3_step(session);
        sqlite3_reset(session);
        if ((2 * (i + 1)) % chunk == 0) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const auto seconds = watch.elapsed();
    sqlite3_finalize(keyword);
    sqlite3_finalize(session);
    sqlite3_close(db);
    return seconds;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void BM_RowTasksAgainstBareInserts(benchmark::State& state) {
    setLocalizationTable({});
    for (auto _ : state) {
        std::vector<double> runnerWall, bareWall, wallRatios, cpuRatios;
        for (int pair = 0; pair < kPairs; ++pair) {
            const auto runner = runnerPass(benchFolder("runner"));
            const auto bare = barePass(benchFolder("bare"));
            runnerWall.push_back(runner.wall);
            bareWall.push_back(bare.wall);
            wallRatios.push_back(runner.wall / bare.wall);
            cpuRatios.push_back(runner.cpu / bare.cpu);
        }
        const auto wall = spread(wallRatios);
        const auto cpu = spread(cpuRatios);
        state.counters["runner_rows_per_second"] = kRows / spread(runnerWall).median;
        state.counters["bare_rows_per_second"] = kRows / spread(bareWall).median;
        state.counters["ratio_min"] = wall.min;
        state.counters["ratio_median"] = wall.median;
        state.counters["ratio_max"] = wall.max;
        state.counters["cpu_ratio_min"] = cpu.min;
        state.counters["cpu_ratio_median"] = cpu.median;
        state.counters["cpu_ratio_max"] = cpu.max;
    }
}

} // namespace

BENCHMARK(BM_RowTasksAgainstBareInserts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
