#pragma once

#include <cstdint>
#include <string>

namespace quor {

// How full an ObjectPool is. `drained` carries the pool's capacity, `deflated` and `full` the
// number of items in the pool; `undefined` (more items than the capacity) carries nothing.
struct PoolState {
    enum class Kind { drained, deflated, full, undefined };

    static PoolState drained(std::int64_t capacity) { return {Kind::drained, capacity}; }
    static PoolState deflated(std::int64_t count) { return {Kind::deflated, count}; }
    static PoolState full(std::int64_t count) { return {Kind::full, count}; }
    static PoolState undefined() { return {Kind::undefined, 0}; }

    Kind kind = Kind::undefined;
    std::int64_t count = 0;

    // "drained 3", "deflated 2", "full 3", or "undefined".
    std::string description() const;

    bool operator==(const PoolState&) const = default;
};

// The outcome of releasing an item into an ObjectPool.
enum class ItemState { reused = 0, rejected = 1 };

} // namespace quor
