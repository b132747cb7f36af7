/*
 * Turns a null C string into NULL and raises the range error for unsigned values above INT64_MAX.
 */
#include "database/DatabaseValue.h"

#include "database/DatabaseError.h"

#include <sqlite3.h>

namespace quor {

DatabaseValue::DatabaseValue(const char* text) : _storage(nullptr) {
    if (text != nullptr)
        _storage = std::string(text);
}

void DatabaseValue::throwIntegerOutOfRange() {
    throw DatabaseError(SQLITE_RANGE, "unsigned integer too large for SQLite's 64-bit integers");
}

} // namespace quor
