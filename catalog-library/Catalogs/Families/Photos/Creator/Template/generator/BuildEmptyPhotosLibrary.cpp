// Build-time tool: makes the empty Photos library package the Photos writer copies.
//
//   build-empty-photos-library <sql text> <DataModelVersion.plist> <package folder>
//
// The package gets database/Photos.sqlite, run from the SQL text into a new database with the page
// size and incremental auto-vacuum of a library Photos made, in a rollback journal (no -wal or -shm
// to copy along), and database/DataModelVersion.plist beside it. The database must pass the
// integrity check on a fresh connection (the R-tree is declared through writable_schema, which only
// a new connection reads back); the package replaces the output folder only once it is complete.

#include "catalog-library/Catalogs/Conversion/generator/EmptyDatabaseTool.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const quor::EmptyDatabaseTool tool("build-empty-photos-library");
    if (argc != 4)
        return tool.usage("<sql text> <DataModelVersion.plist> <package folder>");
    const auto sql = tool.readText(argv[1]);
    if (!sql)
        return 1;

    const fs::path package(argv[3]);
    const fs::path partial = package.string() + ".partial";
    std::error_code error;
    fs::remove_all(partial, error);
    fs::create_directories(partial / "database", error);
    if (error) {
        tool.report("cannot create " + partial.string() + ": " + error.message());
        return 1;
    }
    fs::copy_file(argv[2], partial / "database" / "DataModelVersion.plist", error);
    if (error) {
        tool.report("cannot copy " + std::string(argv[2]) + ": " + error.message());
        fs::remove_all(partial, error);
        return 1;
    }

    // The text is a dump that carries its own transaction.
    const quor::EmptyDatabaseRecipe recipe{
        "PRAGMA page_size = 4096; PRAGMA auto_vacuum = INCREMENTAL; PRAGMA journal_mode = DELETE;",
        {*sql},
        false};
    if (!tool.fill(partial / "database" / "Photos.sqlite", recipe)) {
        fs::remove_all(partial, error);
        return 1;
    }
    fs::remove_all(package, error);
    fs::rename(partial, package, error);
    if (error) {
        tool.report("cannot move the package into place: " + error.message());
        return 1;
    }
    return 0;
}
