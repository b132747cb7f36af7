/*
 * Turns the columns of one row into typed record fields, or into an error naming table and column.
 * Required, optional and defaulted columns each take the next index, and the field's type picks
 * the read overload. A read that finds NULL returns false and leaves the field untouched, so the
 * column's own rule then chooses between an error, an empty optional and a default.
 */
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecordDecoding.h"

#include "catalog-library/Catalogs/Model/RowDecodingTexts.h"

#include <fmt/format.h>

namespace quor {

namespace {

// Only notConvertible uses storedKind: "TEXT" gives "a TEXT value that does not convert to the
// column's type".
std::string problemText(LuminarDecodingError::Problem problem, std::string_view storedKind) {
    switch (problem) {
    case LuminarDecodingError::Problem::missingColumn:
        return "the row has no such column";
    case LuminarDecodingError::Problem::nullValue:
        return "NULL in a required column";
    case LuminarDecodingError::Problem::notConvertible:
        return fmt::format("a {} value that does not convert to the column's type", storedKind);
    }
    return "cannot be decoded";
}

} // namespace

// The base class is initialized first, so the message is formatted while table and column still
// hold their text; the moves into the members come after it.
LuminarDecodingError::LuminarDecodingError(std::string table, std::string column, Problem problem,
                                           std::string_view storedKind)
    : Error(fmt::format("Cannot decode {}.{}: {}", table, column, problemText(problem, storedKind))),
      _table(std::move(table)), _column(std::move(column)), _problem(problem) {}

namespace luminar_records {

int columnIndex(const Row& row, std::string_view name) {
    const int count = row.count();
    // An exact match anywhere in the row beats an earlier one that differs in case: with columns
    // "ID" and "id", looking for "id" gives 1, not 0.
    for (int i = 0; i < count; ++i)
        if (row.columnName(i) == name)
            return i;
    for (int i = 0; i < count; ++i)
        if (row_decoding::sameNameIgnoringASCIICase(row.columnName(i), name))
            return i;
    return -1;
}

std::string_view storageClassName(const DatabaseValue& value) {
    switch (value.storageClass()) {
    case DatabaseValue::StorageClass::null:
        return "NULL";
    case DatabaseValue::StorageClass::integer:
        return "INTEGER";
    case DatabaseValue::StorageClass::real:
        return "REAL";
    case DatabaseValue::StorageClass::text:
        return "TEXT";
    case DatabaseValue::StorageClass::blob:
        return "BLOB";
    }
    return "unknown";
}

} // namespace luminar_records

bool LuminarRowDecoder::nullOrFail(int index, const Column& column) {
    // Only reached when a number did not come back: the stored value is fetched once more to tell a
    // NULL from a value of another kind.
    const auto value = _row.get<DatabaseValue>(index);
    if (value.isNull())
        return false;
    // Text "abc" in an integer column ends here, reported as TEXT. fail never returns, so no
    // return statement follows.
    fail(column, LuminarDecodingError::Problem::notConvertible, luminar_records::storageClassName(value));
}

bool LuminarRowDecoder::read(int index, const Column& column, std::int64_t& field) {
    if (const auto value = _row.get<std::optional<std::int64_t>>(index)) {
        field = *value;
        return true;
    }
    return nullOrFail(index, column);
}

bool LuminarRowDecoder::read(int index, const Column& column, double& field) {
    if (const auto value = _row.get<std::optional<double>>(index)) {
        field = *value;
        return true;
    }
    return nullOrFail(index, column);
}

bool LuminarRowDecoder::read(int index, const Column& column, bool& field) {
    // A flag is its integer value, true when it is not 0: 7 is true, REAL 0.5 (integer 0) false.
    if (const auto value = _row.get<std::optional<std::int64_t>>(index)) {
        field = *value != 0;
        return true;
    }
    return nullOrFail(index, column);
}

// Needs no nullOrFail: SQLite turns numbers and blobs into text too, so an empty result is taken
// as NULL.
bool LuminarRowDecoder::read(int index, const Column& /*column*/, std::string& field) {
    if (auto value = _row.get<std::optional<std::string>>(index)) {
        field = std::move(*value);
        return true;
    }
    return false;
}

void LuminarRowDecoder::fail(const Column& column, LuminarDecodingError::Problem problem,
                             std::string_view storedKind) {
    // The error gets its own copies of both names, as it may outlive the decoder, for instance in
    // a fetch's list of failures.
    throw LuminarDecodingError(std::string(_table), std::string(column.name), problem, storedKind);
}

} // namespace quor
