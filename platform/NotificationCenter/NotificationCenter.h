#pragma once

// Notifications by name inside the process, in the manner of the system's notification centre.
//
// - A notification is a name (the system's own text, compared as text), the object that sent it (an
//   untyped pointer, only compared, never dereferenced) and optional user information, a dictionary of
//   PropertyValue.
// - An observer registers for one name (or every name, with nullopt) and one sender (or any, with
//   nullptr), and a block. Without a queue the block runs synchronously on the posting thread, inside
//   post(); with a queue it is queued there with async and post() returns at once.
// - Observers run in the order they were added. Blocks may post, add and remove observers.
// - removeObserver(token) takes effect at once: a delivery not yet begun (a block still waiting on
//   its queue, or a later observer of a post in progress) is skipped. A block already running on
//   another thread is not waited for. NotificationObservation removes its registration when it goes,
//   so a block capturing `this` cannot outlive the object that holds it.
//
// Thread-safe: post and register from any thread.

#include "platform/Dispatch/Dispatch.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quor {

using NotificationName = std::string;

struct Notification {
    NotificationName name;
    const void* object = nullptr;
    std::optional<PropertyValue::Dictionary> userInfo;

    bool operator==(const Notification&) const = default;
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    // Identifies one registration. A default-made token identifies none.
    class ObserverToken {
    public:
        ObserverToken() = default;
        bool isValid() const { return _id != 0; }
        bool operator==(const ObserverToken&) const = default;

    private:
        friend class NotificationCenter;
        explicit ObserverToken(std::uint64_t id) : _id(id) {}
        std::uint64_t _id = 0;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's one shared centre; lives until the process ends.
    static NotificationCenter& defaultCenter();

    // `name` nullopt: every name; `object` nullptr: any sender; `queue` nullopt: run synchronously in
    // post(). `observer` optionally names who registered, for removeObserver(observer).
    ObserverToken addObserver(std::optional<NotificationName> name, const void* object,
                              std::optional<DispatchQueue> queue, Block block,
                              const void* observer = nullptr);

    // Removing a token twice, or one of another centre, does nothing.
    void removeObserver(const ObserverToken& token);
    // Every registration made with this observer; with a name and/or object, only those registered
    // for exactly that name and object (nullopt / nullptr: any).
    void removeObserver(const void* observer, const std::optional<NotificationName>& name = std::nullopt,
                        const void* object = nullptr);

    void post(const Notification& notification);
    void post(NotificationName name, const void* object = nullptr,
              std::optional<PropertyValue::Dictionary> userInfo = std::nullopt);

    // Registrations held now (for tests and diagnostics).
    std::size_t observerCount() const;

private:
    struct Registration;

    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<Registration>> _registrations;
    std::uint64_t _nextId = 1;
};

// Owns one registration and removes it when it goes (or on reset()). Movable, not copyable.
class NotificationObservation {
public:
    NotificationObservation() = default;
    NotificationObservation(NotificationCenter& center, NotificationCenter::ObserverToken token)
        : _center(&center), _token(token) {}
    ~NotificationObservation() { reset(); }
    NotificationObservation(NotificationObservation&& other) noexcept;
    NotificationObservation& operator=(NotificationObservation&& other) noexcept;
    NotificationObservation(const NotificationObservation&) = delete;
    NotificationObservation& operator=(const NotificationObservation&) = delete;

    void reset();
    const NotificationCenter::ObserverToken& token() const { return _token; }

private:
    NotificationCenter* _center = nullptr;
    NotificationCenter::ObserverToken _token;
};

} // namespace quor
