#pragma once

// Brackets a Photos export. The template's triggers call three Core Data functions; the writer
// registers them on its own connection as functions answering NULL, so every trigger stays and keeps
// its derived values (ZASSETVISIBLE, ZFACECOUNT, ZDERIVEDCAMERACAPTUREDEVICE, the R-tree rows) as
// Photos keeps them. `remove`, first of the export, checks that the functions are there; `create`,
// last, raises Z_PRIMARYKEY.Z_MAX of every root entity the writer inserts into to at least its
// table's largest Z_PK (never lowered, never NULL), so that Photos numbers its own new rows after ours.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"

#include <array>
#include <string_view>

namespace quor {

class NewApplePhotosDatabaseTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    enum class DatabaseAction { remove, create };

    explicit NewApplePhotosDatabaseTask(DatabaseAction action) : action(action) {}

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

    // Registers the three functions on the connection: any number of arguments, NULL as answer.
    static void registerTriggerFunctions(Database& db);
    // Whether all three can be called on the connection.
    static bool triggerFunctionsRegistered(Database& db);

    std::string description() const override { return "NewApplePhotosDatabaseTask"; }

    // `remove` throws CatalogCreatorError::failedToRunTask when the functions are missing (every
    // trigger on assets would fail); `create` raises the counters.
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

} // namespace quor
