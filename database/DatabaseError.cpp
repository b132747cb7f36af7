#include "database/DatabaseError.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdio>

namespace quor {

namespace {

std::string describe(int extendedResultCode, const std::string& message, const std::string& sql) {
    std::string text = fmt::format("SQLite error {}: {}", extendedResultCode & 0xff, message);
    if (!sql.empty())
        text += fmt::format(" - while executing `{}`", sql);
    return text;
}

} // namespace

DatabaseError::DatabaseError(int extendedResultCode, std::string message, std::string sql)
    : Error(describe(extendedResultCode, message, sql)), _extendedResultCode(extendedResultCode),
      _message(std::move(message)), _sql(std::move(sql)) {}

DatabaseError::DatabaseError(int extendedResultCode, std::string message, std::string sql, int systemError,
                             std::string database)
    : DatabaseError(extendedResultCode, std::move(message), std::move(sql)) {
    _systemError = systemError;
    _database = std::move(database);
}

DatabaseError DatabaseError::fromConnection(sqlite3* connection, int resultCode, std::string_view sql) {
    int extended = resultCode;
    std::string message;
    // The connection's own message is more precise than the generic text of the code ("UNIQUE
    // constraint failed: t.id" rather than "constraint failed"), but only when it belongs to this
    // failure: an earlier call may have left a different one behind.
    if (connection != nullptr && (sqlite3_errcode(connection) & 0xff) == (resultCode & 0xff)) {
        if (resultCode <= 0xff)
            extended = sqlite3_extended_errcode(connection);
        message = sqlite3_errmsg(connection);
    } else {
        message = sqlite3_errstr(resultCode);
    }
    int system = 0;
    std::string database;
    if (connection != nullptr) {
        // What the disk answered is kept only for a failure of the disk: another kind of failure
        // leaves whatever errno an earlier call set.
        const int primary = extended & 0xff;
        if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)
            system = sqlite3_system_errno(connection);
        if (const char* name = sqlite3_db_filename(connection, "main"))
            database = name;
    }
    return DatabaseError(extended, std::move(message), std::string(sql), system, std::move(database));
}

DatabaseError DatabaseError::misuse(std::string message, std::string_view sql) {
    return DatabaseError(SQLITE_MISUSE, std::move(message), std::string(sql));
}

void reportSwallowedDatabaseFailure(const char* operation) noexcept {
    try {
        const std::string text = quor::describe(std::current_exception());
        std::fprintf(stderr, "[database] %s failed: %s\n", operation, text.c_str());
    } catch (...) {
        std::fprintf(stderr, "[database] %s failed\n", operation);
    }
}

} // namespace quor
