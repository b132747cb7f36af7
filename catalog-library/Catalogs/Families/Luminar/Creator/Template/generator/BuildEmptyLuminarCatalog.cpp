// Build-time tool: makes one empty Luminar catalog and the empty migration database beside it.
//
//   build-empty-luminar-catalog <schema sql> <rows sql> <migration sql> <catalog file> <migration file>
//
// The SQL texts are run as they stand, except that a line "-- @record <table>[, <columns>]" becomes
// the CREATE TABLE of that table made from its column table (luminar_columns::createTableSQL), the
// columns after the comma appended: the templates so hold the records' own columns. Each database
// gets a page size of 4096 and a rollback journal, is vacuumed, must pass the integrity check, and
// replaces its output file only once it is complete.

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarColumns.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTool = "build-empty-luminar-catalog";
constexpr std::string_view kDirective = "-- @record ";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> readText(const char* path) {
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        std::cerr << kTool << ": cannot read " << path << '\n';
        return std::nullopt;
    }
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
}

// The text with every record line replaced by its CREATE TABLE; nothing for an unknown table.
std::optional<std::string> expanded(const std::string& text) {
    std::string result;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view view(line);
        if (view.substr(0, kDirective.size()) != kDirective) {
            result += line;
            result += '\n';
            continue;
        }
        std::string_view rest = view.substr(kDirective.size());
        std::string_view extra;
        if (const auto comma = rest.find(','); comma != std::string_view::npos) {
            extra = trimmed(rest.substr(comma + 1));
            rest = rest.substr(0, comma);
        }
        const std::string_view table = trimmed(rest);
        const auto* shape = quor::luminar_columns::findRecordTable(table);
        if (shape == nullptr) {
            std::cerr << kTool << ": no column table for the table " << table << '\n';
            return std::nullopt;
        }
        result += quor::luminar_columns::createTableSQL(*shape, extra);
        result += ";\n";
    }
    return result;
}

bool run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::cerr << kTool << ": " << (message ? message : "unknown error") << '\n';
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool integrityIsOk(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    const bool ok = sqlite3_step(statement) == SQLITE_ROW &&
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
    sqlite3_finalize(statement);
    if (!ok)
        std::cerr << kTool << ": the integrity check failed\n";
    return ok;
}

// Runs the texts into a new database at `output`.
bool build(const fs::path& output, const std::string& schema, const std::string& rows) {
    const fs::path partial = output.string() + ".partial";
    std::error_code ignored;
    fs::remove(partial, ignored);
    fs::remove(partial.string() + "-journal", ignored);
    fs::create_directories(output.parent_path(), ignored);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(partial.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::cerr << kTool << ": cannot create " << partial << '\n';
        sqlite3_close(db);
        return false;
    }
    const bool built = run(db, "PRAGMA page_size = 4096; PRAGMA journal_mode = DELETE;") &&
                       run(db, "BEGIN;") && run(db, schema) && run(db, rows) && run(db, "COMMIT;") &&
                       run(db, "VACUUM;") && integrityIsOk(db);
    sqlite3_close(db);
    if (!built) {
        fs::remove(partial, ignored);
        return false;
    }
    fs::rename(partial, output);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: " << kTool
                  << " <schema sql> <rows sql> <migration sql> <catalog file> <migration file>\n";
        return 2;
    }
    const auto schemaText = readText(argv[1]);
    const auto rowsText = readText(argv[2]);
    const auto migrationText = readText(argv[3]);
    if (!schemaText || !rowsText || !migrationText)
        return 1;
    const auto schema = expanded(*schemaText);
    const auto migration = expanded(*migrationText);
    if (!schema || !migration)
        return 1;
    if (!build(argv[4], *schema, *rowsText) || !build(argv[5], *migration, std::string()))
        return 1;
    return 0;
}
