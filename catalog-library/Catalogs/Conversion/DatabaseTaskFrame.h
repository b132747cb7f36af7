#pragma once

// The one frame every database task of every writer runs in.
//
// The phase runner opens a savepoint of the chunk's transaction around each task (none around a task
// whose one write is its last statement, or whose take-back deletes the rows it filed as written) and
// hands the task its writer's own context, typed (a task of one writer names that writer's context, never
// casts), and the record of what the task files for later tasks to find: the identities of its rows in the
// writer's entity generator, and entries of the writer's own look-up caches. A task fails when it
// throws or answers a result whose success() is false; the frame then takes back what the task
// filed, newest first, before it rolls the savepoint back, so that nothing of the task is left: no
// row, and no identity a later task could find whose row is gone. A task whose failed result still
// leaves rows worth keeping (a stack some of whose images are missing) says so with
// keepsWorkOfFailedResult(): its rows and filings stay.
//
// A database error after which SQLite left the whole transaction (a full disk, an I/O error: the
// chunk's earlier rows are gone with it, and the savepoint too) ends the run: the frame takes back
// the task's filings and throws the error's own text on as a RunEndingFailure, and so it does for any
// other failure that ends a run (RunEndingFailure.h). That rule lives here alone: tasks let their
// database errors go and write no savepoint statements of their own.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace quor {

class ConversionCoordinator;
class Database;

// What one database task filed in its writer's registries while it ran. The frame clears it before a
// task and takes it back when the task fails; a task only adds to it.
class TaskFilings {
public:
    // `entity`, which the task obtained from `generator` (createEntity, fileUnder). Only what its
    // take-back matches on is kept (its number, reference and category): a writer files several per
    // photo.
    void filed(GenericEntityGenerator& generator, const GenericEntity& entity);
    // Anything else the task filed (a row of a writer's cache, an identity of another generator),
    // with what takes it back.
    void filed(std::function<void()> takeBack);
    // Registers the row identifier of the object `uuid` with the coordinator, and files its take-back:
    // the registration it replaced comes back, or none.
    void registerRowId(ConversionCoordinator& coordinator, const std::string& uuid, std::int64_t rowId);
    // The row `rowid` of `table` (a name of the writer's schema, never one from outside), which the
    // task just inserted on `db`: its take-back deletes it while the transaction is still open (a
    // transaction SQLite left took the row with it).
    void insertedRow(Database& db, std::string_view table, std::int64_t rowid);

    // Files `entity`, new in `generator`, when `write` answers that its rows are written; takes it back
    // at once when `write` answers false (nothing may find an identity whose row is missing) or
    // throws. Answers what `write` answered.
    bool filedWhenWritten(GenericEntityGenerator& generator, const GenericEntity& entity,
                          const std::function<bool()>& write);
    // Moves every filing of `step` after this record's own (a step's filings the task keeps).
    void append(TaskFilings&& step);

    // Takes back every filing, newest first, and forgets them; a filing that cannot be taken back is
    // logged under `taskName`.
    void takeBack(std::string_view taskName) noexcept;
    void clear() noexcept { _entries.clear(); }
    bool empty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }

private:
    struct Entry {
        GenericEntityGenerator* generator = nullptr;
        GenericEntity entity;
        std::function<void()> other;
        // An inserted row (insertedRow): kept as it is, since a writer files one per row it writes.
        Database* db = nullptr;
        std::string_view table;
        std::int64_t rowid = 0;
    };
    static void takeBack(Entry& entry, std::string_view taskName) noexcept;
    // Takes back the one filing at `index` and forgets it, leaving the others.
    void takeBackAt(std::size_t index, std::string_view stepName) noexcept;

    std::vector<Entry> _entries;
};

// What one step of a task files when the task goes on without the step should it fail (a
// membership row, an album the task can do without): the frame takes filings back only with the
// whole task, yet a failed step must leave no identity behind either, while the task keeps what it
// filed before. The step files what it obtains here; once its rows are in, keep() hands it to the
// task's filings, to be taken back with the task should that fail later. What the step filed and
// did not keep is taken back when the step ends.
class StepFilings {
public:
    // `stepName` (a constant) names the step in the log of a take-back that fails.
    explicit StepFilings(std::string_view stepName) : _name(stepName) {}
    ~StepFilings() { _filings.takeBack(_name); }
    StepFilings(const StepFilings&) = delete;
    StepFilings& operator=(const StepFilings&) = delete;

    void filed(GenericEntityGenerator& generator, const GenericEntity& entity) {
        _filings.filed(generator, entity);
    }
    void keep(TaskFilings& task) { task.append(std::move(_filings)); }

private:
    std::string_view _name;
    TaskFilings _filings;
};

namespace task_context {

// The reason a task answers when it is handed another writer's context.
inline constexpr std::string_view kWrongContextReason = "Internal error [wrong Context]";

// `context` as the writer context `Context` (its exact type); a context of any other writer throws
// CatalogCreatorError::failedToRunTask(task's description, kWrongContextReason). The description is
// made only then: a writer runs several tasks per photo, and some spell a long one.
template <class Context>
Context& as(CoordinatorTaskContext& context, const CoordinatorTask& task);

[[noreturn]] void throwWrongContext(const std::string& taskName);

template <class Context>
Context& as(CoordinatorTaskContext& context, const CoordinatorTask& task) {
    // The exact type, not a search of the hierarchy: every writer context is a final class.
    if (typeid(context) != typeid(Context))
        throwWrongContext(task.description());
    return static_cast<Context&>(context);
}

} // namespace task_context

// The database task of one writer: runTask() receives that writer's context. The frame reaches it
// through GRDBDatabaseCoordinatorTask::runInFrame().
template <class Context>
class TypedDatabaseTask : public GRDBDatabaseCoordinatorTask {
public:
    virtual TaskResultPtr runTask(Database& db, Context& context, TaskFilings& filings,
                                  ConversionCoordinator& coordinator) = 0;

    TaskResultPtr runInFrame(Database& db, CoordinatorTaskContext& context, TaskFilings& filings,
                             ConversionCoordinator& coordinator) final {
        return runTask(db, task_context::as<Context>(context, *this), filings, coordinator);
    }
};

// A runnable task (a file task, a pre-task: `Base`) of one writer: runTask() receives that writer's
// context.
template <class Context, class Base = FileBasedCoordinatorTask>
class TypedRunnableTask : public Base {
public:
    virtual TaskResultPtr runTask(Context& context, ConversionCoordinator& coordinator) = 0;

    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) final {
        return runTask(task_context::as<Context>(context, *this), coordinator);
    }
};

namespace database_task_frame {

// Run just before the task's savepoint is released, when the task succeeded (the runner's follow-up
// on a secondary database). What it throws fails the task as the task's own failure would.
using BeforeRelease = std::function<void(const TaskResultPtr&)>;

// Runs `task` on `db` in the frame described at the top of this file, with `filings` cleared first.
// Answers the task's result (a failed one after its rows and filings were taken back, unless the task
// keeps them); throws a RunEndingFailure when the task met a failure that ends the run or lost the
// transaction, and otherwise what the task threw, after the rollback.
TaskResultPtr run(GRDBDatabaseCoordinatorTask& task, Database& db, CoordinatorTaskContext& context,
                  ConversionCoordinator& coordinator, TaskFilings& filings,
                  const BeforeRelease& beforeRelease = {});

// Runs one step of a task whose database error fails that step only (a membership row the task goes
// on without, say): true when `step` ran through; false after a DatabaseError, logged with `what` under
// `taskName`, which SQLite undid with its statement. An error that ends the run (a full or failing
// catalog: RunEndingFailure.h), or after which SQLite left the whole transaction, is thrown on: the
// frame ends the run with it.
bool tolerated(Database& db, std::string_view taskName, std::string_view what,
               const std::function<void()>& step);

// The database's text of the last step that tolerated() let fail on this thread since run() began
// the task running here ("UNIQUE constraint failed: …"): what a task whose rows could not all be
// written reports of why. Nothing when no step failed.
const std::optional<std::string>& lastRefusal();

} // namespace database_task_frame

} // namespace quor
