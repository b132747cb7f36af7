#include "catalog-library/Catalogs/Conversion/PhaseRunnerSupport.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/QuorCatalogKit.h"
#include "platform/Dispatch/Dispatch.h"

#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace quor::phase_runner {

std::string localizedDescription(std::exception_ptr error) {
    return describe(std::move(error));
}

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
                       const FailureWording& wording, bool log) {
    std::string name;
    std::string description;
    const auto creatorError = errorAs<CatalogCreatorError>(error);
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
        description = localizedDescription(error);
        if (log)
            QUOR_CATALOG_LOG(LogLevel::error, "runAllTasks(creator:context:stateObservable:creatorResult:)",
                             "{}{}': {}", wording.otherErrorText, name,
                             wording.localizedErrorText ? description : plainDescription(error));
    }
    result.addIssue(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed(),
                    CatalogObjectProxy::taskError(std::move(name), std::move(description)));
}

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
    DispatchSemaphore semaphore(static_cast<long>(ConversionCoordinator::MAXIMUM_CONCURRENT_TASKS));
    std::mutex failuresMutex;
    std::vector<std::pair<std::shared_ptr<ConcurrentCoordinatorTask>, std::exception_ptr>> failures;

    bool cancelled = false;
    // A progress observer that throws ends the submissions, but the blocks already queued use this
    // frame's locals: they are waited for before the error leaves.
    struct WaitOnExit {
        DispatchGroup& group;
        ~WaitOnExit() {
            if (std::uncaught_exceptions() > 0)
                group.wait();
        }
    } waitOnExit{group};
    for (const auto& task : tasks) {
        if (coordinator.isCancelled()) {
            cancelled = true;
            break;
        }
        beforeSubmission(finished.load());
        semaphore.wait();
        group.enter();
        // Every captured object outlives the block: the runner waits for the group below.
        queue.async([&, task] {
            if (log.isEnabled())
                signpostBegin(log, "Running Concurrent Pre Task", intervalID, task->description());
            try {
                task->run(context, coordinator);
                finished.fetch_add(1);
            } catch (...) {
                auto error = std::current_exception();
                logFailure(*task, error);
                std::lock_guard lock(failuresMutex);
                failures.emplace_back(task, error);
            }
            if (log.isEnabled())
                signpostEnd(log, "Running Concurrent Pre Task", intervalID, task->description());
            semaphore.signal();
            group.leave();
        });
    }
    group.wait();
    signpostEnd(log, "Running Concurrent Pre Task Measure", intervalID);
    for (const auto& failure : failures)
        run_ending::throwIfRunEnding(failure.second);
    for (const auto& [task, error] : failures)
        recordTaskFailure(result, *task, error, wording, false);
    return !cancelled;
}

} // namespace quor::phase_runner
