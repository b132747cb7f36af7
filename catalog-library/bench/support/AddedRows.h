#pragma once

// The bare side of the benchmarks that measure a whole conversion against the rows it wrote: every
// row a written database holds that its prepared empty copy lacks, read back once, and the same rows
// inserted by one prepared statement per table in one transaction on a fresh copy of the empty one.

#include "database/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace quor::bench {

struct AddedRows {
    std::map<std::string, std::vector<std::string>> columns;
    std::map<std::string, std::vector<std::vector<DatabaseValue>>> values;
    std::size_t total = 0;
};

// Every row of `written` that `empty` lacks (or holds otherwise), by table.
inline AddedRows addedRows(const std::filesystem::path& written, const std::filesystem::path& empty) {
    AddedRows rows;
    Database db(written);
    db.execute("ATTACH DATABASE ? AS empty", {empty.string()});
    std::vector<std::string> tables;
    db.forEachRow("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
                  [&](const Row& row) {
                      tables.push_back(row.get<std::string>(0));
                      return true;
                  });
    for (const auto& table : tables) {
        const std::string sql =
            "SELECT * FROM main.\"" + table + "\" EXCEPT SELECT * FROM empty.\"" + table + "\"";
        db.forEachRow(sql, {}, [&](const Row& row) {
            auto& names = rows.columns[table];
            if (names.empty())
                for (int c = 0; c < row.count(); ++c)
                    names.push_back(row.columnName(c));
            std::vector<DatabaseValue> values;
            for (int c = 0; c < row.count(); ++c)
                values.push_back(row.get<DatabaseValue>(c));
            rows.values[table].push_back(std::move(values));
            ++rows.total;
            return true;
        });
    }
    return rows;
}

inline void bindValue(sqlite3_stmt* statement, int index, const DatabaseValue& value) {
    const auto& storage = value.storage();
    if (const auto* integer = std::get_if<std::int64_t>(&storage))
        sqlite3_bind_int64(statement, index, *integer);
    else if (const auto* real = std::get_if<double>(&storage))
        sqlite3_bind_double(statement, index, *real);
    else if (const auto* text = std::get_if<std::string>(&storage))
        sqlite3_bind_text(statement, index, text->c_str(), static_cast<int>(text->size()), SQLITE_STATIC);
    else if (const auto* blob = std::get_if<Bytes>(&storage))
        sqlite3_bind_blob(statement, index, blob->data(), static_cast<int>(blob->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(statement, index);
}

// The rows inserted into `copy` on a connection set up as the writers' (WAL, synchronous NORMAL,
// temporary data in memory, a 32 MiB page cache); `setUp` runs on the connection first (what the template's
// triggers call), `finish` after the commit (a checkpoint, say).
inline void insertBare(const AddedRows& rows, const std::filesystem::path& copy,
                       const std::function<void(sqlite3*)>& setUp = {},
                       const std::function<void(sqlite3*)>& finish = {}) {
    sqlite3* db = nullptr;
    sqlite3_open(copy.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY; "
                 "PRAGMA cache_size = -32768",
                 nullptr, nullptr, nullptr);
    if (setUp)
        setUp(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& [table, list] : rows.values) {
        const auto& names = rows.columns.at(table);
        std::string sql = "INSERT OR REPLACE INTO \"" + table + "\" (";
        std::string marks;
        for (std::size_t c = 0; c < names.size(); ++c) {
            sql += (c ? ",\"" : "\"") + names[c] + "\"";
            marks += c ? ",?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(table + ": " + sqlite3_errmsg(db));
        for (const auto& values : list) {
            for (std::size_t c = 0; c < values.size(); ++c)
                bindValue(statement, static_cast<int>(c + 1), values[c]);
            if (sqlite3_step(statement) != SQLITE_DONE)
                throw std::runtime_error(table + ": " + sqlite3_errmsg(db));
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (finish)
        finish(db);
    sqlite3_close(db);
}

inline double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

inline double median(std::vector<double> list) {
    std::sort(list.begin(), list.end());
    const auto middle = list.size() / 2;
    return list.size() % 2 ? list[middle] : (list[middle - 1] + list[middle]) / 2;
}

} // namespace quor::bench
