// Loading the Lightroom values store: the two folder tables and the ten interned tables, 10^6
// interned rows in all, read into the store's maps, against a bare sqlite3 scan of the same tables
// (every row stepped, its id and text read, nothing kept). The ratio is the store's time over the
// scan's.
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"
#include "database/DatabaseQueue.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// With the ten names below this makes the million rows of the counters. The load check also builds
// on it: 2 * 100,000 + 2,000 = 202,000 entries.
constexpr int internedRowsPerTable = 100'000;
constexpr int folderRows = 2'000;

// Each name goes into the SQL text as it is, and each must begin with the ten characters
// "AgInterned", because the fill skips exactly that many to make its values.
constexpr std::array<const char*, 10> internedTables = {
    "AgInternedExifLens",    "AgInternedExifCameraSN", "AgInternedExifCameraModel",
    "AgInternedIptcCity",    "AgInternedIptcCountry",  "AgInternedIptcIsoCountryCode",
    "AgInternedIptcCreator", "AgInternedIptcState",    "AgInternedIptcJobIdentifier",
    "AgInternedIptcLocation"};

// The catalog, made once and removed when the program ends.
struct BenchCatalog {
    fs::path path;
    BenchCatalog()
        : path(fs::temp_directory_path() / ("quor-lightroom-values-bench-" + std::to_string(::getpid()))) {
        // Clears what an earlier process with the same id may have left; CREATE TABLE would fail
        // on an old catalog. From here on path is turned from the folder into the file inside it,
        // so the destructor has to go back to the parent.
        fs::remove_all(path);
        fs::create_directories(path);
        path /= "values.lrcat";
        quor::Database db(path);
        // One transaction holds the whole fill. Without it SQLite would commit each of the million
        // inserts on its own.
        db.inTransaction(quor::TransactionKind::immediate, [](quor::Database& database) {
            database.executeScript(
                "CREATE TABLE AgLibraryRootFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, "
                "absolutePath"
                " UNIQUE NOT NULL DEFAULT '', name NOT NULL DEFAULT '', relativePathFromCatalog);"
                "CREATE TABLE AgLibraryFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, "
                "parentId INTEGER,"
                " pathFromRoot NOT NULL DEFAULT '', rootFolder INTEGER NOT NULL DEFAULT 0, visibility "
                "INTEGER);");
            for (int root = 1; root <= 10; ++root)
                database.execute("INSERT INTO AgLibraryRootFolder VALUES (?, ?, ?, ?, NULL)",
                                 {root, fmt::format("ROOT-{}", root),
                                  fmt::format("/Volumes/Photos {}/", root), fmt::format("Photos {}", root)});
            // Folder ids start at 101 and the root reference stays within the ids 1 to 10 made
            // above. Folder 25 gets id 125, the path "2001/02-26 Shoot/" and root 6. Paths may
            // repeat, since pathFromRoot is not UNIQUE.
            for (int folder = 1; folder <= folderRows; ++folder)
                database.execute("INSERT INTO AgLibraryFolder VALUES (?, ?, NULL, ?, ?, NULL)",
                                 {100 + folder, fmt::format("FOLDER-{}", folder),
                                  fmt::format("{}/{:02}-{:02} Shoot/", 2000 + folder % 24, folder % 12 + 1,
                                              folder % 28 + 1),
                                  folder % 10 + 1});
            for (const char* table : internedTables) {
                database.execute(
                    fmt::format("CREATE TABLE {} (id_local INTEGER PRIMARY KEY, searchIndex, value)", table));
                const std::string insert = fmt::format("INSERT INTO {} VALUES (?, ?, ?)", table);
                // Ids go up in steps of three, so they have gaps and differ from the row number.
                // Row 7 of AgInternedIptcCity gets id 21 and the value "IptcCity value 000007".
                for (int row = 1; row <= internedRowsPerTable; ++row) {
                    const std::string value = fmt::format("{} value {:06}", table + 10, row);
                    database.execute(insert, {row * 3, "/t" + value + "/t", value});
                }
            }
        });
    }
    ~BenchCatalog() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code error;
        fs::remove_all(path.parent_path(), error);
    }
};

const BenchCatalog& catalog() {
    // Built at the first call and shared by both benchmarks. They call it before their timed
    // loops, so the fill is never measured, however often the library repeats a benchmark
    // function.
    static const BenchCatalog instance;
    return instance;
}

void BM_ValuesStoreLoad(benchmark::State& state) {
    quor::Configuration readOnly;
    readOnly.readonly = true;
    // Opened outside the loop: the time to open the connection is not part of the result.
    quor::DatabaseQueue queue(catalog().path, readOnly);
    quor::LightroomCatalogMetadataValuesHelper helper;
    std::size_t entries = 0;
    for (auto _ : state) {
        helper.load(queue);
        const auto values = helper.values();
        // Two interned maps and the folder map are counted; the sum is checked after the loop,
        // outside the timing.
        entries = values->_lrExifLens->size() + values->_lrIPTCLocation->size() + values->_lrFolders->size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["interned rows"] = static_cast<double>(internedTables.size() * internedRowsPerTable);
    if (entries != 2 * internedRowsPerTable + folderRows)
        state.SkipWithError("the store did not read every row");
}

void BM_BareSQLiteScan(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(catalog().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        // One read transaction spans all twelve scans, so SQLite takes its read lock once and not
        // once per statement.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        auto scan = [&](const std::string& sql, int idColumn, int textColumn) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // The low bits of the id and of the text pointer are added just to use what was
                // read, so bytes is slightly more than the text length. The text is fetched before
                // its size, the order in which SQLite reports the length of the UTF-8 form.
                bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, idColumn) & 1);
                bytes += reinterpret_cast<std::uintptr_t>(sqlite3_column_text(statement, textColumn)) & 1;
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, textColumn));
            }
            sqlite3_finalize(statement);
        };
        // The numbers are column positions in the SELECT * result, so they follow the CREATE TABLE
        // order: 3 is pathFromRoot here, 2 is absolutePath below.
        scan("SELECT * FROM AgLibraryFolder", 0, 3);
        scan("SELECT * FROM AgLibraryRootFolder", 0, 2);
        for (const char* table : internedTables)
            scan(fmt::format("SELECT id_local, value FROM {}", table), 0, 1);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
    state.counters["interned rows"] = static_cast<double>(internedTables.size() * internedRowsPerTable);
}

} // namespace

BENCHMARK(BM_ValuesStoreLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareSQLiteScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
