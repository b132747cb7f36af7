/*
 * Puts the failures of the row decoding into words. The functions in `detail` serve the `required`
 * and `optional` templates: one words the kind of value found, the other throws the mismatch error
 * that carries it. The two public functions work a level up, turning a caught failure into a
 * sentence about the row or the table.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"

#include "catalog-library/Catalogs/Model/RowDecodingTexts.h"

#include <fmt/format.h>

#include <sqlite3.h>

namespace quor::lightroom_decoding::detail {

std::string_view storageClassName(DatabaseValue::StorageClass storageClass) {
    // Only a number is ever decoded from a stored value of another kind.
    if (storageClass == DatabaseValue::StorageClass::text)
        return "a text that is not a number";
    return row_decoding::storedKind(storageClass);
}

void throwMismatch(const Row& row, std::string_view column, std::string_view expectedType,
                   std::string_view found) {
    // The statement travels as a separate argument, so the message stays free of it and
    // `undecodableRowText` can quote the message alone.
    throw DatabaseError(SQLITE_MISMATCH,
                        fmt::format("could not decode {} from {} in column {} of the row ({})", expectedType,
                                    found, column, row_decoding::columnList(row)),
                        row.sql());
}

} // namespace quor::lightroom_decoding::detail

namespace quor::lightroom_decoding {

std::string undecodableRowText(const Row& row, std::string_view table, std::size_t position,
                               std::exception_ptr error) {
    std::string which = "at position " + std::to_string(position);
    try {
        // A missing or NULL id_local, or one that throws, leaves the position: 57 gives "with
        // id_local 57", otherwise the third row stays "at position 3".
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
