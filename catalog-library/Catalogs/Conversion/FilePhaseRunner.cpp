// The phase runner of file-only writers: the five task lists one after another without any database
// (pre-tasks at most 5 at a time, the copies of the file tasks just ahead of the running one made on a
// few workers), a state before every task, every failure recorded as an issue.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/PhaseRunnerSupport.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quor {
namespace {

constexpr std::string_view kOperation = "runAllTasks(creator:context:stateObservable:creatorResult:)";

// The file tasks just ahead of the running one, prepared by a few workers (each copy made into a file
// without a name), so that the copying of many small files is spread over several cores while the
// names, the report, the progress and every failure stay in the tasks' order: the running task only
// names its prepared copy. At most `kAhead` tasks beyond the running one are prepared or being
// prepared; whatever is prepared when the phase ends (finished, cancelled or failed) is dropped,
// nothing of it left.
class FileTasksAhead {
public:
    using Tasks = std::vector<std::shared_ptr<FileBasedCoordinatorTask>>;

    FileTasksAhead(const Tasks& tasks, ConversionCoordinator& coordinator)
        : _tasks(tasks), _coordinator(coordinator), _state(tasks.size(), State::waiting),
          _queue("io.quor.fileTasksAhead", DispatchQueue::Attributes::concurrent) {
        for (int i = 0; i < kWorkers; ++i) {
            _group.enter();
            _queue.async([this] {
                work();
                _group.leave();
            });
        }
    }
    FileTasksAhead(const FileTasksAhead&) = delete;
    FileTasksAhead& operator=(const FileTasksAhead&) = delete;

    ~FileTasksAhead() {
        {
            std::lock_guard lock(_mutex);
            _stopped = true;
        }
        _changed.notify_all();
        _group.wait();
        for (std::size_t i = _running; i < _next && i < _tasks.size(); ++i)
            if (_state[i] == State::prepared)
                _tasks[i]->dropPrepared();
    }

    // Before task `i` runs, in order: it is either prepared by now (waiting for the worker at it) or
    // kept from the workers.
    void before(std::size_t i) {
        std::unique_lock lock(_mutex);
        _running = i;
        _paused = false;
        if (_next <= i)
            _next = i + 1;
        _changed.wait(lock, [&] { return _state[i] != State::preparing; });
        lock.unlock();
        _changed.notify_all();
    }

    // Drops what the tasks after the running one hold (they are prepared again once the next task
    // runs) and answers whether there was any: a copy that failed for want of room then gets the room
    // a run without anything prepared would have given it.
    bool dropAhead() {
        std::unique_lock lock(_mutex);
        _paused = true;
        _changed.wait(lock, [&] { return _busy == 0; });
        bool dropped = false;
        for (std::size_t i = _running + 1; i < _next; ++i) {
            if (_state[i] == State::prepared) {
                _tasks[i]->dropPrepared();
                dropped = true;
            }
            _state[i] = State::waiting;
        }
        _next = _running + 1;
        return dropped;
    }

private:
    enum class State : std::uint8_t { waiting, preparing, prepared };
    static constexpr int kWorkers = 3;
    static constexpr std::size_t kAhead = 12;

    void work() {
        std::unique_lock lock(_mutex);
        for (;;) {
            _changed.wait(lock, [&] {
                return _stopped || (!_paused && _next < _tasks.size() && _next <= _running + kAhead);
            });
            if (_stopped)
                return;
            const std::size_t i = _next++;
            if (!_tasks[i]->preparesAhead())
                continue;
            _state[i] = State::preparing;
            ++_busy;
            lock.unlock();
            _tasks[i]->prepareAhead(_coordinator);
            lock.lock();
            _state[i] = State::prepared;
            --_busy;
            _changed.notify_all();
        }
    }

    const Tasks& _tasks;
    ConversionCoordinator& _coordinator;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<State> _state;
    std::size_t _running = 0;
    std::size_t _next = 0;
    std::size_t _busy = 0;
    bool _paused = false;
    bool _stopped = false;
    DispatchQueue _queue;
    DispatchGroup _group;
};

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

    // One sequential phase; false when it stopped on a cancellation. `ahead`, when given, prepares the
    // tasks ahead of the running one.
    auto runPhase = [&](const auto& tasks, std::string_view failureText, const auto& publishBefore,
                        FileTasksAhead* ahead = nullptr) {
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            if (isCancelled())
                return false;
            const auto& task = tasks[i];
            publishBefore(i);
            auto* runnable = task->asRunnable();
            if (!runnable)
                continue;
            if (ahead)
                ahead->before(i);
            for (bool again = ahead != nullptr;;) {
                try {
                    if (auto taskResult = runnable->run(context, *this))
                        phase_runner::addTaskResult(creatorResult, *taskResult, *task, source());
                } catch (...) {
                    auto error = std::current_exception();
                    // What the tasks ahead hold may be the room this copy lacked: it runs once more
                    // without them (a task that prepares ahead leaves nothing when it fails).
                    if (again && run_ending::failureText(error) && task->asFileBased() &&
                        task->asFileBased()->preparesAhead() && ahead->dropAhead()) {
                        again = false;
                        continue;
                    }
                    QUOR_CATALOG_LOG(LogLevel::error, kOperation, "{}{}", failureText, task->description());
                    QUOR_CATALOG_LOG(LogLevel::error, kOperation, "{}",
                                     phase_runner::plainDescription(error));
                    // A full or read-only destination fails every later copy as well: the run ends here.
                    run_ending::throwIfRunEnding(error, task->subject(source()));
                    phase_runner::recordTaskFailure(creatorResult, *task, error, kWording, source(), false);
                }
                break;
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
    {
        std::optional<FileTasksAhead> ahead;
        if (fileCount > 1 && _preparesFileTasksAhead)
            ahead.emplace(_fileTasks, *this);
        if (!runPhase(
                _fileTasks, "Error in run for file task ",
                [&](std::size_t i) {
                    phase_runner::publish(
                        stateObservable,
                        fillLocalizedFormat(copying, {std::to_string(i + 1), std::to_string(fileCount)}),
                        creator.fileOperationsProgressStep().progress(static_cast<double>(i) /
                                                                      static_cast<double>(fileCount)));
                },
                ahead ? &*ahead : nullptr))
            return;
    }

    QUOR_CATALOG_LOG(LogLevel::info, kOperation, "Coordinator - Running all  Post File Tasks ({})",
                     _postFileTasks.size());
    runPhase(_postFileTasks, "Error in run for postfile task ", [&](std::size_t i) {
        phase_runner::publish(stateObservable, wrappingUp,
                              preparation(preCount + _coreTasks.size() + _postTasks.size() + i));
    });
}

} // namespace quor
