#pragma once

// How a connection, queue or pool opens its database.
//
// The defaults suit a catalog made by another application: SQLite's defensive mode, schema
// contents not trusted (views and triggers of the file cannot call functions with side effects),
// extension loading off (always, not only here), cell-size checks on. A writer of its own
// destination may relax `defensive`; `triggersEnabled` must stay on for templates whose triggers
// keep their tables consistent.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quor {

struct Configuration {
    // Opened with SQLITE_OPEN_READONLY: nothing can be written, and a missing file is an error,
    // never created.
    bool readonly = false;
    // Read-only openings only: the file is taken as unchangeable, so SQLite takes no locks and
    // reads no journal, WAL or shared-memory file (and creates none). Opening refuses a file that
    // has a non-empty "-wal" or "-journal" beside it, whose changes such a reading would miss.
    bool immutable = false;
    // Read-only openings only: no file locks (for files on volumes without working locks).
    bool noLock = false;
    // How long a statement waits for another connection's lock before failing with SQLITE_BUSY.
    std::chrono::milliseconds busyTimeout{5000};
    bool foreignKeysEnabled = true;
    // SQLITE_DBCONFIG_DEFENSIVE, trusted_schema off and cell_size_check on.
    bool defensive = true;
    // SQLITE_DBCONFIG_ENABLE_TRIGGER.
    bool triggersEnabled = true;
    // The database's -journal, -wal and -shm are made new as the connection's own and removed only
    // while they are (database/OwnSideFiles.h): for a database the caller writes in a folder where
    // someone else may put a file of such a name.
    bool ownSideFiles = false;
    // DatabasePool: the most reader connections open at once.
    std::size_t maximumReaderCount = 5;
    // A name for the caller's messages and logs (for example the catalog kind and file name); the
    // database layer itself does not use it.
    std::string label;
    // Called with each statement's SQL text as written, before it runs. Only the text with its
    // placeholders is given, never the bound values: catalogs hold names, places and faces.
    std::function<void(std::string_view sql)> traceStatement;
};

} // namespace quor
