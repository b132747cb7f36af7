// The phase runner of file-only writers: the five task lists one after another without any database
// (pre-tasks at most 5 at a time), a state before every task, every failure recorded as an issue.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/PhaseRunnerSupport.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "core/Localization/Localized.h"

#include <atomic>

namespace quor {
namespace {

constexpr std::string_view kOperation = "runAllTasks(creator:context:stateObservable:creatorResult:)";

// Failures are logged in two lines (the runner's own text with the task, then the error) before the
// issue is recorded; the wording below only serves failedToRunTask's name and reason in the issue.
constexpr phase_runner::FailureWording kWording{"", "", true};

} // namespace

void ConversionCoordinator::runAllTasks(FileBasedCatalogCreator& creator, CoordinatorTaskContext& context,
                                        const Observer<CatalogCreationState>& stateObservable,
                                        CatalogCreatorResult& creatorResult) {
    const std::size_t preCount = _concurrentPreTasks.size();
    const std::size_t total = preCount + _coreTasks.size() + _postTasks.size() + _postFileTasks.size();
    const std::size_t fileCount = _fileTasks.size();
    std::atomic<std::size_t> counter{0};
    auto preparation = [&](std::size_t numerator) {
        return creator.filePreparationProgressStep().progress(
            total == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(total));
    };

    // Pre-tasks.
    const std::string warmingUp =
        localized("FileExport.WarmingUp", "Progress message: the file export is warming up");
    const bool preTasksRan = phase_runner::runConcurrentPreTasks(
        *this, _concurrentPreTasks, context, creatorResult, counter,
        [&](std::size_t finished) {
            phase_runner::publish(stateObservable, warmingUp, preparation(finished));
        },
        [](const CoordinatorTask&, std::exception_ptr error) {
            QUOR_CATALOG_LOG(LogLevel::error, kOperation, "Unexpected error when running a pre task: {}",
                             phase_runner::plainDescription(error));
        },
        kWording);
    if (!preTasksRan)
        return;

    // One sequential phase; false when it stopped on a cancellation.
    auto runPhase = [&](const auto& tasks, std::string_view failureText, const auto& publishBefore) {
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            if (isCancelled())
                return false;
            const auto& task = tasks[i];
            publishBefore(i);
            auto* runnable = task->asRunnable();
            if (!runnable)
                continue;
            try {
                if (auto taskResult = runnable->run(context, *this))
                    phase_runner::addTaskResult(creatorResult, *taskResult, *task, source());
            } catch (...) {
                auto error = std::current_exception();
                QUOR_CATALOG_LOG(LogLevel::error, kOperation, "{}{}", failureText, task->description());
                QUOR_CATALOG_LOG(LogLevel::error, kOperation, "{}", phase_runner::plainDescription(error));
                // A full or read-only destination fails every later copy as well: the run ends here.
                run_ending::throwIfRunEnding(error);
                phase_runner::recordTaskFailure(creatorResult, *task, error, kWording, source(), false);
            }
        }
        return true;
    };

    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all Core Tasks ({})",
                     _coreTasks.size());
    const std::string writing =
        localized("FileExport.Writing", "Progress message: the file export is running some tasks on disk");
    if (!runPhase(_coreTasks, "Error in run for task ", [&](std::size_t i) {
            phase_runner::publish(stateObservable, writing, preparation(preCount + i));
        }))
        return;

    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all  Post Tasks ({})",
                     _postTasks.size());
    const std::string wrappingUp =
        localized("FileExport.WrappingUp", "Progress message: the file export is wrapping up");
    if (!runPhase(_postTasks, "Error in run for post task ", [&](std::size_t i) {
            phase_runner::publish(stateObservable, wrappingUp, preparation(preCount + _coreTasks.size() + i));
        }))
        return;

    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all File Tasks ({})", fileCount);
    const std::string copying =
        localized("FileExport.CopyingFiles",
                  "Progress message: the file export is copying files; the progress indicates "
                  "the count of files. Takes 2 %d parameters.");
    if (!runPhase(_fileTasks, "Error in run for file task ", [&](std::size_t i) {
            phase_runner::publish(
                stateObservable,
                fillLocalizedFormat(copying, {std::to_string(i + 1), std::to_string(fileCount)}),
                creator.fileOperationsProgressStep().progress(static_cast<double>(i) /
                                                              static_cast<double>(fileCount)));
        }))
        return;

    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all  Post File Tasks ({})",
                     _postFileTasks.size());
    runPhase(_postFileTasks, "Error in run for postfile task ", [&](std::size_t i) {
        phase_runner::publish(stateObservable, wrappingUp,
                              preparation(preCount + _coreTasks.size() + _postTasks.size() + i));
    });
}

} // namespace quor
