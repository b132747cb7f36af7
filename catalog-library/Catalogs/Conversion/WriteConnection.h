#pragma once

// The write connection the database writers (Lightroom Classic, Photos, Capture One) share: how it
// is opened for the tasks, and how it is closed so that the written database stands alone.

#include "database/Configuration.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class Database;
class DatabaseQueue;

// `configuration` for a connection to a database of the run's destination other than the write
// connection (a writer's preparation, a check once the write connection closed): through the run's own
// side files (Configuration::ownSideFiles), as every connection to the output, so that no opening or
// closing takes a file someone put at a journal's name for the database's own.
Configuration outputConnection(Configuration configuration = {});

// A WAL journal, synchronous NORMAL, the tasks' savepoint journals kept in memory instead of
// temporary files and a 32 MiB page cache; `configure` then adds the writer's own settings. The -wal and
// -shm files are there once it returns (read once), made new as the connection's own: its journals
// are made and removed only as its own (Configuration::ownSideFiles), so that no close or checkpoint
// removes a file someone put at such a name meanwhile. Throws what opening or configuring threw.
std::shared_ptr<DatabaseQueue> openWriteConnection(const std::filesystem::path& database,
                                                   const Configuration& configuration,
                                                   const std::function<void(Database&)>& configure = {});

// Moves every change out of the -wal file into the database and sets its journal back to DELETE, so
// that no -wal or -shm stays beside it, then closes the connection. The failure's text (logged), or
// nothing; `what` names the database in it ("catalog", "library"). `diskFull`, when given, is set when
// the failure was the disk's want of room (said so in the run's words, never SQLite's).
std::optional<std::string> closeWriteConnection(DatabaseQueue& queue, std::string_view what,
                                                bool* diskFull = nullptr);

} // namespace quor
