/*
 * Runs clean-up actions at most once, and lets them be grouped in a bag or supplied later. Copies
 * of a handle share one state block, whose mutex guards the flag and what is to be disposed.
 * Actions and nested disposals run after the lock is released, so a clean-up may call back into
 * the same handle or bag without deadlock.
 */
#include "core/Reactive/Disposable.h"

namespace quor {

struct Disposable::State {
    std::mutex mutex;
    std::function<void()> action;
    bool disposed = false;
};

Disposable::Disposable() : _state(std::make_shared<State>()) {}

Disposable::Disposable(std::function<void()> dispose) : _state(std::make_shared<State>()) {
    _state->action = std::move(dispose);
}

void Disposable::dispose() const {
    std::function<void()> action;
    {
        std::lock_guard lock(_state->mutex);
        if (_state->disposed)
            return;
        _state->disposed = true;
        // The swap leaves the shared action empty, so what the closure captured is freed when this
        // call returns, even while other copies of the handle live on.
        action.swap(_state->action);
    }
    if (action)
        action();
}

bool Disposable::isDisposed() const {
    std::lock_guard lock(_state->mutex);
    return _state->disposed;
}

void Disposable::disposed(DisposeBag& bag) const {
    bag.insert(*this);
}

DisposeBag::~DisposeBag() {
    disposeAll();
}

void DisposeBag::insert(Disposable disposable) {
    std::lock_guard lock(_mutex);
    _items.push_back(std::move(disposable));
}

void DisposeBag::disposeAll() {
    std::vector<Disposable> items;
    {
        std::lock_guard lock(_mutex);
        // Items inserted while these are being disposed land in the emptied vector and wait for
        // the next call.
        items.swap(_items);
    }
    for (auto& d : items)
        d.dispose();
}

struct SerialDisposable::State {
    std::mutex mutex;
    Disposable inner;
    bool disposed = false;
};

SerialDisposable::SerialDisposable() : _state(std::make_shared<State>()) {}

void SerialDisposable::set(Disposable inner) const {
    Disposable old;
    bool disposeNow = false;
    {
        std::lock_guard lock(_state->mutex);
        // After disposal a late clean-up is run at once instead of stored; before it, the replaced
        // one is disposed.
        if (_state->disposed) {
            disposeNow = true;
        } else {
            old = _state->inner;
            _state->inner = inner;
        }
    }
    if (disposeNow)
        inner.dispose();
    else
        old.dispose();
}

void SerialDisposable::dispose() const {
    Disposable inner;
    {
        std::lock_guard lock(_state->mutex);
        if (_state->disposed)
            return;
        _state->disposed = true;
        inner = _state->inner;
    }
    inner.dispose();
}

bool SerialDisposable::isDisposed() const {
    std::lock_guard lock(_state->mutex);
    return _state->disposed;
}

Disposable SerialDisposable::asDisposable() const {
    return Disposable([self = *this] { self.dispose(); });
}

} // namespace quor
