#pragma once

// The open panel of the screens, asked for one folder (the destination of a conversion) or one
// catalog. Returns when the user has chosen or cancelled.

#include <filesystem>
#include <optional>
#include <string>

namespace quor {

struct FolderChooserRequest {
    std::string title;
    std::string message;
    std::string prompt;
    // Where the panel starts; the panel's own choice when absent.
    std::optional<std::filesystem::path> directory;
    bool canChooseFiles = false;
    bool canChooseDirectories = true;
    bool canCreateDirectories = true;
};

class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // The chosen item, or nothing when the user cancelled (main thread).
    virtual std::optional<std::filesystem::path> choose(const FolderChooserRequest& request) = 0;
};

} // namespace quor
