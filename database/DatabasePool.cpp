/*
 * Keeps one writer connection and opens read-only readers on demand. A read borrows a reader
 * through acquireReader and hands it back through releaseReader, while writer access goes through
 * writer() under _writerMutex. _readersMutex guards the idle list, the open count and the closed
 * flag, and _readerReleased wakes reads that wait for a slot.
 */
#include "database/DatabasePool.h"

#include <sqlite3.h>

namespace quor {

DatabasePool::DatabasePool(const std::filesystem::path& path, Configuration configuration)
    : _path(path), _configuration(std::move(configuration)) {
    if (_configuration.maximumReaderCount == 0)
        throw DatabaseError::misuse("a database pool needs at least one reader");
    if (path == Database::inMemoryPath)
        throw DatabaseError::misuse("a database pool cannot share an in-memory database between connections");

    _writer = std::make_unique<Database>(path, _configuration);
    if (!_configuration.readonly) {
        const auto mode = _writer->fetchValue<std::string>("PRAGMA journal_mode = WAL");
        if (mode.value_or("") != "wal")
            throw DatabaseError(SQLITE_ERROR, "could not switch the database to WAL journal mode",
                                "PRAGMA journal_mode = WAL");
        _writer->execute("PRAGMA synchronous = NORMAL");
    }

    _readerConfiguration = _configuration;
    _readerConfiguration.readonly = true;
}

DatabasePool::~DatabasePool() {
    closeConnections();
}

Database& DatabasePool::writer() {
    if (!_writer)
        throw DatabaseError::misuse("the database pool is closed");
    return *_writer;
}

CheckpointResult DatabasePool::checkpoint(CheckpointMode mode) {
    return inDatabase([&](Database& database) { return database.checkpoint(mode); });
}

std::unique_ptr<Database> DatabasePool::acquireReader() {
    std::unique_lock lock(_readersMutex);
    _readerReleased.wait(lock, [&] {
        return _closed || !_idleReaders.empty() || _openReaderCount < _configuration.maximumReaderCount;
    });
    if (_closed)
        throw DatabaseError::misuse("the database pool is closed");
    if (!_idleReaders.empty()) {
        auto reader = std::move(_idleReaders.back());
        _idleReaders.pop_back();
        return reader;
    }
    // The slot is taken before unlocking, so opening the file holds up no other read and the limit
    // still holds: with a maximum of 4 and 3 open, one thread raises the count to 4 and the next
    // one waits.
    ++_openReaderCount;
    lock.unlock();
    try {
        return std::make_unique<Database>(_path, _readerConfiguration);
    } catch (...) {
        lock.lock();
        // A failed open gives its slot back and wakes a waiter, which could otherwise sleep on
        // although there is room.
        --_openReaderCount;
        _readerReleased.notify_one();
        throw;
    }
}

void DatabasePool::releaseReader(std::unique_ptr<Database> reader) noexcept {
    // A reader goes back only outside any transaction, so the next read starts a fresh snapshot.
    rollbackQuietly(*reader);
    std::lock_guard lock(_readersMutex);
    if (_closed) {
        reader.reset();
        --_openReaderCount;
    } else {
        _idleReaders.push_back(std::move(reader));
    }
    _readerReleased.notify_one();
}

void DatabasePool::close() {
    ReentrancyGuard guard(this);
    closeConnections();
}

void DatabasePool::closeConnections() {
    {
        std::lock_guard lock(_writerMutex);
        _writer.reset();
    }
    std::lock_guard lock(_readersMutex);
    _closed = true;
    // Readers in use stay counted until releaseReader drops them: with 3 open and 2 idle, the
    // count becomes 1 here.
    _openReaderCount -= _idleReaders.size();
    _idleReaders.clear();
    _readerReleased.notify_all();
}

} // namespace quor
