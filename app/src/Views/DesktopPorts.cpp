/*
 * Passes notifications and file requests to the desktop, mostly over the D-Bus session bus. A
 * notification is sent without waiting for an answer. Revealing files does wait, because the
 * answer decides whether the request ends in the workspace's own open() with the containing
 * folder.
 */
#include "app/src/Views/DesktopPorts.h"

#include "app/src/Views/ShellPorts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace quor {

DesktopUserNotifier::DesktopUserNotifier(std::shared_ptr<Logger> logger) : _logger(std::move(logger)) {}

// Works in one pass over the input, so the ampersand of an entity already written is not escaped
// again. Quotes pass unchanged.
std::string DesktopUserNotifier::escapedMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

void DesktopUserNotifier::deliver(const UserNotification& notification) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QUOR_LOG_INFO(_logger, "Notification: {} — {}", notification.title, notification.subtitle);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    std::string body = notification.subtitle;
    if (!notification.informativeText.empty())
        body += "\n" + notification.informativeText;
    // The service expects these types in this order, hence the unsigned zero. Zero replaces no
    // earlier notification, and -1 leaves the display time to the service.
    message << QStringLiteral("Brontavel") << 0u << QString() << QString::fromStdString(notification.title)
            << QString::fromStdString(escapedMarkup(body)) << QStringList() << QVariantMap() << -1;
    bus.call(message, QDBus::NoBlock);
}

bool DesktopWorkspace::open(const std::filesystem::path& url) {
    // The desktop's opener answers whether an application took the item: false shows the path.
    return WebLinkOpener::openLocalPath(url);
}

bool DesktopWorkspace::activateFileViewerSelecting(const std::vector<std::filesystem::path>& urls) {
    QStringList uris;
    for (const auto& url : urls)
        if (url.is_absolute())
            uris << QUrl::fromLocalFile(QString::fromStdString(url.string())).toString();
    // Also covers a list of relative paths alone. Past this point urls has a first element, which
    // the fallback below reads.
    if (uris.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1"))) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        message << uris << QString();
        // A file manager that refuses the items leaves the folder to the desktop's opener.
        const QDBusMessage reply = bus.call(message, QDBus::Block, 2000);
        // A file manager that does not answer within the 2000 ms yields an error message, so a
        // timeout takes the same road as a refusal.
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return open(urls.front().parent_path());
}

} // namespace quor
