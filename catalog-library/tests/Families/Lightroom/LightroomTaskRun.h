#pragma once

// Runs one Lightroom writer task the way the phase runner does: in the shared task frame, inside a
// transaction (its own unless the test holds one), so that a task that fails leaves neither rows nor
// filings behind.

#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "database/Database.h"
#include "database/Transaction.h"

namespace quor::lightroom_test {

inline TaskResultPtr runTask(GRDBDatabaseCoordinatorTask& task, Database& db, CoordinatorTaskContext& context,
                             ConversionCoordinator& coordinator) {
    TaskFilings filings;
    if (db.isInsideTransaction())
        return database_task_frame::run(task, db, context, coordinator, filings);
    return db.inTransaction(TransactionKind::deferred, [&](Database& inTransaction) {
        return database_task_frame::run(task, inTransaction, context, coordinator, filings);
    });
}

} // namespace quor::lightroom_test
