#pragma once

// Work queues in the manner of the system's dispatch queues, on one elastic pool of worker threads.
//
// A DispatchQueue is a handle: copies refer to the same queue, and a queue lives as long as any
// handle or any of its pending blocks. Blocks start in the order they were submitted. On a serial
// queue one block runs at a time; on a concurrent queue plain blocks may overlap, and a barrier
// block waits for the blocks before it and runs alone. `sync` runs the block on the calling thread
// once its turn has come (so it never needs a worker), and passes exceptions back to the caller;
// an exception escaping an `async` block is reported on stderr and dropped.
//
// The main queue forwards to the installed Executor: the Qt application installs one that posts to
// the GUI thread, tests install a ManualExecutor that they drain by hand. Without one, main-queue
// blocks run on a private serial queue.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace quor {

enum class QualityOfService { unspecified, background, utility, defaultQoS, userInitiated, userInteractive };

class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> block) = 0;
    // True when called on the thread this executor runs its blocks on.
    virtual bool isCurrentThread() const = 0;
};

// Installs the executor of the main queue (nullptr: back to the private serial fallback).
void setMainExecutor(std::shared_ptr<Executor> executor);
std::shared_ptr<Executor> mainExecutor();
// Runs the block at once when called on the main queue's thread, else posts it to the main queue.
void runOnMain(std::function<void()> block);

// An executor for tests: blocks wait until the test runs them.
class ManualExecutor : public Executor {
public:
    ManualExecutor();
    void post(std::function<void()> block) override;
    bool isCurrentThread() const override;

    // Runs every pending block, including those posted while draining; returns how many ran.
    std::size_t drain();
    // Drains repeatedly until `done()` is true or the timeout passes; returns done().
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    std::size_t pendingCount() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

class DispatchGroup;

class DispatchQueue {
public:
    enum class Attributes { serial, concurrent };

    explicit DispatchQueue(std::string label, Attributes attributes = Attributes::serial,
                           QualityOfService qos = QualityOfService::unspecified);

    // The shared concurrent queue of a quality of service.
    static DispatchQueue global(QualityOfService qos = QualityOfService::defaultQoS);
    static DispatchQueue main();

    const std::string& label() const;
    bool isConcurrent() const;
    QualityOfService qos() const;

    void async(std::function<void()> block) const;
    void async(const DispatchGroup& group, std::function<void()> block) const;
    void barrierAsync(std::function<void()> block) const;
    void asyncAfter(std::chrono::steady_clock::duration delay, std::function<void()> block) const;

    template <class F>
    auto sync(F&& block) const -> std::invoke_result_t<F&> {
        return runSync(std::forward<F>(block), false);
    }
    template <class F>
    auto barrierSync(F&& block) const -> std::invoke_result_t<F&> {
        return runSync(std::forward<F>(block), true);
    }

    // Runs block(0) … block(iterations - 1) on the pool and returns when all have run.
    static void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& block);

    // True when the calling thread is running a block of this queue (directly or nested in a sync).
    bool isCurrent() const;

    bool operator==(const DispatchQueue& other) const { return _state == other._state; }

    struct State;

private:
    explicit DispatchQueue(std::shared_ptr<State> state) : _state(std::move(state)) {}
    void syncRaw(const std::function<void()>& block, bool barrier) const;

    template <class F>
    auto runSync(F&& block, bool barrier) const -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<R>) {
            syncRaw([&] { block(); }, barrier);
        } else {
            std::optional<R> result;
            syncRaw([&] { result.emplace(block()); }, barrier);
            return std::move(*result);
        }
    }

    std::shared_ptr<State> _state;
};

class DispatchGroup {
public:
    DispatchGroup();
    void enter() const;
    void leave() const;
    void wait() const;
    // False when the timeout passed before the group emptied.
    bool wait(std::chrono::steady_clock::duration timeout) const;
    // Runs the block on the queue once the group is empty (at once when it already is).
    void notify(const DispatchQueue& queue, std::function<void()> block) const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value);
    void wait();
    // False when the timeout passed first.
    bool wait(std::chrono::steady_clock::duration timeout);
    void signal();

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    long _value;
};

} // namespace quor
