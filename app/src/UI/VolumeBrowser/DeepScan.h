#pragma once

// The deep scan's walk of one volume: every entry below the root, on the root's device only,
// looking for catalogs by the extension of their name (exact, case-sensitive). It never follows a
// symbolic link, never opens anything but folders (a FIFO or a device node named like a catalog is
// reported by its name and left alone), does not enter hidden entries, file packages or
// "backupdb" folders, and keeps a stack of paths instead of one open folder per level, so depth
// costs memory only. Paths longer than PATH_MAX are not entered. The walk stops entering folders as
// soon as `inProgress` turns false; the entries of the folder being read are still examined.

#include "core/Base/Logger.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

struct DeepScanWalkOptions {
    // The extensions searched, without dot; empty ones never match.
    std::vector<std::string> extensions;
    // Whether a folder (given by path) is a file package. Default: isFilePackage.
    std::function<bool(const std::string& path)> isPackage;
    std::shared_ptr<Logger> logger;
    // A folder that is a catalog by what it holds rather than by its name's extension (an unpacked
    // takeout): the index of its kind, reported like an extension's; such a folder is not entered.
    std::function<std::optional<std::size_t>(const std::string& path)> recognizeFolder;
};

struct DeepScanWalkStatistics {
    std::size_t entries = 0;
    std::size_t foldersEntered = 0;
    std::size_t errors = 0;
};

// Calls `found` with each catalog's path and the index of its extension in `options.extensions`
// (the first equal one), in walk order, on the calling thread.
DeepScanWalkStatistics
deepScanWalk(const std::string& root, const DeepScanWalkOptions& options, const std::atomic<bool>& inProgress,
             const std::function<void(const std::string& path, std::size_t extensionIndex)>& found);

// A text with its control characters written as \xNN, for log lines of names read from a disk.
std::string escapeControlCharacters(std::string_view text);

} // namespace quor
