#pragma once

// Named notifications within the process, delivered synchronously on the posting (GUI) thread:
// observers register for a name (and any sender) and are dropped when their receiver is destroyed
// or when they remove themselves.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace quor::uikit {

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    // `handler(sender)` runs for every post of `name` while `receiver` lives.
    void addObserver(QObject* receiver, const QString& name, std::function<void(QObject* sender)> handler);
    void removeObserver(QObject* receiver);
    void post(const QString& name, QObject* sender);

private:
    struct Observer {
        QPointer<QObject> receiver;
        QObject* key;
        QString name;
        std::function<void(QObject*)> handler;
    };
    std::vector<Observer> _observers;
};

} // namespace quor::uikit
