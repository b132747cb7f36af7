/*
 * Turns a collection of the source into rows of ZCOLLECTION and later repairs the rows whose
 * parent never got one. Control runs from runTask into writeCollection, which settles the indexes,
 * takes or reserves an identifier, inserts the row, adds a project's content album and fills in
 * the images; the Outcome it returns decides the task's result and what is kept. Tasks share the
 * context's index counters and its entity generator, whose uuid-to-key mapping lets a child name a
 * parent that has no row yet. Reserved parents may still get their rows later, so
 * CaptureOneCollectionParentsTask has to run after the creation tasks.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionCreationTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCollectionStructure.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionRows.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"

#include <chrono>
#include <unordered_map>

namespace quor {

namespace {

constexpr std::string_view kOperation = "getAndInsertCollection";
constexpr std::string_view kWriteFailure =
    "Failed to write collection info in CaptureOne->doExport->CaptureOneCollectionCreationTask because of "
    "error ";
// Key of the row that stands in for "no parent" and "no project", and the target to which dangling
// references are moved.
constexpr std::int64_t kRootCollection = 1;

std::int64_t entityNumber(CaptureOneEntity entity) {
    return capture_one_entity::rawValue(entity);
}

double now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The two markers name the top of the source's trees and not a collection. Without this test
// writeCollection would reserve an identifier for a marker as if it were an ordinary parent.
bool isTreeRoot(const std::string& uuid) {
    using capture_one_collections::markerText;
    return uuid == markerText(OrganizableRootType::albums) ||
           uuid == markerText(OrganizableRootType::projects);
}

// `contentFailed` means that the project's row was inserted and only its content album was not.
// runTask needs it apart from `failed` because the first row is then kept and counted.
enum class Outcome { written, failed, contentFailed };

// The enum and the numbers have no default value, so each of them must be assigned before the row
// goes to insertCollection. `smartCriteria` starts out empty and is set for smart collections
// only.
struct CollectionRow {
    CaptureOneEntity kind;
    std::int64_t key;
    std::int64_t index;
    std::string name;
    std::int64_t parent;
    std::int64_t project;
    std::optional<std::string> smartCriteria;
};

// False (logged) when the row could not be inserted.
bool insertCollection(Database& db, const CollectionRow& row) {
    // Read once, so that a new row's creation and modification dates are exactly equal.
    const double date = now();
    return database_task_frame::tolerated(db, kOperation, kWriteFailure, [&] {
        db.execute(
            "INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZUUID, ZDATECREATED, ZDATEMODIFIED, ZCOLLECTIONINDEX, "
            "ZNAME, ZSORTORDER, ZPARENT, ZPROJECT, ZSMARTCRITERIA) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 'filename', ?, ?, ?)",
            {entityNumber(row.kind), row.key, randomUUIDString(), date, date, row.index, row.name, row.parent,
             row.project, row.smartCriteria});
    });
}

// The collection of the project the object lies in, when that project's identifier exists already.
std::optional<std::int64_t> enclosingProject(const Organizable& object, ConversionCoordinator& coordinator,
                                             const GenericEntityGenerator& generator) {
    // Without a resolver the ancestry is unknown; the caller then keeps the root collection as the
    // project.
    const auto resolver = coordinator.source().readerQueries().pathResolver();
    if (!resolver)
        return std::nullopt;
    QUOR_CATALOG_LOG(LogLevel::debug, kOperation, "detecting the Project parent for {}", object.uuid());
    for (const auto& ancestor : resolver->ancestors(object.uuid(), false)) {
        if (!dynamic_cast<const ProjectDefinition*>(ancestor.get()))
            continue;
        // This look-up passes no request to create, so a project that has not been reserved or
        // written yet is not reserved from here.
        const auto entity = generator.entity(ancestor->uuid(), std::string("ZCOLLECTION"));
        QUOR_CATALOG_LOG(LogLevel::debug, kOperation, "found ID {} and project {}",
                         entity ? std::to_string(entity->id_local) : std::string("nil"), ancestor->name());
        if (entity)
            return entity->id_local;
        // The search ends at the first project among the ancestors, even when it has no
        // identifier. Going on could attach the object to a different project further along the
        // list.
        return std::nullopt;
    }
    return std::nullopt;
}

// Sets the context's indexes on the conversion's first collection; false (logged) when they cannot
// be found.
bool prepareIndexes(Database& db, CaptureOneTaskContext& context) {
    // Zero marks a conversion whose indexes are not settled yet. After a failure below it is still
    // zero, so the next collection tries again; the moves can be repeated, as they set fixed
    // values.
    if (context.nextIndexOfUserCollection != 0)
        return true;
    // With no import session index, or zero, the template's collections stay where they are and
    // only their present index is read.
    if (context.nextIndexOfImportSession && *context.nextIndexOfImportSession != 0) {
        const bool moved = database_task_frame::tolerated(
            db, kOperation,
            "Failed to reorder the collection index in CaptureOne->doExport->getAndInsertCollection because "
            "of an "
            "error: ",
            [&] { capture_one_rows::reorderCollectionIndexes(db, *context.nextIndexOfImportSession); });
        if (!moved)
            return false;
    }
    // Must follow the reordering, because it reads the index that the reordering has just set.
    // With an import session index of 5 the internal-images collections move to 7, and the first
    // user collection gets 8.
    const auto first = capture_one_rows::indexOfFirstUserCollection(db);
    if (!first)
        return false;
    // Both numbers start equal but serve different ends: the starting index stays put as the base
    // for `zCollectionOffset`, while the next index counts up as rows are inserted.
    context.startingIndexOfCatalogUserCollections = *first;
    context.nextIndexOfUserCollection = *first;
    return true;
}

} // namespace

namespace {

// The row of the task's object and what goes with it: its reserved parent, its members, a project's
// content album.
Outcome writeCollection(const CaptureOneCollectionCreationTask& task, Database& db,
                        ConversionCoordinator& coordinator, CaptureOneTaskContext& context,
                        TaskFilings& filings) {
    // The generator is dereferenced unchecked, so the context must hold one before any collection
    // task runs.
    auto& generator = *context.entityGenerator;
    const CatalogObject* object = task.catalogObject.get();
    // A dynamic_cast of a null pointer gives null, so a task without an object fails at the check
    // below just like one with an unsupported object.
    const auto* organizable = dynamic_cast<const Organizable*>(object);
    const auto* album = dynamic_cast<const AlbumDefinition*>(object);
    const auto* smartAlbum = dynamic_cast<const CaptureOneSmartAlbumDefinition*>(object);
    const auto* project = dynamic_cast<const ProjectDefinition*>(object);
    const auto* folder = dynamic_cast<const OrganizationFolder*>(object);
    if (!organizable || (!album && !smartAlbum && !project && !folder))
        return Outcome::failed;
    const SourceCatalog& source = coordinator.source();
    const std::string uuid = organizable->uuid();

    // An album of a project's own uuid is that project's content: the project's task writes it as
    // the content album, and a row of its own would take the project's identifier.
    if (album && !project && source.project(uuid))
        return Outcome::written;

    // Holds for a project itself, which is not searched for an enclosing one, and for any object
    // outside a project.
    std::int64_t projectKey = kRootCollection;
    if (!project) {
        if (const auto found = enclosingProject(*organizable, coordinator, generator))
            projectKey = *found;
    }
    // Done before any identifier is asked for, so a failure here leaves nothing reserved by this
    // run.
    if (!prepareIndexes(db, context))
        return Outcome::failed;

    CollectionRow row;
    row.name = organizable->name();
    row.project = projectKey;
    // The identifier may exist already, for instance because a child's task ran first and reserved
    // it as its parent. The row must then use that key, or the child would point at nothing.
    auto entity = generator.entity(uuid, std::string("ZCOLLECTION"));
    const bool isNew = !entity;
    if (!entity) {
        entity = generator.createEntity(uuid, "ZCOLLECTION");
        // Only an identifier made by this run is filed. One that was there before belongs to
        // another task and must survive if this one is undone.
        filings.filed(generator, *entity);
    }
    row.key = entity->id_local;
    std::shared_ptr<AlbumDefinition> projectContent;
    std::optional<GenericEntity> contentEntity;
    // The content album is a step the project goes on without: its identity is taken back at once
    // when its row cannot be written, and with the task when the project's own row cannot.
    StepFilings contentStep("content album");
    // The order of the tests matters for an object that is of several kinds: an album comes before
    // a smart album, and dropsSmartCriteria follows the same precedence.
    if (album) {
        row.kind = CaptureOneEntity::AlbumCollection;
    } else if (smartAlbum) {
        // A plain album leaves `smartCriteria` empty; entity kind and criteria have to change
        // together, since the criteria belong to the smart kind.
        const bool plain = task.dropsSmartCriteria(context.sourceCatalogType);
        row.kind = plain ? CaptureOneEntity::AlbumCollection : CaptureOneEntity::SmartCollection;
        if (!plain)
            row.smartCriteria = smartAlbum->queryString();
    } else if (project) {
        row.kind = CaptureOneEntity::ProjectCollection;
        // The source's dedicated project album wins; an ordinary album with the project's own uuid
        // is the fallback.
        projectContent = source.projectAlbum(uuid);
        if (!projectContent)
            projectContent = source.album(uuid);
        // A project without an album, or with one that holds no versions, gets no second row.
        // `contentEntity` being set therefore also guarantees that `projectContent` is not null
        // further down.
        if (projectContent && !projectContent->versionUuids().empty()) {
            // The suffix keeps the two identities apart: for a project "P1" the content album is
            // registered as "P1||Content", while "P1" remains the key of the project's row.
            contentEntity =
                generator.createEntity(uuid + std::string(capture_one_rows::kContentSuffix), "ZCOLLECTION");
            contentStep.filed(generator, *contentEntity);
        }
    } else {
        row.kind = CaptureOneEntity::VirtualFolderCollection;
    }

    // A given parent replaces the object's own one entirely; the two are not combined.
    const auto parentUuid = task.customParentUuuid ? task.customParentUuuid : organizable->parentUuid();
    row.parent = kRootCollection;
    if (parentUuid && !isTreeRoot(*parentUuid)) {
        auto parent = generator.entity(*parentUuid, std::string("ZCOLLECTION"));
        if (!parent) {
            // Reserves a key for a parent that has not been written. If its task runs later, the
            // look-up at the start of this function finds the same key and writes the row under
            // it.
            parent = generator.createEntity(*parentUuid, "ZCOLLECTION");
            filings.filed(generator, *parent);
        }
        row.parent = parent->id_local;
    }

    // Built from the fixed start and the task's own offset, so it does not depend on the order in
    // which the tasks run. With a start of 8 and an offset of 3 the index is 11.
    row.index = context.startingIndexOfCatalogUserCollections + task.zCollectionOffset;
    QUOR_CATALOG_LOG(LogLevel::debug, kOperation, "Inserting collection #1 named {} with ZINDEX: {}",
                     row.name, context.nextIndexOfUserCollection);
    if (!insertCollection(db, row))
        return Outcome::failed;
    // Counts inserted rows only; a failed insert has returned before this point.
    context.nextIndexOfUserCollection += 1;

    if (contentEntity) {
        CollectionRow content;
        content.kind = CaptureOneEntity::AlbumCollection;
        content.key = contentEntity->id_local;
        content.name = fillLocalizedFormat(
            localized(
                "CatalogCreator.Name.SyntheticCatalogContent",
                "The name of a synthetic catalog. Takes 1 %@ parameter that is the name of the project. For "
                "example: %@ (Content)"),
            {row.name});
        // The content album takes its index from the running counter, not from the offset. If the
        // counter stood at 8 before the project's row, it went to 9 after that insert and goes to
        // 10 here, which is the index used.
        context.nextIndexOfUserCollection += 1;
        content.index = context.nextIndexOfUserCollection;
        // The content album lies directly inside the project and also belongs to it, hence the
        // same key twice. The project's row must be in place first.
        content.parent = row.key;
        content.project = row.key;
        QUOR_CATALOG_LOG(LogLevel::debug, kOperation, "Inserting collection #2 named {} with ZINDEX: {}",
                         content.name, context.nextIndexOfUserCollection);
        // Leaves before any member is added, so no membership refers to the missing album.
        if (!insertCollection(db, content))
            return Outcome::contentFailed;
        // Hands the content identity over to the task's own filings, so from here on it shares the
        // fate of the project's row.
        contentStep.keep(filings);
    }

    // An identifier that existed before this run leaves the album's members untouched. A failed
    // membership is logged but does not change the outcome: the collection's row still counts as
    // written.
    if (album && isNew &&
        !capture_one_rows::populateCollection(uuid, album->versionUuids(), entity, coordinator, generator,
                                              context, db, filings))
        QUOR_CATALOG_LOG(LogLevel::error, kOperation,
                         "Failed to populate the collection '{}' in CaptureOne->doExport->"
                         "CaptureOneCollectionCreationTask because of an error",
                         row.name);
    // The members come from the project's content album and go into the second row, so the
    // project's own row receives no images. The answer is not used, and the outcome stays
    // `written`.
    if (contentEntity)
        capture_one_rows::populateCollection(uuid, projectContent->versionUuids(), contentEntity, coordinator,
                                             generator, context, db, filings);
    return Outcome::written;
}

} // namespace

CaptureOneCollectionCreationTask::CaptureOneCollectionCreationTask(
    std::shared_ptr<const CatalogObject> catalogObject, bool isOriginalAlbum, bool isExtra,
    std::int64_t zCollectionOffset, std::optional<std::string> customParentUuuid, bool isWritersOwn)
    : catalogObject(std::move(catalogObject)), isOriginalAlbum(isOriginalAlbum), isExtra(isExtra),
      zCollectionOffset(zCollectionOffset), customParentUuuid(std::move(customParentUuuid)),
      isWritersOwn(isWritersOwn) {}

std::string CaptureOneCollectionCreationTask::debugDescription() const {
    // A task without an object is described as "nil" and does not fail here.
    return std::string(taskName) + " for entity " +
           (catalogObject ? catalogObject->uuid() : std::string("nil")) + " ";
}

std::optional<TaskSubject> CaptureOneCollectionCreationTask::subject(const SourceCatalog&) const {
    return task_subjects::collection(catalogObject.get());
}

bool CaptureOneCollectionCreationTask::keepsSmartCriteria(CatalogType sourceType) {
    return sourceType == CatalogType::CaptureOne || sourceType == CatalogType::CaptureOneSession;
}

// All four conditions must hold. An object that is also an ordinary album gives false, because
// writeCollection treats it as an album and never looks at criteria; a collection of the writer's
// own gives false whatever the source is.
bool CaptureOneCollectionCreationTask::dropsSmartCriteria(CatalogType sourceType) const {
    return dynamic_cast<const CaptureOneSmartAlbumDefinition*>(catalogObject.get()) &&
           !dynamic_cast<const AlbumDefinition*>(catalogObject.get()) && !isWritersOwn &&
           !keepsSmartCriteria(sourceType);
}

// runTask does not add this note itself; dropsSmartCriteria is the matching question for a caller
// that does.
void CaptureOneCollectionCreationTask::reportSmartAlbumAsPlainAlbum(CatalogCreatorResult& result,
                                                                    const Organizable& smartAlbum) {
    result.addIssue(
        CatalogCreatorIssueCategory::catalogContent,
        CatalogCreatorIssueSubCategory::missingFeatureInDestination(
            localized("CatalogCreator.Message.CaptureOne.SmartAlbumAsAlbum",
                      "Why a smart album of the source is an ordinary empty album in the Capture One catalog",
                      "The smart album's rules cannot be carried into Capture One: it is an empty album")),
        CatalogObjectProxy::named(CatalogObjectProxy::Kind::album, smartAlbum.name()));
}

TaskResultPtr CaptureOneCollectionCreationTask::runTask(Database& db, CaptureOneTaskContext& context,
                                                        TaskFilings& filings,
                                                        ConversionCoordinator& coordinator) {
    const Outcome outcome = writeCollection(*this, db, coordinator, context, filings);
    // Set on every run and not only on failure, so that the answer of an earlier run cannot leak
    // into keepsWorkOfFailedResult for this one.
    _keptWithoutContent = outcome == Outcome::contentFailed;
    const std::int64_t albums = isOriginalAlbum ? 1 : 0;
    const std::int64_t extras = isExtra ? 1 : 0;
    // Also reached by an album that is a project's content and was deliberately not written here;
    // it is counted all the same.
    if (outcome == Outcome::written)
        return BasicTaskResult::albums(true, albums, extras);
    // The result is a failure but carries the counts, because the project's row stays. The refusal
    // is read right after writeCollection has returned, with no further insert between it and the
    // refused one.
    if (outcome == Outcome::contentFailed)
        return BasicTaskResult::failedAlbums(
            albums, extras, std::string(taskName),
            fillLocalizedFormat(
                localized("CaptureOne.Task.ContentAlbumRefused",
                          "Why the album of a project's photos is missing from the Capture One catalog: "
                          "follows \"The project '…' could not be written: \". Takes 1 %@ parameter that "
                          "is why its rows were refused",
                          "the album of its photos is missing: %@"),
                {capture_one_task::refusedRowsReason(database_task_frame::lastRefusal())}));
    return capture_one_task::rolledBack(taskName);
}

TaskResultPtr CaptureOneCollectionParentsTask::runTask(Database& db, CaptureOneTaskContext&, TaskFilings&,
                                                       ConversionCoordinator&) {
    const bool repaired = database_task_frame::tolerated(
        db, "CaptureOneCollectionParentsTask", "Failed to repair the collection parents because of error ",
        [&] {
            // The two columns are repaired independently: a row may have a valid parent and a
            // missing project, and then only the project changes.
            for (const std::string_view column : {"ZPARENT", "ZPROJECT"}) {
                // A column name cannot be a bound parameter, so it is joined into the SQL text. It
                // comes from the fixed list above and never from catalog data.
                const std::string c(column);
                // The rows are gathered first and updated after the query has ended, so the table
                // does not change under the query that is reading it.
                std::vector<std::pair<std::int64_t, std::int64_t>> orphans;
                // NULL and 0 mean that no collection is named, so such rows are left as they are
                // and not moved to the root.
                db.forEachRow(
                    "SELECT Z_PK, " + c + ", ZNAME FROM ZCOLLECTION WHERE " + c + " IS NOT NULL AND " + c +
                        " != 0 AND " + c + " NOT IN (SELECT Z_PK FROM ZCOLLECTION) ORDER BY Z_PK",
                    {}, [&](const Row& row) {
                        orphans.emplace_back(row.get<std::int64_t>(0), row.get<std::int64_t>(1));
                        QUOR_CATALOG_LOG(
                            LogLevel::error, "CaptureOneCollectionParentsTask",
                            "The collection {} named '{}' has the {} {}, which has no row: it is "
                            "attached to the root collection",
                            orphans.back().first, row.get<std::optional<std::string>>(2).value_or(""), c,
                            orphans.back().second);
                        // Goes on to the next row; every orphan has to be found, not just the
                        // first.
                        return true;
                    });
                // If collection 12 names parent 57 and no row 57 exists, its ZPARENT becomes 1.
                // With no orphans nothing is written and the task succeeds.
                for (const auto& [key, missing] : orphans)
                    db.execute("UPDATE ZCOLLECTION SET " + c + " = ? WHERE Z_PK = ?", {kRootCollection, key});
            }
        });
    // Some of the changes may have been made: the frame rolls them back with the task.
    if (!repaired)
        return capture_one_task::rolledBack(description());
    return BasicTaskResult::make(true);
}

namespace capture_one_rows {

std::optional<std::int64_t> indexOfFirstUserCollection(Database& db) {
    std::optional<std::int64_t> index;
    // Tells "no such collection" from "a collection without an index"; both end without an answer,
    // as does a failed read.
    bool hasRow = false;
    const bool read = database_task_frame::tolerated(
        db, "_getIndexOfFirstUserCollection",
        "Failed to get `Recent Imports` collection index because because of error ", [&] {
            db.forEachRow(
                "SELECT ZCOLLECTIONINDEX FROM ZCOLLECTION WHERE Z_ENT = ? ORDER BY ZCOLLECTIONINDEX",
                {entityNumber(CaptureOneEntity::CatalogInternalImagesCollection)}, [&](const Row& row) {
                    hasRow = true;
                    index = row.get<std::optional<std::int64_t>>(0);
                    // Stops after the first row, which the ascending order makes the one that
                    // decides.
                    return false;
                });
        });
    if (!read)
        return std::nullopt;
    if (!hasRow || !index) {
        QUOR_CATALOG_LOG(LogLevel::error, "_getIndexOfFirstUserCollection",
                         "Failed to get `Recent Imports` collection index because collectionRow is null");
        return std::nullopt;
    }
    // User collections follow straight after the internal-images collection: an index of 7 gives
    // 8.
    return *index + 1;
}

void reorderCollectionIndexes(Database& db, std::int64_t nextIndexOfImportSession) {
    // Recent Imports is addressed by its key, the other two by entity kind, so every row of those
    // kinds gets the same index. With 5 passed in, the three indexes are 5, 6 and 7. The function
    // catches nothing; prepareIndexes wraps the call and turns an error into a failed task.
    db.execute("UPDATE ZCOLLECTION SET ZCOLLECTIONINDEX = ? WHERE Z_PK = ?",
               {nextIndexOfImportSession, std::int64_t{4}});
    db.execute("UPDATE ZCOLLECTION SET ZCOLLECTIONINDEX = ? WHERE Z_ENT = ?",
               {nextIndexOfImportSession + 1, entityNumber(CaptureOneEntity::TrashCollection)});
    db.execute(
        "UPDATE ZCOLLECTION SET ZCOLLECTIONINDEX = ? WHERE Z_ENT = ?",
        {nextIndexOfImportSession + 2, entityNumber(CaptureOneEntity::CatalogInternalImagesCollection)});
}

bool populateCollection(const std::string& catalogObjectUUID, const std::vector<std::string>& versionsUuids,
                        const std::optional<GenericEntity>& collectionEntity,
                        ConversionCoordinator& coordinator, GenericEntityGenerator& generator,
                        const CaptureOneTaskContext& context, Database& db, TaskFilings& filings) {
    const SourceCatalog& source = coordinator.source();
    const std::string image("ZIMAGE");
    // Built only when the first video version turns up, then reused for the remaining members of
    // this call, so a collection without videos never pays for the walk over all of them.
    std::optional<std::unordered_map<std::string, std::string>> videoMasters;
    bool answer = true;
    for (const auto& member : versionsUuids) {
        std::string masterUuid;
        std::optional<GenericEntity> master;
        // The order of the tests decides what a member's uuid means: a version of the source
        // first, then an image registered under that uuid itself, and a video version last.
        if (const auto version = source.version(member)) {
            // A version without a master gives an empty uuid; the member is still passed on below
            // and not skipped here.
            masterUuid = version->masterUuid().value_or(std::string());
            master = generator.entity(masterUuid, image);
        } else if (auto direct = generator.entity(member, image)) {
            masterUuid = member;
            master = std::move(direct);
        } else if (source.videoVersion(member)) {
            // The source model links a video's versions to the video only from the video's side.
            if (!videoMasters) {
                videoMasters.emplace();
                // A source without a list of videos, or a video without a list of versions, counts
                // as empty. If two videos claim the same version, the first one stays, because
                // emplace does not overwrite.
                for (const auto& video : source.videos().value_or(SourceCatalog::Videos{})) {
                    for (const auto& version :
                         source.videoVersionsOf(*video).value_or(SourceCatalog::VideoVersions{}))
                        videoMasters->emplace(version->uuid(), video->uuid());
                }
            }
            // A video version that no video claims ends up with an empty master uuid.
            const auto found = videoMasters->find(member);
            masterUuid = found == videoMasters->end() ? std::string() : found->second;
            master = generator.entity(masterUuid, image);
        } else {
            // An unknown member is passed over without touching `answer`, so the function can
            // return true although some members were left out. An empty member list returns true
            // as well.
            QUOR_CATALOG_LOG(LogLevel::error, "populateCollection",
                             "Failed to lookup the C1 master for version UUID: {}", member);
            continue;
        }
        // Every membership is tried; the answer says whether all of them exist.
        if (!appendMasterToCatalogObject(catalogObjectUUID, master, masterUuid, collectionEntity, generator,
                                         context.targetLibraryVersion, db, filings))
            answer = false;
    }
    return answer;
}

} // namespace capture_one_rows

} // namespace quor
