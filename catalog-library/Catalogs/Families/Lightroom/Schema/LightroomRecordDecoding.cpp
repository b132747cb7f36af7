#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"

#include <fmt/format.h>

#include <sqlite3.h>

namespace quor::lightroom_decoding::detail {

std::string_view storageClassName(DatabaseValue::StorageClass storageClass) {
    switch (storageClass) {
    case DatabaseValue::StorageClass::null:
        return "NULL";
    case DatabaseValue::StorageClass::integer:
        return "an integer";
    case DatabaseValue::StorageClass::real:
        return "a real";
    case DatabaseValue::StorageClass::text:
        return "a text that is not a number";
    case DatabaseValue::StorageClass::blob:
        return "a blob";
    }
    return "an unknown value";
}

void throwMismatch(const Row& row, std::string_view column, std::string_view expectedType,
                   std::string_view found) {
    // The row is named by its columns only: its values may be people's names, places or captions.
    std::string columns;
    for (int i = 0; i < row.count(); ++i) {
        if (i > 0)
            columns += ", ";
        columns += row.columnName(i);
    }
    throw DatabaseError(SQLITE_MISMATCH,
                        fmt::format("could not decode {} from {} in column {} of the row ({})", expectedType,
                                    found, column, columns),
                        row.sql());
}

} // namespace quor::lightroom_decoding::detail
