#pragma once

#include "core/Containers/ObjectPoolItem.h"
#include "core/Containers/PoolState.h"
#include "platform/Dispatch/Dispatch.h"

#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quor {

// Hands out reusable objects to concurrent users and takes them back. The pool is filled once, at
// creation, and never holds more than that first count; acquirers block (optionally with a time
// limit) while it is empty. Items leave from the front and come back at the back.
//
// One mutex and one condition variable guard the list, so an acquirer that is woken always finds
// the item it was woken for. Releases return at once: each one runs later, one at a time, on the
// pool's queue, where its completion is called too.
template <class Item>
requires std::derived_from<Item, ObjectPoolItem>
class ObjectPool {
public:
    explicit ObjectPool(std::vector<std::shared_ptr<Item>> objects)
        : queue("objectPool.concurrentQueue", DispatchQueue::Attributes::concurrent,
                QualityOfService::unspecified),
          _shared(std::make_shared<Shared>(std::move(objects))) {}

    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // The capacity: the number of items given at creation.
    std::int64_t size() const { return _shared->size; }

    PoolState state() const {
        std::int64_t count = 0;
        {
            std::lock_guard lock(_shared->mutex);
            count = static_cast<std::int64_t>(_shared->objects.size());
        }
        const std::int64_t size = _shared->size;
        if (count == 0)
            return PoolState::drained(size);
        if (count < size)
            return PoolState::deflated(count);
        if (count == size)
            return PoolState::full(count);
        return PoolState::undefined();
    }

    // Waits for an item (without limit when `timeoutSeconds` is absent) and takes the first one;
    // nullptr when the time limit passed first.
    std::shared_ptr<Item> acquire(std::optional<std::int64_t> timeoutSeconds = std::nullopt) {
        std::unique_lock lock(_shared->mutex);
        if (!waitForItems(lock, timeoutSeconds))
            return nullptr;
        std::shared_ptr<Item> item = std::move(_shared->objects.front());
        _shared->objects.pop_front();
        return item;
    }

    // Puts an item back, later, on the pool's queue: an item that is not reusable, or that finds the
    // pool full, is dropped and the completion gets `rejected`; otherwise it is reset when asked
    // (once), appended, one waiting acquirer is woken, and the completion gets `reused`. The pool
    // does not check that the item came from it. An item whose reset throws is dropped as rejected.
    void release(std::shared_ptr<Item> item, bool reset, std::function<void(ItemState)> completion = {}) {
        queue.barrierAsync(
            [shared = _shared, item = std::move(item), reset, completion = std::move(completion)] {
                const ItemState outcome = shared->takeBack(item, reset);
                if (completion)
                    completion(outcome);
            });
    }

    // Waits without limit until the pool holds an item, then takes every item, in pool order.
    std::vector<std::shared_ptr<Item>> acquireAll() {
        std::unique_lock lock(_shared->mutex);
        waitForItems(lock, std::nullopt);
        std::vector<std::shared_ptr<Item>> items(std::make_move_iterator(_shared->objects.begin()),
                                                 std::make_move_iterator(_shared->objects.end()));
        _shared->objects.clear();
        return items;
    }

    // Waits without limit until the pool holds an item, then discards every item.
    void removeAll() {
        std::unique_lock lock(_shared->mutex);
        waitForItems(lock, std::nullopt);
        _shared->objects.clear();
    }

private:
    // The list and its guards live apart from the pool so that releases still queued when the pool
    // is destroyed have somewhere to go.
    struct Shared {
        explicit Shared(std::vector<std::shared_ptr<Item>> items)
            : objects(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())),
              size(static_cast<std::int64_t>(objects.size())) {}

        // Runs on the pool's queue, one release at a time: while it runs the list can only shrink,
        // so the room found before the reset is still there after it.
        ItemState takeBack(const std::shared_ptr<Item>& item, bool reset) {
            if (!item || !item->isReusable() || !hasRoom())
                return ItemState::rejected;
            if (reset) {
                try {
                    item->reset();
                } catch (...) {
                    return ItemState::rejected;
                }
            }
            std::lock_guard lock(mutex);
            objects.push_back(item);
            available.notify_one();
            return ItemState::reused;
        }

        bool hasRoom() {
            std::lock_guard lock(mutex);
            return static_cast<std::int64_t>(objects.size()) < size;
        }

        std::mutex mutex;
        std::condition_variable available;
        std::deque<std::shared_ptr<Item>> objects;
        const std::int64_t size;
    };

    // Waits, holding `lock`, until the list is not empty; false when the time limit passed first.
    bool waitForItems(std::unique_lock<std::mutex>& lock, std::optional<std::int64_t> timeoutSeconds) {
        const auto hasItems = [this] { return !_shared->objects.empty(); };
        // A limit beyond a century is as good as none (and would overflow the clock).
        constexpr std::int64_t longestLimit = std::int64_t(100) * 365 * 24 * 3600;
        if (!timeoutSeconds || *timeoutSeconds > longestLimit) {
            _shared->available.wait(lock, hasItems);
            return true;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(*timeoutSeconds);
        return _shared->available.wait_until(lock, deadline, hasItems);
    }

    DispatchQueue queue;
    std::shared_ptr<Shared> _shared;
};

} // namespace quor
