/*
 * Parses a Markdown record of table definitions into Table values, writes them back out as CREATE
 * statements, and copies rows into databases made that way. readFacts() goes through the record
 * line by line, tables() keeps the result for the life of the program, and createSQL() and
 * copyRows() both work from it, so a table the record lacks is neither made nor copied. create()
 * has to run on a database before copyRows() can fill it.
 */
#include "catalog-library/tests/support/LuminarRealSchema.h"

#include "catalog-library/tests/support/LuminarFixture.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

// The test program's sample-file folder (what QUOR_TEST_DATA_DIR names in the programs' own sources).
extern "C" const char* quorTestDataDir();

namespace quor::luminar_real_schema {

namespace {

namespace fs = std::filesystem;

// Periods are cut at the end only, which drops the full stop closing a fact line: " INTEGER. "
// gives "INTEGER". Text of spaces alone gives an empty string.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(" .");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Trims first, so that "`images.id`." still ends in its backtick when the quotes are looked for.
// Text without a backtick at both ends comes back trimmed only.
std::string unquoted(std::string text) {
    text = trimmed(std::move(text));
    if (text.size() >= 2 && text.front() == '`' && text.back() == '`')
        return text.substr(1, text.size() - 2);
    return text;
}

// Callers pass the whole fact line, not just the piece that failed, so the message shows where to
// look in the record.
[[noreturn]] void fail(const std::string& line) {
    throw std::runtime_error("Luminar facts: cannot read the line " + line);
}

// "`name` TYPE NOT NULL DEFAULT x (key 1)"
Column parsedColumn(const std::string& text, const std::string& line) {
    const auto open = text.find('`');
    const auto close = text.find('`', open + 1);
    if (open == std::string::npos || close == std::string::npos)
        fail(line);
    Column column;
    column.name = text.substr(open + 1, close - open - 1);
    std::string rest = trimmed(text.substr(close + 1));
    // The parts are cut from the end backwards, because each one runs to the end of what is left:
    // with the key still there, the default would swallow it. "`id` INTEGER NOT NULL DEFAULT 0
    // (key 1)" gives key 1, then default "0", then notNull, and leaves "INTEGER" as the type.
    if (const auto key = rest.find("(key "); key != std::string::npos) {
        column.key = std::stoi(rest.substr(key + 5));
        rest = trimmed(rest.substr(0, key));
    }
    if (const auto def = rest.find(" DEFAULT "); def != std::string::npos) {
        column.defaultValue = rest.substr(def + 9);
        rest = rest.substr(0, def);
    }
    if (const auto notNull = rest.find(" NOT NULL"); notNull != std::string::npos) {
        column.notNull = true;
        rest = rest.substr(0, notNull);
    }
    column.type = trimmed(rest);
    return column;
}

Table parsedTable(const std::string& line) {
    const auto nameEnd = line.find("**", 4);
    if (line.rfind("- **", 0) != 0 || nameEnd == std::string::npos)
        fail(line);
    Table table;
    table.name = line.substr(4, nameEnd - 4);
    // Skips the closing "**" and one character after it. What else stands before the first
    // backtick is ignored by parsedColumn().
    std::string body = line.substr(nameEnd + 3);
    std::string uniques;
    std::string references;
    // The unique sets are cut off before the references, so a line must name them in the order
    // columns, references, uniques.
    if (const auto at = body.find(". Unique: "); at != std::string::npos) {
        uniques = body.substr(at + 10);
        body = body.substr(0, at);
    }
    if (const auto at = body.find(". References: "); at != std::string::npos) {
        references = body.substr(at + 14);
        body = body.substr(0, at);
    }
    std::size_t start = 0;
    while (start < body.size()) {
        // Splits only where a backtick follows the semicolon, so a semicolon inside a default does
        // not end a column. Stepping on by 2 keeps that backtick for the next one.
        auto end = body.find("; `", start);
        if (end == std::string::npos)
            end = body.size();
        table.columns.push_back(parsedColumn(body.substr(start, end - start), line));
        start = end + 2;
    }
    std::istringstream referenceList(references);
    for (std::string item; std::getline(referenceList, item, ',');) {
        const auto arrow = item.find("→");
        if (arrow == std::string::npos)
            fail(line);
        // The arrow takes several bytes in UTF-8, so its length comes from the literal.
        const std::string target = unquoted(item.substr(arrow + std::string("→").size()));
        const auto dot = target.find('.');
        if (dot == std::string::npos)
            fail(line);
        table.references.push_back(
            {unquoted(item.substr(0, arrow)), target.substr(0, dot), target.substr(dot + 1)});
    }
    // Each pair of parentheses is one unique set: "(a, b), (c)" gives {a, b} and {c}.
    for (std::size_t open = uniques.find('('); open != std::string::npos;
         open = uniques.find('(', open + 1)) {
        const auto close = uniques.find(')', open);
        if (close == std::string::npos)
            fail(line);
        std::vector<std::string> set;
        std::istringstream names(uniques.substr(open + 1, close - open - 1));
        for (std::string name; std::getline(names, name, ',');)
            set.push_back(trimmed(name));
        table.uniques.push_back(std::move(set));
    }
    return table;
}

std::map<Generation, std::vector<Table>> readFacts() {
    const auto path = fs::path(quorTestDataDir()) / "luminar-real-schema" / "real-catalog-facts.md";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("Luminar facts: cannot open " + path.string());
    std::map<Generation, std::vector<Table>> result;
    std::optional<Generation> current;
    for (std::string line; std::getline(in, line);) {
        // List items before the first generation heading are skipped, as current is still empty
        // there.
        if (line.rfind("## Luminar AI", 0) == 0)
            current = Generation::luminarAI124;
        else if (line.rfind("## Luminar Neo", 0) == 0)
            current = Generation::luminarNeo150;
        else if (current && line.rfind("- **", 0) == 0)
            result[*current].push_back(parsedTable(line));
    }
    // Indexing creates a missing entry as an empty list, so a generation without a heading is
    // reported here too.
    if (result[Generation::luminarAI124].empty() || result[Generation::luminarNeo150].empty())
        throw std::runtime_error("Luminar facts: no tables in " + path.string());
    return result;
}

// The map sorts by place in the key, so the names come in key order even where the table declares
// its columns in another order. A table without a key gives an empty list.
std::vector<std::string> keyOf(const Table& table) {
    std::map<int, std::string> key;
    for (const auto& column : table.columns)
        if (column.key > 0)
            key[column.key] = column.name;
    std::vector<std::string> names;
    for (const auto& [place, name] : key)
        names.push_back(name);
    return names;
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text;
}

} // namespace

const std::vector<Table>& tables(Generation generation) {
    // Read on the first call and kept, so returned references stay valid. If reading throws, the
    // next call tries again.
    static const auto facts = readFacts();
    return facts.at(generation);
}

std::string createSQL(Generation generation) {
    std::string sql;
    for (const auto& table : tables(generation)) {
        std::vector<std::string> parts;
        for (const auto& column : table.columns) {
            std::string part = fmt::format("\"{}\" {}", column.name, column.type);
            if (column.notNull)
                part += " NOT NULL";
            if (column.defaultValue)
                part += " DEFAULT " + *column.defaultValue;
            // SQLite accepts a reference to a table that does not exist yet, so the tables can be
            // created in the order of the facts.
            for (const auto& reference : table.references)
                if (reference.column == column.name)
                    part +=
                        fmt::format(" REFERENCES \"{}\" (\"{}\")", reference.table, reference.targetColumn);
            parts.push_back(std::move(part));
        }
        const auto key = keyOf(table);
        if (!key.empty())
            parts.push_back("PRIMARY KEY (" + quotedList(key) + ")");
        // The primary key already enforces its own columns, so an equal set is not declared twice.
        // The comparison minds order: (b, a) is still written beside the key (a, b).
        for (const auto& unique : table.uniques)
            if (unique != key)
                parts.push_back("UNIQUE (" + quotedList(unique) + ")");
        std::string body;
        for (const auto& part : parts)
            body += (body.empty() ? "" : ", ") + part;
        sql += fmt::format("CREATE TABLE \"{}\" ({});\n", table.name, body);
    }
    // These statements come last because filters_images must exist before an index or trigger can
    // be made on it.
    sql +=
        "CREATE INDEX \"fitler_image_idx\" ON \"filters_images\" (\"_key_id_int_64\", \"_val_id_int_64\");\n"
        "CREATE TRIGGER filter_image_insert_trigger AFTER INSERT ON filters_images BEGIN SELECT "
        "NotifyFilterRefUpdate('filters_images', 'INSERT', NEW._key_id_int_64, NEW._val_id_int_64); END;\n"
        "CREATE TRIGGER filter_image_delete_trigger AFTER DELETE ON filters_images BEGIN SELECT "
        "NotifyFilterRefUpdate('filters_images', 'DELETE', OLD._key_id_int_64, OLD._val_id_int_64); END;\n";
    return sql;
}

void create(Database& db, Generation generation) {
    luminar_fixture::registerNotifyFilterRefUpdate(db);
    db.executeScript(createSQL(generation));
    // The INSERTs name no columns, so settings must have exactly two in either generation.
    if (generation == Generation::luminarAI124)
        db.executeScript("INSERT INTO settings VALUES (5, 124); PRAGMA user_version = 124;");
    else
        db.executeScript("INSERT INTO settings VALUES (1, 150); PRAGMA user_version = 150;");
}

std::vector<std::string> copyRows(const std::string& sourceFile, Database& target, Generation generation) {
    // One entry in this list rolls back the whole copy, including the deletion of the settings
    // row.
    std::vector<std::string> refused;
    luminar_fixture::registerNotifyFilterRefUpdate(target);
    target.execute("PRAGMA foreign_keys = ON");
    target.execute("ATTACH DATABASE ? AS src", {DatabaseValue(sourceFile)});
    target.execute("BEGIN");
    // Lets a row go in before the row it refers to. SQLite switches this off at the end of a
    // transaction, so it is set after BEGIN.
    target.execute("PRAGMA defer_foreign_keys = ON");
    // The target's own fixed rows give way to the copied catalog's.
    target.execute("DELETE FROM main.settings");
    for (const auto& table : tables(generation)) {
        bool present = false;
        target.forEachRow("SELECT 1 FROM src.sqlite_master WHERE type = 'table' AND name = ?", {table.name},
                          [&](const Row&) { present = true; });
        if (!present)
            continue;
        // The rows are read completely before the first insert. Column names come from the source,
        // so its column order may differ from the target's.
        std::vector<std::vector<DatabaseValue>> rows;
        std::vector<std::string> columns;
        target.forEachRow("SELECT * FROM src.\"" + table.name + "\"", {}, [&](const Row& row) {
            if (columns.empty())
                for (int i = 0; i < row.count(); ++i)
                    columns.push_back(row.columnName(i));
            std::vector<DatabaseValue> values;
            for (int i = 0; i < row.count(); ++i)
                values.push_back(row.get<DatabaseValue>(i));
            rows.push_back(std::move(values));
        });
        if (rows.empty())
            continue;
        std::string placeholders;
        for (std::size_t i = 0; i < columns.size(); ++i)
            placeholders += i == 0 ? "?" : ", ?";
        const std::string insert = fmt::format("INSERT INTO main.\"{}\" ({}) VALUES ({})", table.name,
                                               quotedList(columns), placeholders);
        // A failed insert undoes only itself, so the loop goes on and lists further refusals. The
        // number is the place in reading order, counted from 1, not the rowid.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            try {
                target.execute(insert, StatementArguments(rows[i]));
            } catch (const std::exception& error) {
                refused.push_back(fmt::format("{} row {}: {}", table.name, i + 1, error.what()));
            }
        }
    }
    // Deferred references raise no error at the insert, so they are looked up here while a
    // rollback is still possible. The second column is the rowid, shown as -1 where SQLite gives
    // none.
    target.forEachRow("PRAGMA main.foreign_key_check", {}, [&](const Row& row) {
        refused.push_back(fmt::format("{} row {} names no {} row", row.get<std::string>(0),
                                      row.get<std::optional<std::int64_t>>(1).value_or(-1),
                                      row.get<std::string>(2)));
    });
    // A broken reference would refuse the commit: the rows are taken back and listed instead.
    target.execute(refused.empty() ? "COMMIT" : "ROLLBACK");
    // Has to follow the end of the transaction, which keeps the attached database locked.
    target.execute("DETACH DATABASE src");
    return refused;
}

} // namespace quor::luminar_real_schema
