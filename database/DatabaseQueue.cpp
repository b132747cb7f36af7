/*
 * Opens one connection at construction and hands it to blocks that run under _mutex, until close()
 * drops it and openDatabase throws instead.
 */
#include "database/DatabaseQueue.h"

#include "database/DatabaseError.h"
namespace quor {

DatabaseQueue::DatabaseQueue(const std::filesystem::path& path, Configuration configuration)
    : _path(path), _configuration(std::move(configuration)),
      _database(std::make_unique<Database>(path, _configuration)) {}

DatabaseQueue::~DatabaseQueue() = default;

Database& DatabaseQueue::openDatabase() {
    if (!_database)
        throw DatabaseError::misuse("the database queue is closed");
    return *_database;
}

void DatabaseQueue::close() {
    ReentrancyGuard guard(this);
    // Waits for a block running on another thread, so the connection is not closed under it.
    std::lock_guard lock(_mutex);
    _database.reset();
}

DatabaseQueue::QueryOnlyScope::QueryOnlyScope(Database& database) : _database(database) {
    // A read-only connection refuses writes already.
    if (!_database.isReadOnly()) {
        _database.setQueryOnly(true);
        _set = true;
    }
}

DatabaseQueue::QueryOnlyScope::~QueryOnlyScope() {
    if (!_set)
        return;
    // An exception leaving a destructor would end the program, so a failure is reported and
    // dropped.
    try {
        _database.setQueryOnly(false);
    } catch (...) {
        reportSwallowedDatabaseFailure("leaving query-only mode");
    }
}

} // namespace quor
