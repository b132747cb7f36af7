#pragma once

// The Qt forms of the shell's services: the main-queue executor, the modal alert, the one opener of
// web links, and the desktop's opener of files.

// moc reads no further than the Qt declarations (it cannot parse C++20 library headers).
#ifndef Q_MOC_RUN
#include "app/src/Ports/AlertPresenter.h"
#include "platform/Dispatch/Dispatch.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

namespace quor {

// Runs main-queue blocks on the GUI thread, from its event loop.
class QtMainExecutor final : public Executor {
public:
    QtMainExecutor();
    void post(std::function<void()> block) override;
    bool isCurrentThread() const override;

private:
    QPointer<QObject> _context;
};

// QMessageBox parented to the main window (application-modal). The buttons keep the order given; the
// first is the default, Escape answers the last (Cancel when there are several, the only one else).
// The box's object name is "alert", its buttons are "alertButton0", "alertButton1", ….
class QtAlertPresenter final : public AlertPresenter {
public:
    explicit QtAlertPresenter(std::function<QWidget*()> parent);
    ModalResponse runModal(const AlertRequest& request) override;

private:
    std::function<QWidget*()> _parent;
};

// The one opener of web links: only http and https addresses with a host, handed to "xdg-open" as one
// argument (never through a shell). False for anything else.
class WebLinkOpener {
public:
    using Launcher =
        std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
    static bool open(const QUrl& url);
    static bool openText(const QString& text);
    static bool isOpenable(const QUrl& url);
    // Tests watch what would be launched; null goes back to starting the program.
    static void setLauncher(Launcher launcher);
    // Opens an existing local file with the desktop's default application (same launcher).
    static bool openLocalFile(const QString& path);
    // Opens an existing local file or folder (an absolute path) the same way. False when it does not
    // exist, the opener cannot start or it answers that nothing opens it.
    static bool openLocalPath(const std::filesystem::path& path);
};

} // namespace quor
