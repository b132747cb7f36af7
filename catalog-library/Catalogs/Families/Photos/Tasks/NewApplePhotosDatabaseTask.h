#pragma once

// Brackets a Photos export. The template's triggers call three Core Data functions; the writer
// registers them on its own connection as functions answering NULL, so every trigger stays and keeps
// its derived values (ZASSETVISIBLE, ZFACECOUNT, ZDERIVEDCAMERACAPTUREDEVICE, the R-tree rows) as
// Photos keeps them. `remove`, first of the export, checks that the functions are there; `create`,
// last, gives each import session the cached counts of the assets written in it, and raises
// Z_PRIMARYKEY.Z_MAX of every root entity the writer inserts into to at least its table's largest
// Z_PK (never lowered, never NULL), so that Photos numbers its own new rows after ours.
//
// Given the run's `NewApplePhotosDeferredIndexes` (read from the template when the library is prepared:
// `deferrableIndexes`), `remove` also drops the secondary indexes of the tables that take rows for
// every photo, and one `NewApplePhotosIndexTask` per index builds it again at the end from the schema's
// own statement: SQLite builds an index over a finished table in one sorted pass, far cheaper than
// keeping some hundred of them up to date row by row. Kept all run: unique indexes (they refuse a
// task's duplicate row) and every index whose first column a trigger names (a trigger may look rows up
// by it). Each index is its own task, so that the savepoint around it journals that index's pages
// alone. A library whose indexes could not be built again is no finished library: that ends the run.
// Most of them are built before their tasks come, while the file tasks run (`NewApplePhotosIndexesAhead`).

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCreatorTypes.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quor {

class DatabaseQueue;

// The indexes one export drops first and builds again last, in schema order. Only the export's
// database thread touches it once the tasks run.
struct NewApplePhotosDeferredIndexes {
    std::vector<NewApplePhotosDeferredIndex> indexes;
    bool dropped = false;
    std::size_t built = 0;
    // Once set, no index is begun ahead of its task (`NewApplePhotosIndexesAhead`).
    std::atomic<bool> aheadStopped{false};
    // Whether the library has every index it had before the run.
    bool allBuilt() const { return !dropped || built == indexes.size(); }
};

class NewApplePhotosDatabaseTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    enum class DatabaseAction { remove, create };

    explicit NewApplePhotosDatabaseTask(DatabaseAction action,
                                        std::shared_ptr<NewApplePhotosDeferredIndexes> indexes = nullptr)
        : action(action), _indexes(std::move(indexes)) {}

    const DatabaseAction action;

    // The functions the template's triggers call.
    static constexpr std::array<std::string_view, 3> triggerFunctions{
        "NSCoreDataTriggerUpdateAffectedObjectValue",
        "NSCoreDataDATriggerInsertUpdatedAffectedObjectValue",
        "NSCoreDataDATriggerUpdatedAffectedObjectValue",
    };
    // The root entities the writer inserts into, with their tables.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> counterEntities{{
        {"GenericAlbum", "ZGENERICALBUM"},
        {"Asset", "ZASSET"},
        {"FileSystemBookmark", "ZFILESYSTEMBOOKMARK"},
        {"FileSystemVolume", "ZFILESYSTEMVOLUME"},
        {"InternalResource", "ZINTERNALRESOURCE"},
        {"AdditionalAssetAttributes", "ZADDITIONALASSETATTRIBUTES"},
        {"ExtendedAttributes", "ZEXTENDEDATTRIBUTES"},
        {"UnmanagedAdjustment", "ZUNMANAGEDADJUSTMENT"},
        {"Keyword", "ZKEYWORD"},
    }};
    // The tables that take rows for every photo, whose secondary indexes may wait for the run's end.
    // None of the writer's own statements looks their rows up by anything but their key.
    static constexpr std::array<std::string_view, 6> perPhotoTables{
        "ZASSET",
        "ZADDITIONALASSETATTRIBUTES",
        "ZINTERNALRESOURCE",
        "ZEXTENDEDATTRIBUTES",
        "ZUNMANAGEDADJUSTMENT",
        "ZFILESYSTEMBOOKMARK",
    };

    // Registers the three functions on the connection: any number of arguments, NULL as answer.
    static void registerTriggerFunctions(Database& db);
    // Whether all three can be called on the connection.
    static bool triggerFunctionsRegistered(Database& db);
    // The secondary indexes of the per-photo tables that may wait for the end of a run, in schema order.
    static std::vector<NewApplePhotosDeferredIndex> deferrableIndexes(Database& db);

    std::string description() const override { return "NewApplePhotosDatabaseTask"; }

    // `remove` throws CatalogCreatorError::failedToRunTask when the functions are missing (every
    // trigger on assets would fail), then drops the indexes that may wait; `create` counts the import
    // sessions' assets and raises the counters.
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    // Sets every import session's cached counts (ZKIND 1506) to the assets of the library that name
    // it, videos apart; throws the database's errors.
    static void countImportSessions(Database& db);

private:
    std::shared_ptr<NewApplePhotosDeferredIndexes> _indexes;
};

// Builds one dropped index again (nothing when the library has it: the drop was taken back); throws
// RunEndingFailure when it cannot.
class NewApplePhotosIndexTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    NewApplePhotosIndexTask(std::shared_ptr<NewApplePhotosDeferredIndexes> indexes, std::size_t position)
        : _indexes(std::move(indexes)), _position(position) {}

    std::string description() const override { return "NewApplePhotosIndexTask"; }
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

private:
    std::shared_ptr<NewApplePhotosDeferredIndexes> _indexes;
    std::size_t _position;
};

// Builds the deferred indexes of the tables that are finished before the file tasks (the post-file tasks
// write into none of them) on a thread of its own while the file tasks run: those use no database, so
// the connection would sit idle the dozen seconds they take for 100,000 photos. One index per block of the
// write connection, and only between two phases (a phase holds the connection from its first task to its
// last, so the next phase waits for one index at most); the first index task stops it, and builds, in its
// turn, every index not built yet. A failure ahead is only logged: the index's own task meets it again and
// reports it.
class NewApplePhotosIndexesAhead {
public:
    // The tables the post-file tasks write rows into: their indexes are built after them.
    static constexpr std::array<std::string_view, 2> laterTables{"ZINTERNALRESOURCE", "ZFILESYSTEMBOOKMARK"};

    explicit NewApplePhotosIndexesAhead(std::shared_ptr<NewApplePhotosDeferredIndexes> indexes);
    ~NewApplePhotosIndexesAhead();
    NewApplePhotosIndexesAhead(const NewApplePhotosIndexesAhead&) = delete;
    NewApplePhotosIndexesAhead& operator=(const NewApplePhotosIndexesAhead&) = delete;

    // Starts the thread (once; never after finish()).
    void start(std::shared_ptr<DatabaseQueue> queue);
    // No further index is begun; waits for the one under way. The export's run calls it before it
    // returns, whatever ended it.
    void finish();

private:
    // The thread's work: the indexes in schema order, until stopped or failed.
    static void buildAhead(NewApplePhotosDeferredIndexes& indexes, DatabaseQueue& queue);

    const std::shared_ptr<NewApplePhotosDeferredIndexes> _indexes;
    std::mutex _mutex;
    std::thread _thread;
    bool _finished = false;
};

// The last post task: starts the indexes built ahead once every row of their tables is written.
class NewApplePhotosIndexesAheadTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    explicit NewApplePhotosIndexesAheadTask(std::shared_ptr<NewApplePhotosIndexesAhead> ahead)
        : _ahead(std::move(ahead)) {}

    std::string description() const override { return "NewApplePhotosIndexesAheadTask"; }
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

private:
    std::shared_ptr<NewApplePhotosIndexesAhead> _ahead;
};

} // namespace quor
