#pragma once

// A delegate held weakly: when the delegate object is a QObject, the reference reads as empty once
// that object is destroyed; other delegates must outlive the control (or be cleared by their owner).

#include <QObject>
#include <QPointer>

namespace quor::uikit {

template <typename Protocol>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(Protocol* delegate) { *this = delegate; } // NOLINT: assignment-like

    WeakDelegate& operator=(Protocol* delegate) {
        _delegate = delegate;
        _guard = dynamic_cast<QObject*>(delegate);
        _guarded = _guard != nullptr;
        return *this;
    }
    Protocol* get() const { return (_guarded && !_guard) ? nullptr : _delegate; }
    Protocol* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Protocol* _delegate = nullptr;
    QPointer<QObject> _guard;
    bool _guarded = false;
};

} // namespace quor::uikit
