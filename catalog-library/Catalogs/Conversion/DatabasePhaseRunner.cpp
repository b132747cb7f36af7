// The phase runner of database writers: concurrent pre-tasks, then the database core and post tasks
// in chunks sized by the rows they change (one write transaction per chunk, one savepoint per task),
// the file tasks one by one outside any transaction, and the post-file tasks in chunks again. The
// write-ahead log is not checkpointed while the phases run: the creator's close copies it into the
// catalog once. A failure that ends the run (RunEndingFailure.h), a chunk that cannot commit or a
// catalog that cannot be opened stops it with RunEndingFailure.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/PhaseRunnerSupport.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/QuorCatalogKit.h"
#include "database/DatabaseError.h"
#include "database/DatabaseQueue.h"
#include "database/Savepoint.h"
#include "database/Transaction.h"

#include <sqlite3.h>

#include <atomic>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace quor {
namespace {

constexpr std::string_view kOperation = "runAllTasks(creator:context:stateObservable:creatorResult:)";

constexpr phase_runner::FailureWording kPreWording{"Catalog creation error in preparation task '",
                                                   "Unexpected error when running the preparation task '",
                                                   false};
constexpr phase_runner::FailureWording kCoreWording{"Catalog creation error in core task '",
                                                    "Unexpected error when running a core task '", true};
constexpr phase_runner::FailureWording kPostWording{"Catalog creation error in Post-DB task '",
                                                    "Unexpected error when running a Post-DB task '", false};
constexpr phase_runner::FailureWording kFileWording{"Catalog creation error in file task '",
                                                    "Unexpected error in file task '", true};
constexpr phase_runner::FailureWording kPostFileWording{"Catalog creation error in File Post-DB task '",
                                                        "Unexpected error when running a File Post-DB task '",
                                                        false};

const OpaqueSignpostID& intervalID() {
    static const OpaqueSignpostID id = makeSignpostID(QuorCatalogKitModule::signpostLog());
    return id;
}

// The deferred pre-tasks run in windows of this many core tasks ahead, whatever the size of a chunk:
// what they store lives for about a window, not for the whole chunk.
constexpr std::size_t kPreTaskWindow = 2000;

// One task's work inside its chunk: its own result and those of its secondary follow-up, each with the
// task that answered it (which the coordinator keeps to the end), counted once the chunk is committed.
using PendingResults = std::vector<std::pair<TaskResultPtr, const CoordinatorTask*>>;

struct ChunkedPhase {
    const CoordinatorTaskList& tasks;
    std::string_view intervalName;
    phase_runner::FailureWording wording;
    bool withSecondaryFollowUp;
    // The message and progress published before the task that the counter designates.
    std::function<void(std::size_t counter)> publishBefore;
    // Run before the phase's first task and then before every `kPreTaskWindow`-th, with the index of
    // the task about to run; false stops the phase after the chunk's tasks so far are committed (a
    // cancellation).
    std::function<bool(std::size_t next)> beforeWindow = {};
};

// The secondary database's transaction of one chunk: begun by the chunk's first follow-up, committed
// just before the chunk's own commit, rolled back with a chunk that does not commit. A transaction per
// follow-up wrote and synced the secondary database's log once per task.
class SecondaryChunkTransaction {
public:
    explicit SecondaryChunkTransaction(DatabaseQueue* queue) : _queue(queue) {}
    ~SecondaryChunkTransaction() {
        if (!_transaction)
            return;
        try {
            _queue->inDatabase([&](Database&) { _transaction.reset(); });
        } catch (...) {
            reportSwallowedDatabaseFailure("rolling back the secondary database's chunk");
        }
    }
    SecondaryChunkTransaction(const SecondaryChunkTransaction&) = delete;
    SecondaryChunkTransaction& operator=(const SecondaryChunkTransaction&) = delete;

    // Runs `body` on the secondary database inside the chunk's transaction.
    template <typename Body>
    void run(Body&& body) {
        _queue->inDatabase([&](Database& db) {
            if (!_transaction)
                _transaction.emplace(db, TransactionKind::deferred);
            body(db);
        });
    }

    // A failed commit is rolled back and thrown.
    void commit() {
        if (!_transaction)
            return;
        _queue->inDatabase([&](Database&) {
            auto& transaction = *_transaction;
            try {
                transaction.commit();
            } catch (...) {
                _transaction.reset();
                throw;
            }
            _transaction.reset();
        });
    }

private:
    DatabaseQueue* _queue;
    std::optional<Transaction> _transaction;
};

// True for a follow-up of one database task whose one write is its last statement: SQLite undoes that
// statement when it fails and nothing of the follow-up runs after it, so a savepoint around it would
// only copy every page the statement changes into its journal first.
bool writesOneStatement(const CoordinatorTaskList& followUp) {
    if (followUp.size() != 1)
        return false;
    const auto* task = followUp.front()->asDatabaseTask();
    return task && task->writesOneStatement();
}

// Runs the secondary follow-up of a task on the secondary database in one savepoint of the chunk's
// transaction (none for a follow-up that writes one statement); each follow-up task in its own frame.
// Throws the first failure after taking back what the follow-up filed and rolling it back whole, so
// the asking task fails and is rolled back as well: nothing of a failed task remains in either
// database.
void runFollowUp(const CoordinatorTaskList& followUp, SecondaryChunkTransaction& secondary,
                 CoordinatorTaskContext& context, ConversionCoordinator& coordinator,
                 PendingResults& pending) {
    secondary.run([&](Database& db) {
        std::optional<Savepoint> followUpSavepoint;
        if (!writesOneStatement(followUp))
            followUpSavepoint.emplace(db);
        // The follow-ups' results go after what is pending (dropped again when one throws), and what
        // each kept into one record in their order, taken back newest first.
        const std::size_t pendingBefore = pending.size();
        TaskFilings filed;
        try {
            TaskFilings step;
            for (const auto& task : followUp) {
                if (auto* runnable = task->asRunnable()) {
                    pending.emplace_back(runnable->run(context, coordinator), task.get());
                } else if (auto* databaseTask = task->asDatabaseTask()) {
                    pending.emplace_back(
                        database_task_frame::run(*databaseTask, db, context, coordinator, step), task.get());
                    filed.append(std::move(step));
                }
            }
            if (followUpSavepoint)
                followUpSavepoint->release();
        } catch (...) {
            pending.resize(pendingBefore);
            filed.takeBack("secondary database follow-up");
            throw;
        }
    });
}

// The rows inserted, updated or deleted on the connection since it opened (rolled-back work included):
// the measure of how much a chunk has done.
std::int64_t rowsChanged(const Database& db) {
    return sqlite3_total_changes64(db.handle());
}

// Turns SQLite's automatic checkpoints off on the write connections while the phases run, and back
// to SQLite's default afterwards (before the creator's close, or on any early way out). Each automatic
// checkpoint copies the pages of the log into the catalog again while the log keeps growing; one
// checkpoint at the end copies each page once. A connection that refuses only loses the speed-up.
class AutoCheckpointPause {
public:
    explicit AutoCheckpointPause(const CreatorDatabases& databases) : _databases(databases) { set(0); }
    ~AutoCheckpointPause() { restore(); }
    AutoCheckpointPause(const AutoCheckpointPause&) = delete;
    AutoCheckpointPause& operator=(const AutoCheckpointPause&) = delete;

    void restore() {
        if (std::exchange(_restored, true))
            return;
        set(kSQLiteDefaultPages);
    }

private:
    static constexpr int kSQLiteDefaultPages = 1000;

    void set(int pages) noexcept {
        for (const auto& queue : {_databases.main, _databases.secondary}) {
            if (!queue)
                continue;
            try {
                queue->inDatabase([pages](Database& db) {
                    db.execute("PRAGMA wal_autocheckpoint = " + std::to_string(pages));
                });
            } catch (const std::exception& failure) {
                QUOR_CATALOG_LOG(LogLevel::warning, kOperation, "Cannot set the automatic checkpoint: {}",
                                 failure.what());
            }
        }
    }

    CreatorDatabases _databases;
    bool _restored = false;
};

} // namespace

void ConversionCoordinator::runAllTasks(DatabaseCatalogCreator& creator, CoordinatorTaskContext& context,
                                        const Observer<CatalogCreationState>& stateObservable,
                                        CatalogCreatorResult& creatorResult) {
    const auto& log = QuorCatalogKitModule::signpostLog();

    // 1. Open.
    CreatorDatabases databases;
    try {
        databases = creator.openDatabases();
    } catch (...) {
        const auto error = std::current_exception();
        const auto description = phase_runner::localizedDescription(error);
        QUOR_CATALOG_LOG(LogLevel::error, kOperation, "Failed to open database because of error {}",
                         description);
        // Nothing can be written without the catalog: the run fails.
        throw run_ending::failureOf(error).value_or(RunEndingFailure(description));
    }
    if (!databases.main) {
        QUOR_CATALOG_LOG(LogLevel::error, kOperation, "Failed to open database because of unknonwn error");
        throw RunEndingFailure("The destination database could not be opened");
    }
    AutoCheckpointPause checkpointPause(databases);

    // 2. Count.
    const std::size_t preCount = _concurrentPreTasks.size();
    const std::size_t total = preCount + _coreTasks.size() + _postTasks.size() + _postFileTasks.size();
    const std::size_t fileTotal = _fileTasks.size() + _postFileTasks.size();
    std::atomic<std::size_t> counter{0};
    auto fraction = [](std::size_t numerator, std::size_t denominator) {
        return denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator);
    };

    // 3. Pre-tasks. Those that feed only tasks filed after them wait for the first chunk that may reach
    // those tasks: what they store then lives for about a chunk, not for the whole export.
    std::vector<std::shared_ptr<ConcurrentCoordinatorTask>> upFront;
    std::vector<std::pair<std::size_t, std::shared_ptr<ConcurrentCoordinatorTask>>> deferred;
    for (std::size_t i = 0; i < _concurrentPreTasks.size(); ++i) {
        const auto& task = _concurrentPreTasks[i];
        if (task->feedsLaterTasksOnly())
            deferred.emplace_back(i < _preTaskCorePositions.size() ? _preTaskCorePositions[i] : 0, task);
        else
            upFront.push_back(task);
    }
    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all Concurrent Pre Tasks ({})",
                     preCount);
    QuorCatalogKitModule::signpostEvent("Running Concurrent Pre Tasks");
    // Pre-tasks, up front or deferred, show one message and log their failures alike.
    auto runPreTasks = [&](const std::vector<std::shared_ptr<ConcurrentCoordinatorTask>>& tasks) {
        return phase_runner::runConcurrentPreTasks(
            *this, tasks, context, creatorResult, counter,
            [&](std::size_t finished) {
                phase_runner::publish(
                    stateObservable, PREPARING_DB_MESSAGE,
                    creator.databaseOperationsProgressStep().progress(fraction(finished, total)));
            },
            [](const CoordinatorTask& task, std::exception_ptr error) {
                phase_runner::logTaskFailure(task, error, kPreWording);
            },
            kPreWording);
    };
    const bool preTasksRan = runPreTasks(upFront);
    if (!preTasksRan)
        return;
    // The deferred pre-tasks filed before the core task `limit`, the others waiting; false when a
    // cancellation stopped them. They are pre-tasks as the others: same message, same failures.
    std::size_t nextDeferred = 0;
    auto runDeferredBefore = [&](std::size_t limit) {
        std::vector<std::shared_ptr<ConcurrentCoordinatorTask>> batch;
        while (nextDeferred < deferred.size() && deferred[nextDeferred].first < limit)
            batch.push_back(deferred[nextDeferred++].second);
        if (batch.empty())
            return true;
        return runPreTasks(batch);
    };

    // The chunked database phase: one unit of work on the write connection.
    auto runChunked = [&](const ChunkedPhase& phase, DatabaseQueue& queue) -> std::exception_ptr {
        try {
            queue.inDatabase([&](Database& db) {
                const auto& tasks = phase.tasks;
                std::size_t i = 0;
                std::size_t nextWindow = 0;
                bool stopped = false;
                // False when the phase stops before task `i`.
                const auto windowAllows = [&] {
                    if (!phase.beforeWindow || i < nextWindow)
                        return true;
                    nextWindow = i + kPreTaskWindow;
                    return phase.beforeWindow(i);
                };
                // One list for every chunk's results: a chunk of thousands of tasks would grow a new
                // one through a dozen copies.
                PendingResults pending;
                while (i < tasks.size()) {
                    if (isCancelled())
                        return;
                    if (!windowAllows())
                        return;
                    Transaction transaction(db, TransactionKind::deferred);
                    SecondaryChunkTransaction secondaryTransaction(databases.secondary.get());
                    pending.clear();
                    TaskFilings filings;
                    const std::int64_t changesAtStart = rowsChanged(db);
                    const std::size_t end = std::min(tasks.size(), i + maximumTasksPerCommit);
                    while (i < end) {
                        if (isCancelled())
                            break;
                        if (!windowAllows()) {
                            stopped = true;
                            break;
                        }
                        const auto& task = tasks[i++];
                        if (log.isEnabled())
                            signpostBegin(log, phase.intervalName, intervalID(), task->description());
                        phase.publishBefore(counter.load());
                        try {
                            // The list holds the task: its kind's pointer needs no count of its own.
                            if (auto* runnable = task->asRunnable()) {
                                pending.emplace_back(runnable->run(context, *this), task.get());
                            } else if (auto* databaseTask = task->asDatabaseTask()) {
                                PendingResults taskResults;
                                // A follow-up that fails rolls its asking task back: it runs before
                                // the task's savepoint is released.
                                database_task_frame::BeforeRelease followUp;
                                if (phase.withSecondaryFollowUp && databases.secondary)
                                    followUp = [&](const TaskResultPtr&) {
                                        if (auto followUpTasks = task->secondaryDatabaseTasks(*this))
                                            runFollowUp(*followUpTasks, secondaryTransaction, context, *this,
                                                        taskResults);
                                    };
                                auto taskResult = database_task_frame::run(*databaseTask, db, context, *this,
                                                                           filings, followUp);
                                pending.emplace_back(std::move(taskResult), task.get());
                                pending.insert(pending.end(), taskResults.begin(), taskResults.end());
                            }
                        } catch (...) {
                            // A full or failing catalog rolls the chunk back and ends the run.
                            run_ending::throwIfRunEnding(std::current_exception());
                            phase_runner::recordTaskFailure(creatorResult, *task, std::current_exception(),
                                                            phase.wording, source());
                        }
                        counter.fetch_add(1);
                        if (log.isEnabled())
                            signpostEnd(log, phase.intervalName, intervalID(), task->description());
                        if (rowsChanged(db) - changesAtStart >= static_cast<std::int64_t>(rowsPerCommit))
                            break;
                    }
                    QuorCatalogKitModule::signpostEvent("Committing chunk");
                    // The follow-ups' rows go first: a failed commit of them rolls the chunk back too.
                    secondaryTransaction.commit();
                    transaction.commit(); // a failed commit is rolled back and thrown
                    for (const auto& [taskResult, answering] : pending) {
                        if (taskResult)
                            phase_runner::addTaskResult(creatorResult, *taskResult, *answering, source());
                    }
                    if (stopped)
                        return;
                }
            });
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    };
    // A phase that stopped (a chunk that could not commit, a task that met a full or failing
    // catalog) left the rest of its tasks unwritten: the run fails with the phase's error.
    auto phaseFailed = [&](std::exception_ptr error, std::string_view logText, const std::string& issueName) {
        if (!error)
            return;
        const auto description = phase_runner::localizedDescription(error);
        QUOR_CATALOG_LOG(LogLevel::error, kOperation, "{}{}", logText, description);
        QUOR_CATALOG_LOG(LogLevel::error, kOperation, "{} stopped the run", issueName);
        throw run_ending::failureOf(error).value_or(RunEndingFailure(description));
    };

    // 4. Core tasks.
    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all DB Tasks ({})",
                     _coreTasks.size());
    QuorCatalogKitModule::signpostEvent("Running DB Tasks");
    // What stops the deferred pre-tasks (an observer that throws, a failure that ends the run) leaves
    // the runner as it would from the pre-task phase, not as a failure of the core tasks.
    std::exception_ptr preTaskError;
    const auto coreError = runChunked(
        {_coreTasks, "Running DB Task", kCoreWording, true,
         [&](std::size_t n) {
             phase_runner::publish(stateObservable, WRITING_DB_MESSAGE,
                                   creator.databaseOperationsProgressStep().progress(fraction(n, total)));
         },
         [&](std::size_t next) {
             // Every task of the window starting at `next` may need what they store.
             try {
                 return runDeferredBefore(next + kPreTaskWindow);
             } catch (...) {
                 preTaskError = std::current_exception();
                 return false;
             }
         }},
        *databases.main);
    if (preTaskError)
        std::rethrow_exception(preTaskError);
    phaseFailed(coreError, "Unexpected error in Core task sequence: ", "Core task sequence");
    // 5.
    if (isCancelled())
        return;
    // What the core tasks left for the later phases.
    if (!runDeferredBefore(std::numeric_limits<std::size_t>::max()))
        return;

    // 6. Post tasks.
    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all DB Post Tasks ({})",
                     _postTasks.size());
    QuorCatalogKitModule::signpostEvent("Running DB Post Tasks");
    counter = preCount + _coreTasks.size();
    phaseFailed(runChunked({_postTasks, "Running Post-DB Task", kPostWording, false,
                            [&](std::size_t n) {
                                phase_runner::publish(
                                    stateObservable, POST_TASKS_MESSAGE,
                                    creator.databaseOperationsProgressStep().progress(fraction(n, total)));
                            }},
                           *databases.main),
                "Unexpected error in Post-DB Task sequence: ", "Post-DB Task sequence");
    // 7.
    if (isCancelled())
        return;

    // 8. File tasks.
    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all File Tasks ({})",
                     _fileTasks.size());
    QuorCatalogKitModule::signpostEvent("Running File Tasks");
    signpostBegin(log, "Running File Tasks", intervalID());
    for (std::size_t i = 0; i < _fileTasks.size(); ++i) {
        if (isCancelled())
            break;
        const auto& task = _fileTasks[i];
        phase_runner::publish(stateObservable,
                              fillLocalizedFormat(COPYING_FILES_MESSAGE,
                                                  {std::to_string(i + 1), std::to_string(_fileTasks.size())}),
                              creator.fileOperationsProgressStep().progress(fraction(i, fileTotal)));
        // A copy that failed withdraws what the rows counted for it: those objects have no file.
        const auto withdrawCarried = [&] {
            if (const auto copy = std::dynamic_pointer_cast<FileKitCopyItemTask>(task)) {
                for (const auto& [type, count] : copy->carriedObjects)
                    creatorResult.withdrawConverted(type, count);
            }
        };
        try {
            if (auto taskResult = task->run(context, *this)) {
                phase_runner::addTaskResult(creatorResult, *taskResult, *task, source());
                if (!taskResult->success())
                    withdrawCarried();
            }
        } catch (...) {
            const auto error = std::current_exception();
            // What the copy was writing is what the photographer is told the full disk stopped.
            run_ending::throwIfRunEnding(error, task->subject(source()));
            withdrawCarried();
            phase_runner::recordTaskFailure(creatorResult, *task, error, kFileWording, source());
        }
    }
    signpostEnd(log, "Running File Tasks", intervalID());

    // 9. Post-file tasks (announced also after a cancellation; the first check then ends them).
    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all  Post File Tasks ({})",
                     _postFileTasks.size());
    QuorCatalogKitModule::signpostEvent("Running DB Post Tasks");
    counter = _fileTasks.size();
    phaseFailed(runChunked({_postFileTasks, "Running File Post-DB Task", kPostFileWording, false,
                            [&](std::size_t n) {
                                phase_runner::publish(
                                    stateObservable,
                                    fillLocalizedFormat(POST_TASKS_MESSAGE,
                                                        {std::to_string(n + 1), std::to_string(fileTotal)}),
                                    creator.fileOperationsProgressStep().progress(fraction(n, fileTotal)));
                            }},
                           *databases.main),
                "Unexpected error in File Post-DB Task sequence: ", "Post-DB FIle Task sequence");

    // 10. Close.
    if (isCancelled())
        return;
    checkpointPause.restore();
    creator.closeDatabases();
}

} // namespace quor
