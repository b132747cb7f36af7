/*
 * Finds the user's folders and reads, replaces and sets aside private files in them. The folder
 * functions try the environment first and fall back to the home folder. `writePrivateFile` joins
 * the two file steps: when the caller's flag says the last read failed, `setFileAside` must
 * succeed before `replaceFileAtomically` may run. Failures come back as empty results or texts,
 * except in `readPrivateFile`, which throws.
 */
#include "platform/UserDefaults/PrivateFiles.h"

#include "platform/FileSystem/WholeFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quor {

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset, so an empty XDG_CONFIG_HOME falls
    // through to ~/.config.
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::optional<fs::path> homeFolderOfUser() {
    if (auto home = environment("HOME"))
        return fs::path(*home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r also returns 0 when the user has no entry and then leaves `result` null, so both
    // are checked. `pw_dir` points into `buffer`; the returned path holds its own copy.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir)
        return fs::path(result->pw_dir);
    return std::nullopt;
}

} // namespace

std::optional<fs::path> userHomeFolder() {
    return homeFolderOfUser();
}

std::optional<fs::path> userConfigFolder() {
    if (auto config = environment("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute())
        return fs::path(*config);
    if (auto home = homeFolderOfUser())
        return *home / ".config";
    return std::nullopt;
}

std::optional<fs::path> userDataFolder() {
    if (auto data = environment("XDG_DATA_HOME"); data && fs::path(*data).is_absolute())
        return fs::path(*data);
    if (auto home = homeFolderOfUser())
        return *home / ".local" / "share";
    return std::nullopt;
}

// Works from the top down by recursion: for "a/b" it first makes "a", whose empty parent ends the
// descent. For an absolute path the descent ends at the root, which is its own parent.
bool createPrivateFolders(const fs::path& folder) {
    if (folder.empty())
        return false;
    std::error_code error;
    if (fs::is_directory(folder, error))
        return true;
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !createPrivateFolders(parent))
        return false;
    // EEXIST is not yet a failure: another process may have made the folder since the check above.
    // The last line then decides, and refuses a plain file of that name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return fs::is_directory(folder, error);
}

std::optional<std::string> replaceFileAtomically(const fs::path& path, std::string_view bytes,
                                                 const BeforeReplaceHook& beforeReplace) {
    // A bare file name has an empty parent, so the hook gets "./<temporary>" in that case.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    WholeFileWrite how;
    how.mode = 0600;
    if (beforeReplace)
        how.beforeRename = [&](const std::string& temporary) { beforeReplace(folder / temporary); };
    if (const std::error_code error = writeWholeFile(path, bytes, how))
        return fmt::format("cannot replace {}: {}", path.string(), error.message());
    return std::nullopt;
}

std::optional<fs::path> setFileAside(const fs::path& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path.filename().string() + ".unreadable-" + stamp;
    // Tries up to 999 names: the plain stamp, then "-2" to "-999". The stamp counts whole seconds,
    // so two files set aside within one second need the suffix.
    for (int n = 1; n < 1000; ++n) {
        const fs::path candidate = path.parent_path() / (n == 1 ? base : fmt::format("{}-{}", base, n));
        std::error_code error;
        // symlink_status does not follow links, so a dangling link also counts as a name in use.
        if (fs::exists(fs::symlink_status(candidate, error)))
            continue;
        // link + unlink never replaces a file that appeared meanwhile.
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            ::unlink(path.c_str());
            return candidate;
        }
        // The name was taken between the check and the link; the next one is tried.
        if (errno == EEXIST)
            continue;
        // Folders that refuse hard links: a plain rename.
        if (::rename(path.c_str(), candidate.c_str()) == 0)
            return candidate;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quor

namespace quor {

std::string readPrivateFile(const fs::path& path, std::uintmax_t maximumBytes) {
    std::error_code error;
    // A missing file also ends here, since its status is not that of a regular file.
    if (!fs::is_regular_file(fs::symlink_status(path, error)))
        throw std::runtime_error("not a regular file");
    // On an error file_size returns the largest uintmax_t, so a size that cannot be read is
    // refused as too large, unless the limit is that very value.
    if (fs::file_size(path, error) > maximumBytes)
        throw std::runtime_error("the file is too large");
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw std::runtime_error(std::strerror(errno));
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

PrivateFileWrite writePrivateFile(const fs::path& path, std::string_view bytes, bool& unreadableOnDisk,
                                  const BeforeReplaceHook& beforeReplace) {
    PrivateFileWrite written;
    if (unreadableOnDisk) {
        std::error_code error;
        // When nothing is at `path` any more, there is nothing to keep and the flag is simply
        // cleared.
        if (fs::exists(fs::symlink_status(path, error))) {
            written.setAside = setFileAside(path);
            if (!written.setAside) {
                // The flag stays set on this return, so the next call tries to set the file aside
                // again before it writes.
                written.failure = "the unreadable file " + path.string() + " could not be set aside";
                return written;
            }
        }
        unreadableOnDisk = false;
    }
    // If this fails after a file was set aside, the result carries both `setAside` and `failure`,
    // and the flag is already cleared.
    written.failure = replaceFileAtomically(path, bytes, beforeReplace);
    return written;
}

} // namespace quor
