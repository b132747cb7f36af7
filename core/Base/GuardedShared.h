#pragma once

// A std::shared_ptr member that one thread may replace or reset while another reads it (a reader's
// open database, say, released by unLoad() while the file watcher's queue asks for the signature).
// Every access takes a short lock and works on a copy of the pointer, so what a caller holds stays
// alive until it is done with it, whatever happens to the member meanwhile.
//
// It reads like the pointer it guards: `if (member)`, `member->call()` (the object is held for the
// whole expression), `member = std::make_shared<T>()`, `member.reset()`, `member.load()`.

#include <memory>
#include <mutex>
#include <utility>

namespace quor {

template <class T>
class GuardedShared {
public:
    GuardedShared() = default;
    GuardedShared(std::shared_ptr<T> value) : _value(std::move(value)) {} // NOLINT: reads like the pointer
    GuardedShared(const GuardedShared&) = delete;
    GuardedShared& operator=(const GuardedShared&) = delete;

    // A copy of the pointer, valid for as long as the caller keeps it.
    std::shared_ptr<T> load() const {
        std::lock_guard lock(_mutex);
        return _value;
    }
    void store(std::shared_ptr<T> value) {
        std::shared_ptr<T> old;
        {
            std::lock_guard lock(_mutex);
            old = std::exchange(_value, std::move(value));
        }
        // The former object (and whatever its destructor does) goes outside the lock.
    }
    // Takes the pointer out, leaving the member empty.
    std::shared_ptr<T> exchange(std::shared_ptr<T> value = nullptr) {
        std::lock_guard lock(_mutex);
        return std::exchange(_value, std::move(value));
    }

    GuardedShared& operator=(std::shared_ptr<T> value) {
        store(std::move(value));
        return *this;
    }
    void reset() { store(nullptr); }
    explicit operator bool() const { return load() != nullptr; }
    bool operator==(std::nullptr_t) const { return load() == nullptr; }
    // The held copy keeps the object alive until the end of the full expression.
    std::shared_ptr<T> operator->() const { return load(); }

private:
    mutable std::mutex _mutex;
    std::shared_ptr<T> _value;
};

} // namespace quor
