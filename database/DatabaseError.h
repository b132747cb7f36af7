#pragma once

// The error of every failed database operation. It keeps SQLite's primary and extended result codes,
// SQLite's message and the SQL text of the statement as it was written, with `?` and named
// placeholders: bound values never appear in it, because catalogs hold people's names, places and
// faces, and error texts end up in logs and reports.

#include "core/Base/Error.h"

#include <string>
#include <string_view>

struct sqlite3;

namespace quor {

class DatabaseError : public Error {
public:
    DatabaseError(int extendedResultCode, std::string message, std::string sql = {});
    // The same, with what the system answered the failing call (an errno: ENOSPC for a full disk) and
    // the database the connection has open.
    DatabaseError(int extendedResultCode, std::string message, std::string sql, int systemError,
                  std::string database);

    // The primary result code (SQLITE_CONSTRAINT, SQLITE_BUSY, …).
    int resultCode() const noexcept { return _extendedResultCode & 0xff; }
    // The extended result code (SQLITE_CONSTRAINT_FOREIGNKEY, SQLITE_READONLY_ROLLBACK, …).
    int extendedResultCode() const noexcept { return _extendedResultCode; }
    // SQLite's own message, without the SQL.
    const std::string& message() const noexcept { return _message; }
    // The statement's SQL text as written (placeholders, never values); empty when none ran.
    const std::string& sql() const noexcept { return _sql; }
    // The system's errno behind a failure of the disk (SQLITE_IOERR, SQLITE_FULL, SQLITE_CANTOPEN), 0
    // when none is known.
    int systemError() const noexcept { return _systemError; }
    // The path of the connection's main database; empty when not known.
    const std::string& database() const noexcept { return _database; }

    int errorCode() const override { return _extendedResultCode; }

    // The error a connection reports after a call returned `resultCode`.
    static DatabaseError fromConnection(sqlite3* connection, int resultCode, std::string_view sql = {});
    // A use of the database layer that can never succeed (SQLITE_MISUSE), such as a reentrant call.
    static DatabaseError misuse(std::string message, std::string_view sql = {});

private:
    int _extendedResultCode;
    std::string _message;
    std::string _sql;
    int _systemError = 0;
    std::string _database;
};

// Writes the failure being handled (inside a catch block) to the standard error stream. For cleanup
// paths that must not throw (a rollback in a destructor): the failure is dropped, but not unseen.
void reportSwallowedDatabaseFailure(const char* operation) noexcept;

} // namespace quor
