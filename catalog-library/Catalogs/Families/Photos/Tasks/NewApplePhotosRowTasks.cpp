/*
 * Builds and inserts the rows for volumes, import sessions and keywords. A task's runTask() wraps
 * the context and the task's filings in an entity filer and passes it to the static create
 * function, which does the work. That function first asks for the entity number, then has the
 * filer create the entity whose id and uuid the row takes, fills the record and inserts it. Filing
 * comes before the insert because the row needs the entity's id as its Z_PK. An empty result from
 * the create function becomes a failed task result, while a missing entity number leaves as an
 * exception.
 */
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosRowTasks.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosTaskSupport.h"
#include "database/Database.h"

#include <algorithm>
#include <cctype>

namespace quor {
namespace {

namespace ap = new_apple_photos;
using namespace new_apple_photos_task;

// The platform's UUID text form (8-4-4-4-12 hexadecimal digits).
bool isUUIDText(const std::string& text) {
    // 32 digits and 4 dashes. With the length settled first, the loop can tell dash from digit by
    // position alone.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 8+1+4 = 13, 18 and 23, which
        // leaves 24 to 35 for the last twelve digits. Digits of either case pass. The cast
        // matters: std::isxdigit is undefined for a negative char, which a byte of non-ASCII text
        // can be.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

} // namespace

// MARK: Volume

std::string NewApplePhotosVolumeTask::debugDescription() const {
    return "NewApplePhotosVolumeTask for entity " + catalogVolume.description() + " ";
}

TaskResultPtr NewApplePhotosVolumeTask::runTask(Database& db, NewApplePhotosTaskContext& context,
                                                TaskFilings& filings, ConversionCoordinator&) {
    NewApplePhotosEntityFiler filer(context, filings);
    if (!createVolume(db, catalogVolume, filer))
        return nothingWritten(description());
    return TaskResult::defaultSuccess();
}

std::optional<GenericEntity> NewApplePhotosVolumeTask::createVolume(Database& db, const CatalogVolume& volume,
                                                                    NewApplePhotosEntityFiler& filer) {
    // Looked up before the entity is created: it throws for an unknown name, and then nothing has
    // been filed yet.
    const auto entityType = entityNumber(filer.context, "FileSystemVolume");
    auto entity = filer.create(volume.volumeUUID(), "ZFILESYSTEMVOLUME");
    if (!entity)
        return std::nullopt;
    ap::ZFILESYSTEMVOLUME row;
    row.Z_PK = entity->id_local;
    row.Z_ENT = entityType;
    row.Z_OPT = 1;
    row.ZNAME = volume.localizedName();
    // The row carries two identifiers. ZUUID comes from the created entity, while the volume's own
    // text goes to ZVOLUMEUUIDSTRING and only if it has UUID form. The entity is filed under the
    // volume's text in either case, so a later lookup by that text does not depend on its form.
    row.ZUUID = entity->uuid;
    if (isUUIDText(volume.volumeUUID()))
        row.ZVOLUMEUUIDSTRING = volume.volumeUUID();
    QUOR_CATALOG_LOG(LogLevel::debug, "createVolume", "Inserting generic volume named {} with Z_PK: {} ",
                     volume.localizedName(), entity->id_local);
    // The task's one write, and its last step (writesOneStatement()).
    new_apple_photos_task::insertRecord(db, row);
    return entity;
}

std::optional<TaskSubject> NewApplePhotosVolumeTask::subject(const SourceCatalog&) const {
    return TaskSubject{TaskSubject::Kind::volume, catalogVolume.localizedName()};
}

// MARK: Import session

std::optional<TaskSubject> NewApplePhotosImportSessionTask::subject(const SourceCatalog&) const {
    // A null session and a session without an import date both end as an empty text, so a subject
    // is still returned.
    const auto date = importSession ? importSession->importDate() : std::nullopt;
    return TaskSubject{TaskSubject::Kind::importSession, date ? date->iso8601() : std::string()};
}

std::string NewApplePhotosImportSessionTask::debugDescription() const {
    return "NewApplePhotosImportSessionTask for entity " + (importSession ? importSession->uuid() : "nil") +
           " ";
}

TaskResultPtr NewApplePhotosImportSessionTask::runTask(Database& db, NewApplePhotosTaskContext& context,
                                                       TaskFilings& filings,
                                                       ConversionCoordinator& coordinator) {
    NewApplePhotosEntityFiler filer(context, filings);
    // The null test has to come first, since the session is dereferenced for the call. A null
    // session fails the task in the same way as an entity that could not be created.
    if (!importSession || !createImportSession(db, coordinator, *importSession, filer))
        return nothingWritten(description());
    return TaskResult::defaultSuccess();
}

std::optional<GenericEntity>
NewApplePhotosImportSessionTask::createImportSession(Database& db, ConversionCoordinator& coordinator,
                                                     const ImportSessionDefinition& session,
                                                     NewApplePhotosEntityFiler& filer) {
    const auto entityType = entityNumber(filer.context, "ImportSession");
    // The same uuid is filed twice, under two categories. This first entity gets no row of its
    // own: only its uuid is used, as the album row's ZIMPORTSESSIONID. The second one supplies the
    // row's Z_PK and ZUUID and is the one returned.
    const auto sessionEntity = filer.create(session.uuid(), "ZIMPORTSESSION");
    if (!sessionEntity)
        return std::nullopt;
    auto album = filer.create(session.uuid(), "ZGENERICALBUM");
    if (!album)
        return std::nullopt;

    // Both stay empty until a dated master is seen, so no made-up date can enter the range.
    std::optional<double> start;
    std::optional<double> end;
    if (const auto masters = coordinator.source().mastersInImportSession(&session)) {
        for (const auto& master : *masters) {
            // A master without a capture date says nothing about when the session's pictures were taken.
            const auto date = master ? writtenTimeOf(coordinator, *master).instant() : std::nullopt;
            if (!date)
                continue;
            const double seconds = date->timeIntervalSinceReferenceDate();
            // The first dated master sets both ends and later ones only widen them, so the order
            // of the masters does not matter. Masters at 100, 40 and 250 seconds give a start of
            // 100, 40, 40 and an end of 100, 100, 250. A single dated master gives an equal start
            // and end.
            start = start ? std::min(*start, seconds) : seconds;
            end = end ? std::max(*end, seconds) : seconds;
        }
    }

    // Its assets are not written yet: the last database task counts them.
    auto row = new_apple_photos_task::genericAlbumRow(*album, entityType, 1506, 0);
    // Unlike the start and end, the creation date is never left empty: a session without an import
    // date gets the time of this run.
    row.ZCREATIONDATE = session.importDate().value_or(Date::now()).timeIntervalSinceReferenceDate();
    row.ZSTARTDATE = start;
    row.ZENDDATE = end;
    row.ZIMPORTSESSIONID = sessionEntity->uuid;
    QUOR_CATALOG_LOG(LogLevel::debug, "createImportSession", "Inserting import session {} with Z_PK: {}",
                     session.uuid(), album->id_local);
    // The task's one write, and its last step (writesOneStatement()).
    new_apple_photos_task::insertRecord(db, row);
    return album;
}

// MARK: Keyword

std::optional<TaskSubject> NewApplePhotosKeywordTask::subject(const SourceCatalog&) const {
    // A keyword without a name is reported with an empty text.
    return TaskSubject{TaskSubject::Kind::keyword, keyword.name().value_or(std::string())};
}

std::string NewApplePhotosKeywordTask::debugDescription() const {
    return "NewApplePhotosKeywordTask for entity " + keyword.description() + " ";
}

TaskResultPtr NewApplePhotosKeywordTask::runTask(Database& db, NewApplePhotosTaskContext& context,
                                                 TaskFilings& filings, ConversionCoordinator&) {
    NewApplePhotosEntityFiler filer(context, filings);
    // A keyword that shares an earlier row also returns an entity, so it succeeds and counts as
    // one although nothing was inserted for it.
    if (!createKeyWord(db, keyword, filer))
        return nothingWritten(description());
    return TaskResult::keywords(1);
}

std::optional<GenericEntity> NewApplePhotosKeywordTask::createKeyWord(Database& db,
                                                                      const CatalogKeyword& keyword,
                                                                      NewApplePhotosEntityFiler& filer) {
    const auto entityType = entityNumber(filer.context, "Keyword");
    // Only a named keyword can share. If A and B are both called "Beach", A finds nothing, inserts
    // its row and keeps the title. B then finds A's row, files its own uuid to it and returns
    // before the insert, which the unique title would reject. Nameless keywords skip the lookup
    // and each go on to a row of their own with a NULL title.
    if (keyword.name()) {
        // The row of an earlier keyword of that title: its entity is filed under this uuid too.
        if (const auto shared = filer.context.keywordRows().find(db, *keyword.name()))
            return filer.fileUnder(*shared, keyword.uuid());
    }
    auto entity = filer.create(keyword.uuid(), "ZKEYWORD");
    if (!entity)
        return std::nullopt;
    ap::ZKEYWORD row;
    row.Z_PK = entity->id_local;
    row.Z_ENT = entityType;
    row.Z_OPT = 2;
    row.ZTITLE = keyword.name();
    row.ZUUID = entity->uuid;
    // Kept before the insert, the task's last step: a failed task takes it back.
    if (keyword.name())
        filer.keepKeywordRow(*keyword.name(), *entity);
    // Reached only when a new row is about to be written; a shared title has returned above.
    QUOR_CATALOG_LOG(LogLevel::debug, "createKeyWord", "Inserting keyword {} with Z_PK: {}",
                     keyword.description(), entity->id_local);
    // The task's one write, and its last step (writesOneStatement()).
    new_apple_photos_task::insertRecord(db, row);
    return entity;
}

} // namespace quor
