/*
 * Reads the columns of a statement's current row in three ways: converted to a C++ type, as a
 * storage class alone, or as a view of the stored bytes. decodeColumn picks its branch at compile
 * time from the requested type: plain types go straight to SQLite's column functions, while
 * optional ones look at the storage class first. Row resolves a name or checks an index before
 * calling down here, so the readers take the index for granted. A storage class has to be read
 * before any conversion of the same column.
 */
#include "database/Row.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <limits>
#include <new>

namespace quor {

namespace detail {

namespace {

// The text of a stored TEXT value as sqlite3_column_text gives it (no bytes when SQLite cannot make
// them, as for a failed allocation).
std::string_view textOf(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    // Asked for after the text, so that the size counts the very UTF-8 bytes the pointer names.
    // Zero bytes inside the text are kept, because nothing here looks for a terminator.
    const int size = sqlite3_value_bytes(value);
    return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

// What sqlite3_value_int64 gives for a REAL, worked out here rather than asked of SQLite once more:
// truncated toward zero, saturated at the ends of the 64-bit range. A REAL a statement reads is never
// NaN (SQLite stores and computes NaN as NULL); should one come, SQLite answers for it.
std::int64_t integerOfReal(double real, sqlite3_value* value) {
    constexpr double smallest = -9223372036854775808.0;     // -2^63
    // The largest 64-bit integer, 2^63 - 1, has no exact double, so the upper test is made against
    // 2^63 itself. The next double below it is 2^63 - 1024, which still fits the cast.
    constexpr double beyondLargest = 9223372036854775808.0; // 2^63, where SQLite saturates
    if (real <= smallest)
        return std::numeric_limits<std::int64_t>::min();
    if (real >= beyondLargest)
        return std::numeric_limits<std::int64_t>::max();
    // Only NaN differs from itself. It fails both range tests above and must not reach the cast,
    // whose result would be undefined.
    if (real != real)
        return sqlite3_value_int64(value);
    // In range by now, so the cast is defined and drops the fraction: -2.7 gives -2.
    return static_cast<std::int64_t>(real);
}

// Reads a value already known to be INTEGER or REAL. The optional branch of decodeColumn rules out
// NULL, and text that is not a number, before it calls this.
template <class T>
T numericValue(sqlite3_value* value) {
    if constexpr (std::is_same_v<T, std::int64_t>) {
        return sqlite3_value_int64(value);
    } else if constexpr (std::is_same_v<T, int>) {
        return sqlite3_value_int(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return sqlite3_value_double(value);
    } else {
        // A REAL is tested as a double because an integer conversion would cut 0.5 down to 0 and
        // make it false.
        return sqlite3_value_type(value) == SQLITE_INTEGER ? sqlite3_value_int64(value) != 0
                                                           : sqlite3_value_double(value) != 0.0;
    }
}

} // namespace

template <class T>
T decodeColumn(sqlite3_stmt* statement, int index) {
    if constexpr (std::is_same_v<T, std::int64_t>) {
        return sqlite3_column_int64(statement, index);
    } else if constexpr (std::is_same_v<T, int>) {
        return sqlite3_column_int(statement, index);
    } else if constexpr (std::is_same_v<T, double>) {
        return sqlite3_column_double(statement, index);
    } else if constexpr (std::is_same_v<T, bool>) {
        // The same rule as in numericValue, but open to every storage class: the text "0.5"
        // converts to 0.5 and is true, while NULL and "abc" convert to 0.0 and are false.
        return sqlite3_column_type(statement, index) == SQLITE_INTEGER
                   ? sqlite3_column_int64(statement, index) != 0
                   : sqlite3_column_double(statement, index) != 0.0;
    } else if constexpr (std::is_same_v<T, std::string>) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        // Must follow sqlite3_column_text, which may turn a number into text: for the INTEGER 42
        // the size is then 2, the length of "42".
        const int size = sqlite3_column_bytes(statement, index);
        return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
    } else if constexpr (std::is_same_v<T, Bytes>) {
        // SQLite gives a null pointer for a blob of no bytes as well as for NULL, so both end as
        // empty Bytes here. Callers that must tell them apart ask for the optional form.
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, index));
        const int size = sqlite3_column_bytes(statement, index);
        return data ? Bytes(data, data + size) : Bytes();
    } else if constexpr (std::is_same_v<T, DatabaseValue>) {
        // The class is read once, before the nested decoders run. They are called only for the
        // class they match, so a stored value keeps its form.
        switch (sqlite3_column_type(statement, index)) {
        case SQLITE_INTEGER:
            return DatabaseValue(sqlite3_column_int64(statement, index));
        case SQLITE_FLOAT:
            return DatabaseValue(sqlite3_column_double(statement, index));
        case SQLITE_TEXT:
            return DatabaseValue(decodeColumn<std::string>(statement, index));
        case SQLITE_BLOB:
            return DatabaseValue(decodeColumn<Bytes>(statement, index));
        default:
            return DatabaseValue();
        }
    } else if constexpr (IsOptional<T>::value) {
        using Wrapped = typename T::value_type;
        static_assert(isColumnType<Wrapped>,
                      "Row::get supports int64_t, int, double, bool, std::string, Bytes, "
                      "DatabaseValue and std::optional of them");
        // The storage class must be read before any conversion: converting changes it. The column's
        // value is fetched once and read through the value functions, which give what the column
        // functions give for it.
        sqlite3_value* value = sqlite3_column_value(statement, index);
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL)
            return std::nullopt;
        if constexpr (isNumericColumnType<Wrapped>) {
            if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                // Apply SQLite's numeric affinity to a private copy: the column's own value must
                // not be converted under the statement.
                sqlite3_value* copy = sqlite3_value_dup(value);
                // The value is not NULL at this point, so a null copy means that memory ran out.
                if (copy == nullptr)
                    throw std::bad_alloc();
                // Stays empty when the text is no number. "2.7" asked for as an optional int
                // becomes REAL 2.7 in the copy, and numericValue then truncates it to 2.
                std::optional<Wrapped> result;
                const int numericType = sqlite3_value_numeric_type(copy);
                if (numericType == SQLITE_INTEGER || numericType == SQLITE_FLOAT)
                    result = numericValue<Wrapped>(copy);
                // The copy is ours to free. Code added between the duplication and this line must
                // not throw or return, or the copy leaks.
                sqlite3_value_free(copy);
                return result;
            }
            return numericValue<Wrapped>(value);
        } else if constexpr (std::is_same_v<Wrapped, std::string>) {
            // Text needs no conversion, so it is copied from the value already fetched. Numbers
            // and blobs go through the column function below, which makes the text.
            if (type == SQLITE_TEXT)
                return std::string(textOf(value));
            return decodeColumn<Wrapped>(statement, index);
        } else {
            return decodeColumn<Wrapped>(statement, index);
        }
    } else {
        static_assert(isColumnType<T>, "Row::get supports int64_t, int, double, bool, std::string, Bytes, "
                                       "DatabaseValue and std::optional of them");
    }
}

// Matches the extern template list in Row.h. A new column type has to be added to both lists and
// to isColumnType; declared there but not instantiated here, it would fail at link time.
#define QUOR_ROW_DECODER(T)                                                                                  \
    template T decodeColumn<T>(sqlite3_stmt*, int);                                                          \
    template std::optional<T> decodeColumn<std::optional<T>>(sqlite3_stmt*, int);
QUOR_ROW_DECODER(std::int64_t)
QUOR_ROW_DECODER(int)
QUOR_ROW_DECODER(double)
QUOR_ROW_DECODER(bool)
QUOR_ROW_DECODER(std::string)
QUOR_ROW_DECODER(Bytes)
QUOR_ROW_DECODER(DatabaseValue)
#undef QUOR_ROW_DECODER

} // namespace detail

// Ask for the class before reading the column with get: once SQLite has converted a value, the
// type it reports is no longer dependable. A name the row lacks throws from indexOf.
DatabaseValue::StorageClass Row::storageClass(std::string_view column) const {
    switch (sqlite3_column_type(_statement->handle(), indexOf(column))) {
    case SQLITE_INTEGER:
        return DatabaseValue::StorageClass::integer;
    case SQLITE_FLOAT:
        return DatabaseValue::StorageClass::real;
    case SQLITE_TEXT:
        return DatabaseValue::StorageClass::text;
    case SQLITE_BLOB:
        return DatabaseValue::StorageClass::blob;
    default:
        return DatabaseValue::StorageClass::null;
    }
}

// Does not check `index` itself; stored() does so first.
StoredColumn Row::storedColumn(int index) const {
    sqlite3_value* value = sqlite3_column_value(_statement->handle(), index);
    StoredColumn column;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        column.storageClass = DatabaseValue::StorageClass::integer;
        // Both number fields are filled, so a decoder can take either without converting again.
        // Above 2^53 the double may be rounded: 9007199254740993 gives 9007199254740992.0.
        column.integer = sqlite3_value_int64(value);
        // What sqlite3_value_double gives for an integer.
        column.real = static_cast<double>(column.integer);
        break;
    case SQLITE_FLOAT:
        column.storageClass = DatabaseValue::StorageClass::real;
        column.real = sqlite3_value_double(value);
        column.integer = detail::integerOfReal(column.real, value);
        break;
    case SQLITE_TEXT:
        column.storageClass = DatabaseValue::StorageClass::text;
        // A view into SQLite's memory, not a copy. A caller that needs the text beyond this row
        // has to copy it.
        column.bytes = detail::textOf(value);
        break;
    case SQLITE_BLOB: {
        column.storageClass = DatabaseValue::StorageClass::blob;
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        const int size = sqlite3_value_bytes(value);
        // A blob of no bytes may come with a null pointer. `bytes` then stays empty, and the
        // storage class set above still tells it from NULL.
        if (data)
            column.bytes = std::string_view(data, static_cast<std::size_t>(size));
        break;
    }
    // NULL keeps the initial values of StoredColumn: class null, both numbers 0 and no bytes.
    default:
        break;
    }
    return column;
}

// Indexes count from 0, so in a row of 3 columns index 3 is the first one too high; negative ones
// end here too.
void Row::throwIndexOutOfRange(int index) const {
    throw DatabaseError(SQLITE_RANGE,
                        fmt::format("column index {} out of range (the row has {} columns)", index, count()),
                        _statement->sql());
}

// Uses the same SQLITE_RANGE code as a bad index, so a caller can handle both alike.
void Row::throwMissingColumn(std::string_view column) const {
    throw DatabaseError(SQLITE_RANGE, fmt::format("no column named {} in the row", column),
                        _statement->sql());
}

} // namespace quor
