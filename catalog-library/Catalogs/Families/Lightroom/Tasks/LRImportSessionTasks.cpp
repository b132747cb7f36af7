/*
 * Inserts import sessions and the links from images to them. The creation task writes a session's
 * row under an id the coordinator already holds for its uuid, and the reference task turns a
 * master uuid and a session uuid back into row ids there. A link checks only the coordinator, not
 * the session table, so the session's task has to run first for its failure to be noticed.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRImportSessionTasks.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

namespace quor {

// localtime_r is not required to reread the time zone setting, hence the tzset call before it.
std::string LRImportSessionCreationTask::importDateText(Date date) {
    ::tzset();
    // Rounding down keeps moments before 1970 in the second that contains them: -0.5 becomes -1,
    // where a plain cast would give 0.
    const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    std::string text =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // This is the offset in force at the converted date, so a summer and a winter date of one zone
    // can end differently.
    const long offset = local.tm_gmtoff;
    if (offset == 0)
        return text + "Z";
    // The sign is dropped for the division and put back from the offset: -12600 seconds gives 210
    // minutes, written as "-03:30".
    const long minutes = std::labs(offset) / 60;
    return text + fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

std::string LRImportSessionCreationTask::debugDescription() const {
    return "LRImportSessionCreationTask ( local_id:" + std::to_string(local_id) + " uuid:" + uuid +
           " importDate:" + importDateText(importDate);
}

TaskResultPtr LRImportSessionCreationTask::runTask(Database& db, LRTaskContext&, TaskFilings& filings,
                                                   ConversionCoordinator& coordinator) {
    // The pass registered the session's row for the images' links: a session without its row has none.
    lr_filings::ownsRowId(filings, coordinator, uuid, local_id);
    db.execute(insertSQL, {local_id, importDateText(importDate), std::string(namePrefix) + uuid});
    return TaskResult::defaultSuccess();
}

std::string LRImportSessionReferenceTask::debugDescription() const {
    return "LRImportSessionReferenceTask (local_id:" + std::to_string(local_id) + " photo:" + masterUuid +
           " uuid:" + uuid;
}

TaskResultPtr LRImportSessionReferenceTask::runTask(Database& db, LRTaskContext&, TaskFilings&,
                                                    ConversionCoordinator& coordinator) {
    const auto session = coordinator.rowId(uuid);
    const auto image = coordinator.rowId(masterUuid);
    if (!session || !image) {
        // When both rows are missing, the line names the master only.
        QUOR_CATALOG_LOG(
            LogLevel::error, "run(db:with:coordinator:)",
            "Import link of master {} to session {} not written: no row is registered for the {}", masterUuid,
            uuid, !image ? "master" : "session");
        return TaskResult::defaultSuccess();
    }
    bool linked = false;
    // Looks for the pair rather than for local_id, which stays unused when the link already
    // exists.
    db.forEachRow("SELECT 1 FROM AgLibraryImportImage WHERE image = ? AND import = ?", {*image, *session},
                  [&](const Row&) {
                      linked = true;
                      return false;
                  });
    if (!linked)
        db.execute(insertSQL, {local_id, *image, *session});
    return TaskResult::defaultSuccess();
}

} // namespace quor
