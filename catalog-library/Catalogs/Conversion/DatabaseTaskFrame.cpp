#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "core/Base/Error.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/Savepoint.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

namespace quor {

void TaskFilings::filed(GenericEntityGenerator& generator, GenericEntity entity) {
    _entries.push_back({&generator, std::move(entity), {}, nullptr, {}, 0});
}

void TaskFilings::filed(std::function<void()> takeBack) {
    _entries.push_back({nullptr, {}, std::move(takeBack), nullptr, {}, 0});
}

void TaskFilings::registerRowId(ConversionCoordinator& coordinator, const std::string& uuid,
                                std::int64_t rowId) {
    const auto replaced = coordinator.rowId(uuid);
    coordinator.registerRowId(uuid, rowId);
    filed([&coordinator, uuid, replaced] {
        if (replaced)
            coordinator.registerRowId(uuid, *replaced);
        else
            coordinator.forgetRowId(uuid);
    });
}

void TaskFilings::insertedRow(Database& db, std::string_view table, std::int64_t rowid) {
    _entries.push_back({nullptr, {}, {}, &db, table, rowid});
}

bool TaskFilings::filedWhenWritten(GenericEntityGenerator& generator, const GenericEntity& entity,
                                   const std::function<bool()>& write) {
    StepFilings step("filedWhenWritten");
    step.filed(generator, entity);
    if (!write())
        return false;
    step.keep(*this);
    return true;
}

void TaskFilings::append(TaskFilings&& step) {
    _entries.insert(_entries.end(), std::make_move_iterator(step._entries.begin()),
                    std::make_move_iterator(step._entries.end()));
    step._entries.clear();
}

void TaskFilings::takeBack(std::string_view taskName) noexcept {
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        try {
            if (it->generator) {
                if (!it->generator->remove(it->entity))
                    QUOR_CATALOG_LOG(LogLevel::error, taskName,
                                     "The entity {} could not be removed from the generator",
                                     it->entity.description());
            } else if (it->db) {
                // A transaction SQLite left took the row with it.
                if (it->db->isInsideTransaction())
                    it->db->execute(fmt::format("DELETE FROM \"{}\" WHERE rowid = ?", it->table),
                                    {it->rowid});
            } else if (it->other) {
                it->other();
            }
        } catch (...) {
            QUOR_CATALOG_LOG(LogLevel::error, taskName, "A filing could not be taken back: {}",
                             describe(std::current_exception()));
        }
    }
    _entries.clear();
}

void task_context::throwWrongContext(const std::string& taskName) {
    throw CatalogCreatorError::failedToRunTask(taskName, std::string(kWrongContextReason));
}

namespace database_task_frame {

namespace {

// A thread runs one task at a time, and a task's steps run on its thread.
thread_local std::optional<std::string> refusal;

} // namespace

const std::optional<std::string>& lastRefusal() {
    return refusal;
}

TaskResultPtr run(GRDBDatabaseCoordinatorTask& task, Database& db, CoordinatorTaskContext& context,
                  ConversionCoordinator& coordinator, TaskFilings& filings,
                  const BeforeRelease& beforeRelease) {
    filings.clear();
    refusal.reset();
    const bool inTransaction = db.isInsideTransaction();
    // SQLite left the transaction under the task: what the chunk wrote before it is gone as well.
    const auto transactionLost = [&] { return inTransaction && !db.isInsideTransaction(); };
    // Inside a transaction, SQLite undoes a task's one statement that fails, and a task that files its
    // rows takes them back with its filings: neither needs a savepoint.
    std::optional<Savepoint> savepoint;
    if (!(inTransaction && ((!beforeRelease && task.writesOneStatement()) || task.takesBackItsRows())))
        savepoint.emplace(db);
    try {
        auto result = task.runInFrame(db, context, filings, coordinator);
        if (result && !result->success() && !task.keepsWorkOfFailedResult()) {
            filings.takeBack(task.description());
            if (transactionLost())
                // The page and the report show it: what was lost, not the task's name.
                throw RunEndingFailure(
                    result->failureReason().value_or("The destination database lost the changes of the run"));
            if (savepoint)
                savepoint->rollback();
            return result;
        }
        if (beforeRelease && (!result || result->success()))
            beforeRelease(result);
        if (savepoint)
            savepoint->release();
        return result;
    } catch (const RunEndingFailure&) {
        filings.takeBack(task.description());
        throw;
    } catch (...) {
        const auto error = std::current_exception();
        filings.takeBack(task.description());
        if (transactionLost())
            throw RunEndingFailure(run_ending::failureText(error).value_or(describe(error)));
        run_ending::throwIfRunEnding(error);
        // The savepoint's destructor rolls back what the task wrote.
        throw;
    }
}

bool tolerated(Database& db, std::string_view taskName, std::string_view what,
               const std::function<void()>& step) {
    const bool inTransaction = db.isInsideTransaction();
    try {
        step();
        return true;
    } catch (const DatabaseError& failure) {
        QUOR_CATALOG_LOG(LogLevel::error, taskName, "{}{}", what, failure.what());
        refusal = failure.message();
        // A full or failing catalog fails every later write too: not this step's alone.
        if ((inTransaction && !db.isInsideTransaction()) || run_ending::failureText(std::current_exception()))
            throw;
        return false;
    }
}

} // namespace database_task_frame

} // namespace quor
