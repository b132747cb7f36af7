/*
 * Turns inotify records into batches of path events and hands them to a callback on a dispatch
 * queue. The watching thread reads the kernel's records, keeps a table of watched folders in step
 * with folders that come and go, and gathers events until the latency has passed. A finished batch
 * is then published to the delivery state, which merges it with what is still undelivered and
 * queues one block at a time to run the callback. Stopping pauses delivery alone, so collecting
 * goes on. The first watches are added before the thread starts, which lets the table do without a
 * lock.
 */
#include "platform/FileEvents/FileEventStream.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Warnings and errors must reach someone even when no logger was given: a watch that could not be
// added means changes go unseen.
#define QUOR_FILE_EVENTS_LOG(loggerPtr, level, ...)                                                          \
    do {                                                                                                     \
        if (loggerPtr)                                                                                       \
            QUOR_LOG(loggerPtr, level, __VA_ARGS__);                                                         \
        else if ((level) >= ::quor::LogLevel::warning)                                                       \
            std::fprintf(stderr, "[file events] %s\n", ::fmt::format(__VA_ARGS__).c_str());                  \
    } while (0)

namespace quor {

namespace {

namespace fs = std::filesystem;
using Event = FileEventStream::Event;

// Ids grow across every stream of the process, like the system's event ids.
std::atomic<FSEventStreamEventId> nextId{1};

// Relaxed order is enough: callers need distinct, growing numbers, and no other memory is
// published through the counter. The first id is 1, while a default Event has 0.
FSEventStreamEventId makeEventId() {
    return nextId.fetch_add(1, std::memory_order_relaxed);
}

// IN_ONLYDIR makes adding a watch fail with ENOTDIR on anything but a folder, and IN_EXCL_UNLINK
// ends events for files that are unlinked but still open. The kernel sends IN_IGNORED,
// IN_Q_OVERFLOW, IN_UNMOUNT and the IN_ISDIR bit without being asked, so handle() meets bits not
// listed here.
constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// Adds a slash when one is missing: "/" and "etc" give "/etc", "/data" and "etc" give "/data/etc".
// One spelling per path matters, because events are coalesced and watches dropped by comparing
// text.
std::string joinPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// A matching prefix is not enough: "/a/bc" starts with "/a/b", but the character after the prefix
// is 'c', so it is not below it, while "/a/b/c" is. "/" needs its own test because it already ends
// in the slash that is looked for.
bool isSameOrBelow(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

// Purely lexical, so links are not resolved and the path need not exist: "/data/x/../y/" becomes
// "/data/y". The trailing slash has to go because addRoots() takes the last component as the name
// to watch for, and after a slash that would be empty. The size test keeps "/" itself.
std::string normalizedRoot(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        absolute = path;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The kind of an item as it is now; an item that is gone counts as a file.
FSEventStreamEventFlags itemKind(const std::string& path) {
    // lstat looks at a link itself, not at its target. Sockets, pipes and devices fall through to
    // the file kind as well.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode))
            return kFSEventStreamEventFlagItemIsSymlink;
        if (S_ISDIR(info.st_mode))
            return kFSEventStreamEventFlagItemIsDir;
    }
    return kFSEventStreamEventFlagItemIsFile;
}

// Events waiting for delivery, one per path: a later event of a path is merged into the earlier one
// (flags united) and takes its place at the end with its own id.
class PendingEvents {
public:
    PendingEvents(std::size_t limit, std::vector<std::string> roots)
        : _limit(limit), _roots(std::move(roots)) {}

    // Erasing the earlier entry and appending the new one keeps the list in order of latest
    // change. If "/a" is created, "/b" is modified and then "/a" is modified, the result is "/b"
    // followed by "/a" with both of its flag sets and the third id.
    void add(Event event) {
        if (auto found = _byPath.find(event.path); found != _byPath.end()) {
            event.flags |= found->second->flags;
            _events.erase(found->second);
            _byPath.erase(found);
        }
        _events.push_back(std::move(event));
        // The key is read from the stored event, since `event` has been moved from by now.
        _byPath.emplace(_events.back().path, std::prev(_events.end()));
        // Counts distinct paths, as a repeated path does not grow the list. With a limit of 3, the
        // fourth path replaces all four entries by one per root; a limit of 0 means no bound.
        if (_limit != 0 && _events.size() > _limit)
            collapse();
    }

    // Goes through add() event by event, so a path that is already waiting here is united with its
    // newer event and this object's own limit applies.
    void merge(PendingEvents&& other) {
        for (auto& event : other._events)
            add(std::move(event));
        // Moving the events out leaves their nodes and the index behind; clearing both makes the
        // source usable for the next batch.
        other.clear();
    }

    bool empty() const { return _events.empty(); }

    std::vector<Event> take() {
        // Moves the paths out of the list nodes, which is why the list and the index must be
        // cleared before anything else is added.
        std::vector<Event> events(std::make_move_iterator(_events.begin()),
                                  std::make_move_iterator(_events.end()));
        clear();
        return events;
    }

    void clear() {
        _events.clear();
        _byPath.clear();
    }

private:
    // Too many distinct paths: what is left is a request to rescan every watched path.
    void collapse() {
        clear();
        for (const auto& root : _roots) {
            _events.push_back(
                Event{root, kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagUserDropped,
                      makeEventId()});
            // Indexed like any other event, so a later event of the root itself merges into the
            // rescan request and keeps its flags.
            _byPath.emplace(root, std::prev(_events.end()));
        }
    }

    std::size_t _limit;
    std::vector<std::string> _roots;
    // A list, because erasing one event must leave the iterators held in _byPath for the others
    // valid.
    std::list<Event> _events;
    std::unordered_map<std::string, std::list<Event>::iterator> _byPath;
};

// Set while a callback runs, so that stop() called from inside it does not wait for itself.
thread_local const void* deliveringFor = nullptr;

} // namespace

// What the watching thread and the queued delivery blocks share; it outlives the stream while blocks
// are queued, and the stream's destructor empties it.
struct FileEventStream::Delivery : std::enable_shared_from_this<FileEventStream::Delivery> {
    Delivery(DispatchQueue queue, Callback callback, std::size_t limit, std::vector<std::string> roots)
        : queue(std::move(queue)), callback(std::move(callback)), ready(limit, std::move(roots)) {}

    // From the watching thread: a finished batch.
    void publish(PendingEvents&& batch) {
        // The decision is made under the lock and carried out after it is released, since
        // deliver() takes the same mutex. While the stream is paused the batch just stays in
        // `ready`.
        bool schedule = false;
        {
            std::lock_guard lock(mutex);
            ready.merge(std::move(batch));
            schedule = claimDeliveryLocked();
        }
        if (schedule)
            scheduleDelivery();
    }

    // Picks up whatever arrived during a pause. If a block queued before the pause has not run
    // yet, `scheduled` is still set, no second block is queued, and the waiting one finds
    // `started` true again and delivers.
    void resume() {
        bool schedule = false;
        {
            std::lock_guard lock(mutex);
            started = true;
            schedule = claimDeliveryLocked();
        }
        if (schedule)
            scheduleDelivery();
    }

    void pause() {
        // Clearing `started` makes a queued block return without calling the callback; one already
        // in the callback is waited for. A call from inside the callback must skip the wait,
        // because `running` turns false only after that callback returns.
        std::unique_lock lock(mutex);
        started = false;
        if (deliveringFor != this)
            idle.wait(lock, [this] { return !running; });
    }

    // Like pause(), but final: with the callback gone, a block still in the queue finds nothing to
    // call, and the events held are freed even though that block keeps this object alive.
    void close() {
        std::unique_lock lock(mutex);
        started = false;
        if (deliveringFor != this)
            idle.wait(lock, [this] { return !running; });
        callback = nullptr; // a running callback works on its own copy
        ready.clear();
    }

    bool isStarted() {
        std::lock_guard lock(mutex);
        return started;
    }

    // Runs on the queue. One delivery is queued or running at a time, so batches arrive in order and
    // never overlap, even on a concurrent queue.
    void deliver() {
        std::vector<Event> batch;
        Callback handler;
        {
            std::lock_guard lock(mutex);
            // Things may have changed since the block was queued. `scheduled` must be reset on
            // this way out, or claimDeliveryLocked() would refuse every later batch.
            if (!started || ready.empty() || !callback) {
                scheduled = false;
                return;
            }
            // Takes everything at once and works on copies, so the callback runs without the mutex
            // and the watching thread can publish meanwhile.
            batch = ready.take();
            handler = callback;
            running = true;
        }
        // A destructor does the closing steps so that they also happen when the callback throws;
        // otherwise `running` would stay true and pause() would wait forever.
        struct Finish {
            Delivery& delivery;
            const void* previous;
            ~Finish() {
                deliveringFor = previous;
                bool again = false;
                {
                    std::lock_guard lock(delivery.mutex);
                    delivery.running = false;
                    // Batches published during the callback could not queue a block, as
                    // `scheduled` was set. They are noticed here, and `scheduled` then stays set
                    // on behalf of the next block.
                    again = delivery.started && !delivery.ready.empty() && delivery.callback;
                    if (!again)
                        delivery.scheduled = false;
                    delivery.idle.notify_all();
                }
                if (again)
                    delivery.scheduleDelivery();
            }
        } finish{*this, deliveringFor};
        // Set after `finish` has saved the old value, so that a delivery nested inside another
        // stream's callback on the same thread restores the outer one.
        deliveringFor = this;
        handler(batch);
    }

    DispatchQueue queue;
    std::mutex mutex;
    std::condition_variable idle;
    Callback callback;
    PendingEvents ready;
    bool started = false;
    bool scheduled = false; // a delivery block is queued or running
    bool running = false;   // the callback is running

private:
    // The caller holds the mutex. A true result hands the caller the duty to call
    // scheduleDelivery() once it has unlocked; until that block has run, other callers get false.
    bool claimDeliveryLocked() {
        if (!started || scheduled || ready.empty() || !callback)
            return false;
        scheduled = true;
        return true;
    }

    void scheduleDelivery() {
        // The block owns a share of this object, so it can still run after the stream is
        // destroyed.
        queue.async([self = shared_from_this()] { self->deliver(); });
    }
};

// The inotify side: the watch table, owned by the watching thread once it runs.
class FileEventStream::Watcher {
public:
    // _collecting copies its roots from the member, not from the moved-from parameter; this relies
    // on _roots being declared before it.
    Watcher(std::vector<std::string> roots, const Options& options)
        : _roots(std::move(roots)), _options(options), _collecting(options.maximumPendingEvents, _roots) {}

    // Closing the inotify descriptor drops all its watches in the kernel. The tests matter when
    // open() failed halfway and left a descriptor at -1.
    ~Watcher() {
        if (_fd >= 0)
            ::close(_fd);
        if (_wakeFd >= 0)
            ::close(_wakeFd);
    }

    bool open() {
        // Non-blocking mode is required: readEvents() reads until nothing is left, and a blocking
        // read would hold the thread there, deaf to terminate() and to the batch deadline.
        _fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd < 0) {
            QUOR_FILE_EVENTS_LOG(_options.logger, LogLevel::error,
                                 "cannot watch files: inotify_init1 failed: {}", std::strerror(errno));
            return false;
        }
        _wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (_wakeFd < 0) {
            QUOR_FILE_EVENTS_LOG(_options.logger, LogLevel::error, "cannot watch files: eventfd failed: {}",
                                 std::strerror(errno));
            return false;
        }
        return true;
    }

    // Must run before the watching thread exists, as it fills the table without a lock. What is
    // already in a root folder is not reported; failed watches put rescan events into _collecting,
    // which run() then delivers.
    void addRoots() {
        for (const auto& root : _roots) {
            std::error_code ec;
            if (fs::is_directory(root, ec)) {
                addTree(root, true, false);
                continue;
            }
            // A file, or a name still to come: watch its folder for that name.
            const fs::path rootPath(root);
            // For "/data/app.db" the watched folder is "/data" and the name "app.db".
            const std::string folder = rootPath.has_parent_path() ? rootPath.parent_path().string() : "/";
            int error = 0;
            const int wd = addWatch(folder, true, error);
            if (wd < 0) {
                watchFailed(folder, error, root);
                continue;
            }
            // inotify returns the same descriptor for the same folder, so "/data/a" and "/data/b"
            // share one entry with both names. An entry made earlier keeps its path.
            auto& watch = _watches[wd];
            if (watch.path.empty())
                watch.path = folder;
            watch.names.insert(rootPath.filename().string());
            _count = _watches.size();
        }
    }

    // The thread's loop: sleep until there are kernel records, a wake-up or a due batch. Returns
    // on terminate() or when poll fails, and what is still in _collecting is then not published.
    void run(Delivery& delivery) {
        pollfd fds[2] = {{_fd, POLLIN, 0}, {_wakeFd, POLLIN, 0}};
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> deadline;
        // Adding the roots may already have produced events; their batch starts now instead of
        // waiting for the first file change.
        if (!_collecting.empty())
            deadline = Clock::now() + _options.latency;
        for (;;) {
            int timeout = -1;
            if (deadline) {
                // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and spin
                // until the deadline. The cap keeps the value within int; a latency of 90 s sleeps
                // 60 s, finds the batch not due, and sleeps the other 30 s.
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
                timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
            }
            const int ready = ::poll(fds, 2, timeout);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                QUOR_FILE_EVENTS_LOG(_options.logger, LogLevel::error, "file watching ended: poll failed: {}",
                                     std::strerror(errno));
                return;
            }
            if (fds[1].revents != 0) {
                std::uint64_t value = 0;
                // Resets the eventfd counter, without which poll would return at once again.
                [[maybe_unused]] const auto ignored = ::read(_wakeFd, &value, sizeof value);
                if (_terminating.load())
                    return;
            }
            if (fds[0].revents & POLLIN)
                readEvents();
            // Set by the first event and not moved by later ones, so steady changes cannot put a
            // batch off. With a latency of 500 ms and events at 0, 200 and 450 ms, all three go
            // out at about 500 ms. With 0 ms the batch goes out in this same pass.
            if (!_collecting.empty() && !deadline)
                deadline = Clock::now() + _options.latency;
            if (deadline && Clock::now() >= *deadline) {
                // Passes a reference, not a new object: merge() empties _collecting but leaves its
                // limit and roots, so the loop goes on using it.
                delivery.publish(std::move(_collecting));
                deadline.reset();
            }
        }
    }

    // Called from another thread. The flag is set before the write, so that the loop, once woken,
    // is sure to see it.
    void terminate() {
        _terminating = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto ignored = ::write(_wakeFd, &one, sizeof one);
    }

    std::size_t count() const { return _count.load(); }

private:
    // What one watch descriptor stands for. A folder can hold several roles at once, such as a
    // root that lies inside another root's tree.
    struct Watch {
        std::string path;
        bool recursive = false;      // a folder of a watched tree: every item below is reported
        bool isRoot = false;         // a watched folder itself
        std::set<std::string> names; // watched files in this folder (when not recursive)
    };

    // The watch descriptor, or -1 with `error` set.
    int addWatch(const std::string& folder, bool followLinks, int& error) {
        // Reported as ENOSPC, the kernel's own answer at its limit, so watchFailed() treats both
        // limits alike.
        if (_options.maximumWatches != 0 && _watches.size() >= _options.maximumWatches) {
            error = ENOSPC;
            return -1;
        }
        // Links are followed for roots and for the folders of watched files. Below a root they are
        // not, which keeps the walk inside the tree and out of link cycles.
        const int wd =
            ::inotify_add_watch(_fd, folder.c_str(), watchMask | (followLinks ? 0u : IN_DONT_FOLLOW));
        if (wd < 0)
            error = errno;
        return wd;
    }

    void watchFailed(const std::string& folder, int error, const std::string& reportedPath) {
        if (error == ENOSPC) {
            // One warning per Watcher, since a large tree can fail for thousands of folders; the
            // rescan event below is added each time regardless.
            if (!_limitLogged) {
                QUOR_FILE_EVENTS_LOG(_options.logger, LogLevel::warning,
                                     "cannot watch \"{}\": the limit of file watches is reached (see "
                                     "/proc/sys/fs/inotify/max_user_watches); changes below it are not seen",
                                     folder);
                _limitLogged = true;
            } else {
                QUOR_FILE_EVENTS_LOG(_options.logger, LogLevel::debug,
                                     "cannot watch \"{}\": watch limit reached", folder);
            }
        } else {
            QUOR_FILE_EVENTS_LOG(_options.logger, LogLevel::warning, "cannot watch \"{}\": {}", folder,
                                 std::strerror(error));
        }
        _collecting.add(Event{reportedPath, kFSEventStreamEventFlagMustScanSubDirs, makeEventId()});
    }

    // Watches a folder and every folder below it. `reportContents`: the folder is new, so what is
    // already in it was created before its watch existed and is reported as created.
    void addTree(const std::string& top, bool isRoot, bool reportContents) {
        // An explicit stack instead of recursion, so a deep tree does not use up the thread's
        // stack.
        std::vector<std::string> folders{top};
        bool first = true;
        while (!folders.empty()) {
            const std::string folder = std::move(folders.back());
            folders.pop_back();
            const bool atRoot = first && isRoot;
            first = false;
            int error = 0;
            // The watch comes before the listing. An item created in between shows up in the
            // listing, in an event or in both, and duplicates merge by path; the other order would
            // leave a gap.
            const int wd = addWatch(folder, atRoot, error);
            if (wd < 0) {
                // A folder that vanished meanwhile is reported by its parent's watch.
                if (!atRoot && (error == ENOENT || error == ENOTDIR))
                    continue;
                watchFailed(folder, error, folder);
                continue;
            }
            auto [entry, inserted] = _watches.try_emplace(wd);
            Watch& watch = entry->second;
            if (inserted)
                watch.path = folder;
            watch.isRoot = watch.isRoot || atRoot;
            // With roots "/a" and "/a/b", the second finds "/a/b" already watched: it is marked as
            // a root and its subtree is not walked again. A folder that was watched just for some
            // file names is not covered yet and does get walked.
            const bool alreadyCovered = !inserted && watch.recursive;
            watch.recursive = true;
            _count = _watches.size();
            if (alreadyCovered && !reportContents)
                continue;

            std::error_code ec;
            fs::directory_iterator it(folder, ec);
            if (ec) {
                QUOR_FILE_EVENTS_LOG(_options.logger, LogLevel::debug, "cannot list \"{}\": {}", folder,
                                     ec.message());
                continue;
            }
            for (const fs::directory_iterator end; it != end; it.increment(ec)) {
                if (ec)
                    break;
                const std::string child = joinPath(folder, it->path().filename().string());
                // Does not follow links, so a link to a folder is reported as a link and not
                // descended into. An item whose status cannot be read is passed over and the
                // listing goes on.
                const auto status = it->symlink_status(ec);
                if (ec) {
                    ec.clear();
                    continue;
                }
                const bool isFolder = fs::is_directory(status);
                if (reportContents) {
                    const FSEventStreamEventFlags kind = isFolder ? kFSEventStreamEventFlagItemIsDir
                                                         : fs::is_symlink(status)
                                                             ? kFSEventStreamEventFlagItemIsSymlink
                                                             : kFSEventStreamEventFlagItemIsFile;
                    _collecting.add(Event{child, kFSEventStreamEventFlagItemCreated | kind, makeEventId()});
                }
                // In a covered folder the items are reported again but the walk stops there,
                // because the folders below came with the earlier walk or announce themselves
                // through the watch in place.
                if (isFolder && !alreadyCovered)
                    folders.push_back(child);
            }
        }
    }

    // Drops the watches of a folder that left the watched tree, and of everything below it.
    void removeTree(const std::string& top) {
        for (auto it = _watches.begin(); it != _watches.end();) {
            if (isSameOrBelow(it->second.path, top)) {
                ::inotify_rm_watch(_fd, it->first);
                // The kernel still sends IN_IGNORED for each removed watch; handle() finds no
                // entry for it and drops it.
                it = _watches.erase(it);
            } else {
                ++it;
            }
        }
        _count = _watches.size();
    }

    void readEvents() {
        // Aligned because records are read in place through a cast. It must hold at least one
        // record with the longest file name, or read would fail.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(_fd, buffer, sizeof buffer);
            if (length <= 0) {
                if (length < 0 && errno == EINTR)
                    continue;
                return; // EAGAIN: drained
            }
            // Records vary in length: a 16-byte header plus `len` bytes of padded name. "a.txt" is
            // padded to 16, so the next record starts 32 bytes on.
            for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                handle(*event);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    void handle(const inotify_event& event) {
        // Tested before the lookup, because an overflow record belongs to no watch and would be
        // dropped there. Records were lost, so every root has to be rescanned.
        if (event.mask & IN_Q_OVERFLOW) {
            for (const auto& root : _roots)
                _collecting.add(
                    Event{root, kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagKernelDropped,
                          makeEventId()});
            return;
        }
        const auto found = _watches.find(event.wd);
        if (found == _watches.end())
            return; // a watch removed meanwhile
        // The kernel has already ended this watch, for instance because the folder was deleted.
        // This is how entries of deleted folders leave the table, so IN_DELETE needs no
        // removeTree().
        if (event.mask & IN_IGNORED) {
            _watches.erase(found);
            _count = _watches.size();
            return;
        }
        // A copy: adding watches below may rehash the table.
        const Watch watch = found->second;
        // The name is padded with zero bytes, so its length is taken up to the first zero and not
        // from `len`.
        const std::string_view name = event.len > 0 ? std::string_view(event.name) : std::string_view();
        if (!name.empty())
            handleChild(watch, name, event.mask);
        else
            handleSelf(event.wd, watch, event.mask);
    }

    void handleChild(const Watch& watch, std::string_view name, std::uint32_t mask) {
        // Watching a file through its folder brings in events of all its neighbours; they are
        // dropped here before any lstat is spent on them.
        if (!watch.recursive && watch.names.count(std::string(name)) == 0)
            return;
        const std::string path = joinPath(watch.path, name);
        const bool isFolder = (mask & IN_ISDIR) != 0;
        // The kernel marks folders in the record itself, which still works after they are gone;
        // other kinds are looked up on disk.
        const FSEventStreamEventFlags kind = isFolder ? kFSEventStreamEventFlagItemIsDir : itemKind(path);

        FSEventStreamEventFlags flags = kFSEventStreamEventFlagNone;
        if (mask & IN_CREATE)
            flags |= kFSEventStreamEventFlagItemCreated;
        if (mask & IN_DELETE)
            flags |= kFSEventStreamEventFlagItemRemoved;
        if (mask & IN_MODIFY)
            flags |= kFSEventStreamEventFlagItemModified | kFSEventStreamEventFlagItemInodeMetaMod;
        if (mask & IN_ATTRIB)
            flags |= kFSEventStreamEventFlagItemInodeMetaMod;
        if (mask & (IN_MOVED_FROM | IN_MOVED_TO))
            flags |= kFSEventStreamEventFlagItemRenamed;
        if (flags == kFSEventStreamEventFlagNone)
            return;
        _collecting.add(Event{path, flags | kind, makeEventId()});

        if (!isFolder || !watch.recursive)
            return;
        // A watch follows the folder, not its name. When "/a/x" becomes "/a/y", the first record
        // drops the watches stored under "/a/x" and the second adds them under "/a/y". Without the
        // removal the old descriptors would come back with their old paths.
        if (mask & IN_MOVED_FROM)
            removeTree(path);
        if (mask & IN_CREATE)
            addTree(path, false, true);
        // The contents moved along and are not new, so just the folder itself is reported.
        if (mask & IN_MOVED_TO)
            addTree(path, false, false);
    }

    // Events of a watched folder itself. A folder inside a watched tree is reported through its
    // parent's watch; only watched folders and the folders of watched files speak for themselves.
    void handleSelf(int wd, const Watch& watch, std::uint32_t mask) {
        if ((mask & IN_ATTRIB) && watch.isRoot)
            _collecting.add(Event{watch.path,
                                  kFSEventStreamEventFlagItemInodeMetaMod | kFSEventStreamEventFlagItemIsDir,
                                  makeEventId()});
        if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            const FSEventStreamEventFlags flags =
                (mask & IN_UNMOUNT) ? kFSEventStreamEventFlagUnmount : kFSEventStreamEventFlagRootChanged;
            if (watch.isRoot)
                _collecting.add(Event{watch.path, flags, makeEventId()});
            // A watched file lives or goes with its folder's path, so each name gets an event
            // under its own full path.
            for (const auto& name : watch.names)
                _collecting.add(Event{joinPath(watch.path, name), flags, makeEventId()});
        }
        if (mask & IN_MOVE_SELF) {
            // The kernel keeps watching a moved folder under its new name: stop, the paths are stale.
            if (watch.isRoot) {
                // `watch` is the caller's copy, which matters here: removeTree() compares against
                // its path while erasing the entry it came from.
                removeTree(watch.path);
            } else if (!watch.names.empty()) {
                ::inotify_rm_watch(_fd, wd);
                _watches.erase(wd);
                _count = _watches.size();
            }
        }
    }

    std::vector<std::string> _roots;
    Options _options;
    // -1 means not opened, which the destructor relies on.
    int _fd = -1;
    int _wakeFd = -1;
    std::atomic<bool> _terminating{false};
    // Keyed by watch descriptor. Filled by addRoots() before the thread starts and from then on
    // touched by that thread alone.
    std::map<int, Watch> _watches;
    // Mirrors the table's size, so that count() can be called from other threads without reading
    // the table.
    std::atomic<std::size_t> _count{0};
    bool _limitLogged = false;
    PendingEvents _collecting;
};

namespace {

std::vector<std::string> normalizedRoots(const std::vector<fs::path>& paths) {
    std::vector<std::string> roots;
    roots.reserve(paths.size());
    for (const auto& path : paths)
        roots.push_back(normalizedRoot(path));
    return roots;
}

} // namespace

FileEventStream::FileEventStream(std::vector<std::filesystem::path> paths, DispatchQueue queue,
                                 Callback callback)
    : FileEventStream(std::move(paths), std::move(queue), std::move(callback), Options{}) {}

// The initializer of _delivery reads _options and _paths, so both must stay declared before it in
// the class.
FileEventStream::FileEventStream(std::vector<std::filesystem::path> paths, DispatchQueue queue,
                                 Callback callback, Options options)
    : _paths(std::move(paths)), _options(std::move(options)),
      _delivery(std::make_shared<Delivery>(std::move(queue), std::move(callback),
                                           _options.maximumPendingEvents, normalizedRoots(_paths))) {}

FileEventStream::~FileEventStream() {
    // Not under the control lock: a callback running meanwhile may still call stop() or start().
    _delivery->close();
    // With deliveries ended, the order is wake, join, free: the thread uses the Watcher through a
    // raw pointer until it has been joined.
    std::lock_guard control(_controlMutex);
    if (_watcher)
        _watcher->terminate();
    if (_thread.joinable())
        _thread.join();
    _watcher.reset();
}

bool FileEventStream::start() {
    std::lock_guard control(_controlMutex);
    // The watcher is stored in the member as the last step, so a failed start leaves it empty,
    // frees the descriptors, and lets a later call try again from the beginning.
    if (!_watcher) {
        auto watcher = std::make_unique<Watcher>(normalizedRoots(_paths), _options);
        if (!watcher->open())
            return false;
        watcher->addRoots();
        try {
            // The raw pointer stays valid when the unique_ptr is moved into the member below, as
            // the object itself does not move. The thread holds its own share of the Delivery.
            _thread =
                std::thread([watcher = watcher.get(), delivery = _delivery] { watcher->run(*delivery); });
            // Named from here, so that it carries its name from the moment start() returns.
            pthread_setname_np(_thread.native_handle(), "quor.fileevents");
        } catch (const std::system_error& error) {
            QUOR_FILE_EVENTS_LOG(_options.logger, LogLevel::error, "cannot start watching files: {}",
                                 error.what());
            return false;
        }
        _watcher = std::move(watcher);
    }
    // Batches the new thread publishes before this point wait in `ready` and are delivered from
    // here.
    _delivery->resume();
    return true;
}

// Does not take _controlMutex: pause() may wait for a running callback, and that callback may be
// calling start(), which needs the mutex.
void FileEventStream::stop() {
    _delivery->pause();
}

bool FileEventStream::isStarted() const {
    return _delivery->isStarted();
}

std::size_t FileEventStream::watchCount() const {
    // The lock guards the pointer against start(); the number itself is atomic and may change as
    // soon as it is read.
    std::lock_guard control(_controlMutex);
    return _watcher ? _watcher->count() : 0;
}

} // namespace quor
