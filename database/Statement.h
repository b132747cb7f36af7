#pragma once

// A prepared SQLite statement of one connection. It is prepared from a constant SQL text with
// placeholders, gets its values from StatementArguments, and is always reset when an execution ends,
// however it ends: a statement left in the middle of its rows would keep its read transaction open,
// which blocks WAL checkpoints and, on a rollback-journal database, other processes' writers.
//
// A Statement belongs to one connection and must not outlive it. It is used by one thread at a time
// (the DatabaseQueue or DatabasePool that hands out the connection sees to that).

#include "database/StatementArguments.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// SQLite's connection and statement handles; only database/*.cpp and callers that use SQLite's own
// functions include <sqlite3.h>.
struct sqlite3;
struct sqlite3_stmt;

namespace quor {

class Row;

class Statement {
public:
    // Prepares `sql`, which must hold exactly one statement (trailing semicolons, blanks and comments
    // are fine). `persistent` tells SQLite the statement will be reused many times (cached ones).
    Statement(sqlite3* connection, std::string_view sql, bool persistent = false);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const std::string& sql() const { return _sql; }
    sqlite3_stmt* handle() const { return _statement; }
    sqlite3* connection() const { return _connection; }
    // True when the statement cannot change the database (SQLite's own judgement).
    bool isReadOnly() const;

    int columnCount() const { return static_cast<int>(_columnNames.size()); }
    const std::string& columnName(int index) const {
        return _columnNames.at(static_cast<std::size_t>(index));
    }
    // The index of the first result column of that name. An exact match is looked for first, then
    // one that differs only in ASCII case, as SQLite itself compares identifiers.
    std::optional<int> columnIndex(std::string_view name) const;

    // Resets the statement and binds the arguments. Positional arguments must match the number of
    // parameters exactly; named arguments must name existing parameters and cover all of them.
    void setArguments(const StatementArguments& arguments);
    // Steps once: true when a row is available. On failure the statement is reset and the error thrown.
    bool step();
    void reset() noexcept;

    // Binds, runs to completion and resets. Texts and blobs are bound where they lie, not copied:
    // `arguments` outlive the run, and every later run binds each parameter anew (or is refused)
    // before it steps, so what stays bound after the reset is never read.
    void execute(const StatementArguments& arguments = {});
    // The same with the values of `columns`, in order, as positional arguments: a record's values
    // bound where the record put them, with no list of arguments made of them first.
    void execute(std::span<const std::pair<std::string_view, DatabaseValue>> columns);
    // Binds, then calls `body(const Row&)` for every row; `body` may return false to stop early.
    // The statement is reset afterwards, also when `body` throws. (Defined in Row.h.)
    template <class F>
    void forEachRow(const StatementArguments& arguments, F&& body);

    // Set while an execution of a cached statement is under way, so that a nested use of the same
    // SQL gets a statement of its own instead of resetting this one mid-iteration.
    bool isInUse() const { return _inUse; }
    void setInUse(bool inUse) { _inUse = inUse; }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };

    void loadColumns();
    // `borrowed`: texts and blobs bound where they lie (the caller keeps them until the statement has
    // run and is reset), else copied by SQLite.
    void bindArguments(const StatementArguments& arguments, bool borrowed);
    void bindValue(int index, const DatabaseValue& value, bool borrowed);
    // Throws the misuse of `given` positional arguments for `expected` parameters.
    void checkPositionalCount(std::size_t given, int expected) const;

    sqlite3* _connection;
    sqlite3_stmt* _statement = nullptr;
    std::string _sql;
    std::vector<std::string> _columnNames;
    std::vector<bool> _isFirstOfItsName;
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> _indexOfName;
    // Decoders usually read columns in the order the query lists them: remembering where the last
    // lookup ended makes the by-name lookup of the next column a single comparison.
    mutable int _nextColumnHint = 0;
    bool _columnsChecked = false;
    bool _inUse = false;
};

// Resets a statement when it goes out of scope.
class StatementResetGuard {
public:
    explicit StatementResetGuard(Statement& statement) : _statement(statement) {}
    ~StatementResetGuard() { _statement.reset(); }
    StatementResetGuard(const StatementResetGuard&) = delete;
    StatementResetGuard& operator=(const StatementResetGuard&) = delete;

private:
    Statement& _statement;
};

} // namespace quor

#include "database/Row.h"
