/*
 * Compares two migrated image records by their bound values and updates only the columns that
 * differ.
 */
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"

#include "database/IdentifierAllowList.h"

namespace quor {

bool LuminarMigratedImage::updateChangedColumns(Database& db, const LuminarMigratedImage& stored) const {
    // Both records' values, column by column, as an insert would bind them.
    RecordValues now;
    RecordValues before;
    bind(now);
    stored.bind(before);
    std::string assignments;
    std::vector<DatabaseValue> values;
    values.reserve(now.values().size() + 1);
    for (std::size_t i = 0; i < now.values().size(); ++i) {
        const auto& [column, value] = now.values()[i];
        // Both records bind through the same column list, so index i is the same column in each.
        if (value == before.values()[i].second)
            continue;
        if (!assignments.empty())
            assignments += ", ";
        assignments += quoteIdentifier(column) + " = ?";
        values.emplace_back(value);
    }
    // Without a changed column the SET list would be empty, which is not valid SQL.
    if (assignments.empty())
        return false;
    // The id goes last because its placeholder follows those of SET: two changed columns bind as
    // first, second, id.
    values.emplace_back(stored._id_int_64);
    const StatementArguments arguments(std::move(values));
    db.execute("UPDATE " + quoteIdentifier(databaseTableName) + " SET " + assignments + " WHERE " +
                   quoteIdentifier(Columns::_id_int_64.name) + " = ?",
               arguments);
    return true;
}

} // namespace quor
