#pragma once

// Finds files and folders by the end of their name below one folder (a volume's mount point), then
// keeps the result list current: the live file-name search of the system, without an index.
//
// - Gathering: a walk of the tree on a background queue of the query's own. It stays on the file
//   system of the search scope (mount points below it are not entered), never enters the pseudo file
//   systems (/proc, /sys, /dev, /run), follows no symbolic link, and does not descend into packages
//   (folders that `isPackage` calls packages: a catalog package is one item, not a tree of items).
//   It is bounded in entries and depth and stops at once when the query is stopped. When it ends,
//   `didFinishGathering` receives the whole result list, sorted by path.
// - Live updates: every folder the walk entered is watched with inotify, and each package found
//   with a few levels of its inside, within a budget of watches. Items appearing, disappearing or
//   changing (content written, attributes) are collected for `notificationBatchingInterval` after
//   the first one and handed to `didUpdate` as three lists. An item that appears and disappears
//   within one batch is not reported; one that disappears and comes back is reported as changed.
//   A write anywhere inside a watched package reports the package as changed. A folder that
//   appears is searched like the scope. When the kernel drops events the whole scope is searched
//   again and the differences are reported. Folders beyond the watch budget are searched but not
//   watched (logged once): changes below them are not seen.
//
// Handlers run on the operation queue given at creation, one at a time. After stopQuery() returns no
// handler starts any more. The name test is exact and case-sensitive, as the suffixes are given.

#include "core/Base/Logger.h"
#include "platform/Dispatch/Dispatch.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quor {

struct DiscoveryItem {
    // Absolute path (the scope's path as given, joined with the names below it).
    std::string path;
    // The name shown for the item: its last path component.
    std::string displayName;
    bool isDirectory = false;

    bool operator==(const DiscoveryItem&) const = default;
};

struct DiscoveryUpdate {
    std::vector<DiscoveryItem> added;
    std::vector<DiscoveryItem> removed;
    std::vector<DiscoveryItem> changed;

    bool empty() const { return added.empty() && removed.empty() && changed.empty(); }
};

class DiscoveryQuery {
public:
    struct Options {
        // The folder searched, usually a volume's mount point.
        std::filesystem::path searchScope;
        // An item matches when its name ends with one of these texts (no dot is implied).
        std::vector<std::string> nameSuffixes;
        // Whether a folder is a package, not to be entered. Asked only for folders whose name has an
        // extension. Without it no folder is a package.
        std::function<bool(const std::filesystem::path&)> isPackage;
        // Folders never entered (exact paths), unless one is the scope itself.
        std::vector<std::filesystem::path> skippedPaths{"/proc", "/sys", "/dev", "/run"};
        // Folder names never entered anywhere in the tree; a name ending in "*" is a prefix.
        std::vector<std::string> skippedNames{"lost+found", ".Trash", ".Trash-*", ".cache"};
        bool stayOnFileSystem = true;
        // Bounds of the walk: entries read in all, and folder depth below the scope.
        std::size_t maximumEntries = 50'000'000;
        std::size_t maximumDepth = 256;
        // Watches the query may hold (0: a quarter of the per-user inotify limit).
        std::size_t maximumWatches = 0;
        // Levels of a package's inside watched for changes (0: only the package folder itself).
        std::size_t packageWatchDepth = 2;
        // False: gather only; no live updates.
        bool watchForUpdates = true;
        std::chrono::milliseconds notificationBatchingInterval{500};
        // Warnings (watch budget, bounds, unreadable scope); without one they are dropped.
        std::shared_ptr<Logger> logger;
    };

    struct Handlers {
        std::function<void(const std::vector<DiscoveryItem>& results)> didFinishGathering;
        std::function<void(const DiscoveryUpdate& update)> didUpdate;
    };

    DiscoveryQuery(Options options, DispatchQueue operationQueue, Handlers handlers);
    // Stops the query (see stopQuery()).
    ~DiscoveryQuery();

    DiscoveryQuery(const DiscoveryQuery&) = delete;
    DiscoveryQuery& operator=(const DiscoveryQuery&) = delete;

    // Starts gathering. False when the query was started before (a query runs once) or when the
    // system gives no inotify instance while updates are asked for.
    bool startQuery();
    // Ends the walk or the watching and waits for the background work to end. Idempotent.
    void stopQuery();

    // While disabled (calls nest), updates are held back and merged into the next batch.
    void disableUpdates();
    void enableUpdates();

    bool isStarted() const;
    bool isGathering() const;
    // The current result list, sorted by path.
    std::vector<DiscoveryItem> results() const;
    // Watches held now (diagnostics and tests).
    std::size_t watchCount() const;

    const Options& options() const { return _options; }

    struct Shared;
    class Worker;

private:
    Options _options;
    DispatchQueue _operationQueue;
    std::shared_ptr<Shared> _shared;
};

} // namespace quor
