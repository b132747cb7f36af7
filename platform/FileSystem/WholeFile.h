#pragma once

// The one way the program writes a small file whole: the bytes go into a new file beside the name
// (a temporary name of its own, O_EXCL, no link followed), reach the disk, and the file is renamed
// into place, after which the folder's entries are flushed too (a folder that cannot be flushed keeps
// the file all the same). A crash or a kill at any moment leaves the old file or the new one, never a
// cut one under the name.

#include "platform/FileSystem/FolderHandle.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace quor {

struct WholeFileWrite {
    // The new file's permission bits, exactly (not narrowed by the umask).
    mode_t mode = 0644;
    // Whether the new file may take the place of one already at the name; without it a taken name
    // fails with file_exists and nothing is written there.
    bool replace = true;
    // Called with the temporary file's name once its bytes are on the disk, just before the rename;
    // tests use it to stop the write there. Empty in a real run.
    std::function<void(const std::string& temporaryName)> beforeRename;
    // Set to the new file's identity once it has its name.
    std::optional<FileIdentity>* made = nullptr;
};

// Writes `bytes` as `name` in the folder open as `folderFd`. Nothing is left under the temporary name
// when it fails.
std::error_code writeWholeFileAt(int folderFd, const std::string& name, std::string_view bytes,
                                 const WholeFileWrite& how = {});

// The same for `path`, its folder opened as named.
std::error_code writeWholeFile(const std::filesystem::path& path, std::string_view bytes,
                               const WholeFileWrite& how = {});

} // namespace quor
