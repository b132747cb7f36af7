#pragma once

// The frame every Capture One row task shares. A run takes the writer's context, opens the task's
// own savepoint inside the chunk's transaction, runs its steps (insert operations that never throw
// and answer whether their rows were written), and then releases the savepoint. When a step fails,
// the identities the run obtained are first withdrawn from the generator, then the savepoint is
// rolled back and released, and the task reports "Database error [Failed to rollback after an
// error]". Only the savepoint statements themselves throw, and a step whose statement made SQLite
// leave the whole transaction (a full disk, an I/O error): what the chunk wrote is gone then, and
// reporting one failed task would hide it.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class CaptureOneTaskContext;
class Database;

namespace capture_one_task {

inline constexpr std::string_view kWrongContext = "Internal error [wrong Context]";
inline constexpr std::string_view kRollbackFailure = "Database error [Failed to rollback after an error]";
inline constexpr std::string_view kNoContextMessage =
    "Failed to write master because there is no CaptureOneTaskContext.";
inline constexpr std::string_view kRunOperation = "run(db:with:coordinator:)";

// The identities one run obtained, in the order it obtained them; withdrawn when the run fails.
using NewEntities = std::vector<GenericEntity>;

// The writer's context, or null (logged at error level when `logs`).
CaptureOneTaskContext* captureOneContext(CoordinatorTaskContext& context, bool logs);

// Runs `body`; a database error is logged as `message` followed by the error's text and answers
// false, unless SQLite has left the transaction, in which case it is thrown on.
bool attempt(Database& db, std::string_view operation, std::string_view message,
             const std::function<void()>& body);

// Removes each entity from the generator (logging one it cannot find) and empties the list.
void withdraw(GenericEntityGenerator& generator, NewEntities& entities, std::string_view taskName);

} // namespace capture_one_task

class CaptureOneDatabaseTask : public GRDBDatabaseCoordinatorTask {
protected:
    // One step of a run: true when its rows were written.
    using Work =
        std::function<bool(CaptureOneTaskContext&, GenericEntityGenerator&, capture_one_task::NewEntities&)>;

    // The frame: context, "SAVEPOINT <name>", the work, then "RELEASE SAVEPOINT <name>" and
    // `success`, or the withdrawal, "ROLLBACK TRANSACTION TO SAVEPOINT <name>", the release and the
    // failed result under `failedTaskName`.
    static TaskResultPtr runInSavepoint(Database& db, CoordinatorTaskContext& context, std::string_view name,
                                        std::string_view failedTaskName, bool logsWrongContext,
                                        const Work& work, TaskResultPtr success);
};

// Stores the new catalog's identity in the document row(s).
class CaptureOneDocumentTask final : public CaptureOneDatabaseTask {
public:
    explicit CaptureOneDocumentTask(std::string catalogUUID) : catalogUUID(std::move(catalogUUID)) {}
    std::string description() const override { return "CaptureOneDocumentTask"; }
    TaskResultPtr run(Database& db, CoordinatorTaskContext& context,
                      ConversionCoordinator& coordinator) override;

    const std::string catalogUUID;
};

} // namespace quor
