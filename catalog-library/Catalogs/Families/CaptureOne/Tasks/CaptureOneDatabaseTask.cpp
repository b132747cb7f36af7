#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"

#include "database/Database.h"

#include <utility>

namespace quor {

namespace capture_one_task {

TaskResultPtr rolledBack(std::string_view taskName) {
    return BasicTaskResult::failure(std::string(taskName), std::string(kRollbackFailure), std::nullopt);
}

} // namespace capture_one_task

TaskResultPtr CaptureOneDocumentTask::runTask(Database& db, CaptureOneTaskContext&, TaskFilings&,
                                              ConversionCoordinator&) {
    // SQLite undoes a refused statement by itself: nothing of the task is left to roll back.
    if (!database_task_frame::tolerated(
            db, description(), "Failed to store the catalog's identity because of error ", [&] {
                db.execute("UPDATE ZDOCUMENTCONTENT\nSET ZDOCUMENTUUID = ?\nWHERE Z_PK >= ?",
                           {catalogUUID, std::int64_t{1}});
            }))
        return capture_one_task::rolledBack(description());
    return BasicTaskResult::videos(true, 0, 0);
}

} // namespace quor
