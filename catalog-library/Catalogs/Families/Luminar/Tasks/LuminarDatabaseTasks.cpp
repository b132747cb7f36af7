/*
 * Writes one version's image into the catalog and then a matching row for the migration database.
 * The master creation task finds or creates the folder and image rows and keeps the image's uuid,
 * which secondaryDatabaseTasks passes to a follow-up task along with the version's keywords and
 * face names. Both tasks work on a LuminarTaskContext, whose last folder and set of migrated
 * versions save repeated work; changes to these two are filed so that they can be taken back when
 * a task fails. runTask has to come before secondaryDatabaseTasks, or the follow-up must look the
 * image up through the generator.
 */
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Base/Error.h"
#include "core/Utils/Extensions/JsonReformat.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"
#include "platform/Volumes/VolumeProvider.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace quor {

namespace {

using W = LuminarCatalogWriterConstants;
constexpr std::string_view kRun = "run(db:with:coordinator:)";

// For log lines only: a present name prints as Optional("a.jpg"), a missing one as nil, so an
// empty text and no text stay distinguishable.
std::string printed(const std::optional<std::string>& value) {
    return value ? "Optional(\"" + *value + "\")" : "nil";
}

std::string printed(const std::optional<double>& value) {
    return value ? "Optional(" + std::to_string(*value) + ")" : "nil";
}

} // namespace

// MARK: Master creation

LuminarMasterCreationTask::LuminarMasterCreationTask(
    std::shared_ptr<const MasterDefinition> master, std::shared_ptr<const VersionDefinition> version,
    std::shared_ptr<const ImportSessionDefinition> importSession,
    std::shared_ptr<GenericEntityGenerator> entityGenerator, bool isMaster)
    : master(std::move(master)), version(std::move(version)), importSession(std::move(importSession)),
      entityGenerator(std::move(entityGenerator)), isMaster(isMaster), _volumes(&VolumeProvider::system()) {}

void LuminarMasterCreationTask::prepareAhead(LuminarTaskContext& /*context*/) {
    if (_masterIsLost)
        return;
    // Measured before the lock is taken, so that a slow file system does not hold up another
    // thread that wants the slot. runTask picks the size up later.
    const std::int64_t size = luminar_rows::fileSizeOf(master->masterPath());
    const std::lock_guard guard(_measured->lock);
    _measured->fileSize = size;
}

// Replaces whatever size is waiting; the last one stored before runTask takes it is the one used.
void LuminarMasterCreationTask::setMeasuredFileSize(std::int64_t size) {
    const std::lock_guard guard(_measured->lock);
    _measured->fileSize = size;
}

std::string LuminarMasterCreationTask::debugDescription() const {
    return "LuminarMasterCreationTask for entity " + master->uuid() + ", " + printed(master->fileName());
}

TaskResultPtr LuminarMasterCreationTask::runTask(Database& db, LuminarTaskContext& context,
                                                 TaskFilings& filings, ConversionCoordinator& coordinator) {
    const std::string name = description();
    const auto masterPath = master->masterPath();
    const auto fileName = master->preferredFileName();
    if (!masterPath) {
        QUOR_CATALOG_LOG(
            LogLevel::error, kRun,
            "Failed to write master because of error fileName: {}, masterPath: {}, Size : {}, {}",
            printed(fileName), printed(masterPath), printed(master->fileWidth()),
            printed(master->fileHeight()));
        // This check and the next two return a failed result before any row is written.
        return TaskResult::failure(
            name, "Internal error [missing file path for master image '" + fileName.value_or("???") + "']",
            std::nullopt);
    }
    if (!entityGenerator)
        return TaskResult::failure(name, "Internal error [missing EntityGenerator]", std::nullopt);

    // The catalog finds the file by its folder row and this name: a name that is not one component
    // (or a source name that is not) would make it look for another file, or outside the folder.
    const auto split = luminar_rows::folderAndName(*masterPath);
    const std::string& folder = split.folder;
    const std::string& storedName = split.name;
    const auto sourceName = master->preferredFileName();
    // A missing source name is accepted, since the name taken from the path is the one stored; a
    // source name that exists must pass as well.
    if (!luminar_rows::isOneComponent(storedName) ||
        (sourceName && !luminar_rows::isOneComponent(*sourceName))) {
        QUOR_CATALOG_LOG(LogLevel::error, kRun, "Failed to write master because of its file name: {}",
                         printed(sourceName));
        return TaskResult::failure(name,
                                   "Internal error [invalid file name for master image '" +
                                       sourceName.value_or(storedName) + "']",
                                   std::nullopt);
    }

    auto& generator = *entityGenerator;
    // One description per folder: the folder, not the file, is what the volume is asked for.
    auto& known = context.lastFolder;
    // All three must match, because the remembered rows were made with that generator and that
    // volume provider. Only the last folder is kept: masters from A, A, B, A describe A twice and
    // B once.
    if (!known || known->generator != &generator || known->volumes != _volumes || known->folder != folder) {
        auto found = std::make_shared<const luminar_rows::FolderRows>(luminar_rows::getAndInsertFolder(
            db, name, folder.empty() ? "/" : folder, folder, generator, filings, *_volumes));
        // Assigned only after the folder call has returned; if that call throws, the previously
        // remembered folder stays in place.
        known = LuminarTaskContext::KnownFolder{&generator, _volumes, folder, std::move(found)};
        // Rows this task wrote go with it when it fails, and so does what names them.
        filings.filed([&context] { context.lastFolder.reset(); });
    }
    // Borrowed from the entry in the context, so it is valid only while that entry stays there.
    const luminar_rows::FolderRows& rows = *known->rows;
    bool withoutSize = false;
    std::optional<std::int64_t> measured;
    {
        const std::lock_guard guard(_measured->lock);
        // Takes the size out and leaves the slot empty, so a second run cannot reuse an old
        // measurement. No value means that nothing was measured ahead.
        measured = std::exchange(_measured->fileSize, std::nullopt);
    }
    const auto image = luminar_rows::getAndInsertImage(
        db, *master, *version, storedName, rows.folder, generator, filings, importSession.get(),
        context.appVersion, luminar_rows::takenWallClock(coordinator, *master), _masterIsLost, &withoutSize,
        measured);
    // A lost master is reported as offline, which says why its file could not be measured.
    if (image && withoutSize && !_masterIsLost)
        context.noteWrittenWithoutSize(*master, *masterPath);
    // Folder rows may already have been written by now, and this exit is an exception, unlike the
    // failed results returned above.
    if (!image)
        throw CatalogCreatorError::failedToRunTask(
            name, "Database error [Failed to write the image data for '" + fileName.value_or("???") + "']");
    // Set only once the image row exists; secondaryDatabaseTasks reads it from here.
    _writtenImage = image->uuid;
    return TaskResult::make(true, isMaster ? 1 : 0, 1, 0);
}

std::optional<CoordinatorTaskList>
LuminarMasterCreationTask::secondaryDatabaseTasks(ConversionCoordinator& coordinator) {
    // The uuid is handed over once. A second call, or one without a successful run, passes none,
    // and the follow-up falls back to its own lookup.
    return migrationFollowUp(coordinator, master, version, std::exchange(_writtenImage, std::nullopt));
}

CoordinatorTaskList migrationFollowUp(ConversionCoordinator& coordinator,
                                      std::shared_ptr<const MasterDefinition> master,
                                      std::shared_ptr<const VersionDefinition> version,
                                      std::optional<std::string> imageUuid) {
    const auto& source = coordinator.source();
    // Both queries use the version and therefore have to come before the return statement, which
    // moves the pointer into the new task.
    std::optional<std::vector<std::string>> faces = source.readerQueries().faceNames(*version);
    auto keywords = source.keywords(*version);
    return CoordinatorTaskList{std::make_shared<LuminarPopulateMigrationDBTask>(
        std::move(master), std::move(version), std::move(keywords), std::move(faces), std::move(imageUuid))};
}

// MARK: Migration database

LuminarPopulateMigrationDBTask::LuminarPopulateMigrationDBTask(
    std::shared_ptr<const MasterDefinition> master, std::shared_ptr<const VersionDefinition> version,
    std::optional<std::vector<CatalogKeyword>> keywords, std::optional<std::vector<std::string>> faces,
    std::optional<std::string> imageUuid)
    : master(std::move(master)), version(std::move(version)), keywords(std::move(keywords)),
      faces(std::move(faces)), imageUuid(std::move(imageUuid)) {}

std::string LuminarPopulateMigrationDBTask::description() const {
    return "Write in migration DB for version named " + version->versionName().value_or("???") +
           " with uuid in source='" + version->uuid() + "'";
}

std::string LuminarPopulateMigrationDBTask::debugDescription() const {
    return "LuminarPopulateMigrationDBTask for version named " + version->versionName().value_or("???") +
           " with uuid in source='" + version->uuid() + "'";
}

TaskResultPtr LuminarPopulateMigrationDBTask::runTask(Database& db, LuminarTaskContext& context,
                                                      TaskFilings& filings,
                                                      ConversionCoordinator& /*coordinator*/) {
    // The task's name is for a failure only: every version builds one task.
    if (!context.entityGenerator)
        return TaskResult::failure(description(), "Internal error [wrong Context]", std::nullopt);
    std::string versionUuid = version->uuid();
    // A version that is already noted succeeds at once, with no second row and no number used up.
    if (context.migratedVersions.count(versionUuid))
        return TaskResult::defaultSuccess();
    const auto fail = [&](const std::string& reason) {
        return CatalogCreatorError::failedToRunTask(description(), reason);
    };
    auto& generator = *context.entityGenerator;
    // The uuid from the master task wins. Without one, the generator is asked for the image filed
    // under the key of this master and version, which finds something only if that image is known
    // to it.
    const std::optional<std::string> image = imageUuid ? imageUuid : [&]() -> std::optional<std::string> {
        const auto found = generator.entity(luminar_rows::imageKey(*master, *version),
                                            std::string(luminar_columns::images.name));
        return found ? std::optional<std::string>(found->uuid) : std::nullopt;
    }();
    if (!image) {
        QUOR_CATALOG_LOG(LogLevel::error, kRun, "Unable to lookup entity for master {} and version {}",
                         master->uuid(), version->uuid());
        throw fail("Internal error [lookup for version " + version->uuid() + " - master " + master->uuid() +
                   " failed");
    }
    // Nothing looks a migration row up again: its number alone is handed out.
    const std::int64_t migratedId = generator.nextLocalId(std::string(W::migratedImageCategory));

    const std::string fileName = master->preferredFileName().value_or("");
    std::optional<std::string> iptcText;
    // Without a container, or with one that has no IPTC part, the text stays absent and the row is
    // still written.
    if (const auto container = makeMetaContainer(*version, false, keywords, faces);
        container && container->iptc) {
        // A copy, so the additions below do not change the container.
        IPTC iptc = *container->iptc;
        // A container read from the image file alone (a takeout's photo) leaves the catalog's keywords
        // and people out; the migration database is the only place Luminar keeps them.
        if (!iptc.content.keywords && keywords && !keywords->empty()) {
            // Keywords without a name are dropped. If none has a name, the list is set but empty,
            // which differs from no list at all.
            std::vector<std::string> names;
            for (const auto& keyword : *keywords)
                if (keyword.name())
                    names.push_back(*keyword.name());
            // Sorting gives the same text whatever order the source delivered. It compares bytes,
            // so "Zoo" comes before "apple", and duplicates are kept.
            std::sort(names.begin(), names.end());
            iptc.content.keywords = std::move(names);
        }
        if (!iptc.content.faces && faces && !faces->empty()) {
            // Sorts a copy; the task's own list keeps its order.
            auto sorted = *faces;
            std::sort(sorted.begin(), sorted.end());
            iptc.content.faces = std::move(sorted);
        }
        // Needs a name of its own: the span below only points into this string, which must outlive
        // the call.
        const std::string compact = iptc.toJSON();
        iptcText = prettyPrintedJSONString(
            std::span(reinterpret_cast<const std::uint8_t*>(compact.data()), compact.size()));
    }
    // Filled by position, so the order must follow the record's fields. An unnamed version of
    // "beach.jpg" is entered as "beach", while a version name that is present but empty is kept as
    // it is.
    LuminarMigratedImage row{
        migratedId, false,
        *image,     version->uuid(),
        fileName,   version->versionName() ? *version->versionName() : deletingPathExtension(fileName),
        iptcText};
    // A failed insert becomes an exception before the version is noted below, so a later task for
    // the same version is not skipped as done.
    if (!database_task_frame::tolerated(
            db, kRun, "Failed to write migration info in LuminarPopulateMigrationDBTask because of error ",
            [&] { db.insert(row); }))
        throw fail("Database error [migration info failed to be written]");
    // The set's elements stay where they are while it grows; its iterators do not.
    auto& migrated = context.migratedVersions;
    // The uuid is moved into the set, so from here on it is reached through this pointer to the
    // stored element.
    const std::string* noted = &*migrated.insert(std::move(versionUuid)).first;
    // Erasing goes through a copy of the key, because the pointer refers to the very element being
    // removed. The set is captured by reference, so the context must live at least as long as this
    // filing.
    filings.filed([&migrated, noted] { migrated.erase(std::string(*noted)); });
    return TaskResult::defaultSuccess();
}

} // namespace quor
