#pragma once

// What the screens ask of the desktop: open a file or folder with its default application, and show
// items in the file manager.

#include <filesystem>
#include <vector>

namespace quor {

class Workspace {
public:
    virtual ~Workspace() = default;
    // False when nothing could open it.
    virtual bool open(const std::filesystem::path& url) = 0;
    // Shows the items, selected, in the file manager; false when nothing could show them.
    virtual bool activateFileViewerSelecting(const std::vector<std::filesystem::path>& urls) = 0;
};

} // namespace quor
