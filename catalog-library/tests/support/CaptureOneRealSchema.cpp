/*
 * Replays a written catalog into an empty database of a given schema, so that SQLite itself judges
 * its columns, rows and links. One connection builds the scratch file from the script; a second
 * opens it as "main" and attaches the written file as "ours", and the rows pass between the two in
 * SQL. Differences gather as text in one list, while a script that does not run throws.
 */
#include "catalog-library/tests/support/CaptureOneRealSchema.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/IdentifierAllowList.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace quor::testing {

namespace fs = std::filesystem;

namespace {

void runScript(Database& db, const std::string& sql) {
    char* message = nullptr;
    // One call runs the statements of the text in turn and stops at the first that fails. The
    // message is SQLite's allocation, so it is copied, then freed, before the throw.
    if (sqlite3_exec(db.handle(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error("SQL does not run: " + text);
    }
}

// The query names no database, so SQLite looks in main before the attached one. The table must
// exist in main, or the columns of "ours" would answer.
std::vector<std::string> columnsOf(Database& db, const std::string& table) {
    std::vector<std::string> columns;
    db.forEachRow("SELECT name FROM pragma_table_info(?)", {table}, [&](const Row& row) {
        columns.push_back(row.get<std::string>(0));
        return true;
    });
    return columns;
}

} // namespace

void makeCaptureOneRealSchemaDatabase(const fs::path& path, const std::string& schema) {
    Database db(path);
    runScript(db, schema);
}

std::vector<std::string> copyIntoCaptureOneRealSchema(const fs::path& written, const fs::path& scratch,
                                                      const std::string& schema) {
    makeCaptureOneRealSchemaDatabase(scratch, schema);
    std::vector<std::string> problems;
    Database real(scratch);
    // Enforcement belongs to the connection, not to the file, so it is switched on here, before
    // the first insert.
    real.execute("PRAGMA foreign_keys = ON");
    real.execute("ATTACH DATABASE ? AS ours", {written.string()});

    std::set<std::string> realTables;
    real.forEachRow("SELECT name FROM main.sqlite_master WHERE type = 'table'", {}, [&](const Row& row) {
        realTables.insert(row.get<std::string>(0));
        return true;
    });
    std::vector<std::string> ourTables;
    real.forEachRow("SELECT name FROM ours.sqlite_master WHERE type = 'table' ORDER BY name", {},
                    [&](const Row& row) {
                        ourTables.push_back(row.get<std::string>(0));
                        return true;
                    });
    // Parents first: the tables others point at.
    const std::vector<std::string> first{"ZPATHLOCATION", "ZCOLLECTION", "ZKEYWORD", "ZIMAGE", "ZVARIANT"};
    // The fixed names go in even when the catalog lacks them; the copy loop skips those.
    std::vector<std::string> order;
    for (const auto& table : first)
        order.push_back(table);
    for (const auto& table : ourTables)
        if (std::find(first.begin(), first.end(), table) == first.end())
            order.push_back(table);

    for (const auto& table : order) {
        if (table == "ZENTITIES" || std::find(ourTables.begin(), ourTables.end(), table) == ourTables.end())
            continue;
        const auto rows =
            real.fetchValue<std::int64_t>("SELECT count(*) FROM ours." + quoteIdentifier(table)).value_or(0);
        // A table without rows may be missing from the schema, but a missing column is reported
        // even when its table is empty.
        if (!realTables.count(table)) {
            if (rows > 0)
                problems.push_back(table + ": no such table");
            continue;
        }
        const auto realColumns = columnsOf(real, table);
        std::set<std::string> ours;
        real.forEachRow("SELECT name FROM pragma_table_info(?, 'ours')", {table}, [&](const Row& row) {
            ours.insert(row.get<std::string>(0));
            return true;
        });
        // The one list serves both INSERT and SELECT, so values pair by name whatever the column
        // order. With real columns A, B, C and ours C, A, D it becomes "A", "C": D is reported and
        // B is left to its default.
        std::string names;
        for (const auto& column : realColumns)
            if (ours.count(column))
                names += (names.empty() ? "" : ", ") + quoteIdentifier(column);
        for (const auto& column : ours)
            if (std::find(realColumns.begin(), realColumns.end(), column) == realColumns.end())
                problems.push_back(table + "." + column + ": no such column in the real schema");
        // The fixed rows of the empty real catalog (none but ZENTITIES) are not there: every row of
        // ours is tried one by one, so that a refusal names its row.
        std::vector<std::int64_t> keys;
        real.forEachRow("SELECT rowid FROM ours." + quoteIdentifier(table) + " ORDER BY rowid", {},
                        [&](const Row& row) {
                            keys.push_back(row.get<std::int64_t>(0));
                            return true;
                        });
        // Ascending keys put a parent in the same table first when its key is smaller. A refused
        // row does not stop the loop, but rows that point at it may then be refused too.
        for (const auto key : keys) {
            try {
                real.execute("INSERT INTO main." + quoteIdentifier(table) + " (" + names + ") SELECT " +
                                 names + " FROM ours." + quoteIdentifier(table) + " WHERE rowid = ?",
                             {key});
            } catch (const DatabaseError& error) {
                problems.push_back(table + " row " + std::to_string(key) + ": " + error.what());
            }
        }
    }
    // The check's columns are the child table, its rowid and the parent table; the rowid is NULL
    // for a table without rowids, hence the "?".
    real.forEachRow("PRAGMA main.foreign_key_check", {}, [&](const Row& row) {
        problems.push_back("foreign key: " + row.get<std::string>(0) + " row " +
                           row.get<std::optional<std::string>>(1).value_or("?") + " -> " +
                           row.get<std::string>(2));
        return true;
    });
    real.execute("DETACH DATABASE ours");
    return problems;
}

} // namespace quor::testing
