#pragma once

// A transaction as a scope: begun by the constructor, rolled back by the destructor unless
// committed. A COMMIT that fails (busy, a deferred foreign-key violation, a full disk) leaves
// SQLite's transaction open; commit() then rolls it back before it throws, so the connection is
// never left inside a half-finished transaction.

#include <string_view>

namespace quor {

class Database;

enum class TransactionKind { deferred, immediate, exclusive };

class Transaction {
public:
    explicit Transaction(Database& database, TransactionKind kind = TransactionKind::deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DatabaseError when the commit fails; the transaction is rolled back first.
    void commit();
    void rollback();
    bool isActive() const { return _active; }

private:
    Database& _database;
    bool _active = false;
};

// Rolls back the current transaction of the connection if there is one; errors are ignored (used on
// paths that are already failing).
void rollbackQuietly(Database& database) noexcept;

} // namespace quor
