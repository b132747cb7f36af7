#pragma once

// The application's own small files (user defaults, conversion history, catalog cache) list catalog
// paths, so they are private: folders 0700, files 0600. A file is never rewritten in place: the new
// bytes go to a temporary file beside it, are flushed to disk, and the temporary file is renamed over
// the old one, so a crash at any moment leaves either the old file or the new one, whole.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// $HOME, else the password database's home folder; nothing when neither is known.
std::optional<std::filesystem::path> userHomeFolder();
// $XDG_CONFIG_HOME (absolute), else ~/.config; nothing when neither can be found.
std::optional<std::filesystem::path> userConfigFolder();
// $XDG_DATA_HOME (absolute), else ~/.local/share; nothing when neither can be found.
std::optional<std::filesystem::path> userDataFolder();

// Creates `folder` and its missing parents; the folders it creates get mode 0700 (existing ones are
// left as they are). False when it cannot.
bool createPrivateFolders(const std::filesystem::path& folder);

// Called between the flushed write of the temporary file and the rename (a seam for tests that
// stop the process there); empty in a real run.
using BeforeReplaceHook = std::function<void(const std::filesystem::path& temporaryFile)>;

// Writes `bytes` as the file at `path` (mode 0600) through a temporary file, fsync and rename; the
// folder is fsynced too. On failure the old file is untouched, the temporary file removed, and the
// reason returned.
std::optional<std::string> replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                                 const BeforeReplaceHook& beforeReplace = {});

// Moves an unreadable file out of the way: renamed to "<name>.unreadable-<UTC date and time>"
// (with "-2", "-3", … when that exists) in the same folder. The new path, or nothing when it failed.
std::optional<std::filesystem::path> setFileAside(const std::filesystem::path& path);

// The whole text of one of these files: a regular file (no link followed) of at most `maximumBytes`.
// Throws std::runtime_error saying why it cannot be read.
std::string readPrivateFile(const std::filesystem::path& path, std::uintmax_t maximumBytes);

// What writePrivateFile() did with a file that could not be read before.
struct PrivateFileWrite {
    // Where the unreadable file was set aside, so that it is kept.
    std::optional<std::filesystem::path> setAside;
    // Why nothing was written; nothing when the file was written.
    std::optional<std::string> failure;
};

// replaceFileAtomically(), after setting aside what is at `path` when `unreadableOnDisk` (the last
// read failed): a file the program could not read is never written over. `unreadableOnDisk` is
// cleared once nothing unreadable is in the way any more.
PrivateFileWrite writePrivateFile(const std::filesystem::path& path, std::string_view bytes,
                                  bool& unreadableOnDisk, const BeforeReplaceHook& beforeReplace = {});

} // namespace quor
