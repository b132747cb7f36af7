// Build-time tool: makes one empty Luminar catalog and the empty migration database beside it.
//
//   build-empty-luminar-catalog <schema sql> <rows sql> <migration sql> <catalog file> <migration file>
//
// The SQL texts are run as they stand, except that a line "-- @record <table>[, <columns>]" becomes
// the CREATE TABLE of that table made from its column table (luminar_columns::createTableSQL), the
// columns after the comma appended: the templates so hold the records' own columns. Each database
// gets a page size of 4096 and a rollback journal, is vacuumed, must pass the integrity check, and
// replaces its output file only once it is complete.

#include "catalog-library/Catalogs/Conversion/generator/EmptyDatabaseTool.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarColumns.h"

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kDirective = "-- @record ";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The text with every record line replaced by its CREATE TABLE; nothing for an unknown table.
std::optional<std::string> expanded(const quor::EmptyDatabaseTool& tool, const std::string& text) {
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
            tool.report("no column table for the table " + std::string(table));
            return std::nullopt;
        }
        result += quor::luminar_columns::createTableSQL(*shape, extra);
        result += ";\n";
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const quor::EmptyDatabaseTool tool("build-empty-luminar-catalog");
    if (argc != 6)
        return tool.usage("<schema sql> <rows sql> <migration sql> <catalog file> <migration file>");
    const auto schemaText = tool.readText(argv[1]);
    const auto rowsText = tool.readText(argv[2]);
    const auto migrationText = tool.readText(argv[3]);
    if (!schemaText || !rowsText || !migrationText)
        return 1;
    const auto schema = expanded(tool, *schemaText);
    const auto migration = expanded(tool, *migrationText);
    if (!schema || !migration)
        return 1;
    constexpr std::string_view settings = "PRAGMA page_size = 4096; PRAGMA journal_mode = DELETE;";
    if (!tool.build(argv[4], {std::string(settings), {*schema, *rowsText}}) ||
        !tool.build(argv[5], {std::string(settings), {*migration}}))
        return 1;
    return 0;
}
