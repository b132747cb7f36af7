/*
 * Connects the shell's interfaces to Qt and the desktop. Blocks are queued to the application's
 * thread, alerts run as a modal message box whose clicked button is mapped back to its index, and
 * links and files are checked before they go to an external opener. All the open functions end in
 * launch(), which uses the replaceable launcher if one is set and otherwise starts the program and
 * waits briefly for its exit status.
 */
#include "app/src/Views/ShellPorts.h"

#include "app/src/Ports/OpeningFailedAlert.h"
#include "core/Localization/Localized.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Passed on to the opener, so that it sees the same environment as the application.
extern char** environ;

namespace quor {

// Create this after the application object. Without one the context stays null and post() drops
// its blocks.
QtMainExecutor::QtMainExecutor() : _context(QCoreApplication::instance()) {}

// The queued connection defers the block even when the caller is already on the GUI thread, so it
// does not run inside this call. Once the application object is gone, blocks are dropped.
void QtMainExecutor::post(std::function<void()> block) {
    if (!_context)
        return;
    QMetaObject::invokeMethod(
        _context, [block = std::move(block)] { block(); }, Qt::QueuedConnection);
}

bool QtMainExecutor::isCurrentThread() const {
    return _context && QThread::currentThread() == _context->thread();
}

QtAlertPresenter::QtAlertPresenter(std::function<QWidget*()> parent) : _parent(std::move(parent)) {}

// Blocks in a nested event loop until the alert is answered. The parent is asked for on each call,
// so it may change between alerts.
ModalResponse QtAlertPresenter::runModal(const AlertRequest& request) {
    QMessageBox box(_parent ? _parent() : nullptr);
    box.setObjectName(QStringLiteral("alert"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(request.messageText));
    box.setInformativeText(QString::fromStdString(request.informativeText));
    // Paths and names in an alert can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    switch (request.style) {
    case AlertStyle::informational:
        box.setIcon(QMessageBox::Information);
        break;
    case AlertStyle::warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case AlertStyle::critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    std::vector<std::string> titles = request.buttonTitles;
    if (titles.empty())
        titles.push_back("OK");
    std::vector<QPushButton*> buttons;
    // At most three titles become buttons, and the fallback "OK" guarantees at least one, which
    // front() and back() below rely on. A single button is both the default and the escape button.
    for (std::size_t i = 0; i < titles.size() && i < 3; ++i) {
        auto* button = box.addButton(QString::fromStdString(titles[i]),
                                     i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        buttons.push_back(button);
    }
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.back());
    if (request.copyableText) {
        auto* copy = box.addButton(
            QString::fromStdString(localized(
                "Action.CopyPath", "The button of an alert that copies the path it shows", "Copy Path")),
            QMessageBox::ActionRole);
        copy->setObjectName(QStringLiteral("alertCopyButton"));
        // The box closes on any of its buttons: this one only copies.
        QObject::disconnect(copy, &QAbstractButton::clicked, nullptr, nullptr);
        const QString text = QString::fromStdString(*request.copyableText);
        QObject::connect(copy, &QAbstractButton::clicked, &box,
                         [text] { QGuiApplication::clipboard()->setText(text); });
    }
    box.exec();
    // The position of the clicked button is the offset from alertFirstButtonReturn: the second
    // button gives + 1. If none of them was clicked, the result is that of the last button.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return ModalResponse(int(ModalResponse::alertFirstButtonReturn) + int(i));
    }
    return ModalResponse(int(ModalResponse::alertFirstButtonReturn) + int(buttons.size() - 1));
}

namespace {
WebLinkOpener::Launcher& launcher() {
    static WebLinkOpener::Launcher instance;
    return instance;
}

// Returns false when the program cannot be started, is killed by a signal or exits with a nonzero
// status within three seconds. The caller is blocked for that time at most.
bool launch(const std::string& program, const std::vector<std::string>& arguments) {
    if (launcher())
        return launcher()(program, arguments);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument array must end in a null pointer. Its entries point into the caller's strings,
    // which outlive the spawn call.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The opener hands the item to the desktop and returns at once, failing when no application takes
    // it; one that is still running after a while has started one. Reaped off the GUI thread.
    auto answer = std::make_shared<std::promise<bool>>();
    auto opened = answer->get_future();
    // The thread may outlive this function after a timeout, so it shares ownership of the promise.
    // It still waits for the child then, which keeps a finished child from staying behind as a
    // zombie.
    std::thread([child, answer] {
        int status = 0;
        const bool reaped = waitpid(child, &status, 0) == child;
        answer->set_value(reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
    if (opened.wait_for(std::chrono::seconds(3)) != std::future_status::ready)
        return true;
    return opened.get();
}
} // namespace

bool WebLinkOpener::isOpenable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool WebLinkOpener::open(const QUrl& url) {
    if (!isOpenable(url))
        return false;
    // Full encoding turns spaces and non-ASCII characters into percent escapes.
    return launch(desktopOpenerProgram, {url.toString(QUrl::FullyEncoded).toStdString()});
}

// Surrounding blanks are removed and small mistakes tolerated, but text without a scheme is still
// refused by isOpenable.
bool WebLinkOpener::openText(const QString& text) {
    return open(QUrl(text.trimmed(), QUrl::TolerantMode));
}

void WebLinkOpener::setLauncher(Launcher newLauncher) {
    launcher() = std::move(newLauncher);
}

// A relative path is resolved against the current directory and passed on as absolute. Folders are
// refused here, unlike in openLocalPath.
bool WebLinkOpener::openLocalFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists() || !file.isFile())
        return false;
    return launch(desktopOpenerProgram, {file.absoluteFilePath().toStdString()});
}

bool WebLinkOpener::openLocalPath(const std::filesystem::path& path) {
    // Local absolute paths only, passed as one argument: the path is never read by a shell.
    std::error_code error;
    // With the error argument, a failing lookup counts as not existing and does not throw.
    if (path.empty() || !path.is_absolute() || !std::filesystem::exists(path, error))
        return false;
    return launch(desktopOpenerProgram, {path.string()});
}

} // namespace quor
