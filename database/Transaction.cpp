#include "database/Transaction.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

namespace quor {

namespace {

std::string_view beginSQL(TransactionKind kind) {
    switch (kind) {
    case TransactionKind::immediate:
        return "BEGIN IMMEDIATE TRANSACTION";
    case TransactionKind::exclusive:
        return "BEGIN EXCLUSIVE TRANSACTION";
    case TransactionKind::deferred:
        break;
    }
    return "BEGIN DEFERRED TRANSACTION";
}

} // namespace

void rollbackQuietly(Database& database) noexcept {
    // SQLite rolls a transaction back by itself after some errors (a full disk, an I/O error), and
    // ROLLBACK then has nothing to do.
    if (!database.isInsideTransaction())
        return;
    try {
        database.execute("ROLLBACK TRANSACTION");
    } catch (...) {
        reportSwallowedDatabaseFailure("ROLLBACK TRANSACTION");
    }
}

Transaction::Transaction(Database& database, TransactionKind kind) : _database(database) {
    _database.execute(beginSQL(kind));
    _active = true;
}

Transaction::~Transaction() {
    if (_active)
        rollbackQuietly(_database);
}

void Transaction::commit() {
    if (!_active)
        throw DatabaseError::misuse("the transaction is already over", "COMMIT TRANSACTION");
    _active = false;
    try {
        _database.execute("COMMIT TRANSACTION");
    } catch (const DatabaseError&) {
        // A failed COMMIT keeps the transaction open: end it, so the caller's error stands for
        // "nothing was written" and the connection can be used again.
        rollbackQuietly(_database);
        throw;
    }
}

void Transaction::rollback() {
    if (!_active)
        return;
    _active = false;
    if (_database.isInsideTransaction())
        _database.execute("ROLLBACK TRANSACTION");
}

} // namespace quor
