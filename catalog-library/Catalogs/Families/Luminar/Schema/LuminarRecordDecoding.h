#pragma once

// How the Luminar records read a row, and how they are fetched.
//
// A record reads its columns either by name (wherever they stand in the row; other columns are left
// alone) or by position (column n of the row is the record's n-th column, so the query must select
// the record's own columns first and in order). Values convert as SQLite converts them: an integer
// field takes a REAL truncated and a text that is wholly a number; a real field any number; a flag
// the integer value, true when it is not 0 (7 is true, 0.5 is false); a text field any value but
// NULL. What cannot be decoded — a missing column, a NULL in a required column, a value that does not
// convert (a text such as "abc" or a blob in a number column) — fails that row alone, with a
// LuminarDecodingError naming the table and the column (never a stored value: catalogs hold
// people's names and places). Nothing is ever made up for such a row.
//
// The fetches below decode row by row and hand back the rows that decoded together with the
// failures of the others, so that one damaged row never costs the rest of a table. The SQL that
// fails as a whole throws the database layer's DatabaseError.

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarColumns.h"
#include "core/Base/Error.h"
#include "core/Base/Expected.h"
#include "database/Database.h"
#include "database/Record.h"
#include "database/Row.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quor {

// How a record reads its row, and what its selection is.
enum class LuminarDecoding { byName, byPosition };
enum class LuminarSelection {
    allColumns,      // SELECT * FROM <table>
    explicitColumns, // SELECT <the record's columns in order> FROM <table>
};

class LuminarDecodingError : public Error {
public:
    enum class Problem {
        missingColumn, // the row has no such column (by name), or too few columns (by position)
        nullValue,     // NULL in a required column
        notConvertible // a stored value of another kind than the field's
    };

    LuminarDecodingError(std::string table, std::string column, Problem problem,
                         std::string_view storedKind = {});

    const std::string& table() const { return _table; }
    const std::string& column() const { return _column; }
    Problem problem() const { return _problem; }
    int errorCode() const override { return static_cast<int>(_problem); }

private:
    std::string _table;
    std::string _column;
    Problem _problem;
};

namespace luminar_records {

// The column of that name in the row: the first of exactly that name, else the first whose name
// differs only in ASCII case (as SQLite compares names); -1 when there is none.
int columnIndex(const Row& row, std::string_view name);
// The name of a storage class for error texts ("TEXT", "BLOB", …).
std::string_view storageClassName(const DatabaseValue& value);

} // namespace luminar_records

// Reads the fields of one record from one row, in the record's column order. The indices are the
// row columns of the record's columns (-1 for a column the row lacks).
class LuminarRowDecoder {
public:
    LuminarRowDecoder(const Row& row, std::span<const int> indices, std::string_view table)
        : _row(row), _indices(indices), _table(table) {}

    template <class T>
    void required(const Column& column, T& field) {
        const int index = next(column);
        if (!read(index, column, field))
            fail(column, LuminarDecodingError::Problem::nullValue);
    }
    template <class T>
    void optional(const Column& column, std::optional<T>& field) {
        const int index = next(column);
        T value{};
        if (read(index, column, value))
            field = std::move(value);
        else
            field.reset();
    }
    template <class T, class D>
    void defaulted(const Column& column, T& field, const D& fallback) {
        const int index = next(column);
        if (!read(index, column, field))
            field = T(fallback);
    }
    template <class T, class D>
    void ignored(const Column& /*column*/, T& field, const D& fallback) {
        ++_position;
        field = T(fallback);
    }

private:
    int next(const Column& column) {
        const int index = _position < _indices.size() ? _indices[_position] : -1;
        ++_position;
        if (index < 0)
            fail(column, LuminarDecodingError::Problem::missingColumn);
        return index;
    }
    // False for NULL; throws for a value that does not convert.
    bool read(int index, const Column& column, std::int64_t& field);
    bool read(int index, const Column& column, double& field);
    bool read(int index, const Column& column, bool& field);
    bool read(int index, const Column& column, std::string& field);
    // For a number that came back empty: false when the value is NULL, else the conversion failure.
    bool nullOrFail(int index, const Column& column);
    [[noreturn]] void fail(const Column& column, LuminarDecodingError::Problem problem,
                           std::string_view storedKind = {});

    const Row& _row;
    std::span<const int> _indices;
    std::string_view _table;
    std::size_t _position = 0;
};

// A Luminar record (LuminarRecords.h): a house record whose columns come from its column table,
// with its decoding and selection.
template <class R>
concept LuminarRecord = Record<R> && requires(R& record, LuminarRowDecoder& decoder) {
    { R::decoding } -> std::convertible_to<LuminarDecoding>;
    { R::selection } -> std::convertible_to<LuminarSelection>;
    record.decode(decoder);
};

// What a fetch gives: the records of the rows that decoded, in row order, and one failure per row
// that did not.
template <class R>
struct LuminarFetchResult {
    std::vector<R> records;
    std::vector<LuminarDecodingError> failures;
};

namespace luminar_records {

// Where each of the record's columns stands in rows of this shape (those of one statement).
template <LuminarRecord R>
std::array<int, R::Columns::all.size()> columnIndices(const Row& row) {
    std::array<int, R::Columns::all.size()> indices{};
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if constexpr (R::decoding == LuminarDecoding::byPosition)
            indices[i] = static_cast<int>(i) < row.count() ? static_cast<int>(i) : -1;
        else
            indices[i] = columnIndex(row, R::Columns::all[i].name);
    }
    return indices;
}

template <LuminarRecord R>
R decodeRow(const Row& row, std::span<const int> indices) {
    R record;
    LuminarRowDecoder decoder(row, indices, R::databaseTableName);
    record.decode(decoder);
    return record;
}

// The record of one row (throws LuminarDecodingError).
template <LuminarRecord R>
R decodeRow(const Row& row) {
    const auto indices = columnIndices<R>(row);
    return decodeRow<R>(row, indices);
}

// "SELECT <selection> FROM <table>", made once.
template <LuminarRecord R>
const std::string& selectSQL() {
    static const std::string sql = [] {
        if constexpr (R::selection == LuminarSelection::allColumns)
            return "SELECT * FROM " + luminar_columns::quotedName(R::databaseTableName);
        else
            return detail::recordSelectSQL(R::databaseTableName, R::Columns::all);
    }();
    return sql;
}

// "WHERE "<column>" = ?" for a column of a record (a constant of our code).
inline std::string whereEqual(const Column& column) {
    return "WHERE " + luminar_columns::quotedName(column.name) + " = ?";
}

// The records of the selection followed by `clauses` (WHERE, ORDER BY, LIMIT: constant text of our
// code; every value is bound through `arguments`).
template <LuminarRecord R>
LuminarFetchResult<R> fetch(Database& db, std::string_view clauses = {},
                            const StatementArguments& arguments = {}) {
    LuminarFetchResult<R> result;
    std::string sql = selectSQL<R>();
    if (!clauses.empty()) {
        sql += ' ';
        sql += clauses;
    }
    std::optional<std::array<int, R::Columns::all.size()>> indices;
    db.forEachRow(sql, arguments, [&](const Row& row) {
        if (!indices)
            indices = columnIndices<R>(row);
        // Decoded in place: a record is large, and most rows decode.
        auto& record = result.records.emplace_back();
        try {
            LuminarRowDecoder decoder(row, *indices, R::databaseTableName);
            record.decode(decoder);
        } catch (const LuminarDecodingError& error) {
            result.records.pop_back();
            result.failures.push_back(error);
        }
    });
    return result;
}

// The record of the first row, nothing without rows, or the failure of that row.
template <LuminarRecord R>
Expected<std::optional<R>, LuminarDecodingError> fetchFirst(Database& db, std::string_view clauses = {},
                                                            const StatementArguments& arguments = {}) {
    std::string sql = selectSQL<R>();
    if (!clauses.empty()) {
        sql += ' ';
        sql += clauses;
    }
    std::optional<R> record;
    std::optional<LuminarDecodingError> failure;
    db.forEachRow(sql, arguments, [&](const Row& row) {
        try {
            record = decodeRow<R>(row);
        } catch (const LuminarDecodingError& error) {
            failure = error;
        }
        return false;
    });
    if (failure)
        return Unexpected(std::move(*failure));
    return record;
}

// fetchFirst repeated with one SQL text, as a scan does once per master: the text is made once and
// the record's column positions are found in the first row only (every row of one SQL text has the
// same columns).
template <LuminarRecord R>
class FirstRecordQuery {
public:
    explicit FirstRecordQuery(std::string_view clauses) : _sql(selectSQL<R>()) {
        if (!clauses.empty()) {
            _sql += ' ';
            _sql += clauses;
        }
    }
    // A whole statement of our own whose row has the record's shape.
    struct WholeSQL {
        std::string text;
    };
    explicit FirstRecordQuery(WholeSQL sql) : _sql(std::move(sql.text)) {}

    Expected<std::optional<R>, LuminarDecodingError> operator()(Database& db,
                                                                const StatementArguments& arguments) {
        return first([&](const auto& body) { db.forEachRow(_sql, arguments, body); });
    }

    // The same lookup through a statement of the caller's on one connection, prepared from this
    // query's SQL when `statement` is still empty: a stretch of lookups inside one read (a scan)
    // then prepares its statement once instead of finding it by its text in the connection's cache
    // each time. The caller drops the statement before the read ends.
    Expected<std::optional<R>, LuminarDecodingError>
    operator()(Database& db, std::unique_ptr<Statement>& statement, const StatementArguments& arguments) {
        if (!statement)
            statement = db.makeStatement(_sql);
        return first([&](const auto& body) { statement->forEachRow(arguments, body); });
    }

private:
    template <class ForEachRow>
    Expected<std::optional<R>, LuminarDecodingError> first(const ForEachRow& forEachRow) {
        std::optional<R> record;
        std::optional<LuminarDecodingError> failure;
        forEachRow([&](const Row& row) {
            if (!_indices)
                _indices = columnIndices<R>(row);
            try {
                record.emplace();
                LuminarRowDecoder decoder(row, *_indices, R::databaseTableName);
                record->decode(decoder);
            } catch (const LuminarDecodingError& error) {
                record.reset();
                failure = error;
            }
            return false;
        });
        if (failure)
            return Unexpected(std::move(*failure));
        return record;
    }

    std::string _sql;
    std::optional<std::array<int, R::Columns::all.size()>> _indices;
};

} // namespace luminar_records

} // namespace quor
