#pragma once

// The units of work a catalog creator files with the ConversionCoordinator, the phase each goes to,
// the creator's per-export context handed to every task, and what a task reports back.

#include "catalog-library/Catalogs/Model/CatalogObjectType.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class ConversionCoordinator;
class Database;
class SourceCatalog;
class TaskFilings;

// The phase a task is filed under (ConversionCoordinator::add). Raw values are stable.
enum class CoordinatorTaskType : int { preTask = 0, coreTask = 1, postTask = 2, postFileTask = 3 };

namespace coordinator_task_type {
// Nothing for a value outside 0…3.
std::optional<CoordinatorTaskType> fromRawValue(std::int64_t rawValue);
} // namespace coordinator_task_type

// The creator's context of one export, handed unchanged to every task run. Contexts shared by
// concurrent tasks guard what they change themselves.
class CoordinatorTaskContext {
public:
    virtual ~CoordinatorTaskContext() = default;
    virtual std::string description() const = 0;
};

struct TaskResult;
using TaskResultPtr = std::shared_ptr<const TaskResult>;

// What one task run reports: a plain immutable value, shared by pointer. Absent increments count
// nothing; a result whose success() is false becomes a task-failure issue of the conversion result.
// Every factory leaves the fields it does not take absent, except the video-version increment, which
// every factory not taking it sets to 0. A result may carry a note: an information row of the report
// naming what the task wrote (a preview that could not be made of a file that is not here, say).
struct TaskResult final {
    struct Note {
        std::string text;
        CatalogObjectProxy object;
    };

    bool _success = false;
    std::optional<std::int64_t> _masterIncrement;
    std::optional<std::int64_t> _versionIncrement;
    std::optional<std::int64_t> _previewIncrement;
    std::optional<std::int64_t> _videoMasterIncrement;
    std::optional<std::int64_t> _videoVersionIncrement;
    std::optional<std::int64_t> _albumIncrement;
    std::optional<std::int64_t> _extraAlbumIncrement;
    std::optional<std::int64_t> _stackIncrement;
    std::optional<std::int64_t> _faceIncrement;
    std::optional<std::int64_t> _keywordIncrement;
    std::optional<std::string> _failedTaskName;
    std::optional<std::string> _failureReason;
    std::optional<std::string> _failureObject;
    std::shared_ptr<const Note> _note;

    using Count = std::optional<std::int64_t>;
    using Text = std::optional<std::string>;

    static TaskResultPtr make(bool success);
    static TaskResultPtr make(bool success, Count masterIncrement, Count versionIncrement,
                              Count previewIncrement);
    static TaskResultPtr videos(bool success, Count videoMasterIncrement, Count videoVersionIncrement);
    static TaskResultPtr albums(bool success, Count albumIncrement, Count extraAlbumIncrement);
    static TaskResultPtr faces(Count faceIncrement);       // success
    static TaskResultPtr keywords(Count keywordIncrement); // success
    static TaskResultPtr stacks(bool success, Count stackIncrement, Text failedTaskName, Text failureReason);
    static TaskResultPtr keywords(bool success, Count keywordIncrement, Text failedTaskName,
                                  Text failureReason);
    static TaskResultPtr failedAlbums(Count albumIncrement, Count extraAlbumIncrement, Text failedTaskName,
                                      Text failureReason); // not a success
    static TaskResultPtr failure(Text failedTaskName, Text failureReason, Text failureObject);
    // A success without counts whose note the result files as a content information row.
    static TaskResultPtr noted(Note note);

    // The shared success without counts (made once), for tasks with nothing to count.
    static const TaskResultPtr& defaultSuccess();

    bool success() const { return _success; }
    std::optional<std::int64_t> masterIncrement() const { return _masterIncrement; }
    std::optional<std::int64_t> versionIncrement() const { return _versionIncrement; }
    std::optional<std::int64_t> previewIncrement() const { return _previewIncrement; }
    std::optional<std::int64_t> videoMasterIncrement() const { return _videoMasterIncrement; }
    std::optional<std::int64_t> videoVersionIncrement() const { return _videoVersionIncrement; }
    std::optional<std::int64_t> albumIncrement() const { return _albumIncrement; }
    std::optional<std::int64_t> extraAlbumIncrement() const { return _extraAlbumIncrement; }
    std::optional<std::int64_t> stackIncrement() const { return _stackIncrement; }
    std::optional<std::int64_t> faceIncrement() const { return _faceIncrement; }
    std::optional<std::int64_t> keywordIncrement() const { return _keywordIncrement; }
    std::optional<std::string> failedTaskName() const { return _failedTaskName; }
    std::optional<std::string> failureReason() const { return _failureReason; }
    std::optional<std::string> failureObject() const { return _failureObject; }
    const std::shared_ptr<const Note>& note() const { return _note; }
};

// The name the writers' tasks use.
using BasicTaskResult = TaskResult;

class CoordinatorTask;
class RunnableCoordinatorTask;
class ConcurrentCoordinatorTask;
class FileBasedCoordinatorTask;
class GRDBDatabaseCoordinatorTask;
using CoordinatorTaskPtr = std::shared_ptr<CoordinatorTask>;
using CoordinatorTaskList = std::vector<CoordinatorTaskPtr>;

// Every unit of work. Tasks are created by a creator while it walks the source, filed with the
// coordinator and run at most once by a phase runner. A task reports failure either by returning a
// result whose success() is false or by throwing (CatalogCreatorError::failedToRunTask names the
// task and the reason); the reasons start with "Database error [", "Internal error [",
// "FileSystem error [" or "Metadata error [".
class CoordinatorTask {
public:
    virtual ~CoordinatorTask() = default;
    // A short label ("Create Luminar master"): progress intervals, log lines and tests; never shown to
    // the user.
    virtual std::string description() const = 0;
    // A technical label; the description unless a task says more.
    virtual std::string debugDescription() const { return description(); }
    // What the task writes, as the user knows it (the source's objects it names are looked up in
    // `source`): the report of its failure names that, never the task's description. Asked only of a
    // task that failed. Nothing (the default) for a step of the writer's own ("A step of the
    // conversion failed: …").
    virtual std::optional<TaskSubject> subject(const SourceCatalog& source) const;
    // Tasks to run on the creator's secondary database once this (core, database) task succeeded.
    // Nothing by default.
    virtual std::optional<CoordinatorTaskList> secondaryDatabaseTasks(ConversionCoordinator& coordinator);

    // The task as each kind the coordinator files and runs (nothing where it is not of that kind). The
    // coordinator asks every task it files and runs: a dynamic_cast through the virtual bases costs
    // about as much as a small task's own work, and a writer files several per photo.
    virtual RunnableCoordinatorTask* asRunnable() noexcept { return nullptr; }
    virtual ConcurrentCoordinatorTask* asConcurrent() noexcept { return nullptr; }
    virtual FileBasedCoordinatorTask* asFileBased() noexcept { return nullptr; }
    virtual GRDBDatabaseCoordinatorTask* asDatabaseTask() noexcept { return nullptr; }
};

// Runs outside any database transaction.
class RunnableCoordinatorTask : public virtual CoordinatorTask {
public:
    virtual TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) = 0;
    RunnableCoordinatorTask* asRunnable() noexcept final { return this; }
};

// A runnable task that may run at the same time as others (pre-tasks, at most 5 at once). It must
// not touch the coordinator's registries or task lists, and reaches the coordinator's data store only
// through its synchronized operations.
class ConcurrentCoordinatorTask : public virtual RunnableCoordinatorTask {
public:
    // True when only tasks filed after it read what it leaves in the data store. A database writer's
    // runner then runs it just before the first chunk of core tasks that may reach those tasks (and the
    // rest after the core tasks), rather than with every other pre-task before the first chunk: what it
    // stores lives for about a chunk when its reader releases it, not for the whole export. It must not
    // use the destination database.
    virtual bool feedsLaterTasksOnly() const { return false; }
    ConcurrentCoordinatorTask* asConcurrent() noexcept final { return this; }
};

// A runnable task working on files.
class FileBasedCoordinatorTask : public virtual RunnableCoordinatorTask {
public:
    FileBasedCoordinatorTask* asFileBased() noexcept final { return this; }

    // Whether part of the task's work names nothing and needs no earlier task (a copy into a file
    // without a name), so that a runner may have it done ahead of the task's turn (prepareAhead());
    // run() then only finishes it. False by default.
    virtual bool preparesAhead() const { return false; }
    // Does that part, on another thread, at most once and never while run() runs. A failure leaves
    // nothing and is not reported: run() then does the whole work in its turn and fails as it would
    // have. What it made is nowhere until run() finishes it, and goes with dropPrepared() when the
    // task is not run after all. A task that prepares ahead leaves nothing when run() fails, so that
    // a runner may run it again once it dropped what the tasks ahead of it hold.
    virtual void prepareAhead(ConversionCoordinator&) noexcept {}
    virtual void dropPrepared() noexcept {}
};

// Runs inside the running chunk's write transaction on a destination database, in the frame of
// DatabaseTaskFrame.h: a savepoint of its own, its filings taken back and its rows rolled back when
// it fails. A writer's tasks derive from TypedDatabaseTask<their context> (DatabaseTaskFrame.h).
class GRDBDatabaseCoordinatorTask : public virtual CoordinatorTask {
public:
    // What the frame runs. `filings` is the record of what the task files for later tasks.
    virtual TaskResultPtr runInFrame(Database& db, CoordinatorTaskContext& context, TaskFilings& filings,
                                     ConversionCoordinator& coordinator) = 0;
    // True for a task whose only write is one statement, run as its last step: inside a transaction
    // the frame then opens no savepoint around it (SQLite undoes a statement that fails, triggers
    // included, and nothing of the task runs after one that succeeded). A savepoint would only copy
    // every page the statement changes into its journal first.
    virtual bool writesOneStatement() const { return false; }
    // True for a task whose every write is the insert of one row that it files as written
    // (TaskFilings::insertedRow) and that no trigger follows with writes of its own: inside a
    // transaction the frame then opens no savepoint around it, since taking back its filings deletes
    // its rows, newest first. A savepoint would copy every page each such task changes into its
    // journal first, and a writer runs one per photo.
    virtual bool takesBackItsRows() const { return false; }
    // True for a task whose failed result still leaves rows worth keeping: the frame then keeps its
    // rows and filings (it still undoes a task that throws).
    virtual bool keepsWorkOfFailedResult() const { return false; }
    GRDBDatabaseCoordinatorTask* asDatabaseTask() noexcept final { return this; }
};

} // namespace quor
