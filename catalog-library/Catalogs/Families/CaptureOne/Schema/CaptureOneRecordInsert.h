#pragma once

// The writer's insert of a Capture One record: the INSERT that db.insert(record) runs (every column
// in table order, the same text, so both share the connection's cached statement), with the record's
// fields bound straight into the statement. db.insert first gathers the fields as a list of named
// values, copying every text, and then as a second list of arguments: for a layer row of a hundred
// and twenty columns those lists cost more than SQLite's own work, and a version writes eight such
// rows. The values bound are those db.insert binds (flags as 1 and 0, an absent field as NULL); a
// text is bound without a copy, so the record must stay as it is until the insert returns.
//
// Failures are db.insert's: DatabaseError, with the statement reset, and nothing read back.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneColumns.h"
#include "database/Database.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quor::capture_one_schema {

namespace detail {

// `INSERT INTO "<table>" ("<column>", …) VALUES (?, …)` over every column, as db.insert spells it.
std::string insertText(std::string_view table, std::span<const Column> columns);

// The statement of one insert on the connection: the cached one, or one of its own when the cached
// one is in use; reset before the values are bound and after the row is written.
class InsertStatement {
public:
    InsertStatement(Database& db, Database::SQLKey sql);
    ~InsertStatement();
    InsertStatement(const InsertStatement&) = delete;
    InsertStatement& operator=(const InsertStatement&) = delete;

    // Binds the next parameter (the first is 1).
    void bind(std::int64_t value);
    void bind(double value);
    void bind(bool value) { bind(static_cast<std::int64_t>(value ? 1 : 0)); }
    void bind(const std::string& value);
    template <class T>
    void bind(const std::optional<T>& value) {
        if (value)
            bind(*value);
        else
            bindNull();
    }
    void bindNull();
    // Runs the statement; DatabaseError when SQLite refuses the row.
    void run();

private:
    void check(int resultCode) const;

    Statement* _statement;
    std::unique_ptr<Statement> _own;
    int _next = 1;
};

} // namespace detail

template <class R>
const std::string& insertSQL() {
    static const std::string sql = detail::insertText(R::databaseTableName, R::Columns::all);
    return sql;
}

// insertSQL() with its cache hash, taken once: a layer's INSERT is a few kilobytes of text.
template <class R>
Database::SQLKey insertKey() {
    static const Database::SQLKey key = Database::keyOf(insertSQL<R>());
    return key;
}

// Inserts the record (see above).
template <class R>
void insert(Database& db, const R& record) {
    detail::InsertStatement statement(db, insertKey<R>());
    fieldsOf<R>.apply([&](const auto&... field) { (statement.bind(record.*field.member), ...); });
    statement.run();
}

} // namespace quor::capture_one_schema
