// The conversion driver's costs: the file phase runner over 100,000 tasks that do nothing (what the
// runner itself costs per task: a published state, a cancellation check, a result counted), and
// 50,000 row inserts run as database tasks (chunks of the runner's size, one transaction per chunk, one
// savepoint per task) against the same inserts in one plain SQLite transaction, and against the same
// chunks and savepoints driven straight through SQLite's C interface (the floor for that pattern).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "database/DatabaseQueue.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using namespace quor;

// Holds no state, so tasks cannot influence one another through it. InsertTask is typed on it, so
// the context handed to the runner along with those tasks has to be of this type.
struct Context : CoordinatorTaskContext {
    std::string description() const override { return "bench"; }
};

// Touches neither argument, so whatever time a run takes is spent around the task rather than in
// it.
struct NoOpTask : RunnableCoordinatorTask {
    std::string description() const override { return "No-op"; }
    TaskResultPtr run(CoordinatorTaskContext&, ConversionCoordinator&) override {
        return BasicTaskResult::defaultSuccess();
    }
};

// Writes one row and leaves `id` for SQLite to assign. The statement and its values match those in
// the plain and raw benchmarks below; change one and the others must follow, or the comparison no
// longer measures the same work.
struct InsertTask : TypedDatabaseTask<Context> {
    std::int64_t value;
    explicit InsertTask(std::int64_t v) : value(v) {}
    std::string description() const override { return "Insert"; }
    TaskResultPtr runTask(Database& db, Context&, TaskFilings&, ConversionCoordinator&) override {
        db.execute("INSERT INTO item(value, name) VALUES (?, ?)", {value, std::string("name")});
        return BasicTaskResult::defaultSuccess();
    }
};

// With `wal`, the file is in WAL mode and every connection runs with synchronous=NORMAL, so a commit
// does not wait for the disk (what a writer of a fresh destination may choose); both peers alike.
bool gWal = false;

// SQLite keeps `synchronous` per connection and not in the file, so it has to be set at each
// opening. WAL mode does persist in the file, which is why freshDatabase sets it once instead.
std::shared_ptr<DatabaseQueue> openQueue(const std::filesystem::path& path) {
    auto queue = std::make_shared<DatabaseQueue>(path);
    if (gWal)
        queue->inDatabase([](Database& db) { db.execute("PRAGMA synchronous=NORMAL"); });
    return queue;
}

// Implements both creator interfaces, so a single stub serves the file runner and the database
// runner; the cast at each runAllTasks call picks which one is used.
struct BenchCreator : FileBasedCatalogCreator, DatabaseCatalogCreator {
    Context context;
    // Must be set before openDatabases is called; the file benchmark leaves it empty.
    std::filesystem::path path;
    // There are no options to return a reference to, so a call that gets here ends the program
    // rather than measuring something else.
    const CatalogCreatorOptions& options() const override { std::abort(); }
    void prepare() override {}
    bool isPrepared() const override { return true; }
    void close() override {}
    // The benchmarks run the phase runners directly, never an export.
    CreatorPasses exportPasses(CreatorRun&) override { return {}; }
    AdjustmentConversionQuality conversionQuality(CatalogType, const ImageAdjustmentStack&) const override {
        return AdjustmentConversionQuality::unknown;
    }
    std::optional<std::filesystem::path> openableURL() const override { return std::nullopt; }
    CreatorProgressStep filePreparationProgressStep() const override { return {"prep", 0.4, 0.5}; }
    CreatorProgressStep fileOperationsProgressStep() const override { return {"files", 0.5, 1.0}; }
    CreatorProgressStep databaseOperationsProgressStep() const override { return {"db", 0.0, 0.5}; }
    // Reads `path` at the time of the call, so each iteration can point the same creator at a new
    // file. The second database is left null.
    CreatorDatabases openDatabases() override { return {openQueue(path), nullptr}; }
    void closeDatabases() override {}
};

// The process id in the name keeps two bench processes from sharing a file, and the suffix keeps
// the benchmarks apart. `gWal` must already hold the wanted mode.
std::filesystem::path freshDatabase(const std::string& name) {
    auto path = std::filesystem::temp_directory_path() /
                ("quor-conversion-bench-" + std::to_string(::getpid()) + name);
    // A missing file is no error here. An existing one has to go, since CREATE TABLE would fail on
    // the table it already contains.
    std::filesystem::remove(path);
    Database db(path);
    db.execute("CREATE TABLE item(id INTEGER PRIMARY KEY, value INTEGER, name TEXT)");
    if (gWal)
        db.fetchValue<std::string>("PRAGMA journal_mode=WAL");
    return path;
}

// The tasks are queued once, outside the timing, and each iteration runs the same coordinator
// again. The item count therefore relies on the runner keeping its tasks between runs.
void BM_FileRunnerOverhead_100000NoOpTasks(benchmark::State& state) {
    auto creator = std::make_shared<BenchCreator>();
    auto coordinator = ConversionCoordinator::make(nullptr, nullptr);
    for (int i = 0; i < 100'000; ++i)
        coordinator->add(NoOpTask(), CoordinatorTaskType::coreTask);
    Observer<CatalogCreationState> observer([](const CatalogCreationState&) {});
    for (auto _ : state) {
        // A new result each time, so counts do not add up across iterations.
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        coordinator->runAllTasks(static_cast<FileBasedCatalogCreator&>(*creator), creator->context, observer,
                                 result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_FileRunnerOverhead_100000NoOpTasks)->Unit(benchmark::kMillisecond);

void BM_ChunkedInserts_50000(benchmark::State& state) {
    // Set first, because freshDatabase and openQueue both read it: 0 keeps SQLite's default
    // journal, 1 uses WAL.
    gWal = state.range(0) != 0;
    auto creator = std::make_shared<BenchCreator>();
    auto coordinator = ConversionCoordinator::make(nullptr, nullptr);
    for (int i = 0; i < 50'000; ++i)
        coordinator->add(InsertTask(i), CoordinatorTaskType::coreTask);
    Observer<CatalogCreationState> observer([](const CatalogCreationState&) {});
    for (auto _ : state) {
        // Making the file and its table stays off the clock.
        state.PauseTiming();
        creator->path = freshDatabase("-chunked.sqlite");
        state.ResumeTiming();
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), creator->context, observer,
                                 result);
    }
    std::filesystem::remove(creator->path);
    state.SetItemsProcessed(state.iterations() * 50'000);
}
BENCHMARK(BM_ChunkedInserts_50000)->ArgName("wal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlainTransactionInserts_50000(benchmark::State& state) {
    gWal = state.range(0) != 0;
    std::filesystem::path path;
    for (auto _ : state) {
        state.PauseTiming();
        path = freshDatabase("-plain.sqlite");
        state.ResumeTiming();
        // The queue is a temporary, so opening the connection and letting go of it both fall
        // inside the timed part.
        openQueue(path)->inDatabase([](Database& db) {
            db.inTransaction(TransactionKind::deferred, [](Database& d) {
                for (std::int64_t i = 0; i < 50'000; ++i)
                    d.execute("INSERT INTO item(value, name) VALUES (?, ?)", {i, std::string("name")});
            });
        });
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * 50'000);
}
BENCHMARK(BM_PlainTransactionInserts_50000)->ArgName("wal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RawSqliteChunkedInserts_50000(benchmark::State& state) {
    gWal = state.range(0) != 0;
    std::filesystem::path path;
    for (auto _ : state) {
        state.PauseTiming();
        path = freshDatabase("-raw.sqlite");
        sqlite3* db = nullptr;
        // SQLite usually hands back a handle even when opening fails, so it is closed on this path
        // too; closing null does nothing.
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
            state.SkipWithError("cannot open");
            sqlite3_close(db);
            break;
        }
        if (gWal)
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // Statements are prepared once per iteration, off the clock, so the loop pays only for
        // binding, stepping and resetting.
        auto prepare = [db](const char* sql) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            return statement;
        };
        sqlite3_stmt* insert = prepare("INSERT INTO item(value, name) VALUES (?, ?)");
        sqlite3_stmt* begin = prepare("BEGIN DEFERRED");
        sqlite3_stmt* commit = prepare("COMMIT");
        sqlite3_stmt* savepoint = prepare("SAVEPOINT task");
        sqlite3_stmt* release = prepare("RELEASE SAVEPOINT task");
        // None of these statements returns rows, so one step completes it. The code is taken
        // before the reset, which readies the statement for its next use.
        auto run = [](sqlite3_stmt* statement) {
            const int rc = sqlite3_step(statement);
            sqlite3_reset(statement);
            return rc;
        };
        state.ResumeTiming();
        // One-row tasks: a chunk ends at the runner's task budget, well before its row budget.
        constexpr auto chunk = static_cast<std::int64_t>(
            std::min(ConversionCoordinator::maximumTasksPerCommit, ConversionCoordinator::rowsPerCommit));
        // The last chunk is cut at the total: were the chunk 512, the one starting at 49,664 would
        // hold 336 rows.
        for (std::int64_t start = 0; start < 50'000; start += chunk) {
            run(begin);
            for (std::int64_t i = start; i < std::min<std::int64_t>(start + chunk, 50'000); ++i) {
                // Releasing a savepoint inside a transaction makes nothing durable; the chunk's
                // COMMIT does.
                run(savepoint);
                sqlite3_bind_int64(insert, 1, i);
                // SQLITE_STATIC makes SQLite use the text without copying it, which is valid
                // because a literal outlives the statement.
                sqlite3_bind_text(insert, 2, "name", -1, SQLITE_STATIC);
                if (run(insert) != SQLITE_DONE)
                    state.SkipWithError("insert failed");
                run(release);
            }
            run(commit);
        }
        // Statements are finalized before the close, which would otherwise return SQLITE_BUSY and
        // leave the connection open. The clock is resumed afterwards because the next iteration
        // starts by pausing it.
        state.PauseTiming();
        for (auto* statement : {insert, begin, commit, savepoint, release})
            sqlite3_finalize(statement);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * 50'000);
}
BENCHMARK(BM_RawSqliteChunkedInserts_50000)->ArgName("wal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
