/*
 * Opens a path with xdg-open, and shows items by calling the file manager on the session bus,
 * opening a folder instead when that call gets no normal reply.
 */
#include "app/src/UI/VolumeBrowser/Views/DesktopWorkspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace quor {

namespace {

bool xdgOpen(const std::filesystem::path& path) {
    if (path.empty() || !path.is_absolute())
        return false;
    // The path goes as one list element and no shell takes part, so spaces and quotes in it need
    // no escaping.
    return QProcess::startDetached("/usr/bin/xdg-open", {QString::fromStdString(path.string())});
}

} // namespace

bool DesktopWorkspace::open(const std::filesystem::path& url) {
    return xdgOpen(url);
}

void DesktopWorkspace::activateFileViewerSelecting(const std::vector<std::filesystem::path>& urls) {
    QStringList uris;
    for (const auto& url : urls)
        if (url.is_absolute())
            uris << QUrl::fromLocalFile(QString::fromStdString(url.string())).toString();
    if (uris.isEmpty())
        return;
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto message =
            QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                           "org.freedesktop.FileManager1", "ShowItems");
        message << uris << QString();
        // The call blocks for at most 2000 ms; an error reply, such as a timeout or an absent
        // service, falls through to xdg-open.
        const QDBusMessage reply = bus.call(message, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    xdgOpen(urls.front().parent_path());
}

} // namespace quor
