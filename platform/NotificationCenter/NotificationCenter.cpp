/*
 * Keeps the registrations in one list under a mutex and delivers each posted notification to those
 * that match. post() copies the matching registrations under the lock, releases it, then runs each
 * block directly or hands it to the registration's queue. Removal takes a registration off the
 * list and also sets its flag, which is how snapshots and queued deliveries learn of it. The
 * observation type at the end ties one registration to the life of an object.
 */
#include "platform/NotificationCenter/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace quor {

// Held by shared pointer from the list, from snapshots in post() and from queued deliveries, so it
// can outlive its removal. Once it is in the list only `removed` changes, which is why that flag
// is atomic and the rest is read without the lock.
struct NotificationCenter::Registration {
    std::uint64_t id = 0;
    std::optional<NotificationName> name;
    const void* object = nullptr;
    std::optional<DispatchQueue> queue;
    Block block;
    const void* observer = nullptr;
    // Set on removal; deliveries not yet begun look at it and skip.
    std::atomic<bool> removed{false};

    // Both filters must pass. A registration for one sender does not match a post whose object is
    // null, while a registration with a null object matches any sender.
    bool matches(const Notification& notification) const {
        return (!name || *name == notification.name) && (object == nullptr || object == notification.object);
    }
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    std::lock_guard lock(_mutex);
    // Deliveries still waiting on a queue hold their registration themselves and can run after the
    // centre is gone; the flag makes them skip the block.
    for (auto& registration : _registrations)
        registration->removed = true;
}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may be removed and notifications posted during static destruction.
    static NotificationCenter* const center = new NotificationCenter();
    return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::optional<NotificationName> name,
                                                                  const void* object,
                                                                  std::optional<DispatchQueue> queue,
                                                                  Block block, const void* observer) {
    auto registration = std::make_shared<Registration>();
    registration->name = std::move(name);
    registration->object = object;
    registration->queue = std::move(queue);
    registration->block = std::move(block);
    registration->observer = observer;
    std::lock_guard lock(_mutex);
    // Ids count up from 1, which leaves 0 to mark a token that identifies nothing.
    registration->id = _nextId++;
    _registrations.push_back(registration);
    return ObserverToken(registration->id);
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
    if (!token.isValid())
        return;
    std::lock_guard lock(_mutex);
    const auto found = std::find_if(_registrations.begin(), _registrations.end(),
                                    [&](const auto& registration) { return registration->id == token._id; });
    if (found == _registrations.end())
        return;
    (*found)->removed = true;
    // Drops only the list's reference; a post in progress may still hold the registration and will
    // see the flag.
    _registrations.erase(found);
}

void NotificationCenter::removeObserver(const void* observer, const std::optional<NotificationName>& name,
                                        const void* object) {
    if (observer == nullptr)
        return;
    std::lock_guard lock(_mutex);
    std::erase_if(_registrations, [&](const auto& registration) {
        // The names are compared as optionals, so removing by the name "A" leaves this observer's
        // registration for every name (nullopt) in place.
        const bool selected = registration->observer == observer && (!name || registration->name == name) &&
                              (object == nullptr || registration->object == object);
        if (selected)
            registration->removed = true;
        return selected;
    });
}

void NotificationCenter::post(NotificationName name, const void* object,
                              std::optional<PropertyValue::Dictionary> userInfo) {
    post(Notification{std::move(name), object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    // The blocks run outside the lock, on a snapshot, so they may post and (un)register themselves.
    std::vector<std::shared_ptr<Registration>> receivers;
    {
        std::lock_guard lock(_mutex);
        for (const auto& registration : _registrations)
            if (registration->matches(notification))
                receivers.push_back(registration);
    }
    // Filled when the first queued receiver turns up and shared by the later ones. The copy is
    // needed because the caller's notification may be gone by the time a queue runs.
    std::shared_ptr<const Notification> queued;
    for (const auto& registration : receivers) {
        // A block run earlier in this loop, or another thread, may have removed this receiver
        // since the snapshot was taken.
        if (registration->removed)
            continue;
        if (!registration->queue) {
            registration->block(notification);
            continue;
        }
        if (!queued)
            queued = std::make_shared<const Notification>(notification);
        // Capturing the shared pointer keeps the block alive until the queue reaches it, and the
        // flag is read again at that point.
        registration->queue->async([registration, queued] {
            if (!registration->removed)
                registration->block(*queued);
        });
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(_mutex);
    return _registrations.size();
}

NotificationObservation::NotificationObservation(NotificationObservation&& other) noexcept
    : _center(std::exchange(other._center, nullptr)), _token(std::exchange(other._token, {})) {}

NotificationObservation& NotificationObservation::operator=(NotificationObservation&& other) noexcept {
    // Without this test, a move onto itself would remove the registration in reset() and keep
    // nothing.
    if (this != &other) {
        reset();
        _center = std::exchange(other._center, nullptr);
        _token = std::exchange(other._token, {});
    }
    return *this;
}

// Clearing both members makes a second call do nothing. The centre is held as a plain pointer, so
// it must outlive an observation that still has a registration.
void NotificationObservation::reset() {
    if (_center != nullptr)
        _center->removeObserver(_token);
    _center = nullptr;
    _token = {};
}

} // namespace quor
