#pragma once

// The bare sqlite3 side of the benchmarks that measure a reader against its own statements: a
// read-only connection, a statement prepared or the benchmark ended, and a statement stepped to its
// end with every column read, as a reader reads its rows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace quor::bench {

// Steps every row of a prepared statement and reads every column, blobs included; then resets it.
// The answer only keeps the reads from being dropped.
inline std::size_t stepAll(sqlite3_stmt* statement) {
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, c) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += sqlite3_column_double(statement, c) > 0 ? 1 : 0;
                break;
            case SQLITE_TEXT:
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                break;
            case SQLITE_BLOB:
                benchmark::DoNotOptimize(sqlite3_column_blob(statement, c));
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                break;
            default:
                break;
            }
        }
    }
    sqlite3_reset(statement);
    return bytes;
}

inline sqlite3_stmt* prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return statement;
}

// A read-only connection, closed with the object.
struct Connection {
    explicit Connection(const std::filesystem::path& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("the database did not open");
    }
    ~Connection() { sqlite3_close(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* db = nullptr;
};

} // namespace quor::bench
