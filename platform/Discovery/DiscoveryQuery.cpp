/*
 * Searches a folder tree for names with given suffixes and then, if asked, follows changes through
 * inotify. startQuery() runs a Worker on its own serial queue; the worker gathers the first
 * results, posts them, and stays in a poll loop that turns kernel events into batched updates.
 * Worker and query meet in Shared, which holds the results, flags, descriptors and handlers.
 * Handlers run on the caller's operation queue, while the worker's own maps are touched by its
 * thread alone. stopQuery() wakes the loop and waits for it, so the options the worker refers to
 * stay valid while it runs.
 */
#include "platform/Discovery/DiscoveryQuery.h"

#include "core/Base/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

using Clock = std::chrono::steady_clock;

// The last three flags keep a watch on the folder itself: IN_ONLYDIR refuses anything else,
// IN_DONT_FOLLOW refuses a symbolic link, and IN_EXCL_UNLINK ends events for children already
// unlinked but still open.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                     IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                     IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// The per-user inotify watch limit; 8192 (the old kernel default) when it cannot be read.
std::size_t systemWatchLimit() {
    std::ifstream file("/proc/sys/fs/inotify/max_user_watches");
    std::string text;
    if (!(file >> text))
        return 8192;
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value == 0)
        return 8192;
    return value;
}

// A leading dot alone is no extension and a trailing dot has none after it: "a.b" passes, ".b" and
// "a." do not.
bool hasExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot != 0 && dot + 1 < name.size();
}

// Adds a slash only where one is missing, so "/" and "a" give "/a" and not "//a".
std::string joined(const std::string& folder, std::string_view name) {
    std::string result;
    result.reserve(folder.size() + 1 + name.size());
    result += folder;
    if (result.empty() || result.back() != '/')
        result += '/';
    result += name;
    return result;
}

std::string_view lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// True when `path` lies strictly below `folder`.
bool isBelow(std::string_view path, std::string_view folder) {
    if (folder.empty())
        return false;
    if (folder.back() == '/')
        return path.size() > folder.size() && path.starts_with(folder);
    // The slash test separates siblings that share a prefix: "/a/bcd" starts with "/a/b" but has
    // 'c' at index 4, so it is not below it.
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

} // namespace

// State used by the query object, the worker and the queued handler blocks. The query and the
// worker hold it strongly, the blocks weakly.
struct DiscoveryQuery::Shared {
    Handlers handlers;
    DispatchQueue operationQueue;
    std::atomic<bool> stopRequested{false};
    // Cleared by stopQuery(). A block that reaches the front of the queue afterwards sees it under
    // handlerMutex and calls nothing.
    std::atomic<bool> alive{true};
    // Count of disableUpdates() calls still open; updates are held back while it is above zero.
    std::atomic<int> disabled{0};
    std::atomic<bool> started{false};
    std::atomic<bool> gathering{false};
    // Copy of the size of the worker's watch table, since other threads may not read the table
    // itself.
    std::atomic<std::size_t> watchCount{0};
    // Held while a handler runs, so stopQuery() can wait for one running on another thread.
    std::recursive_mutex handlerMutex;
    mutable std::mutex resultsMutex;
    // Keyed by full path. After the first search the worker changes it item by item, ahead of the
    // update that reports the change.
    std::map<std::string, DiscoveryItem> results;
    // Both descriptors stay -1 when the query does not watch.
    int inotifyFd = -1;
    int wakeFd = -1;
    DispatchGroup finished;

    Shared(Handlers h, DispatchQueue queue) : handlers(std::move(h)), operationQueue(std::move(queue)) {}
    // The worker holds a reference too, so the descriptors cannot close while it still polls them.
    ~Shared() {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void post(std::function<void(const Handlers&)> call) {
        // The block keeps nothing but a weak hold: a query released with blocks pending simply drops them.
        std::weak_ptr<Shared> weak = sharedFromThis;
        operationQueue.async([weak, call = std::move(call)] {
            auto shared = weak.lock();
            if (!shared)
                return;
            // Held across the check and the call, so once stopQuery() has cleared alive and then
            // taken this mutex, no handler is running and none can begin.
            std::lock_guard lock(shared->handlerMutex);
            if (!shared->alive)
                return;
            call(shared->handlers);
        });
    }

    // Weak, because a strong pointer to itself would keep the object alive for good. The
    // DiscoveryQuery constructor sets it, and post() depends on it.
    std::weak_ptr<Shared> sharedFromThis;
};

// Does the searching and watching on one thread. Its own members need no lock; only what lies in
// Shared does.
class DiscoveryQuery::Worker {
public:
    Worker(const Options& options, std::shared_ptr<Shared> shared)
        : _options(options), _shared(std::move(shared)) {
        // Watch paths, result keys and depths are all built on this text, so a trailing slash is
        // dropped: "/a/b/" becomes "/a/b", while "/" stays as it is.
        _scope = _options.searchScope.lexically_normal().string();
        if (_scope.size() > 1 && _scope.back() == '/')
            _scope.pop_back();
        // Without a set maximum one query takes a quarter of the user's limit, leaving watches for
        // other programs: 8192 gives 2048. The result is at least 1.
        _watchBudget = _options.maximumWatches != 0 ? _options.maximumWatches
                                                    : std::max<std::size_t>(systemWatchLimit() / 4, 1);
    }

    // Gathers, publishes, then watches. A scope that is not a folder still finishes gathering,
    // with an empty list. Events that arrive during the search wait in the inotify queue until
    // watchLoop() reads them.
    void run() {
        std::map<std::string, DiscoveryItem> found;
        struct stat rootStatus {};
        if (::stat(_scope.c_str(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode)) {
            warn("the search scope {} is not a readable folder", _scope);
        } else {
            _rootDevice = rootStatus.st_dev;
            search(_scope, 0, found);
        }
        {
            // The results appear in one step after the whole search; until then results() returns
            // an empty list.
            std::lock_guard lock(_shared->resultsMutex);
            _shared->results = found;
        }
        std::vector<DiscoveryItem> list;
        list.reserve(found.size());
        for (auto& [path, item] : found)
            list.push_back(item);
        // Cleared after the results are stored, so a caller who sees gathering end also finds
        // them.
        _shared->gathering = false;
        if (_shared->stopRequested)
            return;
        _shared->post([list = std::move(list)](const Handlers& handlers) {
            if (handlers.didFinishGathering)
                handlers.didFinishGathering(list);
        });
        if (_options.watchForUpdates)
            watchLoop();
    }

private:
    // What a watch descriptor stands for, as inotify events carry only the descriptor and a name
    // within the folder.
    struct Watch {
        std::string path;
        // The package this watch looks into, or empty for a folder of the searched tree.
        std::string packageRoot;
        std::size_t packageDepth = 0;
    };

    template <class... Args>
    void warn(fmt::format_string<Args...> format, Args&&... args) {
        if (_options.logger)
            QUOR_LOG_WARNING(_options.logger, format, std::forward<Args>(args)...);
    }

    // Compares bytes at the end of the name, so case matters. A name equal to a suffix matches; an
    // empty suffix matches nothing.
    bool matches(std::string_view name) const {
        for (const auto& suffix : _options.nameSuffixes) {
            if (!suffix.empty() && name.size() >= suffix.size() &&
                std::memcmp(name.data() + name.size() - suffix.size(), suffix.data(), suffix.size()) == 0)
                return true;
        }
        return false;
    }

    // An entry ending in '*' is a prefix, any other must equal the name: "tmp*" is cut to "tmp"
    // and skips "tmp1". Only folders are tested against this list, never regular files.
    bool skippedName(std::string_view name) const {
        for (const auto& skipped : _options.skippedNames) {
            if (!skipped.empty() && skipped.back() == '*') {
                if (name.starts_with(std::string_view(skipped).substr(0, skipped.size() - 1)))
                    return true;
            } else if (name == skipped) {
                return true;
            }
        }
        return false;
    }

    // Compared as plain text, so an entry must be spelled as joined() builds paths, with the scope
    // in front and no trailing slash.
    bool skippedPath(std::string_view path) const {
        for (const auto& skipped : _options.skippedPaths)
            if (path == skipped.native() && path != _scope)
                return true;
        return false;
    }

    // The cheap extension test comes first, so the caller's predicate is not run for folders
    // without an extension.
    bool isPackage(const std::string& path, std::string_view name) const {
        return _options.isPackage && hasExtension(name) && _options.isPackage(std::filesystem::path(path));
    }

    // Adds (or re-points) the watch of a folder. False when the budget or the system refuses it.
    void addWatch(const std::string& path, const std::string& packageRoot, std::size_t packageDepth) {
        if (!_options.watchForUpdates || _shared->inotifyFd < 0 || _watchesExhausted)
            return;
        if (_watches.size() >= _watchBudget) {
            _watchesExhausted = true;
            warn("discovery under {} reached its budget of {} watches; changes below further folders are not "
                 "seen",
                 _scope, _watchBudget);
            return;
        }
        const int wd = ::inotify_add_watch(_shared->inotifyFd, path.c_str(), kWatchMask);
        if (wd < 0) {
            // ENOSPC means that no further watch can be had, so later calls give up at once. Other
            // errors, such as a folder that has just vanished, concern this folder alone.
            if (errno == ENOSPC) {
                _watchesExhausted = true;
                warn("discovery under {} reached the system's inotify watch limit after {} watches", _scope,
                     _watches.size());
            }
            return;
        }
        // inotify returns the same descriptor for a folder already watched, so this replaces the
        // old entry instead of adding a second.
        _watches[wd] = Watch{path, packageRoot, packageDepth};
        _shared->watchCount = _watches.size();
    }

    // Needed when a folder is moved away: its watches follow the inode and would go on reporting
    // under the old path.
    void removeWatchesBelow(const std::string& folder) {
        for (auto it = _watches.begin(); it != _watches.end();) {
            if (it->second.path == folder || isBelow(it->second.path, folder)) {
                ::inotify_rm_watch(_shared->inotifyFd, it->first);
                it = _watches.erase(it);
            } else {
                ++it;
            }
        }
        _shared->watchCount = _watches.size();
    }

    // Counts entries read by searches and package walks together; the total carries on through
    // live updates, and only searchAgain() resets it. The warning appears once per exhaustion.
    bool countEntry() {
        if (++_entries <= _options.maximumEntries)
            return true;
        if (!_entriesExhausted) {
            _entriesExhausted = true;
            warn("discovery under {} stopped after {} entries", _scope, _options.maximumEntries);
        }
        return false;
    }

    // Watches a package folder and its inside down to packageWatchDepth levels.
    void watchPackage(const std::string& root) {
        // The walk serves only to place watches; what lies inside a package never becomes a result
        // of its own.
        if (!_options.watchForUpdates)
            return;
        std::vector<std::pair<std::string, std::size_t>> pending{{root, 0}};
        while (!pending.empty() && !_shared->stopRequested) {
            // Plain variables, not a structured binding: lambdas below capture them.
            const std::string path = std::move(pending.back().first);
            const std::size_t depth = pending.back().second;
            pending.pop_back();
            addWatch(path, root, depth);
            // A folder at the last level is watched but not read. With a depth of 2, the package,
            // its subfolders and their subfolders get watches.
            if (depth >= _options.packageWatchDepth)
                continue;
            forEachEntry(path, [&](std::string_view name, bool isDirectory, bool) {
                if (isDirectory)
                    pending.emplace_back(joined(path, name), depth + 1);
            });
        }
    }

    // Calls `visit(name, isDirectory, isRegular)` for each entry of a folder (symbolic links and
    // special files are neither). Returns the folder's device through `device` when asked. False
    // when the folder cannot be opened.
    template <class Visit>
    bool forEachEntry(const std::string& path, Visit&& visit, dev_t* device = nullptr) {
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0)
            return false;
        if (device) {
            struct stat status {};
            if (::fstat(fd.get(), &status) != 0)
                return false;
            *device = status.st_dev;
            // Reached only when the caller asks for the device, as search() does; this keeps
            // mounted file systems below the scope from being read.
            if (_options.stayOnFileSystem && status.st_dev != _rootDevice)
                return false;
        }
        DIR* dir = ::fdopendir(fd.get());
        if (!dir)
            return false;
        // The directory stream owns the descriptor from here on and closedir() closes it; without
        // the release it would be closed twice.
        const int dirFd = fd.release();
        while (dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // Leaves by break, not return, so that the stream is still closed below.
            if (!countEntry())
                break;
            unsigned char type = entry->d_type;
            // Some file systems do not fill in the type, so it is asked for without following
            // links. Whatever is neither folder nor regular file is filed as DT_LNK, which
            // visitors see as neither.
            if (type == DT_UNKNOWN) {
                struct stat status {};
                if (::fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
            }
            visit(std::string_view(name), type == DT_DIR, type == DT_REG);
        }
        ::closedir(dir);
        return true;
    }

    // Searches the tree below `root` (itself at `baseDepth`), watching each folder entered, and
    // puts every match into `found`.
    void search(const std::string& root, std::size_t baseDepth, std::map<std::string, DiscoveryItem>& found) {
        // An explicit stack instead of recursion, so a deep tree cannot use up the call stack. The
        // order of visits does not matter, because the matches are kept in a sorted map.
        std::vector<std::pair<std::string, std::size_t>> pending{{root, baseDepth}};
        while (!pending.empty()) {
            if (_shared->stopRequested || _entriesExhausted)
                return;
            // Taken out before the pop and the visit, because the visitor pushes onto pending and
            // may move its storage.
            const std::string path = std::move(pending.back().first);
            const std::size_t depth = pending.back().second;
            pending.pop_back();
            // The watch comes before the reading, so nothing created meanwhile slips through.
            addWatch(path, {}, 0);
            dev_t device = 0;
            forEachEntry(
                path,
                [&](std::string_view name, bool isDirectory, bool isRegular) {
                    if (isRegular) {
                        if (matches(name)) {
                            std::string full = joined(path, name);
                            found.emplace(full, DiscoveryItem{full, std::string(name), false});
                        }
                        return;
                    }
                    if (!isDirectory || skippedName(name))
                        return;
                    std::string full = joined(path, name);
                    if (skippedPath(full))
                        return;
                    const bool matched = matches(name);
                    if (matched)
                        found.emplace(full, DiscoveryItem{full, std::string(name), true});
                    // A package is a leaf: it is never searched, and it is watched only when its
                    // name matches.
                    if (isPackage(full, name)) {
                        if (matched)
                            watchPackage(full);
                        return;
                    }
                    // The root has depth 0, so a maximumDepth of 1 enters its direct subfolders
                    // and nothing deeper.
                    if (depth + 1 <= _options.maximumDepth)
                        pending.emplace_back(std::move(full), depth + 1);
                },
                &device);
        }
    }

    // ----- live updates

    void added(const DiscoveryItem& item) {
        {
            std::lock_guard lock(_shared->resultsMutex);
            if (_shared->results.contains(item.path)) {
                // Already known, perhaps because a search found it before its creation event was
                // read. That counts as a change, and as nothing at all while the addition is still
                // pending.
                changedLocked(item.path);
                return;
            }
            _shared->results.emplace(item.path, item);
        }
        // Gone and back within one batch, as when a file is replaced by a rename: the receiver
        // already knows the path, so it is told of a change.
        if (_removed.erase(item.path) != 0)
            _changed[item.path] = item;
        else
            _added[item.path] = item;
        schedule();
    }

    void removed(const std::string& path) {
        DiscoveryItem item;
        {
            std::lock_guard lock(_shared->resultsMutex);
            auto it = _shared->results.find(path);
            if (it == _shared->results.end())
                return;
            item = it->second;
            _shared->results.erase(it);
        }
        // An item added and removed within one batch cancels out and is never reported. Otherwise
        // the removal replaces any pending change.
        if (_added.erase(path) == 0) {
            _changed.erase(path);
            _removed[path] = item;
        }
        schedule();
    }

    void removedBelow(const std::string& folder) {
        std::vector<std::string> paths;
        {
            std::lock_guard lock(_shared->resultsMutex);
            // Paths sharing the prefix are contiguous in the map, but siblings lie among them:
            // "/s/a.b" sorts before "/s/a/x". Hence the extra isBelow() test instead of stopping
            // at the first stranger.
            for (auto it = _shared->results.upper_bound(folder);
                 it != _shared->results.end() && it->first.starts_with(folder); ++it)
                if (isBelow(it->first, folder))
                    paths.push_back(it->first);
        }
        // Runs after the lock is released, since removed() takes the same non-recursive mutex and
        // erases from the map just walked.
        for (const auto& path : paths)
            removed(path);
    }

    void changed(const std::string& path, bool isDirectory) {
        bool known = false;
        {
            std::lock_guard lock(_shared->resultsMutex);
            known = _shared->results.contains(path);
        }
        if (known) {
            std::lock_guard lock(_shared->resultsMutex);
            changedLocked(path);
            return;
        }
        // A change of an item we never saw (its creation fell before a watch): it is new to us.
        struct stat status {};
        // An event may be read after its item is gone; lstat then fails and nothing is reported.
        if (::lstat(path.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
            added(DiscoveryItem{path, std::string(lastComponent(path)),
                                isDirectory || S_ISDIR(status.st_mode)});
    }

    // resultsMutex held.
    void changedLocked(const std::string& path) {
        // The pending addition already tells the receiver to look at the item, so writes that
        // follow a creation add nothing.
        if (_added.contains(path))
            return;
        auto it = _shared->results.find(path);
        if (it == _shared->results.end())
            return;
        _changed[path] = it->second;
        schedule();
    }

    void schedule() {
        // Only the first change of a batch sets the deadline. Later ones do not push it back, so
        // steady activity cannot delay delivery without end.
        if (!_deadline)
            _deadline = Clock::now() + _options.notificationBatchingInterval;
    }

    // Searches a folder that appeared, reporting what it holds as added.
    void searchNewFolder(const std::string& path, std::size_t depth) {
        std::map<std::string, DiscoveryItem> found;
        search(path, depth, found);
        for (auto& [p, item] : found)
            added(item);
    }

    // Searches the whole scope again and reports the differences (after the kernel dropped events).
    void searchAgain() {
        for (auto& [wd, watch] : _watches)
            ::inotify_rm_watch(_shared->inotifyFd, wd);
        // The search below sets every watch anew, and folders that vanished unnoticed must not
        // keep an entry.
        _watches.clear();
        _watchesExhausted = false;
        _entries = 0;
        _entriesExhausted = false;
        std::map<std::string, DiscoveryItem> found;
        search(_scope, 0, found);
        // Collected first and removed afterwards, because removed() locks the same mutex and
        // alters the map.
        std::vector<std::string> gone;
        {
            std::lock_guard lock(_shared->resultsMutex);
            for (auto& [path, item] : _shared->results)
                if (!found.contains(path))
                    gone.push_back(path);
        }
        for (const auto& path : gone)
            removed(path);
        // Only differences in presence are reported; an item there before and after is not marked
        // as changed.
        for (auto& [path, item] : found) {
            bool known = false;
            {
                std::lock_guard lock(_shared->resultsMutex);
                known = _shared->results.contains(path);
            }
            if (!known)
                added(item);
        }
    }

    // Counts the slashes after the scope, to agree with the depths in search(): for scope "/s",
    // "/s/a" is 1 and "/s/a/b" is 2.
    std::size_t depthOf(const std::string& path) const {
        if (path.size() <= _scope.size())
            return 0;
        return static_cast<std::size_t>(
            std::count(path.begin() + static_cast<std::ptrdiff_t>(_scope.size()), path.end(), '/'));
    }

    void handle(const inotify_event& event) {
        // An overflow event belongs to no watch, so it must be tested before the lookup.
        if (event.mask & IN_Q_OVERFLOW) {
            warn("discovery under {} lost events; searching again", _scope);
            searchAgain();
            return;
        }
        auto found = _watches.find(event.wd);
        // Events still queued for a watch that was already removed end here.
        if (found == _watches.end())
            return;
        // The kernel has dropped this watch, for instance because its folder was deleted, so only
        // the table entry is left to clear.
        if (event.mask & IN_IGNORED) {
            _watches.erase(found);
            _shared->watchCount = _watches.size();
            return;
        }
        // A copy, because the calls below add and erase watches and could invalidate the entry.
        const Watch watch = found->second;
        const bool isDirectory = (event.mask & IN_ISDIR) != 0;
        // The name is padded with zero bytes that event.len counts, so its end is found by the
        // terminator, not by len.
        const std::string_view name = event.len > 0 ? std::string_view(event.name) : std::string_view();

        if (!watch.packageRoot.empty()) {
            // Inside a package: any write makes the package changed.
            if (name.empty() && watch.packageDepth == 0)
                return; // the package itself went; its parent folder reports that
            // A folder new inside the package needs its own watch, or writes in it would go
            // unseen.
            if (isDirectory && (event.mask & (IN_CREATE | IN_MOVED_TO)) &&
                watch.packageDepth < _options.packageWatchDepth)
                addWatch(joined(watch.path, name), watch.packageRoot, watch.packageDepth + 1);
            changed(watch.packageRoot, true);
            return;
        }
        if (name.empty()) {
            if ((event.mask & IN_DELETE_SELF) && watch.path == _scope)
                removedBelow(_scope);
            return;
        }
        const std::string full = joined(watch.path, name);
        const bool matched = matches(name);
        // A rename arrives as two events and is treated as a removal and an addition; the two
        // halves are not paired.
        if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            if (matched)
                removed(full);
            // The folder's name need not match for items below it to be results, so this does not
            // depend on matched.
            if (isDirectory) {
                removedBelow(full);
                removeWatchesBelow(full);
            }
        }
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            struct stat status {};
            // The entry can be gone again by the time its event is read.
            if (::lstat(full.c_str(), &status) != 0)
                return;
            if (S_ISREG(status.st_mode)) {
                if (matched)
                    added(DiscoveryItem{full, std::string(name), false});
            } else if (S_ISDIR(status.st_mode) && !skippedName(name) && !skippedPath(full) &&
                       (!_options.stayOnFileSystem || status.st_dev == _rootDevice)) {
                if (matched)
                    added(DiscoveryItem{full, std::string(name), true});
                if (isPackage(full, name)) {
                    // The same choices as in search(), so an item is treated alike whether found
                    // at the start or created later.
                    if (matched)
                        watchPackage(full);
                } else if (depthOf(full) <= _options.maximumDepth) {
                    searchNewFolder(full, depthOf(full));
                }
            }
        }
        if ((event.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) && matched)
            changed(full, isDirectory);
    }

    void deliver() {
        // The batch is kept and tried again one interval later, so changes made while updates are
        // disabled go on merging and arrive after enableUpdates().
        if (_shared->disabled > 0) {
            _deadline = Clock::now() + _options.notificationBatchingInterval;
            return;
        }
        _deadline.reset();
        DiscoveryUpdate update;
        for (auto& [path, item] : _added)
            update.added.push_back(item);
        for (auto& [path, item] : _removed)
            update.removed.push_back(item);
        for (auto& [path, item] : _changed)
            update.changed.push_back(item);
        _added.clear();
        _removed.clear();
        _changed.clear();
        // Happens when the changes cancelled out, such as a file created and deleted within one
        // interval.
        if (update.empty())
            return;
        _shared->post([update = std::move(update)](const Handlers& handlers) {
            if (handlers.didUpdate)
                handlers.didUpdate(update);
        });
    }

    void watchLoop() {
        // inotify_event structures are read in place from this buffer, so it needs their
        // alignment.
        alignas(inotify_event) std::array<char, 64 * 1024> buffer;
        while (!_shared->stopRequested) {
            // With no batch pending, poll sleeps until an event or a stop request arrives.
            int timeout = -1;
            if (_deadline) {
                // Rounded up: with 0.4 ms left the timeout is 1, whereas 0 would make the loop
                // spin until the deadline. A deadline already past gives 0.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(*_deadline - Clock::now()).count();
                timeout = static_cast<int>(std::max<long long>(left, 0));
            }
            pollfd fds[2] = {{_shared->inotifyFd, POLLIN, 0}, {_shared->wakeFd, POLLIN, 0}};
            const int ready = ::poll(fds, 2, timeout);
            if (_shared->stopRequested)
                return;
            if (ready < 0 && errno != EINTR)
                return;
            if (ready > 0 && (fds[0].revents & POLLIN)) {
                // Reads until the non-blocking descriptor has nothing left, so a batch takes in
                // all that is waiting before it is delivered.
                for (;;) {
                    const ssize_t length = ::read(_shared->inotifyFd, buffer.data(), buffer.size());
                    if (length <= 0)
                        break;
                    for (char* p = buffer.data(); p < buffer.data() + length;) {
                        const auto* event = reinterpret_cast<const inotify_event*>(p);
                        handle(*event);
                        // Records vary in size: the fixed part is followed by len bytes of name.
                        p += sizeof(inotify_event) + event->len;
                        if (_shared->stopRequested)
                            return;
                    }
                }
            }
            if (_deadline && Clock::now() >= *_deadline)
                deliver();
        }
    }

    const Options& _options;
    std::shared_ptr<Shared> _shared;
    std::string _scope;
    dev_t _rootDevice = 0;
    std::size_t _watchBudget = 0;
    bool _watchesExhausted = false;
    std::size_t _entries = 0;
    bool _entriesExhausted = false;
    std::unordered_map<int, Watch> _watches;
    // Changes since the last delivery. A path is in at most one of these three maps; added(),
    // removed() and changedLocked() keep it so.
    std::map<std::string, DiscoveryItem> _added;
    std::map<std::string, DiscoveryItem> _removed;
    std::map<std::string, DiscoveryItem> _changed;
    // When the pending batch is due; empty when nothing is pending.
    std::optional<Clock::time_point> _deadline;
};

DiscoveryQuery::DiscoveryQuery(Options options, DispatchQueue operationQueue, Handlers handlers)
    : _options(std::move(options)), _operationQueue(operationQueue),
      _shared(std::make_shared<Shared>(std::move(handlers), std::move(operationQueue))) {
    _shared->sharedFromThis = _shared;
}

DiscoveryQuery::~DiscoveryQuery() {
    stopQuery();
}

bool DiscoveryQuery::startQuery() {
    // The exchange lets one call through, even if several threads start the query together; a
    // query cannot be started twice.
    if (_shared->started.exchange(true))
        return false;
    if (_options.watchForUpdates) {
        // Must not block, since watchLoop() reads until a read fails.
        _shared->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        _shared->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (_shared->inotifyFd < 0 || _shared->wakeFd < 0) {
            if (_options.logger)
                QUOR_LOG_ERROR(_options.logger, "discovery cannot watch for changes: {}",
                               std::strerror(errno));
            return false;
        }
    }
    // Set before the work is queued; set later, it could overwrite the worker's own false and stay
    // true.
    _shared->gathering = true;
    DispatchQueue worker("io.quor.Discovery.search", DispatchQueue::Attributes::serial,
                         QualityOfService::utility);
    // The options live in this object, which outlives the work: stopQuery() waits for it.
    worker.async(_shared->finished,
                 [options = &_options, shared = _shared] { Worker(*options, shared).run(); });
    return true;
}

void DiscoveryQuery::stopQuery() {
    if (!_shared->started || _shared->stopRequested.exchange(true)) {
        _shared->alive = false;
        return;
    }
    // Without this write the worker could sleep in poll with no timeout and the wait below would
    // not end. The counter is never read back, so the descriptor stays readable.
    if (_shared->wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(_shared->wakeFd, &one, sizeof one);
    }
    // Cannot deadlock with a handler, even when called from one: the worker only queues handler
    // blocks and does not wait for them.
    _shared->finished.wait();
    _shared->alive = false;
    // A handler running on another thread is waited for; one running on this thread is the caller.
    if (!_operationQueue.isCurrent()) {
        std::lock_guard lock(_shared->handlerMutex);
    }
}

// Calls nest, so each needs its own enableUpdates(). Watching goes on meanwhile and results()
// stays current.
void DiscoveryQuery::disableUpdates() {
    ++_shared->disabled;
}

void DiscoveryQuery::enableUpdates() {
    // A surplus call does nothing and does not drive the count below zero.
    if (_shared->disabled > 0)
        --_shared->disabled;
}

bool DiscoveryQuery::isStarted() const {
    return _shared->started && !_shared->stopRequested;
}

bool DiscoveryQuery::isGathering() const {
    return _shared->gathering;
}

// A copy sorted by path. It may already show changes whose update has not been delivered yet.
std::vector<DiscoveryItem> DiscoveryQuery::results() const {
    std::lock_guard lock(_shared->resultsMutex);
    std::vector<DiscoveryItem> list;
    list.reserve(_shared->results.size());
    for (auto& [path, item] : _shared->results)
        list.push_back(item);
    return list;
}

std::size_t DiscoveryQuery::watchCount() const {
    return _shared->watchCount;
}

} // namespace quor
