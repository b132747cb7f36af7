// 100,000 single-row tasks of the Photos writer (50,000 keywords, 50,000 import sessions) through the
// coordinator's database phase on a prepared library (the writer's own connection: WAL, synchronous
// NORMAL, the trigger functions registered; one savepoint per task and the writer's own savepoint
// inside it), against bare prepared inserts of the same rows into another prepared library, in
// transactions of the runner's chunk size. Counter: rows per second.
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/NewApplePhotos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/NewApplePhotos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/NewApplePhotos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/Catalogs/Families/NewApplePhotos/Tasks/NewApplePhotosRowTasks.h"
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

constexpr int kRows = 100000;

struct Session : ImportSessionDefinition {
    explicit Session(std::string uuid) : _uuid(std::move(uuid)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<Date> importDate() const override { return Date::sinceReferenceDate(700'000'000.5); }
    std::string _uuid;
};

fs::path freshFolder(const std::string& name) {
    const auto folder =
        fs::temp_directory_path() / ("photos-writer-bench-" + std::to_string(::getpid())) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::shared_ptr<NewApplePhotosCatalogCreator> preparedCreator(const fs::path& folder) {
    const auto options = NewApplePhotosCatalogCreatorOptions::make("Bench", folder.string());
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    creator->prepare();
    return creator;
}

void BM_RowTasksThroughTheRunner(benchmark::State& state) {
    setLocalizationTable({});
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = freshFolder("runner");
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
            coordinator->add(
                NewApplePhotosImportSessionTask(std::make_shared<Session>("S-" + std::to_string(i))),
                CoordinatorTaskType::coreTask);
        }
        coordinator->add(NewApplePhotosDatabaseTask(NewApplePhotosDatabaseTask::DatabaseAction::create),
                         CoordinatorTaskType::postFileTask);
        state.ResumeTiming();
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), context,
                                 Observer<CatalogCreationState>(), result);
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The same rows by two prepared statements, bound and stepped, in transactions of the runner's chunk
// size, on a connection set up as the writer's.
void BM_BarePreparedInserts(benchmark::State& state) {
    setLocalizationTable({});
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = freshFolder("bare");
        auto creator = preparedCreator(folder);
        const auto path = *creator->databaseURL();
        creator.reset();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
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
        std::vector<std::string> uuids;
        uuids.reserve(kRows + kRows / 2);
        for (int i = 0; i < kRows + kRows / 2; ++i)
            uuids.push_back(randomUUIDString());
        state.ResumeTiming();
        const int chunk = static_cast<int>(ConversionCoordinator::rowsPerCommit);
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
        state.PauseTiming();
        sqlite3_finalize(keyword);
        sqlite3_finalize(session);
        sqlite3_close(db);
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(kRows) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_RowTasksThroughTheRunner)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BarePreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
