// Opening a catalog through the SQLite reader base and reading 100,000 rows into a record type,
// against the same query in the sqlite3 shell (".mode list", output to /dev/null), in one run.
// Compare the two real times: the reader should stay within 1.5 times the shell.

#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"
#include "database/Record.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Two benchmarks time the same table read, one inside this process through a minimal reader class,
// the other in a spawned shell. Item describes the table for both: it supplies the SQL that
// creates it, the mapping of rows to and from records, and the query text handed to the shell. The
// databases are built on first use, before the timed loops start, and are shared by later calls.
// They lie in one folder owned by a static object.
extern char** environ;

using namespace quor;
namespace fs = std::filesystem;

namespace {

constexpr int kRowCount = 100000;

struct Item {
    static constexpr std::string_view databaseTableName = "Item";
    struct Columns {
        static constexpr Column id{"id", "INTEGER", true};
        static constexpr Column name{"name", "TEXT"};
        static constexpr Column rating{"rating", "REAL"};
        static constexpr Column captureTime{"captureTime", "TEXT"};
        static constexpr Column folder{"folder", "INTEGER"};
        static constexpr std::array all{id, name, rating, captureTime, folder};
    };
    std::int64_t id = 0;
    std::string name;
    std::optional<double> rating;
    std::optional<std::string> captureTime;
    std::int64_t folder = 0;

    // The braces fill the fields by position, so this order must follow their declaration.
    // Swapping id and folder would still compile, and the benchmark would not notice, because it
    // checks only the number of rows.
    static Item fromRow(const Row& row) {
        return {row.get<std::int64_t>(Columns::id), row.get<std::string>(Columns::name),
                row.get<std::optional<double>>(Columns::rating),
                row.get<std::optional<std::string>>(Columns::captureTime),
                row.get<std::int64_t>(Columns::folder)};
    }
    void bind(RecordValues& values) const {
        values.set(Columns::id, id);
        values.set(Columns::name, name);
        values.set(Columns::rating, rating);
        values.set(Columns::captureTime, captureTime);
        values.set(Columns::folder, folder);
    }
};

class BenchReader : public GRDBDatabaseCatalogHelper {
public:
    std::optional<fs::path> mainDatabaseUrl() const override { return catalogUrl; }
    // SQLite appends the suffix to the whole file name, as in Live.lrcat-wal, so the extension
    // must not be replaced. The path is given even when no such file exists.
    std::optional<fs::path> walDatabaseUrl() const override { return fs::path(catalogUrl.string() + "-wal"); }
    // Argument 2 passes the standard hint, so this answers false for it as it does for argument 0.
    bool shouldCopyDatabase(CatalogLoadingHint hint) override {
        return hint == CatalogLoadingHint::forceCopy;
    }
    bool isCurrentlyOpenInApp() override { return false; }
    bool catalogIsAPackage() const override { return false; }
    CatalogType getCatalogType() const override { return CatalogType::Lightroom; }
    std::string getCatalogName() const override { return "bench"; }
    CatalogInfo getInfo() override { return CatalogInfo(getCatalogType(), catalogUrl); }
    std::shared_ptr<const CatalogSignature> signature() override { return nullptr; }
};

// The benchmark's own folder, removed with everything in it when the program ends.
struct BenchFolder {
    fs::path path;
    // The process id keeps two runs at the same time out of each other's folder.
    BenchFolder() : path(temporaryDirectory() / ("quor-reader-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~BenchFolder() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& benchFolder() {
    static const BenchFolder folder;
    return folder.path;
}

const fs::path& catalogPath() {
    static const fs::path path = [] {
        const fs::path file = benchFolder() / "Bench.lrcat";
        Database db(file);
        // With a rollback journal the committed rows are in the main file itself.
        db.execute("PRAGMA journal_mode = DELETE");
        db.execute(createTableSQL<Item>());
        // One transaction for all rows; otherwise each insert would be a commit of its own.
        db.inTransaction(TransactionKind::immediate, [](Database& d) {
            for (int i = 1; i <= kRowCount; ++i) {
                // Row 100 gets rating 4 (100 % 6), second 10 (10 + 100 % 50) and folder 3 (100 %
                // 97). Starting at 10 keeps the seconds at two digits, 10 to 59.
                Item item{i, "IMG_" + std::to_string(i) + ".CR2", (i % 6) * 1.0,
                          "2021-03-04T05:06:" + std::to_string(10 + i % 50), i % 97};
                d.insert(item);
            }
        });
        return file;
    }();
    return path;
}

// The same rows in a WAL catalog as its application leaves it while it runs: every row only in the
// "-wal", the "-shm" beside it. It is copied file by file, never opened.
const fs::path& walCatalogPath() {
    static const fs::path path = [] {
        const fs::path file = benchFolder() / "Live.lrcat";
        Database db(file);
        db.execute("PRAGMA journal_mode = WAL");
        // Without this, a commit that grows the log past SQLite's threshold would move rows into
        // the main file.
        db.execute("PRAGMA wal_autocheckpoint = 0");
        db.execute(createTableSQL<Item>());
        db.inTransaction(TransactionKind::immediate, [](Database& d) {
            for (int i = 1; i <= kRowCount; ++i) {
                Item item{i, "IMG_" + std::to_string(i) + ".CR2", (i % 6) * 1.0,
                          "2021-03-04T05:06:" + std::to_string(10 + i % 50), i % 97};
                d.insert(item);
            }
        });
        // Must be set before the connection closes: closing the last one normally checkpoints the
        // log and deletes it.
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        return file;
    }();
    return path;
}

// Argument 0: read in place (read-only); 1: read from a private copy (online backup); 2: a live WAL
// catalog, read from a copy of its files.
void BM_ReaderOpenAndReadRecords(benchmark::State& state) {
    const fs::path& path = state.range(0) == 2 ? walCatalogPath() : catalogPath();
    const auto hint = state.range(0) == 1 ? CatalogLoadingHint::forceCopy : CatalogLoadingHint::standard;
    for (auto _ : state) {
        auto reader = GRDBDatabaseCatalogHelper::make<BenchReader>(path, {});
        if (!reader || !reader->Load(hint))
            throw std::runtime_error("the catalog did not load");
        const auto items = reader->dbQueue->read([](Database& db) { return db.fetchAll<Item>(); });
        // Stops a short read from being timed as a fast one.
        if (items.size() != kRowCount)
            throw std::runtime_error("wrong row count");
        benchmark::DoNotOptimize(items.data());
        reader->unLoad();
    }
    state.SetItemsProcessed(state.iterations() * kRowCount);
}
BENCHMARK(BM_ReaderOpenAndReadRecords)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SQLiteShellSameQuery(benchmark::State& state) {
    const fs::path& path = catalogPath();
    const std::string database = path.string();
    const std::string query = selectAllSQL<Item>();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // The strings must outlive the spawn call, since argv only points into them.
        std::array<std::string, 4> texts{"sqlite3", database, ".mode list", query};
        std::array<char*, 5> argv{texts[0].data(), texts[1].data(), texts[2].data(), texts[3].data(),
                                  nullptr};
        pid_t child = 0;
        // The result is an error number, not -1 with errno. A program that cannot be started may
        // also show up only as a failing exit status below.
        if (posix_spawnp(&child, "sqlite3", &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot run sqlite3");
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Waiting puts the shell's whole life, process start included, into the measured time.
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("sqlite3 failed");
    }
    state.SetItemsProcessed(state.iterations() * kRowCount);
}
// The work happens in a child process, which this process's CPU time would miss, so wall-clock
// time is used.
BENCHMARK(BM_SQLiteShellSameQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
