/*
 * Builds an SQLite database from SQL texts and lets it replace the output only after it has passed
 * SQLite's integrity check. build works on a partial file beside the output, fill runs the recipe
 * into it on one connection and closes that, and integrityIsOk then reopens the file read-only.
 * Failures are printed where they occur and travel up as false or an empty optional.
 */
#include "catalog-library/Catalogs/Conversion/generator/EmptyDatabaseTool.h"

#include <sqlite3.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace quor {

namespace fs = std::filesystem;

void EmptyDatabaseTool::report(std::string_view message) const {
    std::cerr << _name << ": " << message << '\n';
}

int EmptyDatabaseTool::usage(std::string_view arguments) const {
    std::cerr << "usage: " << _name << ' ' << arguments << '\n';
    return 2;
}

std::optional<std::string> EmptyDatabaseTool::readText(const fs::path& path) const {
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        report("cannot read " + path.string());
        return std::nullopt;
    }
    std::stringstream text;
    // For an empty file this sets the fail bit of `text` alone, so the result is an empty string,
    // distinct from the nullopt of a file that cannot be opened.
    text << input.rdbuf();
    return text.str();
}

namespace {

bool run(const EmptyDatabaseTool& tool, sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    // sqlite3_exec stops at the first failing statement; those before it in the same text have
    // already run.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        tool.report(message ? message : "unknown error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

// On a connection of its own: what a text declared through writable_schema (an R-tree, say) only a
// new connection reads back.
bool integrityIsOk(const EmptyDatabaseTool& tool, const fs::path& path) {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            ok = answer != nullptr && std::string_view(answer) == "ok";
            if (!ok)
                tool.report(std::string("the integrity check failed: ") + (answer ? answer : "no answer"));
        } else {
            tool.report(std::string("the integrity check did not run: ") + sqlite3_errmsg(db));
        }
        // Must precede the close: sqlite3_close refuses a connection that still has an unfinalized
        // statement. A null statement, left by a failed prepare, is a no-op here.
        sqlite3_finalize(statement);
    } else {
        tool.report("cannot open " + path.string() + " to check it");
    }
    sqlite3_close(db);
    return ok;
}

} // namespace

bool EmptyDatabaseTool::fill(const fs::path& path, const EmptyDatabaseRecipe& recipe) const {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        report("cannot create " + path.string());
        sqlite3_close(db);
        return false;
    }
    // From here on `filled` short-circuits: after the first failure nothing further runs, and
    // closing the connection rolls back a transaction still open.
    bool filled = run(*this, db, recipe.settings);
    if (recipe.inOneTransaction)
        filled = filled && run(*this, db, "BEGIN;");
    for (const auto& text : recipe.texts)
        filled = filled && run(*this, db, text);
    // VACUUM cannot run inside a transaction, so it has to follow the COMMIT.
    if (recipe.inOneTransaction)
        filled = filled && run(*this, db, "COMMIT;") && run(*this, db, "VACUUM;");
    sqlite3_close(db);
    return filled && integrityIsOk(*this, path);
}

bool EmptyDatabaseTool::build(const fs::path& output, const EmptyDatabaseRecipe& recipe) const {
    // Appended to the whole name, so "a.db" becomes "a.db.partial" in the same directory, which
    // keeps the later rename within one file system.
    const fs::path partial = output.string() + ".partial";
    std::error_code ignored;
    fs::remove(partial, ignored);
    // SQLite could take a leftover journal of this name for that of the new database and roll it
    // back into it.
    fs::remove(partial.string() + "-journal", ignored);
    fs::create_directories(output.parent_path(), ignored);
    if (!fill(partial, recipe)) {
        fs::remove(partial, ignored);
        return false;
    }
    std::error_code error;
    fs::rename(partial, output, error);
    if (error) {
        report("cannot move " + partial.string() + " into place: " + error.message());
        return false;
    }
    return true;
}

} // namespace quor
