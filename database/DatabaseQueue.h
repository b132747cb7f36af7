#pragma once

// One serialized connection. Every access is a block that receives the Database; blocks of one
// queue run one at a time, each on the calling thread.
//
// Blocks are serialized by a mutex rather than by a DispatchQueue of their own: a dispatch queue's
// `sync` would run the block on the caller's thread anyway, so the mutex gives the same order
// without a worker pool, and exceptions reach the caller directly. A block that calls back into
// its own queue (a read inside a write, say) would wait for itself; that is detected and thrown as
// a DatabaseError (SQLITE_MISUSE) instead of hanging.

#include "database/Configuration.h"
#include "database/Database.h"
#include "database/ReentrancyGuard.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <type_traits>

namespace quor {

class DatabaseQueue {
public:
    // Opens the database (created when missing, unless the configuration is read-only).
    explicit DatabaseQueue(const std::filesystem::path& path, Configuration configuration = {});
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    const std::filesystem::path& path() const { return _path; }
    const Configuration& configuration() const { return _configuration; }

    // `body(Database&)` without a transaction.
    template <class F>
    auto inDatabase(F&& body) -> std::invoke_result_t<F&, Database&> {
        ReentrancyGuard guard(this);
        std::lock_guard lock(_mutex);
        return body(openDatabase());
    }

    // `body(Database&)` in a deferred transaction, so that all its statements see one state of the
    // database, with writes refused (PRAGMA query_only).
    template <class F>
    auto read(F&& body) -> std::invoke_result_t<F&, Database&> {
        return inDatabase([&](Database& database) -> std::invoke_result_t<F&, Database&> {
            QueryOnlyScope queryOnly(database);
            return database.inTransaction(TransactionKind::deferred, body);
        });
    }

    // `body(Database&)` in an immediate transaction (the write lock is taken at the start, so a
    // busy database fails before anything was done): committed when it returns, rolled back when
    // it throws.
    template <class F>
    auto write(F&& body) -> std::invoke_result_t<F&, Database&> {
        return inDatabase(
            [&](Database& database) { return database.inTransaction(TransactionKind::immediate, body); });
    }

    // `body(Database&)` in a savepoint.
    template <class F>
    auto inSavepoint(F&& body) -> std::invoke_result_t<F&, Database&> {
        return inDatabase([&](Database& database) { return database.inSavepoint(body); });
    }

    // Closes the connection; later accesses throw DatabaseError.
    void close();

private:
    class QueryOnlyScope {
    public:
        explicit QueryOnlyScope(Database& database);
        ~QueryOnlyScope();
        QueryOnlyScope(const QueryOnlyScope&) = delete;
        QueryOnlyScope& operator=(const QueryOnlyScope&) = delete;

    private:
        Database& _database;
        bool _set = false;
    };

    Database& openDatabase();

    std::filesystem::path _path;
    Configuration _configuration;
    std::mutex _mutex;
    std::unique_ptr<Database> _database;
};

} // namespace quor
