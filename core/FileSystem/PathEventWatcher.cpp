/*
 * Keeps at most one event stream over a list of paths and passes its batches on to a replaceable
 * callback. The existence of the stream is the state that decides everything: watch works only
 * without one, start and stop only with one. Control calls come from the owner, while batches
 * arrive on the delivery queue, and the two sides meet at the callback and its mutex.
 */
#include "core/FileSystem/PathEventWatcher.h"

#include <filesystem>
#include <utility>

namespace quor {

PathEventWatcher::PathEventWatcher() : PathEventWatcher(std::nullopt) {}

PathEventWatcher::PathEventWatcher(std::optional<std::vector<std::string>> watchingPaths)
    : PathEventWatcher(std::move(watchingPaths), DispatchQueue("io.quor.Core.PathEventWatcher")) {}

PathEventWatcher::PathEventWatcher(std::optional<std::vector<std::string>> watchingPaths,
                                   DispatchQueue deliveryQueue)
    : _watchingPaths(std::move(watchingPaths)), _deliveryQueue(std::move(deliveryQueue)) {}

PathEventWatcher::~PathEventWatcher() {
    // The stream calls back into this object: it has to be gone before any member is.
    _stream.reset();
}

PathEventWatcher::OnChangeCallback PathEventWatcher::onChangeCallback() const {
    std::lock_guard lock(_callbackMutex);
    return _onChangeCallback;
}

void PathEventWatcher::setOnChangeCallback(OnChangeCallback callback) {
    std::lock_guard lock(_callbackMutex);
    _onChangeCallback = std::move(callback);
}

void PathEventWatcher::setWatchingPaths(std::optional<std::vector<std::string>> watchingPaths) {
    _watchingPaths = std::move(watchingPaths);
    if (!_stream)
        return;
    stop();
    _stream.reset();
    // With null paths, watch returns at once, so this ends the watching but keeps the callback.
    // With paths, a paused watcher comes out running.
    watch(onChangeCallback());
}

void PathEventWatcher::modifyWatchingPaths(
    const std::function<void(std::optional<std::vector<std::string>>&)>& change) {
    // The change works on a copy, so an exception from it leaves both paths and stream as they
    // were.
    auto paths = _watchingPaths;
    change(paths);
    setWatchingPaths(std::move(paths));
}

void PathEventWatcher::watch(OnChangeCallback onChange) {
    if (!_watchingPaths || _stream)
        return;
    // Stored before the stream starts, since a first batch may reach the delivery queue before
    // start returns.
    setOnChangeCallback(std::move(onChange));
    std::vector<std::filesystem::path> paths(_watchingPaths->begin(), _watchingPaths->end());
    auto stream = std::make_unique<FileEventStream>(
        std::move(paths), _deliveryQueue,
        [this](const std::vector<FileEventStream::Event>& events) { innerEventCallback(events); });
    if (!stream->start())
        return;
    // Kept only after a successful start; otherwise _stream stays null and watch can be tried
    // again.
    _stream = std::move(stream);
}

void PathEventWatcher::start() {
    if (_stream)
        _stream->start();
}

void PathEventWatcher::stop() {
    if (_stream)
        _stream->stop();
}

void PathEventWatcher::innerEventCallback(const std::vector<FileEventStream::Event>& events) const {
    std::vector<FileEvent> fileEvents;
    fileEvents.reserve(events.size());
    for (const auto& event : events)
        fileEvents.emplace_back(event.path, event.flags, event.eventId);
    // A copy: the callback may end this watcher, and with it the stored function.
    const OnChangeCallback callback = onChangeCallback();
    // The mutex is already released here, so the callback may itself call setOnChangeCallback
    // without deadlock.
    if (callback)
        callback(fileEvents);
}

} // namespace quor
