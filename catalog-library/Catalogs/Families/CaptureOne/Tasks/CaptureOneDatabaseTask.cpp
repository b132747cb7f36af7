/*
 * Gives a new catalog its own identity and dates, and words the failure of a task whose rows were
 * refused. The document task runs its statements inside one tolerated step: first the document's
 * UUID, then fresh UUIDs and dates for collections that still carry placeholder ones, then the
 * document's dates where the table has them. When that step fails, the result comes from
 * rolledBack, whose reason is built from the refusal the task frame recorded last.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"

#include <chrono>
#include <utility>
#include <vector>

namespace quor {

namespace capture_one_task {

std::string refusedRowsReason(const std::optional<std::string>& refusal) {
    if (!refusal)
        return localized("CaptureOne.Task.RowsRefused",
                         "Why a part of the Capture One catalog could not be written: follows \"… could not "
                         "be written: \"",
                         "the catalog refused one of its rows, so nothing of it was kept");
    // The database's text goes in as a parameter and not into the localized key, so one
    // translation serves whatever the database reports.
    return formatLocalized(localized("CaptureOne.Task.RowsRefusedBecause",
                                     "Why a part of the Capture One catalog could not be written: follows "
                                     "\"… could not be written: \". Takes 1 %@ parameter that is the "
                                     "database's message",
                                     "the catalog refused one of its rows (%@), so nothing of it was kept"),
                           *refusal);
}

// Reads the last refusal at the moment of the call, so it belongs directly after the step that
// failed: another refused step in between would change the reason given.
TaskResultPtr rolledBack(std::string_view taskName) {
    return BasicTaskResult::failure(std::string(taskName),
                                    refusedRowsReason(database_task_frame::lastRefusal()), std::nullopt);
}

} // namespace capture_one_task

TaskResultPtr CaptureOneDocumentTask::runTask(Database& db, CaptureOneTaskContext&, TaskFilings&,
                                              ConversionCoordinator&) {
    // SQLite undoes a refused statement by itself: nothing of the task is left to roll back.
    if (!database_task_frame::tolerated(
            db, description(), "Failed to store the catalog's identity because of error ", [&] {
                db.execute("UPDATE ZDOCUMENTCONTENT\nSET ZDOCUMENTUUID = ?\nWHERE Z_PK >= ?",
                           {catalogUUID, std::int64_t{1}});
                const double now =
                    std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                        .count();
                // The fixed collections of our empty catalogs carry placeholder identities and the
                // build's dates: every catalog written gets its own.
                std::vector<std::int64_t> fixed;
                // The keys are gathered before anything is updated, because the updates change
                // ZUUID, the very column this query filters on.
                db.forEachRow("SELECT Z_PK FROM ZCOLLECTION WHERE ZUUID LIKE '00000000-0000-0000-0000-%'", {},
                              [&](const Row& row) {
                                  fixed.push_back(row.get<std::int64_t>(0));
                                  return true;
                              });
                for (const std::int64_t key : fixed)
                    db.execute("UPDATE ZCOLLECTION SET ZUUID = ?, ZDATECREATED = ?, ZDATEMODIFIED = ? WHERE "
                               "Z_PK = ?",
                               {randomUUIDString(), now, now, key});
                // A generation whose document row keeps dates: the catalog is made now.
                bool dated = false;
                // The schema is asked first, since an UPDATE that names a column the table lacks
                // is refused by SQLite. One row is enough for the answer, so the callback ends the
                // walk with false.
                db.forEachRow(
                    "SELECT 1 FROM pragma_table_info('ZDOCUMENTCONTENT') WHERE name = 'ZDATECREATED'", {},
                    [&](const Row&) {
                        dated = true;
                        return false;
                    });
                if (dated)
                    db.execute("UPDATE ZDOCUMENTCONTENT SET ZDATECREATED = ?, ZDATEMODIFIED = ?", {now, now});
            }))
        return capture_one_task::rolledBack(description());
    return BasicTaskResult::videos(true, 0, 0);
}

} // namespace quor
