#include "platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <pthread.h>
#include <thread>
#include <vector>

namespace quor {

namespace {

void reportEscapedException(const std::string& label) {
    try {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[dispatch] a block on \"%s\" threw: %s\n", label.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "[dispatch] a block on \"%s\" threw an unknown exception\n", label.c_str());
    }
}

// One pool of worker threads for every queue. It grows while every worker is busy (up to a high cap)
// so that blocks which wait on groups or semaphores cannot starve the blocks they wait for; idle
// workers stay parked until the process ends, when the pool joins them.
class WorkerPool {
public:
    static WorkerPool& shared() {
        static WorkerPool pool;
        return pool;
    }

    void submit(std::function<void()> task) {
        std::unique_lock lock(_mutex);
        _tasks.push_back(std::move(task));
        // Idle workers that were notified but have not woken yet still count as idle, so compare the
        // waiting tasks with the idle workers: a burst of blocks must not all wait for the same few.
        // Once the pool is stopping its thread list belongs to the destructor joining it.
        if (!_stopping && _tasks.size() > _idle && _threads.size() < maxThreads()) {
            _threads.emplace_back([this] { work(); });
        } else {
            _condition.notify_one();
        }
    }

    void submitAfter(std::chrono::steady_clock::time_point when, std::function<void()> task) {
        std::unique_lock lock(_mutex);
        _timed.emplace(when, std::move(task));
        if (!_stopping && !_timerThread.joinable())
            _timerThread = std::thread([this] { runTimer(); });
        _timerCondition.notify_one();
    }

    ~WorkerPool() {
        // A block still running at exit may submit more; the threads are taken under the lock so that
        // such a submit never grows the list while it is being joined.
        std::vector<std::thread> threads;
        std::thread timerThread;
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
            threads.swap(_threads);
            timerThread.swap(_timerThread);
        }
        _condition.notify_all();
        _timerCondition.notify_all();
        for (auto& t : threads)
            if (t.joinable())
                t.join();
        if (timerThread.joinable())
            timerThread.join();
    }

private:
    static std::size_t maxThreads() {
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        return std::max<std::size_t>(64, cores * 4);
    }

    void work() {
        pthread_setname_np(pthread_self(), "quor.worker");
        std::unique_lock lock(_mutex);
        for (;;) {
            if (_tasks.empty()) {
                if (_stopping)
                    return;
                ++_idle;
                _condition.wait(lock, [this] { return _stopping || !_tasks.empty(); });
                --_idle;
                continue;
            }
            auto task = std::move(_tasks.front());
            _tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
    }

    void runTimer() {
        pthread_setname_np(pthread_self(), "quor.timer");
        std::unique_lock lock(_mutex);
        while (!_stopping) {
            if (_timed.empty()) {
                _timerCondition.wait(lock);
                continue;
            }
            auto first = _timed.begin();
            if (std::chrono::steady_clock::now() < first->first) {
                _timerCondition.wait_until(lock, first->first);
                continue;
            }
            auto task = std::move(first->second);
            _timed.erase(first);
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex _mutex;
    std::condition_variable _condition;
    std::condition_variable _timerCondition;
    std::deque<std::function<void()>> _tasks;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> _timed;
    std::vector<std::thread> _threads;
    std::thread _timerThread;
    std::size_t _idle = 0;
    bool _stopping = false;
};

std::mutex mainExecutorMutex;
std::shared_ptr<Executor> installedMainExecutor;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Queue state

struct DispatchQueue::State : std::enable_shared_from_this<DispatchQueue::State> {
    struct Item {
        std::function<void()> block;
        bool barrier = false;
        // For sync: the waiting caller is told to run its block itself.
        std::mutex* waiterMutex = nullptr;
        std::condition_variable* waiterCondition = nullptr;
        bool* waiterMayRun = nullptr;
    };

    std::string label;
    bool concurrent = false;
    bool isMain = false;
    QualityOfService qos = QualityOfService::unspecified;

    std::mutex mutex;
    std::deque<Item> pending;
    std::size_t running = 0;
    bool exclusiveRunning = false;

    bool exclusive(const Item& item) const { return !concurrent || item.barrier; }

    // Starts every block at the head of the queue whose turn has come. Called with `mutex` held. With
    // `next`, the first plain block to start is handed back there instead of going to the pool: the
    // worker that has just finished a block of this queue runs it itself. A serial queue with a backlog
    // then stays on one worker, where each block handed to the pool woke a parked worker (a system call
    // and a context switch each) only for the finishing worker or the woken one to find nothing to do.
    void startReady(std::function<void()>* next = nullptr, bool* nextExclusive = nullptr) {
        while (!pending.empty()) {
            Item& head = pending.front();
            if (exclusive(head) ? running != 0 : exclusiveRunning)
                return;
            Item item = std::move(head);
            pending.pop_front();
            ++running;
            const bool isExclusive = exclusive(item);
            if (isExclusive)
                exclusiveRunning = true;
            if (item.waiterMayRun) {
                // Notified under the lock: the waiter's stack holds the condition and may unwind as
                // soon as it sees the flag.
                std::lock_guard lock(*item.waiterMutex);
                *item.waiterMayRun = true;
                item.waiterCondition->notify_one();
            } else if (next && !*next) {
                *next = std::move(item.block);
                *nextExclusive = isExclusive;
            } else {
                WorkerPool::shared().submit(
                    [self = shared_from_this(), block = std::move(item.block), isExclusive]() mutable {
                        self->drain(std::move(block), isExclusive);
                    });
            }
            if (isExclusive)
                return;
        }
    }

    // Runs `block` on this worker, then each block of the queue whose turn comes as the one before ends.
    void drain(std::function<void()> block, bool isExclusive) {
        for (;;) {
            runOnWorker(block);
            // Whatever the block holds is let go before the next one starts, outside the lock.
            block = nullptr;
            finish(isExclusive, &block, &isExclusive);
            if (!block)
                return;
        }
    }

    // A block's turn has ended (a sync caller's, or a worker's with `next` to take the next one): the
    // blocks whose turn has come start.
    void finish(bool wasExclusive, std::function<void()>* next = nullptr, bool* nextExclusive = nullptr) {
        std::lock_guard lock(mutex);
        --running;
        if (wasExclusive)
            exclusiveRunning = false;
        startReady(next, nextExclusive);
    }

    void enqueue(Item item) {
        std::lock_guard lock(mutex);
        pending.push_back(std::move(item));
        startReady();
    }

    void runOnWorker(std::function<void()>& block);
};

namespace {
thread_local std::vector<const DispatchQueue::State*> currentQueues;

struct CurrentQueueScope {
    explicit CurrentQueueScope(const DispatchQueue::State* state) { currentQueues.push_back(state); }
    ~CurrentQueueScope() { currentQueues.pop_back(); }
};

// The main queue's blocks run on a private serial queue when no executor is installed.
class FallbackMainExecutor : public Executor {
public:
    FallbackMainExecutor() : _queue("io.quor.main") {}
    void post(std::function<void()> block) override { _queue.async(std::move(block)); }
    bool isCurrentThread() const override { return _queue.isCurrent(); }

private:
    DispatchQueue _queue;
};

std::shared_ptr<Executor> fallbackMainExecutor() {
    static auto executor = std::make_shared<FallbackMainExecutor>();
    return executor;
}
} // namespace

void DispatchQueue::State::runOnWorker(std::function<void()>& block) {
    CurrentQueueScope scope(this);
    try {
        block();
    } catch (...) {
        reportEscapedException(label);
    }
}

// ---------------------------------------------------------------------------------------------------
// Main executor

void setMainExecutor(std::shared_ptr<Executor> executor) {
    std::lock_guard lock(mainExecutorMutex);
    installedMainExecutor = std::move(executor);
}

std::shared_ptr<Executor> mainExecutor() {
    {
        std::lock_guard lock(mainExecutorMutex);
        if (installedMainExecutor)
            return installedMainExecutor;
    }
    return fallbackMainExecutor();
}

void runOnMain(std::function<void()> block) {
    if (auto executor = mainExecutor(); executor->isCurrentThread())
        block();
    else
        DispatchQueue::main().async(std::move(block));
}

struct ManualExecutor::State {
    mutable std::mutex mutex;
    std::condition_variable condition;
    std::deque<std::function<void()>> blocks;
    std::thread::id ownerThread = std::this_thread::get_id();
};

ManualExecutor::ManualExecutor() : _state(std::make_shared<State>()) {}

void ManualExecutor::post(std::function<void()> block) {
    std::lock_guard lock(_state->mutex);
    _state->blocks.push_back(std::move(block));
    _state->condition.notify_all();
}

bool ManualExecutor::isCurrentThread() const {
    std::lock_guard lock(_state->mutex);
    return std::this_thread::get_id() == _state->ownerThread;
}

std::size_t ManualExecutor::drain() {
    {
        std::lock_guard lock(_state->mutex);
        _state->ownerThread = std::this_thread::get_id();
    }
    std::size_t count = 0;
    for (;;) {
        std::function<void()> block;
        {
            std::lock_guard lock(_state->mutex);
            if (_state->blocks.empty())
                return count;
            block = std::move(_state->blocks.front());
            _state->blocks.pop_front();
        }
        block();
        ++count;
    }
}

bool ManualExecutor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        if (done())
            return true;
        std::unique_lock lock(_state->mutex);
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        _state->condition.wait_until(
            lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)),
            [this] { return !_state->blocks.empty(); });
    }
}

std::size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(_state->mutex);
    return _state->blocks.size();
}

// ---------------------------------------------------------------------------------------------------
// DispatchQueue

DispatchQueue::DispatchQueue(std::string label, Attributes attributes, QualityOfService qos)
    : _state(std::make_shared<State>()) {
    _state->label = std::move(label);
    _state->concurrent = attributes == Attributes::concurrent;
    _state->qos = qos;
}

DispatchQueue DispatchQueue::global(QualityOfService qos) {
    static std::mutex mutex;
    static std::map<QualityOfService, DispatchQueue> queues;
    std::lock_guard lock(mutex);
    auto it = queues.find(qos);
    if (it == queues.end()) {
        it = queues.emplace(qos, DispatchQueue("io.quor.global", Attributes::concurrent, qos)).first;
    }
    return it->second;
}

DispatchQueue DispatchQueue::main() {
    static DispatchQueue queue = [] {
        auto state = std::make_shared<State>();
        state->label = "io.quor.main-thread";
        state->isMain = true;
        return DispatchQueue(std::move(state));
    }();
    return queue;
}

const std::string& DispatchQueue::label() const {
    return _state->label;
}
bool DispatchQueue::isConcurrent() const {
    return _state->concurrent;
}
QualityOfService DispatchQueue::qos() const {
    return _state->qos;
}

void DispatchQueue::async(std::function<void()> block) const {
    if (_state->isMain) {
        mainExecutor()->post([state = _state, block = std::move(block)] {
            CurrentQueueScope scope(state.get());
            try {
                block();
            } catch (...) {
                reportEscapedException(state->label);
            }
        });
        return;
    }
    _state->enqueue({std::move(block), false, nullptr, nullptr, nullptr});
}

void DispatchQueue::async(const DispatchGroup& group, std::function<void()> block) const {
    group.enter();
    async([group, block = std::move(block)] {
        struct Leave {
            const DispatchGroup& g;
            ~Leave() { g.leave(); }
        } leave{group};
        block();
    });
}

void DispatchQueue::barrierAsync(std::function<void()> block) const {
    if (_state->isMain) {
        async(std::move(block));
        return;
    }
    _state->enqueue({std::move(block), true, nullptr, nullptr, nullptr});
}

void DispatchQueue::asyncAfter(std::chrono::steady_clock::duration delay, std::function<void()> block) const {
    WorkerPool::shared().submitAfter(
        std::chrono::steady_clock::now() + delay,
        [queue = *this, block = std::move(block)]() mutable { queue.async(std::move(block)); });
}

void DispatchQueue::syncRaw(const std::function<void()>& block, bool barrier) const {
    if (_state->isMain) {
        auto executor = mainExecutor();
        if (executor->isCurrentThread() || isCurrent()) {
            block();
            return;
        }
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::exception_ptr error;
        executor->post([&] {
            CurrentQueueScope scope(_state.get());
            try {
                block();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(m);
            done = true;
            cv.notify_one(); // under the lock: the waiter's stack holds `cv`
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
        if (error)
            std::rethrow_exception(error);
        return;
    }

    std::mutex m;
    std::condition_variable cv;
    bool mayRun = false;
    _state->enqueue({nullptr, barrier, &m, &cv, &mayRun});
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return mayRun; });
    }
    const bool isExclusive = !_state->concurrent || barrier;
    struct Finish {
        State* state;
        bool exclusive;
        ~Finish() { state->finish(exclusive); }
    } finish{_state.get(), isExclusive};
    CurrentQueueScope scope(_state.get());
    block();
}

void DispatchQueue::concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& block) {
    if (iterations == 0)
        return;
    const std::size_t workers =
        std::min<std::size_t>(iterations, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    std::mutex m;
    std::exception_ptr error;
    DispatchGroup group;
    auto queue = global(QualityOfService::userInitiated);
    auto worker = [&] {
        for (std::size_t i = next++; i < iterations; i = next++) {
            try {
                block(i);
            } catch (...) {
                std::lock_guard lock(m);
                if (!error)
                    error = std::current_exception();
            }
        }
    };
    for (std::size_t w = 1; w < workers; ++w)
        queue.async(group, worker);
    worker();
    group.wait();
    if (error)
        std::rethrow_exception(error);
}

bool DispatchQueue::isCurrent() const {
    return std::find(currentQueues.begin(), currentQueues.end(), _state.get()) != currentQueues.end();
}

// ---------------------------------------------------------------------------------------------------
// DispatchGroup

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable condition;
    long count = 0;
    std::vector<std::pair<DispatchQueue, std::function<void()>>> notifications;
};

DispatchGroup::DispatchGroup() : _state(std::make_shared<State>()) {}

void DispatchGroup::enter() const {
    std::lock_guard lock(_state->mutex);
    ++_state->count;
}

void DispatchGroup::leave() const {
    std::vector<std::pair<DispatchQueue, std::function<void()>>> ready;
    {
        std::lock_guard lock(_state->mutex);
        if (_state->count <= 0) {
            std::fprintf(stderr, "[dispatch] DispatchGroup::leave() without a matching enter()\n");
            return;
        }
        if (--_state->count == 0) {
            ready.swap(_state->notifications);
            _state->condition.notify_all();
        }
    }
    for (auto& [queue, block] : ready)
        queue.async(std::move(block));
}

void DispatchGroup::wait() const {
    std::unique_lock lock(_state->mutex);
    _state->condition.wait(lock, [this] { return _state->count == 0; });
}

bool DispatchGroup::wait(std::chrono::steady_clock::duration timeout) const {
    std::unique_lock lock(_state->mutex);
    return _state->condition.wait_for(lock, timeout, [this] { return _state->count == 0; });
}

void DispatchGroup::notify(const DispatchQueue& queue, std::function<void()> block) const {
    {
        std::lock_guard lock(_state->mutex);
        if (_state->count != 0) {
            _state->notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue.async(std::move(block));
}

// ---------------------------------------------------------------------------------------------------
// DispatchSemaphore

DispatchSemaphore::DispatchSemaphore(long value) : _value(value) {}

void DispatchSemaphore::wait() {
    std::unique_lock lock(_mutex);
    _condition.wait(lock, [this] { return _value > 0; });
    --_value;
}

bool DispatchSemaphore::wait(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(_mutex);
    if (!_condition.wait_for(lock, timeout, [this] { return _value > 0; }))
        return false;
    --_value;
    return true;
}

void DispatchSemaphore::signal() {
    // Notified under the lock: a waiter that sees the new value may return and destroy the
    // semaphore at once, so nothing of it may be touched after the mutex is released.
    std::lock_guard lock(_mutex);
    ++_value;
    _condition.notify_one();
}

} // namespace quor
