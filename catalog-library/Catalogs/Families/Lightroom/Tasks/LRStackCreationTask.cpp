/*
 * Writes one stack either as a folder stack or as a collection stack. The root folders of the
 * stack's versions decide: one known root shared by all gives a folder stack, anything else goes
 * to the collection registered for such stacks. Both paths insert the stack's row, then its data,
 * then one row per version whose image the coordinator knows. The collection path also appends to
 * the shared album in memory, so its undo is filed before the first write.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRStackCreationTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCollectionDefinitions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomLibraryObjects.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "database/Database.h"

#include <set>

namespace quor {
namespace {

constexpr LocalizedText kFolderError{
    "LRStackCreationTask.Folder.Error",
    "Error thrown when a folder stack failed to be populated, probably because of missing versions."};
constexpr LocalizedText kCollectionError{
    "LRStackCreationTask.Collection.Error",
    "Error thrown when a collection stack failed to be populated, probably because of missing versions."};

// Counts one stack whether or not every version was placed; the error text is filled in only when
// one was not.
TaskResultPtr stackResult(bool allPlaced, const LocalizedText& error) {
    return TaskResult::stacks(allPlaced, 1, std::string("LRStackCreationTask"),
                              allPlaced ? std::string() : error.resolved());
}

} // namespace

LRStackCreationTask::LRStackCreationTask(AdobeLREntity entity,
                                         std::shared_ptr<const StackDefinition> stackDefinition,
                                         std::string collectionAlbum)
    : entity(std::move(entity)), stackDefinition(std::move(stackDefinition)),
      collectionAlbum(std::move(collectionAlbum)) {}

// Only a Lightroom stack carries an expanded state; one from any other source counts as collapsed.
bool LRStackCreationTask::isExpanded(const StackDefinition& stack) {
    if (const auto* lightroom = dynamic_cast<const LightroomStackDefinition*>(&stack))
        return lightroom->isExpanded;
    return false;
}

TaskResultPtr LRStackCreationTask::runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                                           ConversionCoordinator& coordinator) {
    auto& generator = context.entityGenerator();
    const auto versionUuids = stackDefinition->versionUuids();
    const std::int64_t collapsed = isExpanded(*stackDefinition) ? 0 : 1;

    const SourceCatalog& source = coordinator.source();
    // Holds each distinct root once, with UNKNOWN standing for a version, master, path or root
    // that cannot be found. Versions under A and A give {A}, while A and an unresolved one give
    // {A, UNKNOWN}, which rules out the folder stack.
    std::set<std::string> roots;
    for (const auto& uuid : versionUuids) {
        const auto version = source.version(uuid);
        const auto master =
            version && version->masterUuid() ? source.master(*version->masterUuid()) : nullptr;
        const auto path = master ? master->masterPath() : std::nullopt;
        if (!path) {
            roots.insert(std::string(UNKNOWN));
            continue;
        }
        const auto root = source.masterRootFolder(*path);
        QUOR_CATALOG_LOG(LogLevel::debug, "run(db:with:coordinator:)", "found version {} with root folder {}",
                         version->uuid(), root.value_or("nil"));
        roots.insert(root.value_or(std::string(UNKNOWN)));
    }

    bool allPlaced = true;
    // A stack without versions leaves the set empty and so takes the collection path, as does one
    // whose only root is UNKNOWN.
    if (roots.size() == 1 && *roots.begin() != UNKNOWN) {
        db.execute(folderStackQuery, {entity.id_local, entity.uuid, collapsed, ""});
        db.execute(folderStackDataQuery, {entity.id_local, entity.id_local});
        std::int64_t position = 1;
        for (const auto& uuid : versionUuids) {
            // The version is used without a null check because a single known root means the loop
            // above found every version, each with a master path.
            const auto image = coordinator.rowId(source.version(uuid)->uuid());
            if (image)
                db.execute(folderStackImageQuery,
                           {generator.nextId(), collapsed, *image, position, entity.id_local});
            else
                allPlaced = false;
            // A version without an image row still uses up its position: if the second of three is
            // missing, the others get 1 and 3.
            ++position;
        }
        return stackResult(allPlaced, kFolderError);
    }

    const auto album =
        std::dynamic_pointer_cast<LightroomAlbumDefinition>(coordinator.registeredAlbum(collectionAlbum));
    // The cast also gives null for an album of another kind. This return comes before any insert,
    // so no stack row is left behind.
    if (!album || !album->entity)
        return TaskResult::failure(description(),
                                   "Internal error [the collection of complex stacks " + collectionAlbum +
                                       " is not registered]",
                                   entity.uuid);
    const std::int64_t collection = album->entity->id_local;
    // The versions the collection gains with the stack go with its rows when the task fails.
    filings.filed([album, members = album->_versionsUuids.size()] { album->_versionsUuids.resize(members); });
    db.execute(collectionStackQuery, {entity.id_local, entity.uuid, collapsed, collection, ""});
    db.execute(collectionStackDataQuery, {entity.id_local, collection, entity.id_local, collection});
    std::int64_t position = 1;
    for (const auto& uuid : versionUuids) {
        const auto version = source.version(uuid);
        // A version unknown to the source takes no position and is not added to the album, unlike
        // one that merely lacks an image row.
        if (!version) {
            allPlaced = false;
            continue;
        }
        const auto image = coordinator.rowId(version->uuid());
        if (image)
            db.execute(collectionStackImageQuery,
                       {generator.nextId(), collapsed, collection, *image, position, entity.id_local});
        else
            allPlaced = false;
        ++position;
        // Keeps the album's member list in step with the stack, for code that reads the album
        // later in the run.
        album->appendVersionUuid(version->uuid());
    }
    // Missing versions are reported through the result instead of an exception, after the
    // remaining ones have been written.
    return stackResult(allPlaced, kCollectionError);
}

} // namespace quor
