#pragma once

// The current row of a statement, read by column name with SQLite's own conversion rules.
//
// Catalogs do not keep to their declared column types: flags are stored as REAL, and texts such as
// "uncropped" sit in numeric columns. A Row therefore never trusts a declared type; it converts
// whatever value is stored the way SQLite's sqlite3_column_* functions do:
//
//   get<std::int64_t>   sqlite3_column_int64: REAL truncated toward zero (1.0 → 1, 2.7 → 2, huge
//                       values saturate); TEXT converted from its leading number ("12abc" → 12,
//                       "uncropped" → 0); NULL → 0.
//   get<int>            sqlite3_column_int: the low 32 bits of the 64-bit conversion.
//   get<double>         sqlite3_column_double; NULL and non-numeric text → 0.0.
//   get<bool>           SQLite's truth rule (as `x IS TRUE`): a non-zero number is true, so REAL
//                       0.5 is true; text counts by its numeric value; NULL is false.
//   get<std::string>    sqlite3_column_text: numbers in SQLite's text form (REAL 1.0 → "1.0"); NULL → "".
//   get<Bytes>          sqlite3_column_blob; text gives its UTF-8 bytes; NULL → empty.
//   get<DatabaseValue>  the stored value with its storage class.
//
// The optional forms tell an absent value apart: std::optional<T> is empty for NULL, and for a
// numeric T also when the stored value is a text (or blob) that is not a number as a whole by
// SQLite's numeric-affinity rule ("uncropped" and "12abc" give empty, " 12 " gives 12). A field that
// may hold such texts should be declared optional.
//
// Asking for a column the row does not have throws a DatabaseError: a misspelt column name must
// not read as NULL. Use hasColumn() where a column exists only in some schema generations.
//
// stored(index) reads a column as it is stored, without converting it and without copying its
// bytes (see StoredColumn): the form for decoders that take a column's value by its storage class,
// or that copy a text into a string they already hold.
//
// A Row is a view: it is valid only while the statement stays on that row (inside the callback
// that received it).

#include "database/DatabaseError.h"
#include "database/DatabaseValue.h"
#include "database/Statement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quor {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
inline constexpr bool isNumericColumnType = std::is_same_v<T, std::int64_t> || std::is_same_v<T, int> ||
                                            std::is_same_v<T, double> || std::is_same_v<T, bool>;

template <class T>
inline constexpr bool isColumnType = isNumericColumnType<T> || std::is_same_v<T, std::string> ||
                                     std::is_same_v<T, Bytes> || std::is_same_v<T, DatabaseValue>;

template <class T>
struct IsColumnRequest : std::bool_constant<isColumnType<T>> {};
template <class T>
struct IsColumnRequest<std::optional<T>> : std::bool_constant<isColumnType<T>> {};

// The value of a column of the statement's current row, by SQLite's conversion rules (above).
// Defined in Row.cpp for every supported type.
template <class T>
T decodeColumn(sqlite3_stmt* statement, int index);

#define QUOR_ROW_DECODER(T)                                                                                  \
    extern template T decodeColumn<T>(sqlite3_stmt*, int);                                                   \
    extern template std::optional<T> decodeColumn<std::optional<T>>(sqlite3_stmt*, int);
QUOR_ROW_DECODER(std::int64_t)
QUOR_ROW_DECODER(int)
QUOR_ROW_DECODER(double)
QUOR_ROW_DECODER(bool)
QUOR_ROW_DECODER(std::string)
QUOR_ROW_DECODER(Bytes)
QUOR_ROW_DECODER(DatabaseValue)
#undef QUOR_ROW_DECODER

} // namespace detail

// One column of the current row as it is stored. Its bytes point into the statement's row: they are
// valid only while the Row is, and until the same column is read in another form.
struct StoredColumn {
    DatabaseValue::StorageClass storageClass = DatabaseValue::StorageClass::null;
    // INTEGER and REAL: the value as get<std::int64_t> and get<double> read it (a REAL truncated
    // toward zero and saturated, an INTEGER converted exactly as a cast). 0 for the other classes.
    std::int64_t integer = 0;
    double real = 0;
    // TEXT: its UTF-8 bytes; BLOB: its bytes. Empty for the other classes.
    std::string_view bytes;

    bool isNull() const { return storageClass == DatabaseValue::StorageClass::null; }
    bool isNumber() const {
        return storageClass == DatabaseValue::StorageClass::integer ||
               storageClass == DatabaseValue::StorageClass::real;
    }
    bool isText() const { return storageClass == DatabaseValue::StorageClass::text; }
};

class Row {
public:
    explicit Row(const Statement& statement) : _statement(&statement) {}

    int count() const { return _statement->columnCount(); }
    const std::string& columnName(int index) const { return _statement->columnName(index); }
    bool hasColumn(std::string_view name) const { return _statement->columnIndex(name).has_value(); }
    const std::string& sql() const { return _statement->sql(); }

    template <class T>
    T get(std::string_view column) const {
        static_assert(detail::IsColumnRequest<T>::value,
                      "Row::get supports int64_t, int, double, bool, std::string, Bytes, "
                      "DatabaseValue and std::optional of them");
        return detail::decodeColumn<T>(_statement->handle(), indexOf(column));
    }
    template <class T>
    T get(int index) const {
        static_assert(detail::IsColumnRequest<T>::value,
                      "Row::get supports int64_t, int, double, bool, std::string, Bytes, "
                      "DatabaseValue and std::optional of them");
        checkIndex(index);
        return detail::decodeColumn<T>(_statement->handle(), index);
    }

    // The column at `index` as stored (see StoredColumn). An index out of range throws a DatabaseError.
    StoredColumn stored(int index) const {
        checkIndex(index);
        return storedColumn(index);
    }

    DatabaseValue::StorageClass storageClass(std::string_view column) const;
    bool isNull(std::string_view column) const {
        return storageClass(column) == DatabaseValue::StorageClass::null;
    }

private:
    int indexOf(std::string_view column) const {
        if (auto index = _statement->columnIndex(column))
            return *index;
        throwMissingColumn(column);
    }
    void checkIndex(int index) const {
        if (index < 0 || index >= count())
            throwIndexOutOfRange(index);
    }
    StoredColumn storedColumn(int index) const;
    [[noreturn]] void throwIndexOutOfRange(int index) const;
    [[noreturn]] void throwMissingColumn(std::string_view column) const;

    const Statement* _statement;
};

template <class F>
void Statement::forEachRow(const StatementArguments& arguments, F&& body) {
    setArguments(arguments);
    StatementResetGuard guard(*this);
    const Row row(*this);
    while (step()) {
        if constexpr (std::is_same_v<std::invoke_result_t<F&, const Row&>, bool>) {
            if (!body(row))
                break;
        } else {
            body(row);
        }
    }
}

} // namespace quor
