#include "core/Cancellation/CancellableWrapper.h"

#include "core/Base/Error.h"

namespace quor {

CancellableWrapper::CancellableWrapper(std::shared_ptr<Cancellable> innerCancellable)
    : _innerCancellable(std::move(innerCancellable)) {
    if (!_innerCancellable)
        throw Error("CancellableWrapper needs an inner cancellable");
}

std::shared_ptr<Cancellable> CancellableWrapper::innerCancellable() const {
    std::lock_guard lock(_mutex);
    return _innerCancellable;
}

void CancellableWrapper::setInnerCancellable(std::shared_ptr<Cancellable> innerCancellable) {
    if (!innerCancellable)
        throw Error("CancellableWrapper needs an inner cancellable");
    std::lock_guard lock(_mutex);
    _innerCancellable = std::move(innerCancellable);
}

// The inner object is asked outside the lock, so an inner object that reaches back into the
// wrapper cannot deadlock.
bool CancellableWrapper::isCancelled() const {
    return innerCancellable()->isCancelled();
}

void CancellableWrapper::cancel() {
    innerCancellable()->cancel();
}

} // namespace quor
