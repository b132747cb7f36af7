// Build-time tool: runs the SQL text of the empty Lightroom catalog into a new database file.
//
//   build-empty-lightroom-catalog <sql text> <output file>
//
// The database gets a page size of 4096 and a rollback journal (as Lightroom's own catalogs), must
// pass the integrity check, and replaces the output file only once it is complete.

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::cerr << "build-empty-lightroom-catalog: " << (message ? message : "unknown error") << '\n';
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool integrityIsOk(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    bool ok = sqlite3_step(statement) == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
    sqlite3_finalize(statement);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: build-empty-lightroom-catalog <sql text> <output file>\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::cerr << "build-empty-lightroom-catalog: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::stringstream text;
    text << input.rdbuf();

    const std::filesystem::path output(argv[2]);
    const std::filesystem::path partial = output.string() + ".partial";
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    std::filesystem::create_directories(output.parent_path(), ignored);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(partial.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::cerr << "build-empty-lightroom-catalog: cannot create " << partial << '\n';
        sqlite3_close(db);
        return 1;
    }
    const bool built = run(db, "PRAGMA page_size = 4096; PRAGMA journal_mode = DELETE;") &&
                       run(db, "BEGIN;") && run(db, text.str()) && run(db, "COMMIT;") && run(db, "VACUUM;") &&
                       integrityIsOk(db);
    sqlite3_close(db);
    if (!built) {
        std::filesystem::remove(partial, ignored);
        return 1;
    }
    std::filesystem::rename(partial, output);
    return 0;
}
