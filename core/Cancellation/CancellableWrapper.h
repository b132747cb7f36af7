#pragma once

#include "core/Cancellation/Cancellable.h"

#include <memory>
#include <mutex>

namespace quor {

// Forwards to an inner cancellation object that can be swapped while work is running: whoever holds
// the wrapper always asks, and cancels, the current inner object.
class CancellableWrapper : public Cancellable {
public:
    explicit CancellableWrapper(std::shared_ptr<Cancellable> innerCancellable);

    std::shared_ptr<Cancellable> innerCancellable() const;
    virtual void setInnerCancellable(std::shared_ptr<Cancellable> innerCancellable);

    bool isCancelled() const override;
    void cancel() override;

private:
    mutable std::mutex _mutex;
    std::shared_ptr<Cancellable> _innerCancellable;
};

} // namespace quor
