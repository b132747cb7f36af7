#pragma once

// The one private per-user folder that holds every temporary file of the application, instead of
// the shared /tmp: `<base>/quor-<uid>`, mode 0700, where the base is $TMPDIR (when it is an
// absolute path) or /tmp. Folder names the application used under the system's temporary folder
// are kept as they are inside it.
//
// The folder is checked every time root() is asked for, with the checks made on an opened handle
// (no following of links), so a folder planted by someone else, or a link in its place, is refused
// instead of used. A folder of ours with wider read or search permissions is narrowed to 0700; one
// that others could write into is refused, since they may have placed links in it.

#include "platform/TemporaryDirectory/TemporaryDirectoryError.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quor {

class PrivateTemporaryDirectory {
public:
    PrivateTemporaryDirectory(std::filesystem::path base, std::string folderName);

    // The application's own: default base and folder name.
    static const PrivateTemporaryDirectory& shared();
    // $TMPDIR when it is set to an absolute path, otherwise /tmp.
    static std::filesystem::path defaultBase();
    // "quor-<uid>".
    static std::string defaultFolderName();

    // Creates the folder when needed, checks it and returns its path. Throws TemporaryDirectoryError.
    std::filesystem::path root() const;

    // A new, empty folder of mode 0700 inside root(), named `prefix` followed by six random
    // characters. `prefix` is a plain name (no "/").
    std::filesystem::path makeUniqueDirectory(std::string_view prefix) const;

    // Removes root()/`name` with everything in it (links are removed, never followed); nothing
    // happens when it does not exist. Used at start-up to clear the application's leftovers.
    // Throws TemporaryDirectoryError when something cannot be removed.
    void removeItem(std::string_view name) const;

private:
    std::filesystem::path _base;
    std::string _folderName;
};

// The application's temporary folder, where the system's own temporary folder would be used:
// PrivateTemporaryDirectory::shared().root(). Throws TemporaryDirectoryError.
std::filesystem::path temporaryDirectory();

} // namespace quor
