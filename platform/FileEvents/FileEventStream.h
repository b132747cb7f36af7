#pragma once

// A stream of file-system events below a list of paths, in the manner of the system's event
// streams, over inotify.
//
// - A path that is a folder is watched with everything below it; folders created or moved in later
//   are watched as they appear (items created in a new folder before its watch was in place are
//   reported as created, so nothing slips through the gap).
// - A path that is not a folder (a file, or a name that does not exist yet, such as a database's
//   write-ahead log) is watched through its parent folder: only events of that name are reported.
// - Events are reported per item with the flag words the readers test: a content change of a file
//   is exactly ItemIsFile | ItemModified | ItemInodeMetaMod (0x11400); creations, removals,
//   renames (one event for the old and one for the new name) and attribute changes carry their own
//   bits. Events of one path that arrive within one batch are coalesced into one event whose flag
//   word is the union, as the system's streams do; the coalesced event takes the place and the id of
//   the latest one, so ids grow along a batch.
// - Events are collected for `latency` after the first one of a batch, then handed to the callback
//   on the given queue, one batch at a time and in order.
// - When a watch cannot be added (the per-user inotify limit, no permission) the stream logs it and
//   reports the folder with kFSEventStreamEventFlagMustScanSubDirs; when the kernel's queue
//   overflows, every watched path is reported with MustScanSubDirs | KernelDropped.
// - The watched paths' own removal or move is reported as kFSEventStreamEventFlagRootChanged; a
//   removed folder is not watched again when it comes back (make a new stream).
//
// The kind of an item that no longer exists (removed, renamed away) cannot be looked up: unless the
// kernel says it was a folder, it is reported as a file.

#include "core/Base/Logger.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/FileEvents/FileEventFlags.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quor {

class FileEventStream {
public:
    struct Event {
        std::string path;
        FSEventStreamEventFlags flags = kFSEventStreamEventFlagNone;
        FSEventStreamEventId eventId = 0;

        bool operator==(const Event&) const = default;
    };

    using Callback = std::function<void(const std::vector<Event>& events)>;

    struct Options {
        // How long events are collected after the first one before the batch is delivered.
        std::chrono::milliseconds latency{0};
        // Watches this stream may hold at most (0: only the system's per-user limit). Folders beyond
        // it are reported with MustScanSubDirs, exactly as when the system refuses a watch.
        std::size_t maximumWatches = 0;
        // Distinct paths kept for delivery at most; beyond it the pending events are replaced by one
        // MustScanSubDirs | UserDropped event per watched path.
        std::size_t maximumPendingEvents = 65536;
        // Where watch failures are logged; without one, warnings and errors go to stderr.
        std::shared_ptr<Logger> logger;
    };

    // Nothing is watched until start(). Relative paths are taken from the current folder.
    FileEventStream(std::vector<std::filesystem::path> paths, DispatchQueue queue, Callback callback,
                    Options options);
    FileEventStream(std::vector<std::filesystem::path> paths, DispatchQueue queue, Callback callback);
    // Stops delivering, ends and joins the watching thread. Batches not yet delivered are dropped.
    ~FileEventStream();

    FileEventStream(const FileEventStream&) = delete;
    FileEventStream& operator=(const FileEventStream&) = delete;

    // The first call adds the watches (they are in place when it returns) and starts the watching
    // thread; a call after stop() resumes delivery, beginning with the events that arrived while
    // stopped. False when the system gives no inotify instance or thread (logged); then nothing is
    // watched.
    bool start();

    // Pauses delivery: once it returns the callback is not called again until start() (a callback
    // already running on another thread is waited for; called from inside the callback, it returns
    // at once). Watching goes on and events are kept, bounded by maximumPendingEvents.
    void stop();

    bool isStarted() const;
    const std::vector<std::filesystem::path>& paths() const { return _paths; }
    // Watches held now (for diagnostics and tests).
    std::size_t watchCount() const;

private:
    struct Delivery;
    class Watcher;

    std::vector<std::filesystem::path> _paths;
    Options _options;
    std::shared_ptr<Delivery> _delivery;
    mutable std::mutex _controlMutex;
    std::unique_ptr<Watcher> _watcher;
    std::thread _thread;
};

} // namespace quor
