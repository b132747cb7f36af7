// Reading 100,000 rows through records against the same query stepped by hand with the SQLite C
// interface, reading columns by index into the same struct: the cost of decoding by column name,
// of SQLite's conversion rules and of the queue around the connection.

#include "database/DatabasePool.h"
#include "database/DatabaseQueue.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quor;

// Sizes the fixture, is checked against what each benchmark fetched and scales the reported
// throughput, so a change here keeps all three in step.
constexpr std::int64_t rowCount = 100'000;

// One row of the table, used by both sides of the comparison. Columns describes the table for
// createTableSQL, fromRow decodes a row and bind hands one over for an insert. The struct is an
// aggregate filled by position in fromRow, in Fixture and in the raw benchmark, so reordering its
// members means changing all three.
struct Adobe_images {
    static constexpr std::string_view databaseTableName = "Adobe_images";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column id_global{"id_global", "TEXT NOT NULL"};
        static constexpr Column captureTime{"captureTime"};
        static constexpr Column fileFormat{"fileFormat", "DEFAULT 'unset'"};
        static constexpr Column pick{"pick", "NOT NULL DEFAULT 0"};
        static constexpr Column rating{"rating"};
        static constexpr Column touchTime{"touchTime", "NOT NULL DEFAULT 0"};
        // The raw benchmark reads the result of selectAllSQL by index and counts on this order:
        // id_local at 0, rating at 5, touchTime at 6.
        static constexpr std::array all{id_local, id_global, captureTime, fileFormat,
                                        pick,     rating,    touchTime};
    };
    std::int64_t id_local = 0;
    std::string id_global;
    std::optional<std::string> captureTime;
    std::string fileFormat;
    double pick = 0;
    std::optional<double> rating;
    double touchTime = 0;

    // Braces evaluate their elements from left to right, so the columns are looked up in the order
    // listed, which suits the next-column hint that Statement keeps.
    static Adobe_images fromRow(const Row& row) {
        return {row.get<std::int64_t>(Columns::id_local),
                row.get<std::string>(Columns::id_global),
                row.get<std::optional<std::string>>(Columns::captureTime),
                row.get<std::string>(Columns::fileFormat),
                row.get<double>(Columns::pick),
                row.get<std::optional<double>>(Columns::rating),
                row.get<double>(Columns::touchTime)};
    }
    // The counterpart of fromRow. captureTime and rating are passed on as optionals, so a missing
    // value stays distinct from an empty text or a zero.
    void bind(RecordValues& values) const {
        values.set(Columns::id_local, id_local);
        values.set(Columns::id_global, id_global);
        values.set(Columns::captureTime, captureTime);
        values.set(Columns::fileFormat, fileFormat);
        values.set(Columns::pick, pick);
        values.set(Columns::rating, rating);
        values.set(Columns::touchTime, touchTime);
    }
};

// Owns a temporary folder with one filled database. The queue that writes it is local to the
// constructor, so its connection is gone before a benchmark opens the file read-only.
class Fixture {
public:
    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quor-database-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, hence the writable buffer; the folder's real
        // name is in `pattern` only after this call.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        _folder = pattern;
        path = _folder / "catalog.lrcat";
        DatabaseQueue queue(path);
        // One write block holds the whole load, so it is committed once and not once per row.
        queue.write([](Database& db) {
            db.execute(createTableSQL<Adobe_images>());
            for (std::int64_t i = 1; i <= rowCount; ++i) {
                // The values vary so that NULL and non-NULL columns are both decoded. Row 4 gets
                // pick 0, rating 4 and touchTime 600000004; row 21 gets neither captureTime nor
                // rating, as 21 divides by 7 and by 3. Adding i to a twelve-digit number keeps
                // each id_global at 36 characters.
                Adobe_images image{i,
                                   "5E0C2B6A-1B1D-4E0A-9C51-" + std::to_string(100000000000 + i),
                                   i % 7 == 0 ? std::nullopt
                                              : std::optional<std::string>("2019-07-14T10:22:31.00"),
                                   i % 5 == 0 ? "uncropped" : "RAW",
                                   static_cast<double>(i % 2),
                                   i % 3 == 0 ? std::nullopt : std::optional<double>(i % 6),
                                   600000000.0 + static_cast<double>(i)};
                db.insert(image);
            }
        });
    }
    ~Fixture() {
        // With an error code, a folder that cannot be removed is ignored; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }
    std::filesystem::path path;

private:
    std::filesystem::path _folder;
};

// Built on the first call and shared by the benchmarks from then on; the folder is removed when
// the program exits.
const Fixture& fixture() {
    static const Fixture instance;
    return instance;
}

Configuration readOnly() {
    Configuration configuration;
    configuration.readonly = true;
    return configuration;
}

std::optional<std::string> optionalText(sqlite3_stmt* statement, int index) {
    // The type is asked before the text is read, because SQLite leaves it undefined once a column
    // was converted.
    if (sqlite3_column_type(statement, index) == SQLITE_NULL)
        return std::nullopt;
    // The text is copied at once, since SQLite's pointer is valid only until the next step or
    // finalize. Passing the byte count keeps a text with a zero byte whole.
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

// The peer: the same SELECT, prepared and stepped with the C interface, columns read by index. The
// connection skips SQLite's per-call mutex, as the connections of a queue or pool do.
void BM_RawSqlite3Step(benchmark::State& state) {
    // Fetched ahead of the timed loop, so building the database is not part of this measurement.
    const auto& path = fixture().path;
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        std::abort();
    const std::string& sql = selectAllSQL<Adobe_images>();
    for (auto _ : state) {
        std::vector<Adobe_images> images;
        sqlite3_stmt* statement = nullptr;
        // Prepared and finalized in each iteration, so compiling the SQL is part of the measured
        // time. If preparing fails, the statement stays null, no row is stepped and the row count
        // check below reports it.
        sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::optional<double> rating;
            // sqlite3_column_double returns 0.0 for NULL, so only the type tells a missing rating
            // from a rating of zero.
            if (sqlite3_column_type(statement, 5) != SQLITE_NULL)
                rating = sqlite3_column_double(statement, 5);
            images.push_back({sqlite3_column_int64(statement, 0), optionalText(statement, 1).value_or(""),
                              optionalText(statement, 2), optionalText(statement, 3).value_or(""),
                              sqlite3_column_double(statement, 4), rating,
                              sqlite3_column_double(statement, 6)});
        }
        sqlite3_finalize(statement);
        // Keeps the compiler from dropping the decoding as work whose result nobody reads.
        benchmark::DoNotOptimize(images.data());
        if (images.size() != static_cast<std::size_t>(rowCount))
            state.SkipWithError("wrong row count");
    }
    sqlite3_close(connection);
    // Turns the time into rows per second: 20 iterations count as 2,000,000 items.
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_RawSqlite3Step)->Unit(benchmark::kMillisecond);

// Records through a read-only queue, all rows kept.
void BM_RecordFetchAll(benchmark::State& state) {
    // Opened once, before the loop, so the time covers the read block and the decoding but not the
    // opening.
    DatabaseQueue queue(fixture().path, readOnly());
    for (auto _ : state) {
        auto images = queue.read([](Database& db) { return db.fetchAll<Adobe_images>(); });
        benchmark::DoNotOptimize(images.data());
        if (images.size() != static_cast<std::size_t>(rowCount))
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_RecordFetchAll)->Unit(benchmark::kMillisecond);

// Records through a pool reader, including the opening of the pool (as a reader loading a catalog).
void BM_OpenPoolAndFetchAll(benchmark::State& state) {
    for (auto _ : state) {
        // Constructed and destroyed within the iteration, so opening and closing the connections
        // count towards each measured time.
        DatabasePool pool(fixture().path, readOnly());
        auto images = pool.read([](Database& db) { return db.fetchAll<Adobe_images>(); });
        benchmark::DoNotOptimize(images.data());
        if (images.size() != static_cast<std::size_t>(rowCount))
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_OpenPoolAndFetchAll)->Unit(benchmark::kMillisecond);

} // namespace
