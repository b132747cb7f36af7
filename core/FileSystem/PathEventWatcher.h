#pragma once

// Reports changes below a list of paths (folders with everything below them, or single files) as
// lists of FileEvent, one call per delivered batch. The database-backed catalog readers keep one to
// learn when the owning application rewrites a catalog underneath them.
//
// watch(onChange) creates and starts the event stream; stop() pauses it (events that arrive
// meanwhile are kept and delivered after start()), start() resumes it. Batches are delivered with
// no added latency on the watcher's delivery queue, one at a time: by default a private serial
// queue, so the callback never runs on the thread that drives the watcher and must not assume it
// does. Once stop() returns, or the watcher is destroyed, the callback is not called again.
//
// The watcher itself has no lock beyond the callback's: drive it from one thread.

#include "core/FileSystem/FileEvent.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/FileEvents/FileEventStream.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class PathEventWatcher {
public:
    using OnChangeCallback = std::function<void(const std::vector<FileEvent>& events)>;

    PathEventWatcher();
    // Stores the paths only; nothing is watched before watch(onChange).
    explicit PathEventWatcher(std::optional<std::vector<std::string>> watchingPaths);
    PathEventWatcher(std::optional<std::vector<std::string>> watchingPaths, DispatchQueue deliveryQueue);
    // Stops and discards the stream before anything else goes.
    virtual ~PathEventWatcher();

    PathEventWatcher(const PathEventWatcher&) = delete;
    PathEventWatcher& operator=(const PathEventWatcher&) = delete;

    // The running event stream, or nullptr before watch(onChange).
    FileEventStream* stream() const { return _stream.get(); }

    OnChangeCallback onChangeCallback() const;
    void setOnChangeCallback(OnChangeCallback callback);

    const std::optional<std::vector<std::string>>& watchingPaths() const { return _watchingPaths; }
    // Stores the paths; when a stream exists it is stopped and discarded, and watch(onChange) is
    // called again with the stored callback, so the new paths are watched at once.
    virtual void setWatchingPaths(std::optional<std::vector<std::string>> watchingPaths);
    // Changes the paths in place, then as setWatchingPaths. If `change` throws, nothing changes.
    void modifyWatchingPaths(const std::function<void(std::optional<std::vector<std::string>>&)>& change);

    // Without paths, or while a stream exists, does nothing (the callback is not stored). Otherwise
    // stores the callback and creates and starts a stream over the paths. When the system refuses
    // the stream (logged by the stream), nothing is watched and a later call tries again.
    virtual void watch(OnChangeCallback onChange);
    // Resume or pause the stream; without one they do nothing.
    virtual void start();
    virtual void stop();

    // What the stream calls with each batch: turns the events into FileEvent records, in order, and
    // hands them to the callback in one call; without a callback the batch is dropped.
    void innerEventCallback(const std::vector<FileEventStream::Event>& events) const;

private:
    std::unique_ptr<FileEventStream> _stream;
    mutable std::mutex _callbackMutex; // the callback is read on the delivery queue
    OnChangeCallback _onChangeCallback;
    std::optional<std::vector<std::string>> _watchingPaths;
    DispatchQueue _deliveryQueue;
};

} // namespace quor
