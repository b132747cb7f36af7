/*
 * Turns a row's columns and a value's storage class into words for messages, and compares column
 * names; the three functions are independent and keep no state.
 */
#include "catalog-library/Catalogs/Model/RowDecodingTexts.h"

namespace quor::row_decoding {

std::string columnList(const Row& row) {
    std::string columns;
    for (int i = 0; i < row.count(); ++i) {
        if (i > 0)
            columns += ", ";
        columns += row.columnName(i);
    }
    return columns;
}

std::string_view storedKind(DatabaseValue::StorageClass storageClass) {
    switch (storageClass) {
    case DatabaseValue::StorageClass::null:
        return "NULL";
    case DatabaseValue::StorageClass::integer:
        return "an integer";
    case DatabaseValue::StorageClass::real:
        return "a real";
    case DatabaseValue::StorageClass::text:
        return "a text";
    case DatabaseValue::StorageClass::blob:
        return "a blob";
    }
    // Reached only by a value outside the five enumerators, so the caller still gets words to
    // print.
    return "a value";
}

bool sameNameIgnoringASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Changes only A to Z, whatever the locale, so the bytes of other letters must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace quor::row_decoding
