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

namespace quor::lightroom_decoding {

std::string undecodableRowText(const Row& row, std::string_view table, std::size_t position,
                               std::exception_ptr error) {
    std::string which = "at position " + std::to_string(position);
    try {
        if (const auto id =
                row.hasColumn("id_local") ? row.get<std::optional<std::int64_t>>("id_local") : std::nullopt)
            which = "with id_local " + std::to_string(*id);
    } catch (const std::exception&) {
        // The position names it then.
    }
    // A database error's own message leaves out the statement; anything else says what it is.
    std::string reason;
    if (const auto database = errorAs<DatabaseError>(error))
        reason = database->message();
    else
        reason = describe(error);
    return fmt::format("The row {} of the table {} could not be read and was left out: {}", which, table,
                       reason);
}

std::string unreadableTableText(std::string_view table) {
    return fmt::format("No row of the table {} could be read", table);
}

} // namespace quor::lightroom_decoding
