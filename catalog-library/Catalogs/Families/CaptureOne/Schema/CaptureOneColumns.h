#pragma once

// How a Capture One record is made from its column table (Columns/<Table>Columns.def), and how it
// reads a row and binds its values. Each record expands its table four times:
//
//     struct ZSTACK {
//         using Self = ZSTACK;
//         static constexpr std::string_view databaseTableName = "ZSTACK";
//         struct Columns {
//     #define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT       // Columns::Z_ENT, …
//     #include ".../ZSTACKColumns.def"
//             static constexpr std::array all{
//     #define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY          // the list, in table order
//     #include ".../ZSTACKColumns.def"
//             };
//         };
//     #define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD                 // one field per column
//     #include ".../ZSTACKColumns.def"
//         static constexpr auto fields() { return FieldList{
//     #define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC            // field and column, paired
//     #include ".../ZSTACKColumns.def"
//         }; }
//         QUOR_CAPTURE_ONE_RECORD_OPERATIONS
//     };
//
// Reading is by column name, with SQLite's conversions (database/Row.h): a column that the row
// lacks, or NULL, leaves an optional field absent, so a statement may select only some columns; a
// required field fails the read then (DatabaseError SQLITE_RANGE for a missing column,
// SQLITE_MISMATCH for NULL or a value of no number, naming the column and never the value). A name is
// looked for first exactly, then without regard to ASCII case, as SQLite compares identifiers.
// Columns of the row that the record does not name are passed over. Binding names every field in
// table order, an absent one as NULL, flags as 1 and 0.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneTables.h"
#include "database/Record.h"
#include "database/Row.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quor::capture_one_schema {

enum class Presence { required, optional };

template <class T, Presence P>
using Field = std::conditional_t<P == Presence::required, T, std::optional<T>>;

// A record's field with its column.
template <class R, class F>
struct FieldSpec {
    F R::*member;
    Column column;
};

template <class R, class F>
constexpr FieldSpec<R, F> fieldSpec(F R::*member, Column column) {
    return {member, column};
}

template <class T>
constexpr Column column(std::string_view name) {
    return Column{name, declarationText(declaredTypeOf<T>(), name), isPrimaryKey(name)};
}

// The column of that exact name (case-sensitive), or none.
std::optional<Column> columnNamed(std::span<const Column> columns, std::string_view name);

namespace detail {
template <std::size_t I, class T>
struct FieldSlot {
    T value;
};

template <class Indices, class... Ts>
struct FieldSlots;

template <std::size_t... I, class... Ts>
struct FieldSlots<std::index_sequence<I...>, Ts...> : FieldSlot<I, Ts>... {
    constexpr explicit FieldSlots(Ts... values) : FieldSlot<I, Ts>{values}... {}

    template <class F>
    constexpr decltype(auto) apply(F&& f) const {
        return f(static_cast<const FieldSlot<I, Ts>&>(*this).value...);
    }
};
} // namespace detail

// A record's field specs in table order. A flat list rather than std::tuple: a record has up to a
// hundred and thirty columns, and the standard tuple's recursive layout and constructor constraints
// cost every file that reads a record many seconds of compile time.
template <class... Ts>
struct FieldList : detail::FieldSlots<std::index_sequence_for<Ts...>, Ts...> {
    static constexpr std::size_t size = sizeof...(Ts);
    constexpr FieldList(Ts... values)
        : detail::FieldSlots<std::index_sequence_for<Ts...>, Ts...>(values...) {}
};

template <class... Ts>
FieldList(Ts...) -> FieldList<Ts...>;

// R's fields with their columns, made once at compile time.
template <class R>
inline constexpr auto fieldsOf = R::fields();

template <class R>
constexpr std::size_t fieldCount() {
    return std::remove_const_t<decltype(fieldsOf<R>)>::size;
}

// Where each field's column lies in a row: an index, or -1 when the row (or its scope) lacks it.
template <class R>
using ColumnPositions = std::array<int, fieldCount<R>()>;

namespace detail {

// The first column of [begin, end) named `name`, exactly, else without regard to ASCII case; -1
// when none. `hint` is where the previous look-up ended: columns are mostly found in table order.
int findColumn(const Row& row, std::string_view name, int begin, int end, int& hint);

[[noreturn]] void throwMissingColumn(const Row& row, std::string_view column);
[[noreturn]] void throwUnreadable(const Row& row, std::string_view column, std::string_view expected,
                                  int index);

template <class T>
constexpr std::string_view typeName() {
    if constexpr (std::is_same_v<T, std::int64_t>)
        return "Int64";
    else if constexpr (std::is_same_v<T, double>)
        return "Double";
    else if constexpr (std::is_same_v<T, bool>)
        return "Bool";
    else
        return "String";
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class R, class F>
void readField(const Row& row, int position, const FieldSpec<R, F>& field, R& record) {
    if constexpr (IsOptional<F>::value) {
        using T = typename F::value_type;
        if (position < 0)
            record.*field.member = std::nullopt;
        else
            record.*field.member = row.get<std::optional<T>>(position);
    } else {
        if (position < 0)
            throwMissingColumn(row, field.column.name);
        auto value = row.get<std::optional<F>>(position);
        if (!value)
            throwUnreadable(row, field.column.name, typeName<F>(), position);
        record.*field.member = std::move(*value);
    }
}

// readField for a record that already holds values, from the column as stored: a stored text goes
// into the string its field holds, whose room is reused, and a number or NULL is taken without a
// second look at the column. What must be converted (a number asked for as a text, a text or blob
// as a number) goes through readField.
template <class R, class F>
void readFieldInto(const Row& row, int position, const FieldSpec<R, F>& field, R& record) {
    if constexpr (IsOptional<F>::value) {
        using T = typename F::value_type;
        auto& target = record.*field.member;
        if (position < 0) {
            target.reset();
            return;
        }
        const StoredColumn column = row.stored(position);
        if (column.isNull()) {
            target.reset();
            return;
        }
        if constexpr (std::is_same_v<T, std::string>) {
            if (column.isText()) {
                if (target)
                    target->assign(column.bytes);
                else
                    target.emplace(column.bytes);
                return;
            }
        } else if constexpr (std::is_same_v<T, double>) {
            if (column.isNumber()) {
                target = column.real;
                return;
            }
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            if (column.isNumber()) {
                target = column.integer;
                return;
            }
        } else if constexpr (std::is_same_v<T, bool>) {
            // SQLite's truth rule, as Row::get<bool> reads it.
            if (column.storageClass == DatabaseValue::StorageClass::integer) {
                target = column.integer != 0;
                return;
            }
            if (column.storageClass == DatabaseValue::StorageClass::real) {
                target = column.real != 0.0;
                return;
            }
        }
    }
    readField(row, position, field, record);
}

} // namespace detail

// The positions of R's columns among the row's columns [begin, end).
template <class R>
ColumnPositions<R> locate(const Row& row, int begin, int end) {
    ColumnPositions<R> positions{};
    int hint = begin;
    std::size_t i = 0;
    fieldsOf<R>.apply([&](const auto&... field) {
        ((positions[i++] = detail::findColumn(row, field.column.name, begin, end, hint)), ...);
    });
    return positions;
}

template <class R>
ColumnPositions<R> locate(const Row& row) {
    return locate<R>(row, 0, row.count());
}

// Reads the row into a record that may already hold values, at known positions (see locate): every
// field is read again and ends as in a fresh record, so that a record read for row after row keeps
// the room of its texts. When a field fails, the fields before it are the row's and the others the
// record's earlier ones.
template <class R>
void readInto(const Row& row, const ColumnPositions<R>& positions, R& record) {
    std::size_t i = 0;
    fieldsOf<R>.apply(
        [&](const auto&... field) { (detail::readFieldInto(row, positions[i++], field, record), ...); });
}

// Reads R from the row at known positions: the form for many rows of one statement.
template <class R>
R read(const Row& row, const ColumnPositions<R>& positions) {
    R record{};
    readInto(row, positions, record);
    return record;
}

template <class R>
R read(const Row& row) {
    return read<R>(row, locate<R>(row));
}

template <class R>
void bind(const R& record, RecordValues& values) {
    fieldsOf<R>.apply([&](const auto&... field) { (values.set(field.column, record.*field.member), ...); });
}

namespace detail {
template <class F>
std::size_t isPresent(const F& field) {
    if constexpr (IsOptional<F>::value)
        return field.has_value() ? 1 : 0;
    else
        return 1;
}
} // namespace detail

// How many fields hold a value (required fields always do).
template <class R>
std::size_t presentFieldCount(const R& record) {
    std::size_t count = 0;
    fieldsOf<R>.apply(
        [&](const auto&... field) { ((count += detail::isPresent(record.*field.member)), ...); });
    return count;
}

} // namespace quor::capture_one_schema

// The expansions of a column table inside a record (see the top of this file).
#define QUOR_CAPTURE_ONE_COLUMN_CONSTANT(name, type, ...)                                                    \
    static constexpr ::quor::Column name = ::quor::capture_one_schema::column<type>(#name);
#define QUOR_CAPTURE_ONE_COLUMN_ENTRY(name, ...) name,
#define QUOR_CAPTURE_ONE_FIELD(name, type, presence)                                                         \
    ::quor::capture_one_schema::Field<type, ::quor::capture_one_schema::Presence::presence> name{};
#define QUOR_CAPTURE_ONE_FIELD_SPEC(name, ...)                                                               \
    ::quor::capture_one_schema::fieldSpec(&Self::name, Columns::name),

// The operations every record has: the Record form of the database layer (fromRow, bind), the
// exact column look-up, and equality field by field. Written with Self: a field may be named like its
// record (ZSELECTEDVARIANTS), and then hides the record's name inside it.
#define QUOR_CAPTURE_ONE_RECORD_OPERATIONS                                                                   \
    static std::optional<::quor::Column> columnNamed(std::string_view columnName) {                          \
        return ::quor::capture_one_schema::columnNamed(Columns::all, columnName);                            \
    }                                                                                                        \
    static Self fromRow(const ::quor::Row& row) {                                                            \
        return ::quor::capture_one_schema::read<Self>(row);                                                  \
    }                                                                                                        \
    void bind(::quor::RecordValues& values) const {                                                          \
        ::quor::capture_one_schema::bind(*this, values);                                                     \
    }                                                                                                        \
    bool operator==(const Self&) const = default;
