#pragma once

// The desktop's side of the conversion screen: notifications through the session bus's notification
// service (a log line when there is no session bus), and opening or revealing files through the file
// manager's service, else the desktop's opener run with the path as its one argument.

#include "app/src/Ports/UserNotifier.h"
#include "app/src/Ports/Workspace.h"
#include "core/Base/Logger.h"

#include <memory>
#include <string>

namespace quor {

class DesktopUserNotifier final : public UserNotifier {
public:
    explicit DesktopUserNotifier(std::shared_ptr<Logger> logger = nullptr);
    void deliver(const UserNotification& notification) override;
    // The text with "&", "<" and ">" written as entities (the service reads a little markup).
    static std::string escapedMarkup(const std::string& text);

private:
    std::shared_ptr<Logger> _logger;
};

class DesktopWorkspace final : public Workspace {
public:
    bool open(const std::filesystem::path& url) override;
    bool activateFileViewerSelecting(const std::vector<std::filesystem::path>& urls) override;
};

} // namespace quor
