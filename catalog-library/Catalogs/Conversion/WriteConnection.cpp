#include "catalog-library/Catalogs/Conversion/WriteConnection.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"

#include <fmt/format.h>

#include <exception>

namespace quor {

std::shared_ptr<DatabaseQueue> openWriteConnection(const std::filesystem::path& database,
                                                   const Configuration& configuration,
                                                   const std::function<void(Database&)>& configure) {
    // The destination is a folder of the photographer's, where a sync client or a backup may put a file
    // at a journal's name while the run writes: SQLite makes and removes only its own there.
    Configuration own = configuration;
    own.ownSideFiles = true;
    auto queue = std::make_shared<DatabaseQueue>(database, own);
    queue->inDatabase([&](Database& db) {
        setJournalMode(SQLJournalMode::WAL, db);
        db.execute("PRAGMA synchronous = NORMAL");
        db.execute("PRAGMA temp_store = MEMORY");
        // A chunk touches more index pages than SQLite's default 2 MB cache holds: the cache then
        // writes dirty pages into the log before the commit and reads index pages back over and over.
        db.execute("PRAGMA cache_size = -32768");
        if (configure)
            configure(db);
        // A first read makes the -wal and -shm files now, while the run's claim knows their names to be
        // free: they are the run's from here on.
        db.execute("SELECT count(*) FROM sqlite_master");
    });
    return queue;
}

std::optional<std::string> closeWriteConnection(DatabaseQueue& queue, std::string_view what) {
    std::optional<std::string> failure;
    try {
        queue.inDatabase([&](Database& db) {
            const CheckpointResult checkpoint = db.checkpoint(CheckpointMode::truncate);
            if (checkpoint.walFrameCount > 0 && checkpoint.checkpointedFrameCount < checkpoint.walFrameCount)
                failure = fmt::format("The {}'s last changes could not be moved out of its -wal file", what);
            else if (setJournalMode(SQLJournalMode::DELETE, db) != SQLJournalMode::DELETE)
                failure = fmt::format("The {}'s journal could not be set back to DELETE", what);
        });
    } catch (const std::exception&) {
        failure = describe(std::current_exception());
    }
    if (failure)
        QUOR_CATALOG_LOG(LogLevel::error, "closeDatabases()", "Closing the output database failed: {}",
                         *failure);
    queue.close();
    return failure;
}

} // namespace quor
