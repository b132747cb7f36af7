/*
 * Files a written master into the album of its import session, making that album on the first call
 * for the session. The position and key of the parent group are looked up once and kept in the
 * shared task context, whose running index then numbers the albums across calls. The generator
 * remembers which session already has an album, so later masters only add a membership. A failure
 * at any step is reported to the caller as an absent result or logged, and leaves the state ready
 * for another attempt.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImportSessions.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionRows.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Dates/DateFormatter.h"
#include "core/Dates/DateRegion.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"

#include <unicode/timezone.h>

#include <chrono>

namespace quor::capture_one_rows {
namespace {

constexpr std::string_view kOperation = "appendMasterToSession";

} // namespace

std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>
findRecentImportsCollection(Database& db) {
    std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> found;
    bool hasRow = false;
    // Stays false when the query itself fails, which tells a failed read apart from a table
    // without a matching row; the latter is logged separately below.
    const bool read = database_task_frame::tolerated(
        db, "_findRecentImportsCollection",
        "Failed to get `Recent Imports` collection index because because of error ", [&] {
            // By name first: our reader finds the group by its name too.
            db.forEachRow(
                "SELECT ZCOLLECTIONINDEX, Z_PK FROM ZCOLLECTION WHERE Z_ENT = ? ORDER BY IFNULL(ZNAME = "
                "'Recent Imports', 0) DESC, ZCOLLECTIONINDEX",
                {capture_one_entity::rawValue(CaptureOneEntity::VirtualFolderCollection)},
                [&](const Row& row) {
                    // One row is enough, as the ordering already put the best candidate first: the
                    // comparison yields 1 for the wanted name and 0 for others, with IFNULL
                    // turning an unnamed group into 0 as well.
                    hasRow = true;
                    found = {row.get<std::optional<std::int64_t>>(0),
                             row.get<std::optional<std::int64_t>>(1)};
                    return false;
                });
        });
    if (!read)
        return {};
    // A row with a null index or null key counts as no group, because the caller needs both: one
    // to number albums, the other as their parent.
    if (!hasRow || !found.first || !found.second) {
        QUOR_CATALOG_LOG(LogLevel::error, "_findRecentImportsCollection",
                         "Failed to get `Recent Imports` collection index because collectionRow is null");
        return {};
    }
    return found;
}

std::string importSessionName(Date date) {
    std::string locale = DateRegion::current().localeIdentifier();
    // ICU takes one "@" before the first locale keyword and ";" between further ones: "ar_EG"
    // becomes "ar_EG@numbers=latn", while "th_TH@calendar=buddhist" gets ";numbers=latn" appended.
    locale += locale.find('@') == std::string::npos ? "@numbers=latn" : ";numbers=latn";
    return DateFormatter("LLLL, yyyy 'at' h:mm a", locale, nullptr, "gregorian").string(date);
}

std::optional<GenericEntity> appendMasterToSession(Database& db, const ImportSessionDefinition& session,
                                                   const std::optional<GenericEntity>& master,
                                                   GenericEntityGenerator& generator,
                                                   CaptureOneTaskContext& context, TaskFilings& filings) {
    // A failed lookup leaves the context unset, so the next master searches again. With the group
    // at index 4, the first album gets 5 and the second 6.
    if (!context.nextIndexOfImportSession) {
        const auto [index, key] = findRecentImportsCollection(db);
        if (!index || !key)
            return std::nullopt;
        context.pkOfRecentImportCollection = key;
        context.nextIndexOfImportSession = *index + 1;
    }
    auto album = generator.entity(session.uuid(), std::string("ZCOLLECTION"));
    if (!album) {
        // The date is needed only to make an album; a session that already has one never gets
        // here.
        const auto importDate = session.importDate();
        if (!importDate)
            return std::nullopt;
        const std::string name = importSessionName(*importDate);
        // The album is a step the master goes on without: no row carrying the identity, no identity,
        // so that a later master of the session makes the album again.
        StepFilings step(kOperation);
        album = generator.createEntity(session.uuid(), "ZCOLLECTION");
        step.filed(generator, *album);
        const double modified =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const bool written = database_task_frame::tolerated(
            db, kOperation,
            "Failed to write collection info in CaptureOne->doExport->CaptureOneCollectionCreationTask "
            "because of error ",
            [&] {
                // ZUUID is a fresh random value; the session's own uuid lives only in the
                // generator's registration, which is what later calls look up.
                db.execute("INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZUUID, ZDATECREATED, ZDATEMODIFIED, "
                           "ZCOLLECTIONINDEX, ZNAME, "
                           "ZSORTORDER, ZPARENT, ZPROJECT) VALUES (?, ?, ?, ?, ?, ?, ?, 'filename', ?, 1)",
                           {capture_one_entity::rawValue(CaptureOneEntity::AlbumCollection), album->id_local,
                            randomUUIDString(), importDate->timeIntervalSince1970(), modified,
                            *context.nextIndexOfImportSession, name, *context.pkOfRecentImportCollection});
            });
        if (!written)
            return std::nullopt;
        // Keeping the step hands the identity to the task's filings, and must come only after the
        // row exists. The index advances last, so a failed insert uses up no number.
        step.keep(filings);
        filings.insertedRow(db, "ZCOLLECTION", album->id_local);
        *context.nextIndexOfImportSession += 1;
    }
    if (!master)
        return album;
    if (!appendMasterToCatalogObject(session.uuid(), master, master->data, album, generator,
                                     context.targetLibraryVersion, db, filings))
        QUOR_CATALOG_LOG(LogLevel::error, kOperation,
                         "ERROR > Failed to link the master {} to the import session collection {}",
                         master->description(), session.uuid());
    return album;
}

} // namespace quor::capture_one_rows
