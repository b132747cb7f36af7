#pragma once

// One collection of the conversion as Luminar filters: a source album (with the ancestors the reader
// can name), a source project, or a collection the writer generates itself. Every filter hangs under
// the library root (ancestor 1): the source's nesting is not carried.
//
// The template's filter_image_insert_trigger calls NotifyFilterRefUpdate, a function only Luminar
// has; the writer's connection gets a no-op function of that name, so the trigger stays in place,
// unchanged, and fires harmlessly on every membership insert; a template without the trigger writes
// its albums all the same.
//
// An album already written (a shared parent, an album named twice) is not written again, but the walk
// goes on to its parent; a parent chain that comes back to an album met before ends the walk.

#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"

#include <memory>

namespace quor {

class AlbumDefinition;
class LuminarAlbumDefinition;

class LuminarFilterCreationTask final : public LuminarDatabaseTask {
public:
    LuminarFilterCreationTask(std::shared_ptr<const AlbumDefinition> album,
                              std::shared_ptr<GenericEntityGenerator> entityGenerator, bool isTrueAlbum,
                              std::shared_ptr<const LuminarAlbumDefinition> albumGeneratedOnTheFly = nullptr);

    // "Create luminar collection '<name>'": also the failed-task name of every failure.
    std::string description() const override;
    // "LuminarFilterCreationTask for entity <album's debug description>".
    std::string debugDescription() const override;
    // The album (or the writer's collection), by its name.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;
    // A row SQLite refuses fails its album (a failed result naming it) and the walk goes on; only an
    // error that ends the run is thrown on.
    TaskResultPtr runTask(Database& db, LuminarTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
    // The albums of a failed result that were written stay: their rows and identities are kept.
    bool keepsWorkOfFailedResult() const override { return true; }

    // Registers the no-op NotifyFilterRefUpdate on the connection (again harmlessly). Throws
    // DatabaseError when SQLite refuses it.
    static void registerCatalogFunctions(Database& db);
    // Tells the collection tasks the master of a version the reader does not know (one synthesized
    // from a preview), under "SyntheticVersion|<version uuid>" in the coordinator's data store.
    static void recordSyntheticVersion(ConversionCoordinator& coordinator, const std::string& versionUuid,
                                       const std::string& masterUuid);

    const std::shared_ptr<const AlbumDefinition> album;
    const std::shared_ptr<GenericEntityGenerator> entityGenerator;
    // A source album: counted as an album in the result.
    const bool isTrueAlbum;
    // A collection the writer generated: used instead of asking the reader, keyed by its name, no
    // parents.
    const std::shared_ptr<const LuminarAlbumDefinition> albumGeneratedOnTheFly;
};

} // namespace quor
