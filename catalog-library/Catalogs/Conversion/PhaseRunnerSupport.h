#pragma once

// What the two phase runners of the ConversionCoordinator share: error texts, the task-failure rule
// (a log line and a taskError issue), the states they publish and the concurrent pre-task phase.

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "core/Reactive/Observable.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class CatalogCreatorResult;
class ConversionCoordinator;
class SourceCatalog;

namespace phase_runner {

// The error's translated description (errorDescription() of the library's errors, else what()).
std::string localizedDescription(std::exception_ptr error);
// The error's plain text (what()).
std::string plainDescription(std::exception_ptr error);

// How a phase words its failures.
struct FailureWording {
    std::string_view creatorErrorText; // followed by the name, "': " and the reason
    std::string_view otherErrorText;   // followed by the task's description, "': " and the error text
    bool localizedErrorText;           // whether the error text is the localized description
};

// Logs one failed task at error level with the phase's wording.
void logTaskFailure(const CoordinatorTask& task, std::exception_ptr error, const FailureWording& wording);
// Logs one failed task at error level with the phase's wording and records the issue: named after
// failedToRunTask's name and reason, or the task's description and the error's localized description,
// and naming what the task writes (its subject in `source`).
void recordTaskFailure(CatalogCreatorResult& result, const CoordinatorTask& task, std::exception_ptr error,
                       const FailureWording& wording, const SourceCatalog& source, bool log = true);
// Adds a task's result to the run's; one that failed names what the task writes (its subject in
// `source`).
void addTaskResult(CatalogCreatorResult& result, const TaskResult& taskResult, const CoordinatorTask& task,
                   const SourceCatalog& source);

void publish(const Observer<CatalogCreationState>& observer, const std::string& message, double progress);

// Runs `tasks` (pre-tasks) on the concurrent queue "io.quor.concurrentTasks", at most 5 at a time, in list
// order of submission; a long list is submitted in runs of consecutive tasks (at most 64), a short one
// task by task. `beforeSubmission(finishedSoFar)` publishes before each submission. Stops
// submitting (and a run stops before its next task) when the coordinator is cancelled, and always waits for
// the submitted tasks before it returns; their failures (logged by `logFailure` on the queue) are recorded as
// issues afterwards. Successful pre-task results are dropped. Returns false when it stopped because of a
// cancellation; throws RunEndingFailure when a task met a failure that ends the run.
bool runConcurrentPreTasks(ConversionCoordinator& coordinator,
                           const std::vector<std::shared_ptr<ConcurrentCoordinatorTask>>& tasks,
                           CoordinatorTaskContext& context, CatalogCreatorResult& result,
                           std::atomic<std::size_t>& finished,
                           const std::function<void(std::size_t)>& beforeSubmission,
                           const std::function<void(const CoordinatorTask&, std::exception_ptr)>& logFailure,
                           const FailureWording& wording);

} // namespace phase_runner
} // namespace quor
