// Build-time tool: makes one empty Capture One catalog database.
//
//   build-empty-captureone-catalog <output file> <rows sql> [<rows sql> …]
//
// The tables come from the records' column tables (CaptureOneTables.h), with our indexes; the rows
// from the SQL texts, run in order. The database keeps a rollback journal, must pass the integrity
// check, and replaces the output file only once it is complete.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneTables.h"

#include "catalog-library/Catalogs/Conversion/generator/EmptyDatabaseTool.h"

#include <string>

namespace {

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
    const quor::EmptyDatabaseTool tool("build-empty-captureone-catalog");
    if (argc < 3)
        return tool.usage("<output file> <rows sql> [<rows sql> ...]");
    std::string rows;
    for (int i = 2; i < argc; ++i) {
        const auto text = tool.readText(argv[i]);
        if (!text)
            return 1;
        rows += *text;
        rows += '\n';
    }
    const quor::EmptyDatabaseRecipe recipe{"PRAGMA journal_mode = DELETE;", {schemaSQL(), rows}};
    return tool.build(argv[1], recipe) ? 0 : 1;
}
