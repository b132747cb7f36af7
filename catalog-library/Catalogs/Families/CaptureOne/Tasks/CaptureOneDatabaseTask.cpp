#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "database/Database.h"

namespace quor {

namespace capture_one_task {

CaptureOneTaskContext* captureOneContext(CoordinatorTaskContext& context, bool logs) {
    auto* captureOne = dynamic_cast<CaptureOneTaskContext*>(&context);
    if (!captureOne && logs)
        QUOR_CATALOG_LOG(LogLevel::error, kRunOperation, "{}", kNoContextMessage);
    return captureOne;
}

bool attempt(Database& db, std::string_view operation, std::string_view message,
             const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const DatabaseError& failure) {
        QUOR_CATALOG_LOG(LogLevel::error, operation, "{}{}", message, failure.what());
        if (!db.isInsideTransaction())
            throw;
        return false;
    }
}

void withdraw(GenericEntityGenerator& generator, NewEntities& entities, std::string_view taskName) {
    for (const auto& entity : entities) {
        if (!generator.remove(entity))
            QUOR_CATALOG_LOG(LogLevel::error, kRunOperation, "{} => Failed to remove the entity {} ",
                             taskName, entity.description());
    }
    entities.clear();
}

} // namespace capture_one_task

TaskResultPtr CaptureOneDatabaseTask::runInSavepoint(Database& db, CoordinatorTaskContext& context,
                                                     std::string_view name, std::string_view failedTaskName,
                                                     bool logsWrongContext, const Work& work,
                                                     TaskResultPtr success) {
    using namespace capture_one_task;
    auto* captureOne = captureOneContext(context, logsWrongContext);
    if (!captureOne)
        return BasicTaskResult::failure(std::string(failedTaskName), std::string(kWrongContext),
                                        std::nullopt);
    const std::string savepoint(name);
    db.execute("SAVEPOINT " + savepoint);
    NewEntities newEntities;
    auto& generator = *captureOne->entityGenerator;
    if (work(*captureOne, generator, newEntities)) {
        db.execute("RELEASE SAVEPOINT " + savepoint);
        return success;
    }
    // The identities go before the rows, so that no later task finds an identity whose row is gone.
    withdraw(generator, newEntities, failedTaskName);
    db.execute("ROLLBACK TRANSACTION TO SAVEPOINT " + savepoint);
    db.execute("RELEASE SAVEPOINT " + savepoint);
    return BasicTaskResult::failure(std::string(failedTaskName), std::string(kRollbackFailure), std::nullopt);
}

TaskResultPtr CaptureOneDocumentTask::run(Database& db, CoordinatorTaskContext& context,
                                          ConversionCoordinator&) {
    using namespace capture_one_task;
    if (!captureOneContext(context, true))
        return BasicTaskResult::failure(description(), std::string(kWrongContext), std::nullopt);
    db.execute("SAVEPOINT document");
    bool updated = true;
    try {
        db.execute("UPDATE ZDOCUMENTCONTENT\nSET ZDOCUMENTUUID = ?\nWHERE Z_PK >= ?",
                   {catalogUUID, std::int64_t{1}});
    } catch (const DatabaseError&) {
        if (!db.isInsideTransaction())
            throw;
        updated = false;
    }
    if (!updated) {
        db.execute("ROLLBACK TRANSACTION TO SAVEPOINT document");
        db.execute("RELEASE SAVEPOINT document");
        return BasicTaskResult::failure(description(), std::string(kRollbackFailure), std::nullopt);
    }
    try {
        db.execute("RELEASE SAVEPOINT document");
    } catch (const DatabaseError&) {
        QUOR_CATALOG_LOG(LogLevel::error, kRunOperation, "Failed to release save point");
    }
    return BasicTaskResult::videos(true, 0, 0);
}

} // namespace quor
