#pragma once

// The schemas of real Luminar AI (database version 124) and Luminar Neo (150) catalogs, read from the
// recorded facts of the test data (`luminar-real-schema/real-catalog-facts.md`): every table with its
// columns (declared type, NOT NULL, default, key), references and unique sets. The tests hold our
// templates against them and build empty real-schema catalogs from them, every constraint declared,
// the album triggers included, to read and to copy our written catalogs into.

#include "database/Database.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor::luminar_real_schema {

enum class Generation { luminarAI124, luminarNeo150 };

struct Column {
    std::string name;
    std::string type;
    bool notNull = false;
    // The default as declared ("0", "-1.000000", "''"), as PRAGMA table_info shows it.
    std::optional<std::string> defaultValue;
    // Its place in the table's key (1, 2), 0 outside it.
    int key = 0;
};

struct Table {
    std::string name;
    std::vector<Column> columns;
    // (column, referenced table, referenced column)
    struct Reference {
        std::string column;
        std::string table;
        std::string targetColumn;
    };
    std::vector<Reference> references;
    std::vector<std::vector<std::string>> uniques;
};

// The tables of a generation, in the facts' order. Throws std::runtime_error when the facts cannot be
// read or a line does not parse.
const std::vector<Table>& tables(Generation generation);

// The CREATE statements of an empty catalog of the generation: its tables, the named index and both
// album triggers (which call NotifyFilterRefUpdate: register it on the connection before writing).
std::string createSQL(Generation generation);

// Makes the schema in the database and sets the settings row and user_version of the generation
// (Luminar AI: 5 and 124; Neo: db_version 150).
void create(Database& db, Generation generation);

// Copies every row of every table of `sourceFile` that the real schema has into `target` (made with
// create), column by column by name, in one transaction with foreign keys on and checked at its end.
// Gives one line per refused row or broken reference; empty when everything was taken.
std::vector<std::string> copyRows(const std::string& sourceFile, Database& target, Generation generation);

} // namespace quor::luminar_real_schema
