#pragma once

// The form every table record of every application takes. A record is a struct named like its
// table, which declares once, in code, its table name and its exact column list, decodes itself
// from a Row by column name and binds its values by column name:
//
//     struct AgLibraryFile {
//         static constexpr std::string_view databaseTableName = "AgLibraryFile";
//         struct Columns {
//             static constexpr Column id_local{"id_local", "INTEGER", true};
//             static constexpr Column baseName{"baseName", "NOT NULL DEFAULT ''"};
//             static constexpr Column importHash{"importHash"};
//             static constexpr std::array all{id_local, baseName, importHash};
//         };
//         std::int64_t id_local = 0;
//         std::string baseName;
//         std::optional<std::string> importHash;
//
//         static AgLibraryFile fromRow(const Row& row) {
//             return {row.get<std::int64_t>(Columns::id_local), row.get<std::string>(Columns::baseName),
//                     row.get<std::optional<std::string>>(Columns::importHash)};
//         }
//         void bind(RecordValues& values) const {
//             values.set(Columns::id_local, id_local);
//             values.set(Columns::baseName, baseName);
//             values.set(Columns::importHash, importHash);
//         }
//     };
//
// `Columns::all` is the column list every generated statement uses: fetching a whole table selects
// exactly these columns (a catalog's extra columns are never read), insert and update refuse a
// bound column the list does not hold, and tests build fixture tables from it (createTableSQL) and
// check a template against it (Database::missingColumns). A column's definition (type and
// constraints, as the template SQL writes them) serves fixtures only; decoding never relies on it
// (see Row.h).

#include "database/DatabaseValue.h"
#include "database/Row.h"
#include "database/StatementArguments.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

struct Column {
    std::string_view name;
    // The declared type and constraints after the name in CREATE TABLE ("INTEGER", "TEXT NOT NULL").
    std::string_view definition{};
    // Part of the primary key: update() finds the row by these columns.
    bool primaryKey = false;

    constexpr operator std::string_view() const { return name; }
};

// The values a record binds, by column, in the order it sets them.
class RecordValues {
public:
    void reserve(std::size_t count) { _values.reserve(count); }
    // Forgets the values and keeps the room they took.
    void clear() noexcept { _values.clear(); }
    template <class T>
    void set(const Column& column, const T& value) {
        // Built in place: moving a freshly built value into the list trips a false
        // "may be used uninitialized" of g++ 12 at -O2.
        _values.emplace_back(column.name, value);
    }
    const std::vector<std::pair<std::string_view, DatabaseValue>>& values() const { return _values; }

private:
    std::vector<std::pair<std::string_view, DatabaseValue>> _values;
};

template <class R>
concept Record = requires(const Row& row, const R& record, RecordValues& values) {
    { R::databaseTableName } -> std::convertible_to<std::string_view>;
    std::span<const Column>(R::Columns::all);
    { R::fromRow(row) } -> std::same_as<R>;
    { record.bind(values) } -> std::same_as<void>;
};

namespace detail {

// Marks a thread's kept list of values in use while one insert binds and runs it, and empties it
// afterwards (its values' texts go at once; the list keeps its room for the next row).
class ListInUse {
public:
    ListInUse(bool& inUse, RecordValues& values, bool kept) noexcept
        : _inUse(kept ? &inUse : nullptr), _values(values) {
        if (_inUse)
            *_inUse = true;
    }
    ~ListInUse() {
        _values.clear();
        if (_inUse)
            *_inUse = false;
    }
    ListInUse(const ListInUse&) = delete;
    ListInUse& operator=(const ListInUse&) = delete;

private:
    bool* _inUse;
    RecordValues& _values;
};

std::string recordSelectSQL(std::string_view table, std::span<const Column> columns);
std::string recordCreateTableSQL(std::string_view table, std::span<const Column> columns);
// Checks that every bound column is declared, and none twice.
void checkRecordValues(std::string_view table, std::span<const Column> columns, const RecordValues& values);
std::string recordInsertSQL(std::string_view table, const RecordValues& values);
// The hash the statement cache files a text under (see Database.h).
inline std::size_t sqlTextHash(std::string_view sql) noexcept {
    return std::hash<std::string_view>{}(sql);
}

// The checked INSERT text of one record type, kept while its records bind the same column names in
// the same order: a writer inserts thousands of rows of a type, and checking and spelling a hundred
// columns per row cost more than the insert itself. Another list of names is checked and spelled
// again. The names are kept as copies, so a list bound from short-lived texts is never misread.
// When every bound name is the declared column's own text (its address in `columns`, a constant of
// the record's declaration), the next row's list is compared by address alone. One plan serves one
// record type.
class RecordInsertPlan {
public:
    const std::string& sql(std::string_view table, std::span<const Column> columns,
                           const RecordValues& values);
    // The statement cache's hash of sql(), taken once per text.
    std::size_t sqlHash() const { return _hash; }

private:
    bool boundAsBefore(const RecordValues& values) const;

    std::string _sql;
    std::size_t _hash = 0;
    std::vector<std::string> _names;
    // The bound names when each is a declared column's own text, else empty.
    std::vector<std::string_view> _declaredNames;
};
// The UPDATE statement and its arguments: the non-key values, then the key values.
std::pair<std::string, StatementArguments>
recordUpdate(std::string_view table, std::span<const Column> columns, const RecordValues& values);

} // namespace detail

// "SELECT <declared columns> FROM <table>".
template <Record R>
const std::string& selectAllSQL() {
    static const std::string sql = detail::recordSelectSQL(R::databaseTableName, R::Columns::all);
    return sql;
}

// "CREATE TABLE <table> (<declared columns>)", for fixtures built from the record declaration.
template <Record R>
const std::string& createTableSQL() {
    static const std::string sql = detail::recordCreateTableSQL(R::databaseTableName, R::Columns::all);
    return sql;
}

} // namespace quor
