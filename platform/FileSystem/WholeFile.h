#pragma once

// The one way the program puts a file whole at a name: it is made under a temporary name beside the
// name (".<name>.<tag>.partial", made new by the put itself, so that only its own file is ever
// removed again), and given the name only once it is whole, by a rename that replaces nothing unless
// the caller says it may (where the file system has no such rename, a link, which fails on a taken
// name, and the temporary name goes). A file the caller may replace is replaced only while it is the
// one the caller means: the two are exchanged and what came out of the name is checked, then put back
// when it is another. A crash or a kill at any moment leaves what was at the name or the whole new
// file, never a cut one under the name. A small file's bytes (writeWholeFileAt) reach the disk before
// the rename, and the folder's entries after it (a folder that cannot be flushed keeps the file all the
// same).
//
// A folder is never made this way: a folder the program makes gets what marks it as its own first,
// at its name, and is filled afterwards.

#include "platform/FileSystem/FolderHandle.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace quor {

// ".<name>.<tag>.partial", `name` cut on a character boundary so that the whole is one path
// component (255 bytes at most): the temporary name of every file the program makes whole.
std::string partialNameOf(std::string_view name, std::string_view tag);

// Whether the file a whole put finds at its name may be replaced: it came out of the name by the
// exchange, and goes back when this says no.
using MayReplace = std::function<bool(const FileEntry& found)>;

// How putWholeAt() makes one file.
struct WholePut {
    // Names the temporary file (partialNameOf(name, tag)); a file someone else has at that name is
    // never touched (file_exists).
    std::string tag;
    // Writes the file: the empty file the put made at the temporary name of the folder open as
    // `folderFd`, open for writing as `fileFd`. It writes into that file (through the descriptor, or
    // by its name, as SQLite does), never replacing it; the system's error when it cannot (what it
    // throws is thrown on).
    using Make = std::function<std::error_code(int folderFd, const std::string& temporaryName, int fileFd)>;
    Make make;
    // Called once the file is whole, just before it gets its name (an error stops it there).
    std::function<std::error_code(int folderFd, const std::string& temporaryName)> beforeName;
    // Whether the file may take the place of one already at the name; without it a taken name fails
    // with file_exists and nothing is written there.
    bool replace = false;
    // With `replace`: which file it may take the place of (anything, when empty); another one found
    // there stays, and the put fails with file_exists.
    MayReplace mayReplace;
    // The new file's permission bits, exactly (not narrowed by the umask).
    mode_t mode = 0644;
    // How the whole file gets its name (and, where nothing is exchanged, how a file it replaces moves
    // aside): the caller that knows the disk says; by default a rename, else a link.
    NameWithout naming = NameWithout::renameOrLink;
};

// Makes the file `name` of the folder open as `folderFd` whole as `how` says. Nothing is left under
// the temporary name when it fails, and nothing but the put's own file is removed. `temporaryTaken`,
// when given, tells a temporary name someone else's file holds (the put then made nothing).
std::error_code putWholeAt(int folderFd, const std::string& name, const WholePut& how,
                           bool* temporaryTaken = nullptr);

struct WholeFileWrite {
    // The new file's permission bits, exactly (not narrowed by the umask).
    mode_t mode = 0644;
    // Whether the new file may take the place of one already at the name; without it a taken name
    // fails with file_exists and nothing is written there.
    bool replace = true;
    // With `replace`: which file it may take the place of (anything, when empty).
    MayReplace mayReplace;
    // Called with the temporary file's name once its bytes are on the disk, just before the rename;
    // tests use it to stop the write there. Empty in a real run.
    std::function<void(const std::string& temporaryName)> beforeRename;
    // Set to the new file as it is once it has its name.
    std::optional<FileEntry>* made = nullptr;
    // How the file gets its name (WholePut::naming).
    NameWithout naming = NameWithout::renameOrLink;
};

// Writes `bytes` as `name` in the folder open as `folderFd`.
std::error_code writeWholeFileAt(int folderFd, const std::string& name, std::string_view bytes,
                                 const WholeFileWrite& how = {});

// The same for `path`, its folder opened as named.
std::error_code writeWholeFile(const std::filesystem::path& path, std::string_view bytes,
                               const WholeFileWrite& how = {});

} // namespace quor
