#pragma once

// A database in WAL mode with one writer connection and a pool of reader connections, so that
// reads run concurrently with each other and with the writer.
//
// Opened read-write, the pool switches the database to WAL journal mode with synchronous NORMAL.
// Opened read-only, it leaves the journal mode as it is and no connection can write (and `write`
// fails with SQLITE_READONLY).
//
// Reader connections are opened read-only, on demand, up to Configuration::maximumReaderCount; a
// read that finds all of them busy waits for one. Writes are serialized by a mutex. A block that
// calls back into its own pool is detected and thrown as a DatabaseError (SQLITE_MISUSE): a read
// inside a read could wait for itself once all readers are taken, and a read inside a write would
// not see the write's own uncommitted changes.

#include "database/Configuration.h"
#include "database/Database.h"
#include "database/ReentrancyGuard.h"

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace quor {

class DatabasePool {
public:
    explicit DatabasePool(const std::filesystem::path& path, Configuration configuration = {});
    ~DatabasePool();
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    const std::filesystem::path& path() const { return _path; }
    const Configuration& configuration() const { return _configuration; }
    std::size_t maximumReaderCount() const { return _configuration.maximumReaderCount; }

    // `body(Database&)` on a reader connection, in a deferred transaction: it sees one snapshot
    // of the database, unaffected by writes committed meanwhile.
    template <class F>
    auto read(F&& body) -> std::invoke_result_t<F&, Database&> {
        ReentrancyGuard guard(this);
        ReaderLease reader(*this);
        return reader.database().inTransaction(TransactionKind::deferred, body);
    }

    // `body(Database&)` on the writer connection without a transaction.
    template <class F>
    auto inDatabase(F&& body) -> std::invoke_result_t<F&, Database&> {
        ReentrancyGuard guard(this);
        std::lock_guard lock(_writerMutex);
        return body(writer());
    }

    // `body(Database&)` on the writer connection in an immediate transaction: committed when it
    // returns, rolled back when it throws.
    template <class F>
    auto write(F&& body) -> std::invoke_result_t<F&, Database&> {
        return inDatabase(
            [&](Database& database) { return database.inTransaction(TransactionKind::immediate, body); });
    }

    template <class F>
    auto inSavepoint(F&& body) -> std::invoke_result_t<F&, Database&> {
        return inDatabase([&](Database& database) { return database.inSavepoint(body); });
    }

    // Checkpoints the WAL on the writer connection.
    CheckpointResult checkpoint(CheckpointMode mode = CheckpointMode::passive);

    // Closes the writer and the idle readers; readers in use close when their read ends. Later
    // accesses throw DatabaseError.
    void close();

private:
    class ReaderLease {
    public:
        explicit ReaderLease(DatabasePool& pool) : _pool(pool), _database(pool.acquireReader()) {}
        ~ReaderLease() { _pool.releaseReader(std::move(_database)); }
        ReaderLease(const ReaderLease&) = delete;
        ReaderLease& operator=(const ReaderLease&) = delete;
        Database& database() { return *_database; }

    private:
        DatabasePool& _pool;
        std::unique_ptr<Database> _database;
    };

    Database& writer();
    void closeConnections();
    std::unique_ptr<Database> acquireReader();
    void releaseReader(std::unique_ptr<Database> reader) noexcept;

    std::filesystem::path _path;
    Configuration _configuration;
    Configuration _readerConfiguration;

    std::mutex _writerMutex;
    std::unique_ptr<Database> _writer;

    std::mutex _readersMutex;
    std::condition_variable _readerReleased;
    std::vector<std::unique_ptr<Database>> _idleReaders;
    std::size_t _openReaderCount = 0;
    bool _closed = false;
};

} // namespace quor
