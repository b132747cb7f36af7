// Build-time tool: runs the SQL text of the empty Lightroom catalog into a new database file.
//
//   build-empty-lightroom-catalog <sql text> <output file>
//
// The database gets a page size of 4096 and a rollback journal (as Lightroom's own catalogs), must
// pass the integrity check, and replaces the output file only once it is complete.

#include "catalog-library/Catalogs/Conversion/generator/EmptyDatabaseTool.h"

int main(int argc, char** argv) {
    const quor::EmptyDatabaseTool tool("build-empty-lightroom-catalog");
    if (argc != 3)
        return tool.usage("<sql text> <output file>");
    const auto text = tool.readText(argv[1]);
    if (!text)
        return 1;
    const quor::EmptyDatabaseRecipe recipe{"PRAGMA page_size = 4096; PRAGMA journal_mode = DELETE;", {*text}};
    return tool.build(argv[2], recipe) ? 0 : 1;
}
