/*
 * Keeps the flag in one atomic; the acquire load lets a thread that sees true also see everything
 * written before the release store.
 */
#include "core/Cancellation/SimpleCancellable.h"

namespace quor {

bool SimpleCancellable::isCancelled() const {
    return _isCancelled.load(std::memory_order_acquire);
}

void SimpleCancellable::setIsCancelled(bool isCancelled) {
    _isCancelled.store(isCancelled, std::memory_order_release);
}

void SimpleCancellable::cancel() {
    // Goes through the virtual setter, so an override of it also takes part in cancel().
    setIsCancelled(true);
}

} // namespace quor
