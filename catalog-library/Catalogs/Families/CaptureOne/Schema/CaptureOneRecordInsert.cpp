/*
 * Builds the INSERT text for a table's columns and runs one insert on a statement of the
 * connection. The constructor claims the cached statement or makes a private one, the bind
 * overloads fill the parameters from left to right through one counter, and run checks that
 * counter before stepping. The destructor releases the statement, also when a bind or a step
 * throws.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordInsert.h"

#include "database/IdentifierAllowList.h"

#include <fmt/format.h>

#include <sqlite3.h>

namespace quor::capture_one_schema::detail {

std::string insertText(std::string_view table, std::span<const Column> columns) {
    std::string names;
    std::string placeholders;
    for (const Column& column : columns) {
        // Both lists grow together, so one test places the comma in both: columns a and b give two
        // quoted names and "?, ?".
        if (!names.empty()) {
            names += ", ";
            placeholders += ", ";
        }
        names += quoteIdentifier(column.name);
        placeholders += '?';
    }
    return fmt::format("INSERT INTO {} ({}) VALUES ({})", quoteIdentifier(table), names, placeholders);
}

InsertStatement::InsertStatement(Database& db, Database::SQLKey sql) : _statement(&db.cachedStatement(sql)) {
    if (_statement->isInUse()) {
        // A filled _own also tells the destructor that the in-use flag belongs to another holder
        // and must stay set.
        _own = db.makeStatement(sql.text);
        _statement = _own.get();
    } else {
        _statement->setInUse(true);
    }
    _statement->reset();
}

InsertStatement::~InsertStatement() {
    _statement->reset();
    // The texts were bound without a copy: no binding may outlive the record it points into.
    sqlite3_clear_bindings(_statement->handle());
    if (!_own)
        _statement->setInUse(false);
}

void InsertStatement::check(int resultCode) const {
    if (resultCode != SQLITE_OK)
        throw DatabaseError::fromConnection(_statement->connection(), resultCode, _statement->sql());
}

void InsertStatement::bind(std::int64_t value) {
    check(sqlite3_bind_int64(_statement->handle(), _next++, value));
}

void InsertStatement::bind(double value) {
    check(sqlite3_bind_double(_statement->handle(), _next++, value));
}

void InsertStatement::bind(const std::string& value) {
    check(sqlite3_bind_text64(_statement->handle(), _next++, value.data(), value.size(), SQLITE_STATIC,
                              SQLITE_UTF8));
}

void InsertStatement::bindNull() {
    check(sqlite3_bind_null(_statement->handle(), _next++));
}

void InsertStatement::run() {
    const int parameters = sqlite3_bind_parameter_count(_statement->handle());
    // After three binds _next is 4, so 3 were given. SQLite would treat an unbound parameter as
    // NULL.
    if (_next - 1 != parameters)
        throw DatabaseError::misuse(
            fmt::format("wrong number of statement arguments: {} given, {} expected", _next - 1, parameters),
            _statement->sql());
    while (_statement->step()) {
    }
}

} // namespace quor::capture_one_schema::detail
