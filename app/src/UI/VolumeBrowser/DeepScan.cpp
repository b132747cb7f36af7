/*
 * Searches a folder tree for names with given extensions and for folders the caller recognizes,
 * reporting each through a callback on the calling thread. The walk is depth first over its own
 * stack of paths, so deep trees do not use up the call stack. It stays on the root's file system
 * and follows no links below the root. A failure below the root is logged and counted, and the
 * walk goes on with the next entry.
 */
#include "app/src/UI/VolumeBrowser/DeepScan.h"

#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace quor {

// Makes a path fit for one log line: a newline in a file name becomes the four characters \x0a.
std::string escapeControlCharacters(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    // Unsigned, because bytes of 0x80 and above could be negative as char and would pass for
    // control characters; UTF-8 text goes through unchanged.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            escaped += "\\x";
            escaped += hex[c >> 4];
            escaped += hex[c & 0xF];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

namespace {

// The part after the last "." of a name; empty without one.
std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    // A dot in first place marks a hidden name, not an extension. "a.tar.gz" gives "gz", and "a."
    // gives an empty one.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

} // namespace

DeepScanWalkStatistics
deepScanWalk(const std::string& root, const DeepScanWalkOptions& options, const std::atomic<bool>& inProgress,
             const std::function<void(const std::string& path, std::size_t extensionIndex)>& found) {
    DeepScanWalkStatistics statistics;
    const auto isPackage =
        options.isPackage ? options.isPackage : [](const std::string& path) { return isFilePackage(path); };
    const auto logError = [&](const std::string& path, int error) {
        ++statistics.errors;
        QUOR_LOG_ERROR(options.logger,
                       ">>>> Error While Trying to DeepScan Volume \n - url: {}\n - error: {}",
                       escapeControlCharacters(path), std::strerror(error));
    };

    struct stat rootStatus {};
    if (::lstat(root.c_str(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode)) {
        logError(root, errno);
        return statistics;
    }
    const dev_t device = rootStatus.st_dev;

    std::vector<std::string> pending;
    std::string first = root;
    // Trailing slashes go, so that joined paths hold no double slash; a lone "/" is kept.
    while (first.size() > 1 && first.back() == '/')
        first.pop_back();
    pending.push_back(std::move(first));
    std::vector<std::string> children;

    while (!pending.empty()) {
        if (!inProgress.load(std::memory_order_relaxed))
            break;
        std::string folder = std::move(pending.back());
        pending.pop_back();

        // The open fails if the last part of the path has become a link or is no longer a folder
        // since it was queued.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            logError(folder, errno);
            continue;
        }
        // On success the stream owns fd, and closedir closes it; on failure it still has to be
        // closed here.
        DIR* directory = ::fdopendir(fd);
        if (!directory) {
            logError(folder, errno);
            ::close(fd);
            continue;
        }
        ++statistics.foldersEntered;
        const std::string prefix = folder == "/" ? std::string("/") : folder + "/";
        children.clear();
        while (const dirent* entry = ::readdir(directory)) {
            const std::string_view name(entry->d_name);
            if (name.empty() || name[0] == '.') // hidden entries, "." and ".." among them
                continue;
            ++statistics.entries;
            std::string path = prefix;
            path.append(name);

            const std::string_view extension = extensionOf(name);
            if (!extension.empty()) {
                for (std::size_t index = 0; index < options.extensions.size(); ++index) {
                    // The match is case-sensitive and the first one counts. A matching folder is
                    // reported too, then goes through the folder checks below.
                    if (!options.extensions[index].empty() && options.extensions[index] == extension) {
                        found(path, index);
                        break;
                    }
                }
            }

            // Only folders are walked further; d_type spares a stat for the others.
            bool isFolder = false;
            // Some file systems give no type, so DT_UNKNOWN needs the stat as well. Folders need
            // it for their device: one on another device is a mount point and is not entered.
            if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
                    logError(path, errno);
                    continue;
                }
                isFolder = S_ISDIR(status.st_mode) && status.st_dev == device;
            }
            // After a stop no more folders are queued, though the remaining entries of this one
            // are still read and matched.
            if (!isFolder || !inProgress.load(std::memory_order_relaxed))
                continue;
            // open takes paths of fewer than PATH_MAX bytes, so a longer one is dropped here
            // without an error.
            if (extension == "backupdb" || path.size() >= PATH_MAX)
                continue;
            // Only names with an extension are put to the package check, which spares the call for
            // plain folders.
            if (!extension.empty() && isPackage(path))
                continue;
            if (options.recognizeFolder) {
                // A recognized folder is reported with its kind in place of the extension index,
                // and its contents are not searched.
                if (const auto kind = options.recognizeFolder(path)) {
                    found(path, *kind);
                    continue;
                }
            }
            children.push_back(std::move(path));
        }
        ::closedir(directory);
        // Reversed, so that the stack visits the children in the order they were read.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(std::move(*child));
    }
    return statistics;
}

} // namespace quor
