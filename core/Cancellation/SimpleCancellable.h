#pragma once

#include "core/Cancellation/Cancellable.h"

#include <atomic>

namespace quor {

// A flag that starts out false; `cancel()` sets it, and it may also be set (or cleared) directly.
// Safe to read and write from any thread.
class SimpleCancellable : public Cancellable {
public:
    SimpleCancellable() = default;

    bool isCancelled() const override;
    virtual void setIsCancelled(bool isCancelled);
    void cancel() override;

private:
    std::atomic<bool> _isCancelled{false};
};

} // namespace quor
