#include "database/Savepoint.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

#include <fmt/format.h>

namespace quor {

Savepoint::Savepoint(Database& database)
    // The name is made from the nesting depth only; nothing from outside reaches this SQL.
    : _database(database), _name(fmt::format("quor_savepoint_{}", database._savepointDepth + 1)),
      _startsTransaction(!database.isInsideTransaction()) {
    _database.execute("SAVEPOINT " + _name);
    ++_database._savepointDepth;
    _active = true;
}

Savepoint::~Savepoint() {
    if (!_active)
        return;
    try {
        rollback();
    } catch (...) {
        reportSwallowedDatabaseFailure("rolling back a savepoint left open");
    }
}

void Savepoint::release() {
    if (!_active)
        throw DatabaseError::misuse("the savepoint is already over", "RELEASE SAVEPOINT " + _name);
    _active = false;
    --_database._savepointDepth;
    try {
        _database.execute("RELEASE SAVEPOINT " + _name);
    } catch (const DatabaseError&) {
        // Releasing the outermost savepoint commits, and a failed commit keeps everything open.
        if (_startsTransaction) {
            rollbackQuietly(_database);
        } else {
            try {
                _database.execute("ROLLBACK TO SAVEPOINT " + _name);
                _database.execute("RELEASE SAVEPOINT " + _name);
            } catch (...) {
                // The release's own failure is what the caller gets.
                reportSwallowedDatabaseFailure("rolling back a savepoint whose release failed");
            }
        }
        throw;
    }
}

void Savepoint::rollback() {
    if (!_active)
        return;
    _active = false;
    --_database._savepointDepth;
    // After some errors SQLite has already rolled the whole transaction back, savepoints included.
    if (!_database.isInsideTransaction())
        return;
    _database.execute("ROLLBACK TO SAVEPOINT " + _name);
    _database.execute("RELEASE SAVEPOINT " + _name);
}

} // namespace quor
