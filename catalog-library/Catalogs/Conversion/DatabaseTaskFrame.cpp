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

#include <algorithm>
#include <optional>
#include <utility>

namespace quor {

void TaskFilings::filed(GenericEntityGenerator& generator, const GenericEntity& entity) {
    auto& entry = _entries.emplace_back();
    entry.generator = &generator;
    entry.entity.id_local = entity.id_local;
    entry.entity.reference = entity.reference;
    entry.entity.category = entity.category;
}

void TaskFilings::filed(std::function<void()> takeBack) {
    _entries.push_back({nullptr, {}, std::move(takeBack), nullptr, {}, 0});
}

void TaskFilings::registerRowId(ConversionCoordinator& coordinator, const std::string& uuid,
                                std::int64_t rowId) {
    const auto replaced = coordinator.exchangeRowId(uuid, rowId);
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
    // Filed in place rather than in a step's record of its own (a vector made and moved per row): what
    // `write` files meanwhile stays the task's, and the entity's filing moves behind it once written,
    // as a kept step's would.
    constexpr std::string_view kStep = "filedWhenWritten";
    const std::size_t index = _entries.size();
    filed(generator, entity);
    bool written = false;
    try {
        written = write();
    } catch (...) {
        takeBackAt(index, kStep);
        throw;
    }
    if (!written) {
        takeBackAt(index, kStep);
        return false;
    }
    std::rotate(_entries.begin() + static_cast<std::ptrdiff_t>(index),
                _entries.begin() + static_cast<std::ptrdiff_t>(index) + 1, _entries.end());
    return true;
}

void TaskFilings::takeBackAt(std::size_t index, std::string_view stepName) noexcept {
    takeBack(_entries[index], stepName);
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void TaskFilings::append(TaskFilings&& step) {
    if (_entries.empty()) {
        // Nothing of this record's own to keep in front: the step's list becomes this one's.
        _entries.swap(step._entries);
        step._entries.clear();
        return;
    }
    _entries.insert(_entries.end(), std::make_move_iterator(step._entries.begin()),
                    std::make_move_iterator(step._entries.end()));
    step._entries.clear();
}

void TaskFilings::takeBack(std::string_view taskName) noexcept {
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it)
        takeBack(*it, taskName);
    _entries.clear();
}

void TaskFilings::takeBack(Entry& entry, std::string_view taskName) noexcept {
    try {
        if (entry.generator) {
            if (!entry.generator->remove(entry.entity))
                QUOR_CATALOG_LOG(LogLevel::error, taskName,
                                 "The entity {} could not be removed from the generator",
                                 entry.entity.description());
        } else if (entry.db) {
            // A transaction SQLite left took the row with it.
            if (entry.db->isInsideTransaction())
                entry.db->execute(fmt::format("DELETE FROM \"{}\" WHERE rowid = ?", entry.table),
                                  {entry.rowid});
        } else if (entry.other) {
            entry.other();
        }
    } catch (...) {
        QUOR_CATALOG_LOG(LogLevel::error, taskName, "A filing could not be taken back: {}",
                         describe(std::current_exception()));
    }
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
            throw run_ending::failureOf(error).value_or(RunEndingFailure(describe(error)));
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
