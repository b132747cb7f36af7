#pragma once

// A savepoint as a scope. Savepoints nest; each rolls back only what was done since it began. A
// savepoint outside any transaction starts one, and releasing it commits.
//
// rollback() rolls back to the savepoint and then releases it, so the savepoint is really over.
// (Rolling back to a savepoint alone keeps it open, and when it was the outermost one, its
// transaction too: the connection would stay inside a transaction nobody ends.)

#include <string>

namespace quor {

class Database;

class Savepoint {
public:
    explicit Savepoint(Database& database);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Keeps the changes. For an outermost savepoint this commits; if that fails, the changes are
    // rolled back and the error thrown.
    void release();
    void rollback();
    bool isActive() const { return _active; }

private:
    Database& _database;
    std::string _name;
    bool _startsTransaction;
    bool _active = false;
};

} // namespace quor
