/*
 * Turns a record's table name, declared columns and bound values into SQL text for select, create,
 * insert and update. Names go through quoteIdentifier, while values stay out of the text as ?
 * placeholders matched by position, so the order of the bound list decides the order of the
 * arguments. An insert goes through RecordInsertPlan, which checks and spells the statement once
 * and hands back the kept text while the same names come in the same order. Misuse of a record is
 * thrown as a DatabaseError before any text is returned.
 */
#include "database/Record.h"

#include "database/DatabaseError.h"
#include "database/IdentifierAllowList.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace quor::detail {

namespace {

std::string columnList(std::span<const Column> columns) {
    std::string list;
    for (const auto& column : columns) {
        if (!list.empty())
            list += ", ";
        list += quoteIdentifier(column.name);
    }
    return list;
}

} // namespace

std::string recordSelectSQL(std::string_view table, std::span<const Column> columns) {
    return fmt::format("SELECT {} FROM {}", columnList(columns), quoteIdentifier(table));
}

std::string recordCreateTableSQL(std::string_view table, std::span<const Column> columns) {
    std::string sql = fmt::format("CREATE TABLE {} (", quoteIdentifier(table));
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += quoteIdentifier(columns[i].name);
        // The definition is copied as it stands, unquoted, since it is SQL itself; a column
        // without one is declared by its name alone.
        if (!columns[i].definition.empty()) {
            sql += ' ';
            sql += columns[i].definition;
        }
        if (columns[i].primaryKey)
            keys.push_back(quoteIdentifier(columns[i].name));
    }
    // The key is written as one table constraint after the columns, so it may span several: keys a
    // and b give PRIMARY KEY (a, b), in declaration order.
    if (!keys.empty())
        sql += fmt::format(", PRIMARY KEY ({})", fmt::join(keys, ", "));
    sql += ')';
    return sql;
}

void checkRecordValues(std::string_view table, std::span<const Column> columns, const RecordValues& values) {
    const auto& bound = values.values();
    for (std::size_t i = 0; i < bound.size(); ++i) {
        const auto name = bound[i].first;
        const bool declared =
            std::any_of(columns.begin(), columns.end(), [&](const Column& c) { return c.name == name; });
        if (!declared)
            throw DatabaseError::misuse(
                fmt::format("column {} is not declared by the record of table {}", name, table));
        // Only earlier entries are compared, which is enough to meet every pair once: entry 2 is
        // held against 0 and 1.
        for (std::size_t j = 0; j < i; ++j) {
            if (bound[j].first == name)
                throw DatabaseError::misuse(fmt::format("column {} of table {} is bound twice", name, table));
        }
    }
    // An empty list would spell "() VALUES ()", which SQLite does not parse.
    if (bound.empty())
        throw DatabaseError::misuse(fmt::format("the record of table {} binds no column", table));
}

std::string recordInsertSQL(std::string_view table, const RecordValues& values) {
    std::string names;
    std::string placeholders;
    for (const auto& [name, value] : values.values()) {
        if (!names.empty()) {
            names += ", ";
            placeholders += ", ";
        }
        names += quoteIdentifier(name);
        placeholders += '?';
    }
    return fmt::format("INSERT INTO {} ({}) VALUES ({})", quoteIdentifier(table), names, placeholders);
}

// Looks at the names only, never at the table or columns, which is why a plan must stay with one
// record type.
bool RecordInsertPlan::boundAsBefore(const RecordValues& values) const {
    const auto& bound = values.values();
    // An empty text means nothing was planned yet. The equal sizes also keep the std::equal below
    // within _names.
    if (_sql.empty() || _names.size() != bound.size())
        return false;
    if (_declaredNames.size() == bound.size()) {
        // The same addresses and lengths as before are the same constant texts.
        bool sameAddresses = true;
        for (std::size_t i = 0; i < bound.size() && sameAddresses; ++i)
            sameAddresses = bound[i].first.data() == _declaredNames[i].data() &&
                            bound[i].first.size() == _declaredNames[i].size();
        if (sameAddresses)
            return true;
    }
    // Order counts as well as content: a list b, a after a, b is a miss, because the kept
    // placeholders would take the values in the wrong columns.
    return std::equal(bound.begin(), bound.end(), _names.begin(),
                      [](const auto& entry, const std::string& name) { return entry.first == name; });
}

const std::string& RecordInsertPlan::sql(std::string_view table, std::span<const Column> columns,
                                         const RecordValues& values) {
    if (boundAsBefore(values))
        return _sql;
    // Checked before any member changes, so a refused list leaves the earlier plan whole and
    // usable.
    checkRecordValues(table, columns, values);
    _sql = recordInsertSQL(table, values);
    _hash = sqlTextHash(_sql);
    const auto& bound = values.values();
    _names.clear();
    for (const auto& entry : bound)
        _names.emplace_back(entry.first);
    _declaredNames.clear();
    for (const auto& entry : bound) {
        // Compares address and length, not content: these views outlive the call, so they may only
        // point at the declaration's own text. One name from elsewhere empties the list, and later
        // rows are then compared by content.
        const bool declared = std::any_of(columns.begin(), columns.end(), [&](const Column& c) {
            return c.name.data() == entry.first.data() && c.name.size() == entry.first.size();
        });
        if (!declared) {
            _declaredNames.clear();
            break;
        }
        _declaredNames.push_back(entry.first);
    }
    return _sql;
}

// Splits the bound values into assignments and key conditions. With id as key, binding id = 7 and
// name = 'x' gives SET name = ? WHERE id = ?, with the arguments 'x', 7.
std::pair<std::string, StatementArguments>
recordUpdate(std::string_view table, std::span<const Column> columns, const RecordValues& values) {
    auto isKey = [&](std::string_view name) {
        return std::any_of(columns.begin(), columns.end(),
                           [&](const Column& c) { return c.primaryKey && c.name == name; });
    };
    const auto keyCount =
        std::count_if(columns.begin(), columns.end(), [](const Column& c) { return c.primaryKey; });
    if (keyCount == 0)
        throw DatabaseError::misuse(fmt::format("the record of table {} declares no primary key", table));

    std::string assignments;
    std::string conditions;
    StatementArguments arguments;
    std::vector<DatabaseValue> keyValues;
    for (const auto& [name, value] : values.values()) {
        if (isKey(name)) {
            if (!conditions.empty())
                conditions += " AND ";
            conditions += quoteIdentifier(name) + " = ?";
            keyValues.push_back(value);
        } else {
            if (!assignments.empty())
                assignments += ", ";
            assignments += quoteIdentifier(name) + " = ?";
            arguments.append(value);
        }
    }
    // With a composite key of two columns, binding one would leave a WHERE that can match several
    // rows, so it is refused.
    if (keyValues.size() != static_cast<std::size_t>(keyCount))
        throw DatabaseError::misuse(
            fmt::format("the record of table {} binds not all of its primary key", table));
    if (assignments.empty())
        throw DatabaseError::misuse(fmt::format("the record of table {} binds nothing to update", table));
    // Key values are held back until here because the WHERE placeholders follow all those of SET,
    // even when the record binds its key first.
    for (auto& value : keyValues)
        arguments.append(std::move(value));
    return {fmt::format("UPDATE {} SET {} WHERE {}", quoteIdentifier(table), assignments, conditions),
            std::move(arguments)};
}

} // namespace quor::detail
