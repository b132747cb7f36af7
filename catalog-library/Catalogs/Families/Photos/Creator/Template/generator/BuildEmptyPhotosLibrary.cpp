// Build-time tool: makes the empty Photos library package the Photos writer copies.
//
//   build-empty-photos-library <sql text> <DataModelVersion.plist> <package folder>
//
// The package gets database/Photos.sqlite, run from the SQL text into a new database with the page
// size and incremental auto-vacuum of a library Photos made, in a rollback journal (no -wal or -shm
// to copy along), and database/DataModelVersion.plist beside it. The database must pass the
// integrity check on a fresh connection (the R-tree is declared through writable_schema, which only
// a new connection reads back); the package replaces the output folder only once it is complete.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kTool = "build-empty-photos-library: ";

bool run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::cerr << kTool << (message ? message : "unknown error") << '\n';
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool integrityIsOk(const fs::path& database) {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
            ok = sqlite3_step(statement) == SQLITE_ROW &&
                 std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
            if (!ok)
                std::cerr << kTool << "integrity check: " << sqlite3_column_text(statement, 0) << '\n';
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ok;
}

bool readText(const char* path, std::string& text) {
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        std::cerr << kTool << "cannot read " << path << '\n';
        return false;
    }
    std::stringstream content;
    content << input.rdbuf();
    text = content.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr
            << "usage: build-empty-photos-library <sql text> <DataModelVersion.plist> <package folder>\n";
        return 2;
    }
    std::string sql;
    if (!readText(argv[1], sql))
        return 1;

    const fs::path package(argv[3]);
    const fs::path partial = package.string() + ".partial";
    std::error_code error;
    fs::remove_all(partial, error);
    fs::create_directories(partial / "database", error);
    if (error) {
        std::cerr << kTool << "cannot create " << partial << ": " << error.message() << '\n';
        return 1;
    }
    fs::copy_file(argv[2], partial / "database" / "DataModelVersion.plist", error);
    if (error) {
        std::cerr << kTool << "cannot copy " << argv[2] << ": " << error.message() << '\n';
        fs::remove_all(partial, error);
        return 1;
    }

    const fs::path database = partial / "database" / "Photos.sqlite";
    sqlite3* db = nullptr;
    bool built = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr) == SQLITE_OK;
    built =
        built &&
        run(db, "PRAGMA page_size = 4096; PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = DELETE;") &&
        run(db, sql);
    sqlite3_close(db);
    built = built && integrityIsOk(database);
    if (!built) {
        fs::remove_all(partial, error);
        return 1;
    }
    fs::remove_all(package, error);
    fs::rename(partial, package, error);
    if (error) {
        std::cerr << kTool << "cannot move the package into place: " << error.message() << '\n';
        return 1;
    }
    return 0;
}
