#pragma once

// Holds a run on the conversion queue right before its export, so that the progress page can be
// looked at while nothing moves: `install` puts the hold on a run controller, `isHeld` says a run
// is waiting at it, `release` lets it (and every later run) go on, `rearm` holds the next run again.
// A run is never held for more than 20 s, so a test that fails before releasing it still ends.

#include "app/src/UI/Conversion/ConversionRunController.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quor::testing {

class HeldRun {
public:
    void install(ConversionRunController& runs) {
        runs.setBeforeExportHookForTest([this] {
            std::unique_lock lock(_mutex);
            _held = true;
            _changed.notify_all();
            _changed.wait_for(lock, std::chrono::seconds(20), [this] { return _released; });
        });
    }
    bool isHeld() const {
        std::lock_guard lock(_mutex);
        return _held;
    }
    void release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }
    void rearm() {
        std::lock_guard lock(_mutex);
        _held = _released = false;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _held = false;
    bool _released = false;
};

} // namespace quor::testing
