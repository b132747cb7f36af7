// Build-time tool: makes one empty Capture One catalog database.
//
//   build-empty-captureone-catalog <output file> <rows sql> [<rows sql> …]
//
// The tables come from the records' column tables (CaptureOneTables.h), with our indexes; the rows
// from the SQL texts, run in order. The database keeps a rollback journal, must pass the integrity
// check, and replaces the output file only once it is complete.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneTables.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kTool = "build-empty-captureone-catalog";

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

bool readText(const char* path, std::string& text) {
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        std::cerr << kTool << ": cannot read " << path << '\n';
        return false;
    }
    std::stringstream buffer;
    buffer << input.rdbuf();
    text = buffer.str();
    return true;
}

std::string schemaSQL() {
    namespace schema = quor::capture_one_schema;
    std::string sql;
    for (const auto& table : schema::tables)
        sql += schema::createTableSQL(table) + ";\n";
    for (const auto& index : schema::indexes)
        sql += schema::createIndexSQL(index) + ";\n";
    return sql;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << kTool << " <output file> <rows sql> [<rows sql> ...]\n";
        return 2;
    }
    std::string rows;
    for (int i = 2; i < argc; ++i) {
        std::string text;
        if (!readText(argv[i], text))
            return 1;
        rows += text;
        rows += '\n';
    }

    const std::filesystem::path output(argv[1]);
    const std::filesystem::path partial = output.string() + ".partial";
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    std::filesystem::create_directories(output.parent_path(), ignored);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(partial.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::cerr << kTool << ": cannot create " << partial << '\n';
        sqlite3_close(db);
        return 1;
    }
    const bool built = run(db, "PRAGMA journal_mode = DELETE;") && run(db, "BEGIN;") &&
                       run(db, schemaSQL()) && run(db, rows) && run(db, "COMMIT;") && run(db, "VACUUM;") &&
                       integrityIsOk(db);
    sqlite3_close(db);
    if (!built) {
        std::filesystem::remove(partial, ignored);
        return 1;
    }
    std::filesystem::rename(partial, output);
    return 0;
}
