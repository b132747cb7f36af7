#include "database/Row.h"

#include <fmt/format.h>

namespace quor {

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

void Row::checkIndex(int index) const {
    if (index < 0 || index >= count())
        throw DatabaseError(
            SQLITE_RANGE,
            fmt::format("column index {} out of range (the row has {} columns)", index, count()),
            _statement->sql());
}

void Row::throwMissingColumn(std::string_view column) const {
    throw DatabaseError(SQLITE_RANGE, fmt::format("no column named {} in the row", column),
                        _statement->sql());
}

} // namespace quor
