#pragma once

// The one remover of what the program made in a folder: a conversion's files and folders in its
// destination (known by the identities and states the live run holds), a process's private temporary
// folder (all of it). It never follows a link (a link is an entry like any other, removed only when
// owned), never leaves the device of the folder it starts from, and removes a folder only once it is
// empty, so that whatever it does not own keeps the folders on its way. What it judges is what one
// look at the entry finds just before its removal. What it made but cannot prove its own any more
// (someone changed it) stays, and so does the last name (a run's stamp) of every folder above it.

#include "platform/FileSystem/FolderHandle.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// What an entry is to a remover.
enum class Owned {
    no,       // someone else's: it stays
    yes,      // the remover's own: it goes
    unproven, // the remover made it, but it is not as the remover left it (or cannot be told to be)
};

struct TreeRemoval {
    // What the entry `name` of the folder open as `folderFd` is to the remover. A folder that is not
    // its own is still walked, for what is its own inside it, and stays.
    std::function<Owned(const FileEntry& entry, int folderFd, const std::string& name)> owns;
    // Told of each owned entry once it is gone, with the folder it was in and its name there (may be
    // empty).
    std::function<void(const FileEntry& entry, int folderFd, const std::string& name)> removed;
    // Removed from an owned folder once everything else the remover owns in it went (a run's stamp),
    // whether or not the folder itself can go; kept where anything in it is unproven.
    std::string_view lastName;
};

// What the remover did with what it owns.
struct TreeRemovalOutcome {
    // Everything owned went (folders kept because of what is not owned count as gone).
    bool removed = true;
    // The first thing owned that stayed, and why ("<path>: <the system's reason>").
    std::string failure;
    // What it made but could not prove its own, kept where it is, in the order met.
    std::vector<std::filesystem::path> unproven = {};
};

// Removes what `rule` owns inside the folder open as `folder` (whose path names it in failures).
TreeRemovalOutcome removeOwnedContents(const FolderHandle& folder, const TreeRemoval& rule);

// removeOwnedContents() of the entry `name` of `parent` (a folder), then the entry itself when it is
// owned and, for a folder, empty. An entry that is not there counts as removed.
TreeRemovalOutcome removeOwnedEntry(const FolderHandle& parent, const std::string& name,
                                    const TreeRemoval& rule);

// A rule that owns everything (a folder of the program's own that nothing else writes into).
TreeRemoval owningEverything();

} // namespace quor
