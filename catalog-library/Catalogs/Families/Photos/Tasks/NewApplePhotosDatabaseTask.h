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

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCreatorTypes.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

// The indexes one export drops first and builds again last, in schema order. Only the export's
// database thread touches it once the tasks run.
struct NewApplePhotosDeferredIndexes {
    std::vector<NewApplePhotosDeferredIndex> indexes;
    bool dropped = false;
    std::size_t built = 0;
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

} // namespace quor
