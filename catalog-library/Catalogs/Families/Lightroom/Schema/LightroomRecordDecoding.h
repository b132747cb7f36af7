#pragma once

// How the Lightroom Classic records read a row: by column name, with SQLite's own conversions, and
// with a firm line between a required and an optional field.
//
// Catalogs do not keep to their declared types (columns are mostly untyped; flags hold 0.0/1.0, ISO
// speeds 1600.0, and `croppedWidth` the text "uncropped"), and older generations lack columns that
// newer ones have (Lightroom 5's face tables are narrower than Lightroom Classic's). So:
//
//   required<T>   the column must exist (else DatabaseError SQLITE_RANGE, "no column named …") and
//                 hold a value T accepts (else DatabaseError SQLITE_MISMATCH naming the expected
//                 type, the column and the row's columns — never a stored value, which may be a
//                 person's name). NULL is never accepted. Numbers convert as SQLite converts them
//                 (REAL 1600.0 → 1600, TEXT "19" → 19); a text that is not wholly a number is
//                 rejected for a number, never read as 0. An unsigned field rejects a negative value.
//   optional<T>   a missing column, NULL, and a text that is not wholly a number (for a number)
//                 are all absent; otherwise as above.
//
// Every Lightroom record is fetched with "SELECT * FROM <table>" (or its user's own SQL) and decoded
// by name, so a row of any generation, or of a wider join, decodes as long as its required columns
// are there.

#include "database/DatabaseError.h"
#include "database/IdentifierAllowList.h"
#include "database/Record.h"
#include "database/Row.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace quor::lightroom_decoding {

namespace detail {

[[noreturn]] void throwMismatch(const Row& row, std::string_view column, std::string_view expectedType,
                                std::string_view found);
std::string_view storageClassName(DatabaseValue::StorageClass storageClass);

template <class T>
constexpr std::string_view typeName() {
    if constexpr (std::is_same_v<T, std::int64_t>)
        return "Int64";
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return "UInt64";
    else if constexpr (std::is_same_v<T, double>)
        return "Double";
    else if constexpr (std::is_same_v<T, float>)
        return "Float";
    else if constexpr (std::is_same_v<T, bool>)
        return "Bool";
    else if constexpr (std::is_same_v<T, std::string>)
        return "String";
    else
        return "Data";
}

} // namespace detail

// Supported: std::int64_t, std::uint64_t, double, float (read as a double and narrowed), bool,
// std::string, Bytes.
template <class T>
std::optional<T> optional(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    if constexpr (std::is_same_v<T, float>) {
        if (auto value = row.get<std::optional<double>>(column))
            return static_cast<float>(*value);
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        auto value = row.get<std::optional<std::int64_t>>(column);
        if (value && *value < 0)
            detail::throwMismatch(row, column, detail::typeName<T>(), "a negative integer");
        if (value)
            return static_cast<std::uint64_t>(*value);
        return std::nullopt;
    } else {
        return row.get<std::optional<T>>(column);
    }
}

template <class T>
T required(const Row& row, std::string_view column) {
    // Row::storageClass throws the missing-column error itself.
    const auto storage = row.storageClass(column);
    if (storage == DatabaseValue::StorageClass::null)
        detail::throwMismatch(row, column, detail::typeName<T>(), "NULL");
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>) {
        return row.get<T>(column);
    } else {
        auto value = optional<T>(row, column);
        if (!value)
            detail::throwMismatch(row, column, detail::typeName<T>(), detail::storageClassName(storage));
        return *value;
    }
}

// One field of a record and the column it reads and binds: a std::optional field reads as
// optional<T>, any other as required<T>. A record lists its fields once, as `fields`, and both its
// decoder and its binder follow that list, so the two cannot disagree on a column.
template <class R, class T>
struct Field {
    Column column;
    T R::*member;
};

template <class R, class T>
constexpr Field<R, T> field(const Column& column, T R::*member) {
    return {column, member};
}

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class R, class T>
void decodeField(const Row& row, R& record, const Field<R, T>& field) {
    if constexpr (IsOptional<T>::value)
        record.*field.member = optional<typename T::value_type>(row, field.column);
    else
        record.*field.member = required<T>(row, field.column);
}

} // namespace detail

// The record of a row, its fields decoded in the order listed (so that a row lacking several
// required columns is refused naming the first listed).
template <class R, class... T>
R decodeFields(const Row& row, const std::tuple<Field<R, T>...>& fields) {
    R record;
    std::apply([&](const auto&... each) { (detail::decodeField(row, record, each), ...); }, fields);
    return record;
}

// Binds the record's values in the order of `columns` (the table's order, which its INSERT text
// follows), each from the field listed for that column, whatever the fields' own order.
template <class R, std::size_t N, class... T>
void bindFields(const R& record, const std::array<Column, N>& columns,
                const std::tuple<Field<R, T>...>& fields, RecordValues& values) {
    for (const Column& column : columns)
        std::apply(
            [&](const auto&... each) {
                ((each.column.name == column.name ? values.set(each.column, record.*each.member) : void()),
                 ...);
            },
            fields);
}

// One row a load left out because it could not be decoded, in a sentence for the conversion report:
// the table, the row (by its id_local when that reads, else by its position from 1) and the failure,
// which names the column and never a stored value.
std::string undecodableRowText(const Row& row, std::string_view table, std::size_t position,
                               std::exception_ptr error);
// The load error of a table none of whose rows could be decoded.
std::string unreadableTableText(std::string_view table);

// "SELECT * FROM <table>" of a record (its table name is a constant of our code).
template <Record R>
const std::string& selectStarSQL() {
    static const std::string sql = "SELECT * FROM " + quoteIdentifier(R::databaseTableName);
    return sql;
}

} // namespace quor::lightroom_decoding
