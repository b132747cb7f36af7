/*
 * Keeps a flat list of observers and calls those registered for a posted name synchronously, in
 * the order they were added. An entry leaves the list on explicit removal or at the first post
 * after its receiver was destroyed.
 */
#include "ui-controls/Foundation/NotificationCenter.h"

#include <algorithm>

namespace quor::uikit {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* receiver, const QString& name,
                                     std::function<void(QObject*)> handler) {
    // The guarded pointer turns null when the receiver dies, while the raw key is only ever
    // compared. Registering twice gives two calls per post.
    _observers.push_back(Observer{receiver, receiver, name, std::move(handler)});
}

void NotificationCenter::removeObserver(QObject* receiver) {
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [receiver](const Observer& o) { return o.key == receiver; }),
                     _observers.end());
}

void NotificationCenter::post(const QString& name, QObject* sender) {
    _observers.erase(
        std::remove_if(_observers.begin(), _observers.end(), [](const Observer& o) { return !o.receiver; }),
        _observers.end());
    // A copy: a handler may add or remove observers.
    const auto observers = _observers;
    for (const auto& observer : observers) {
        // Tested again because an earlier handler in this post may have destroyed the receiver.
        if (observer.name == name && observer.receiver) {
            observer.handler(sender);
        }
    }
}

} // namespace quor::uikit
