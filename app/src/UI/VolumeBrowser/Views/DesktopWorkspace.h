#pragma once

// The desktop's side of the workspace port: showing items in the file manager through the
// freedesktop file-manager interface on the session bus, else by opening their folder with
// xdg-open; opening a file with xdg-open. Only local paths are passed, each as one argument.

#include "app/src/Ports/Workspace.h"

namespace quor {

class DesktopWorkspace : public Workspace {
public:
    bool open(const std::filesystem::path& url) override;
    void activateFileViewerSelecting(const std::vector<std::filesystem::path>& urls) override;
};

} // namespace quor
