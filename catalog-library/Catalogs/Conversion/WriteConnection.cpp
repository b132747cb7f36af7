#include "catalog-library/Catalogs/Conversion/WriteConnection.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"
#include "database/OwnSideFiles.h"

#include <fmt/format.h>

#include <exception>

namespace quor {

Configuration outputConnection(Configuration configuration) {
    configuration.ownSideFiles = true;
    return configuration;
}

std::shared_ptr<DatabaseQueue> openWriteConnection(const std::filesystem::path& database,
                                                   const Configuration& configuration,
                                                   const std::function<void(Database&)>& configure) {
    // The destination is a folder of the photographer's, where a sync client or a backup may put a file
    // at a journal's name while the run writes: SQLite makes and removes only its own there.
    auto queue = std::make_shared<DatabaseQueue>(database, outputConnection(configuration));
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

std::optional<std::string> closeWriteConnection(DatabaseQueue& queue, std::string_view what, bool* diskFull) {
    std::optional<std::string> failure;
    try {
        queue.inDatabase([&](Database& db) {
            // A test may stop the run here, as its connection is about to let go of the database.
            own_side_files::connectionEvent(own_side_files::ConnectionEvent::closing, db.path().string());
            const CheckpointResult checkpoint = db.checkpoint(CheckpointMode::truncate);
            if (checkpoint.walFrameCount > 0 && checkpoint.checkpointedFrameCount < checkpoint.walFrameCount)
                failure = fmt::format("The {}'s last changes could not be moved out of its -wal file", what);
            else if (setJournalMode(SQLJournalMode::DELETE, db) != SQLJournalMode::DELETE)
                failure = fmt::format("The {}'s journal could not be set back to DELETE", what);
        });
    } catch (const std::exception&) {
        const auto error = std::current_exception();
        const auto ending = run_ending::failureOf(error);
        if (ending && ending->diskFull()) {
            failure = ending->what();
            if (diskFull)
                *diskFull = true;
        } else {
            failure = describe(error);
        }
    }
    if (failure)
        QUOR_CATALOG_LOG(LogLevel::error, "closeDatabases()", "Closing the output database failed: {}",
                         *failure);
    queue.close();
    return failure;
}

} // namespace quor
