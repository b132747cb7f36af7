// Build-time tool: makes one empty Capture One catalog database.
//
//   build-empty-captureone-catalog [--schema <schema sql>] <output file> <rows sql> [<rows sql> …]
//
// The tables come from the records' column tables (CaptureOneTables.h), with our indexes, or, with
// --schema, from that SQL text alone (a generation whose tables are Capture One's own); the rows from
// the SQL texts, run in order. The database keeps a rollback journal, must pass the integrity
// check, and replaces the output file only once it is complete.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneTables.h"

#include "catalog-library/Catalogs/Conversion/generator/EmptyDatabaseTool.h"

#include <optional>
#include <string>
#include <string_view>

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
    int next = 1;
    std::optional<std::string> schema;
    if (argc > 2 && std::string_view(argv[1]) == "--schema") {
        schema = tool.readText(argv[2]);
        if (!schema)
            return 1;
        next = 3;
    }
    if (argc < next + 2)
        return tool.usage("[--schema <schema sql>] <output file> <rows sql> [<rows sql> ...]");
    const char* output = argv[next];
    std::string rows;
    for (int i = next + 1; i < argc; ++i) {
        const auto text = tool.readText(argv[i]);
        if (!text)
            return 1;
        rows += *text;
        rows += '\n';
    }
    const quor::EmptyDatabaseRecipe recipe{"PRAGMA journal_mode = DELETE;",
                                           {schema.value_or(schemaSQL()), rows}};
    return tool.build(output, recipe) ? 0 : 1;
}
