#pragma once

// The private folder that holds every temporary file of the application, instead of the shared
// /tmp. Two levels:
//
// - the user's folder, `<base>/quor-<uid>`, mode 0700, where the base is $TMPDIR (when it is an
//   absolute path) or /tmp. Every process of the user meets there, so it holds only what another
//   program looks for by name (the hand-off files of an opener) and the processes' own folders;
// - the process's own folder inside it, "process-<pid>-XXXXXX", made with mkdtemp on first use and
//   removed with everything in it when the process ends (the shared one by an exit handler, any other
//   when it is destroyed). Two processes (two test programs, two instances of the application)
//   never see each other's files there, and a folder emptied by one cannot vanish under another.
//
// A process holds an exclusive lock (flock) on its folder for as long as it lives. A folder whose lock
// can be taken belongs to a process that ended without removing it (killed, crashed): the next process
// that makes its own folder removes such folders, each only after taking its lock, never following a
// link. Making a folder and locking it, and looking for ended processes' folders, are done under a
// lock on the user's folder, so a folder just made is never taken for one of an ended process. A file
// system without these locks leaves every folder alone.
//
// The user's folder is checked every time it is made or used, with the checks made on an opened
// handle (no following of links), so a folder planted by someone else, or a link in its place, is
// refused instead of used. A folder of ours with wider read or search permissions is narrowed to
// 0700; one that others could write into is refused, since they may have placed links in it.

#include "platform/TemporaryDirectory/TemporaryDirectoryError.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace quor {

class PrivateTemporaryDirectory {
public:
    PrivateTemporaryDirectory(std::filesystem::path base, std::string folderName);
    // Removes the process's folder this object made, with everything in it.
    ~PrivateTemporaryDirectory();
    PrivateTemporaryDirectory(const PrivateTemporaryDirectory&) = delete;
    PrivateTemporaryDirectory& operator=(const PrivateTemporaryDirectory&) = delete;

    // The application's own: default base and folder name. Never destroyed; its process folder is
    // removed when the process exits (std::exit or a return from main), after which root() throws.
    static const PrivateTemporaryDirectory& shared();
    // $TMPDIR when it is set to an absolute path, otherwise /tmp.
    static std::filesystem::path defaultBase();
    // "quor-<uid>".
    static std::string defaultFolderName();
    // How the processes' own folders are named in the user's folder.
    static constexpr std::string_view processFolderPrefix = "process-";

    // The user's folder: created when needed, checked, returned. Throws TemporaryDirectoryError.
    std::filesystem::path userRoot() const;

    // The process's own folder: made on first use (and again if it was removed under the process),
    // inside userRoot(). Throws TemporaryDirectoryError.
    std::filesystem::path root() const;

    // A new, empty folder of mode 0700 inside root(), named `prefix` followed by six random
    // characters. `prefix` is a plain name (no "/").
    std::filesystem::path makeUniqueDirectory(std::string_view prefix) const;

    // Removes root()/`name` with everything in it (links are removed, never followed); nothing
    // happens when it does not exist. Throws TemporaryDirectoryError when something cannot be removed.
    void removeItem(std::string_view name) const;

    // Removes the folders of processes that ended without removing theirs (see above) and answers how
    // many. Done by root() when it makes the process's folder; a launch calls it to say so early.
    // Throws TemporaryDirectoryError when the user's folder cannot be used.
    std::size_t removeEndedProcessesFolders() const;

    // Removes the process's folder now, with everything in it; later, root() throws. What the exit
    // handler of shared() calls.
    void end() const;

private:
    void removeProcessFolder() const;

    std::filesystem::path _base;
    std::string _folderName;
    mutable std::mutex _mutex;
    // The process's folder, held open (and locked) while it exists; -1 before it is made.
    mutable int _processFolder = -1;
    mutable std::filesystem::path _processPath;
    mutable dev_t _processDevice = 0;
    mutable ino_t _processInode = 0;
    // The process that made the folder: a child made by fork() neither uses nor removes it.
    mutable pid_t _owner = 0;
    mutable bool _ended = false;
};

// The application's temporary folder, where the system's own temporary folder would be used:
// PrivateTemporaryDirectory::shared().root(). Throws TemporaryDirectoryError.
std::filesystem::path temporaryDirectory();

} // namespace quor
