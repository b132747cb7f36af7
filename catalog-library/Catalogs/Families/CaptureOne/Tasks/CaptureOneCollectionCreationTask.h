#pragma once

// The collection rows of the Capture One writer: one task per album, smart album, project or
// organisation folder of the source, and per collection the writer adds of its own.
//
// A run writes one ZCOLLECTION row: the kind's entity number, the
// object's name, its parent (the given parent uuid, else the object's own; the tree roots and no
// parent mean the root collection 1), the project it lies in (1 when none was written or reserved
// before) and its index: the first user collection's index plus `zCollectionOffset`. The first
// collection of a conversion finds that index once, after moving the template's "Recent Imports",
// trash and internal-images collections behind the import sessions written before it.
//
// A parent that has no row yet gets its identifier reserved, so that its own task writes its row
// under that identifier whatever the order the tasks run in; a parent whose task never runs is
// pointed at the root by CaptureOneCollectionParentsTask, the last core task.
//
// An album is filled with its members when its row is new; a project for which the source has an
// album of the project's own uuid holding versions gets a second album inside it, "<name>
// (Content)", filled with them. A row that cannot be written fails the task (and counts nothing),
// every row and identifier of the run taken back; a content album that cannot be written fails it
// too, but keeps (and counts) the project's row. An album whose uuid is a project's is that
// project's content: its own task writes nothing and counts it.
//
// Smart criteria are Capture One's own text. They are written only for the writer's own smart
// albums and for smart albums read from a Capture One catalog or session; a smart album of any other
// source is written as a plain album and the report says so (reportSmartAlbumAsPlainAlbum).

#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class CatalogCreatorResult;
class CatalogObject;
class CaptureOneTaskContext;
class Organizable;

class CaptureOneCollectionCreationTask final : public TypedDatabaseTask<CaptureOneTaskContext> {
public:
    static constexpr std::string_view taskName = "CaptureOneCollectionCreationTask";

    // `catalogObject`: an album, a smart album (CaptureOneSmartAlbumDefinition), a project or an
    // organisation folder; anything else fails the run. `isOriginalAlbum` counts one album of the
    // source, `isExtra` one album the conversion adds. `isWritersOwn`: a collection the writer makes
    // itself (its smart albums keep their criteria).
    CaptureOneCollectionCreationTask(std::shared_ptr<const CatalogObject> catalogObject, bool isOriginalAlbum,
                                     bool isExtra, std::int64_t zCollectionOffset,
                                     std::optional<std::string> customParentUuuid, bool isWritersOwn = false);

    std::string description() const override { return std::string(taskName); }
    // "CaptureOneCollectionCreationTask for entity <object's description> ".
    std::string debugDescription() const override;
    // The album, project or folder, by its name.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;
    TaskResultPtr runTask(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
    // base: whether a failed result keeps the task's work is the task's answer for all its runs in the
    // frame; here it depends on the run. Asked right after the run: a project whose content album
    // could not be written keeps its row, every other failure is undone.
    bool keepsWorkOfFailedResult() const override { return _keptWithoutContent; }

    // Whether the smart albums of a source of this kind keep their criteria: only Capture One's own
    // text is known to mean the same in the destination.
    static bool keepsSmartCriteria(CatalogType sourceType);
    // Whether the task writes `catalogObject`, a smart album, without its criteria.
    bool dropsSmartCriteria(CatalogType sourceType) const;
    // The report's note on a smart album written as a plain album (missingFeatureInDestination).
    static void reportSmartAlbumAsPlainAlbum(CatalogCreatorResult& result, const Organizable& smartAlbum);

    const std::shared_ptr<const CatalogObject> catalogObject;
    const bool isOriginalAlbum;
    const bool isExtra;
    const std::int64_t zCollectionOffset;
    const std::optional<std::string> customParentUuuid;
    const bool isWritersOwn;

private:
    bool _keptWithoutContent = false;
};

// Run after every other core task: each collection whose ZPARENT or ZPROJECT names no collection
// row (a parent whose task never ran or failed) is attached to the root collection 1 instead, and
// logged.
class CaptureOneCollectionParentsTask final : public TypedDatabaseTask<CaptureOneTaskContext> {
public:
    std::string description() const override { return "CaptureOneCollectionParentsTask"; }
    TaskResultPtr runTask(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
};

namespace capture_one_rows {

// The suffix of the reference of a project's content album, after the project's uuid.
inline constexpr std::string_view kContentSuffix = "||Content";

// The index at which the template's user collections start: the lowest index of its internal-images
// collections plus 1; nothing (logged) when there is none or it has no index.
std::optional<std::int64_t> indexOfFirstUserCollection(Database& db);

// Moves the template's "Recent Imports" (Z_PK 4), trash and internal-images collections to the
// indexes N, N + 1 and N + 2 after N import sessions. Throws the first DatabaseError.
void reorderCollectionIndexes(Database& db, std::int64_t nextIndexOfImportSession);

// Puts the master image of each member (a version, a master registered directly, or a video
// version) into the collection, at most once per image. A member that resolves to nothing is logged
// and skipped. True when every membership made or found exists.
bool populateCollection(const std::string& catalogObjectUUID, const std::vector<std::string>& versionsUuids,
                        const std::optional<GenericEntity>& collectionEntity,
                        ConversionCoordinator& coordinator, GenericEntityGenerator& generator,
                        const CaptureOneTaskContext& context, Database& db, TaskFilings& filings);

} // namespace capture_one_rows
} // namespace quor
