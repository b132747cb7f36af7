#pragma once

#include "core/Views/AcquireRelinquishProtocol.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <utility>

namespace quor {

// Holds one value and the number of its users. A new box already counts its creator once. The
// count is not clamped at zero (a surplus relinquish makes it negative), so that a cache can treat
// every box at or below zero as unused.
template <class T>
class AcquireRelinquishBox final : public AcquireRelinquishProtocol<T> {
public:
    explicit AcquireRelinquishBox(T value) : _value(std::move(value)) {}

    AcquireRelinquishBox(const AcquireRelinquishBox&) = delete;
    AcquireRelinquishBox& operator=(const AcquireRelinquishBox&) = delete;

    T acquire() override {
        {
            std::lock_guard lock(_mutex);
            if (_acquireCount < std::numeric_limits<std::int32_t>::max()) {
                ++_acquireCount;
            }
        }
        return _value;
    }

    void relinquish() override {
        std::lock_guard lock(_mutex);
        if (_acquireCount > std::numeric_limits<std::int32_t>::min()) {
            --_acquireCount;
        }
    }

    std::int32_t acquireCount() const override {
        std::lock_guard lock(_mutex);
        return _acquireCount;
    }

    // The held value, without counting a user.
    const T& value() const { return _value; }

private:
    mutable std::mutex _mutex;
    std::int32_t _acquireCount = 1;
    const T _value;
};

} // namespace quor
