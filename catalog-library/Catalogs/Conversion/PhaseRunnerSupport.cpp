/*
 * Turns a task's exception into log lines and recorded issues, and runs pre-tasks in parallel
 * blocks. The blocks of runConcurrentPreTasks log a failure through the caller's callback and keep
 * its exception in a list guarded by a mutex. Once the group is done, the calling thread passes
 * these exceptions to recordTaskFailure with logging off, so that function does not log them
 * again. The wait must come before the list is read, because the blocks use the runner's locals by
 * reference.
 */
#include "catalog-library/Catalogs/Conversion/PhaseRunnerSupport.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/QuorCatalogKit.h"
#include "platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace quor::phase_runner {

std::string localizedDescription(std::exception_ptr error) {
    return describe(std::move(error));
}

// An exception_ptr gives up its text only by being thrown again and caught. It must not be null,
// as std::rethrow_exception requires.
std::string plainDescription(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void recordTaskFailure(CatalogCreatorResult& result, const CoordinatorTask& task, std::exception_ptr error,
                       const FailureWording& wording, const SourceCatalog& source, bool log) {
    std::string name;
    std::string description;
    const auto creatorError = errorAs<CatalogCreatorError>(error);
    // A CatalogCreatorError with another code is treated like a foreign error: the task's own
    // description names it.
    const bool failedTask =
        creatorError && creatorError->code() == CatalogCreatorError::Code::failedToRunTask;
    if (failedTask) {
        name = creatorError->name();
        description = creatorError->reason();
        if (log)
            QUOR_CATALOG_LOG(LogLevel::error, "runAllTasks(creator:context:stateObservable:creatorResult:)",
                             "{}{}': {}", wording.creatorErrorText, name, description);
    } else {
        name = task.description();
        // The issue takes the localized text even when the wording asks for plain text in the log
        // line.
        description = localizedDescription(error);
        if (log)
            QUOR_CATALOG_LOG(LogLevel::error, "runAllTasks(creator:context:stateObservable:creatorResult:)",
                             "{}{}': {}", wording.otherErrorText, name,
                             wording.localizedErrorText ? description : plainDescription(error));
    }
    // Last, because name and description are moved from here and the log lines above still need
    // them.
    result.addTaskFailure(task.subject(source), std::move(name), std::move(description));
}

void addTaskResult(CatalogCreatorResult& result, const TaskResult& taskResult, const CoordinatorTask& task,
                   const SourceCatalog& source) {
    // Only a failure is named: a success would pay for a subject nothing reads.
    result.addTaskResult(taskResult, taskResult.success() ? std::nullopt : task.subject(source));
}

// Chooses its texts as recordTaskFailure does but takes no result, so the issue has to be recorded
// separately.
void logTaskFailure(const CoordinatorTask& task, std::exception_ptr error, const FailureWording& wording) {
    if (const auto e = errorAs<CatalogCreatorError>(error);
        e && e->code() == CatalogCreatorError::Code::failedToRunTask) {
        QUOR_CATALOG_LOG(LogLevel::error, "runAllTasks(creator:context:stateObservable:creatorResult:)",
                         "{}{}': {}", wording.creatorErrorText, e->name(), e->reason());
        return;
    }
    QUOR_CATALOG_LOG(LogLevel::error, "runAllTasks(creator:context:stateObservable:creatorResult:)",
                     "{}{}': {}", wording.otherErrorText, task.description(),
                     wording.localizedErrorText ? localizedDescription(error) : plainDescription(error));
}

void publish(const Observer<CatalogCreationState>& observer, const std::string& message, double progress) {
    CatalogCreationState state;
    state.message = message;
    state.mainProgress = progress;
    observer.onNext(state);
}

bool runConcurrentPreTasks(ConversionCoordinator& coordinator,
                           const std::vector<std::shared_ptr<ConcurrentCoordinatorTask>>& tasks,
                           CoordinatorTaskContext& context, CatalogCreatorResult& result,
                           std::atomic<std::size_t>& finished,
                           const std::function<void(std::size_t)>& beforeSubmission,
                           const std::function<void(const CoordinatorTask&, std::exception_ptr)>& logFailure,
                           const FailureWording& wording) {
    const auto& log = QuorCatalogKitModule::signpostLog();
    static const OpaqueSignpostID intervalID = makeSignpostID(QuorCatalogKitModule::signpostLog());
    signpostBegin(log, "Running Concurrent Pre Task Measure", intervalID);

    DispatchQueue queue("io.quor.concurrentTasks", DispatchQueue::Attributes::concurrent);
    DispatchGroup group;
    // Limits the blocks in flight, not the tasks: a block keeps its slot until its whole run is
    // done.
    DispatchSemaphore semaphore(static_cast<long>(ConversionCoordinator::MAXIMUM_CONCURRENT_TASKS));
    std::mutex failuresMutex;
    std::vector<std::pair<std::shared_ptr<ConcurrentCoordinatorTask>, std::exception_ptr>> failures;

    std::atomic<bool> cancelled = false;
    // A progress observer that throws ends the submissions, but the blocks already queued use this
    // frame's locals: they are waited for before the error leaves.
    struct WaitOnExit {
        DispatchGroup& group;
        ~WaitOnExit() {
            // True while a throw unwinds this frame; the normal path has its own wait below. Being
            // declared after the group, semaphore, mutex and list, this object is destroyed before
            // them, so they outlive the blocks.
            if (std::uncaught_exceptions() > 0)
                group.wait();
        }
    } waitOnExit{group};
    // A long list goes in runs of consecutive tasks, one block each: a block per task of a few
    // microseconds cost the submitting thread a wake-up and a wait for a slot per task, more than
    // the task itself. A short list keeps a block per task (the same concurrency, the same
    // publications).
    const std::size_t run =
        std::clamp<std::size_t>(tasks.size() / (ConversionCoordinator::MAXIMUM_CONCURRENT_TASKS * 8), 1, 64);
    // With a limit of 5 the divisor is 40: 39 tasks give 0, raised to runs of 1; 400 give 40 runs
    // of 10; 10,000 give 250, cut to 64, so 157 runs, the last with 16 tasks.
    for (std::size_t first = 0; first < tasks.size(); first += run) {
        if (coordinator.isCancelled()) {
            cancelled = true;
            break;
        }
        // Called before the slot and the group are taken, so a throw here leaves no enter()
        // without its leave(). The count leaves out failed tasks.
        beforeSubmission(finished.load());
        semaphore.wait();
        group.enter();
        const std::size_t end = std::min(tasks.size(), first + run);
        // Every captured object outlives the block: the runner waits for the group below.
        queue.async([&, first, end] {
            // A block's first task runs even if the cancellation came while the block was queued;
            // the check starts with the second.
            for (std::size_t i = first; i < end; ++i) {
                // A cancellation stops the rest of the run as it stops the submissions.
                if (i > first && coordinator.isCancelled()) {
                    cancelled = true;
                    break;
                }
                const auto& task = tasks[i];
                if (log.isEnabled())
                    signpostBegin(log, "Running Concurrent Pre Task", intervalID, task->description());
                // Catching per task lets the rest of the run go on after a failure and still reach
                // signal() and leave().
                try {
                    task->run(context, coordinator);
                    finished.fetch_add(1);
                } catch (...) {
                    auto error = std::current_exception();
                    // Called outside the lock, so several blocks may be in the callback at once.
                    logFailure(*task, error);
                    std::lock_guard lock(failuresMutex);
                    failures.emplace_back(task, error);
                }
                if (log.isEnabled())
                    signpostEnd(log, "Running Concurrent Pre Task", intervalID, task->description());
            }
            semaphore.signal();
            // Must follow signal(): once the group is empty, the waiting thread may return and
            // destroy the semaphore.
            group.leave();
        });
    }
    group.wait();
    signpostEnd(log, "Running Concurrent Pre Task Measure", intervalID);
    // A separate pass before any recording: if one failure ends the run, none of them becomes an
    // issue.
    for (const auto& failure : failures)
        run_ending::throwIfRunEnding(failure.second);
    for (const auto& [task, error] : failures)
        recordTaskFailure(result, *task, error, wording, coordinator.source(), false);
    // Still true if the cancellation came after the last submission and cut no run short, since no
    // task was skipped.
    return !cancelled.load();
}

} // namespace quor::phase_runner
