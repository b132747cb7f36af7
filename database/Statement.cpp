/*
 * Prepares one SQL statement, binds its arguments, steps through its rows and finds columns by
 * name. The constructor compiles the text and loads the column names; a run then resets the
 * statement, binds every parameter and steps until SQLite reports the end. step() keeps the column
 * table in line with the statement and sets back the lookup hint that columnIndex() moves forward.
 * Errors that SQLite reports while preparing, binding or stepping leave as a DatabaseError with
 * the SQL text.
 */
#include "database/Statement.h"

#include "database/DatabaseError.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <climits>
#include <memory>

namespace quor {

namespace {

// Lets the constructor throw from its checks without leaking a statement it has just prepared.
// unique_ptr skips the call for a null pointer, which is what blank text prepares to.
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPointer = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Folds only A to Z, whatever the locale: "ID" equals "id", while the bytes of accented letters
// must match exactly.
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

Statement::Statement(sqlite3* connection, std::string_view sql, bool persistent)
    : _connection(connection), _sql(sql) {
    // sqlite3_prepare_v3 takes the length as an int; a longer text would be cut or turn negative
    // in the cast.
    if (sql.size() > static_cast<std::size_t>(INT_MAX))
        throw DatabaseError(SQLITE_TOOBIG, "SQL text too long");
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Prepares from the member copy, so `tail` points into `_sql` and can be measured against its
    // end below.
    int rc = sqlite3_prepare_v3(connection, _sql.data(), static_cast<int>(_sql.size()), flags, &raw, &tail);
    StatementPointer prepared(raw);
    if (rc != SQLITE_OK)
        throw DatabaseError::fromConnection(connection, rc, _sql);
    // Text made only of blanks or comments prepares without an error but yields no statement.
    if (!prepared)
        throw DatabaseError::misuse("no SQL statement in the text", _sql);

    // A second statement in the text would be silently ignored by SQLite: refuse it, so that a
    // text is never run only in part. Trailing separators, blanks and comments prepare to nothing.
    const char* end = _sql.data() + _sql.size();
    // For "SELECT 1; SELECT 2" the tail is " SELECT 2", which prepares to a statement and is
    // refused. For "SELECT 1; -- done" it prepares to nothing and the text is accepted. The tail
    // is only compiled, never run, so one that depends on the first statement's effect is refused
    // with SQLite's own error.
    while (tail != nullptr && tail < end) {
        sqlite3_stmt* extraRaw = nullptr;
        const char* nextTail = nullptr;
        rc = sqlite3_prepare_v3(connection, tail, static_cast<int>(end - tail), 0, &extraRaw, &nextTail);
        StatementPointer extra(extraRaw);
        if (rc != SQLITE_OK)
            throw DatabaseError::fromConnection(connection, rc, _sql);
        if (extra)
            throw DatabaseError::misuse("more than one SQL statement in the text", _sql);
        // No progress means nothing more to read; without this the loop could run for ever.
        if (nextTail == tail)
            break;
        tail = nextTail;
    }
    _statement = prepared.release();
    loadColumns();
}

Statement::~Statement() {
    sqlite3_finalize(_statement);
}

// SQLite also counts COMMIT and SAVEPOINT as read-only, so true does not mean that running the
// statement has no effect on a transaction.
bool Statement::isReadOnly() const {
    return sqlite3_stmt_readonly(_statement) != 0;
}

// Also called from step() when the column count has changed, hence the clearing first.
void Statement::loadColumns() {
    const int count = sqlite3_column_count(_statement);
    _columnNames.clear();
    _isFirstOfItsName.clear();
    _indexOfName.clear();
    _columnNames.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(_statement, i);
        if (name == nullptr)
            throw std::bad_alloc();
        _columnNames.emplace_back(name);
        // emplace keeps the first index of a repeated name and reports false for later ones. For
        // columns a, b, a the flags are true, true, false, and "a" means index 0.
        _isFirstOfItsName.push_back(_indexOfName.emplace(_columnNames.back(), i).second);
    }
    _nextColumnHint = 0;
}

std::optional<int> Statement::columnIndex(std::string_view name) const {
    const int hint = _nextColumnHint;
    // Code that reads columns in their select order finds each one here without a map lookup. The
    // flag keeps a repeated name on its first column: after a and b of a, b, a, the hint is 2, yet
    // "a" must still give 0.
    if (hint < columnCount() && _isFirstOfItsName[static_cast<std::size_t>(hint)] &&
        _columnNames[static_cast<std::size_t>(hint)] == name) {
        _nextColumnHint = hint + 1;
        return hint;
    }
    if (auto found = _indexOfName.find(name); found != _indexOfName.end()) {
        _nextColumnHint = found->second + 1;
        return found->second;
    }
    // Tried last, so an exact name wins over one that differs in case. Among several such names
    // the leftmost is taken, and the hint is left where it was.
    for (int i = 0; i < columnCount(); ++i) {
        if (equalsIgnoringASCIICase(_columnNames[static_cast<std::size_t>(i)], name))
            return i;
    }
    return std::nullopt;
}

void Statement::bindValue(int index, const DatabaseValue& value, bool borrowed) {
    // SQLITE_STATIC makes SQLite keep only the pointer, so borrowed values must stay alive and
    // unchanged until the run is over. SQLITE_TRANSIENT makes it take a copy.
    const sqlite3_destructor_type keeping = borrowed ? SQLITE_STATIC : SQLITE_TRANSIENT;
    int rc = SQLITE_OK;
    const auto& storage = value.storage();
    switch (value.storageClass()) {
    case DatabaseValue::StorageClass::null:
        rc = sqlite3_bind_null(_statement, index);
        break;
    case DatabaseValue::StorageClass::integer:
        rc = sqlite3_bind_int64(_statement, index, std::get<std::int64_t>(storage));
        break;
    case DatabaseValue::StorageClass::real:
        rc = sqlite3_bind_double(_statement, index, std::get<double>(storage));
        break;
    case DatabaseValue::StorageClass::text: {
        const auto& text = std::get<std::string>(storage);
        // An empty std::string still has a non-null data pointer, so empty text is bound as text
        // and not as NULL.
        rc = sqlite3_bind_text64(_statement, index, text.data(), text.size(), keeping, SQLITE_UTF8);
        break;
    }
    case DatabaseValue::StorageClass::blob: {
        const auto& blob = std::get<Bytes>(storage);
        // An empty blob must stay a blob: SQLite binds NULL for a null data pointer.
        rc = blob.empty() ? sqlite3_bind_zeroblob(_statement, index, 0)
                          : sqlite3_bind_blob64(_statement, index, blob.data(), blob.size(), keeping);
        break;
    }
    }
    if (rc != SQLITE_OK)
        throw DatabaseError::fromConnection(_connection, rc, _sql);
}

void Statement::checkPositionalCount(std::size_t given, int expected) const {
    if (given != static_cast<std::size_t>(expected))
        throw DatabaseError::misuse(
            fmt::format("wrong number of statement arguments: {} given, {} expected", given, expected), _sql);
}

// Copies the values, because the caller steps the statement after this call has returned and may
// have dropped its arguments by then.
void Statement::setArguments(const StatementArguments& arguments) {
    bindArguments(arguments, false);
}

void Statement::bindArguments(const StatementArguments& arguments, bool borrowed) {
    // Every parameter is bound anew below, or the call is refused before the statement can run, so
    // the previous run's values never show through: clearing them first was a pass over every
    // parameter of every row a writer inserts.
    reset();
    // This is the highest parameter number, not the number of places: a text whose only parameter
    // is ?5 counts 5.
    const int count = sqlite3_bind_parameter_count(_statement);
    const auto& positional = arguments.positional();
    const auto& named = arguments.namedValues();
    if (!positional.empty() && !named.empty())
        throw DatabaseError::misuse("statement arguments are either positional or named, not both", _sql);

    // A call without arguments comes here too, and passes only if the statement has no parameters.
    // SQLite numbers parameters from 1, the vector from 0.
    if (named.empty()) {
        checkPositionalCount(positional.size(), count);
        for (int i = 0; i < count; ++i)
            bindValue(i + 1, positional[static_cast<std::size_t>(i)], borrowed);
        return;
    }

    // One entry more than there are parameters, so SQLite's numbers from 1 can be used as they
    // are.
    std::vector<bool> bound(static_cast<std::size_t>(count) + 1, false);
    for (const auto& [name, value] : named) {
        int index = 0;
        if (!name.empty() && (name[0] == ':' || name[0] == '@' || name[0] == '$')) {
            index = sqlite3_bind_parameter_index(_statement, name.c_str());
        } else {
            // A bare name is tried with each prefix in turn: "id" finds :id, then @id, then $id,
            // and the first match is bound. A name that brings its own prefix is looked up only as
            // written.
            for (const char prefix : {':', '@', '$'}) {
                index = sqlite3_bind_parameter_index(_statement, (prefix + name).c_str());
                if (index != 0)
                    break;
            }
        }
        if (index == 0)
            throw DatabaseError(SQLITE_RANGE, fmt::format("no statement parameter named {}", name), _sql);
        bindValue(index, value, borrowed);
        bound[static_cast<std::size_t>(index)] = true;
    }
    // A parameter left out would otherwise keep its value from the previous run. Nameless ones are
    // reported as "?".
    for (int i = 1; i <= count; ++i) {
        if (!bound[static_cast<std::size_t>(i)]) {
            const char* parameter = sqlite3_bind_parameter_name(_statement, i);
            throw DatabaseError::misuse(
                fmt::format("missing argument for statement parameter {}", parameter ? parameter : "?"),
                _sql);
        }
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW) {
        _nextColumnHint = 0;
        // Checked on the first row of a run only, since SQLite re-prepares when a run starts, not
        // between its rows.
        if (!_columnsChecked) {
            // A schema change re-prepares the statement behind our back; a `SELECT *` may then
            // have other columns than when it was first prepared.
            if (sqlite3_column_count(_statement) != columnCount())
                loadColumns();
            _columnsChecked = true;
        }
        return true;
    }
    if (rc == SQLITE_DONE)
        return false;
    // Built before the reset, while the connection still holds the message of this failure.
    DatabaseError error = DatabaseError::fromConnection(_connection, rc, _sql);
    reset();
    throw error;
}

void Statement::reset() noexcept {
    // sqlite3_reset repeats the error of the last step, which step() has already reported.
    sqlite3_reset(_statement);
    // The next run may meet a changed schema, so its first row has to be checked again.
    _columnsChecked = false;
}

void Statement::execute(const StatementArguments& arguments) {
    // Borrowing works because the statement is run to its end inside this call, while `arguments`
    // is alive. The bindings are not cleared afterwards, so the next run must bind anew before it
    // steps.
    bindArguments(arguments, true);
    StatementResetGuard guard(*this);
    // Rows the statement yields, as with RETURNING, are passed over; stepping on to the end
    // completes the run.
    while (step()) {
    }
}

// Binds by position alone: the names in the pairs are not looked at, so their order must be that
// of the statement's parameters.
void Statement::execute(std::span<const std::pair<std::string_view, DatabaseValue>> columns) {
    // SQLite refuses to bind to a statement that is still in the middle of a run.
    reset();
    const int count = sqlite3_bind_parameter_count(_statement);
    checkPositionalCount(columns.size(), count);
    for (int i = 0; i < count; ++i)
        bindValue(i + 1, columns[static_cast<std::size_t>(i)].second, true);
    StatementResetGuard guard(*this);
    while (step()) {
    }
}

} // namespace quor
