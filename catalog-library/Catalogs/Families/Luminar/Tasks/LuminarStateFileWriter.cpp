#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarStateFileWriter.h"

#include "catalog-library/CatalogLog.h"
#include "core/Base/Error.h"

#include <pthread.h>

#include <exception>
#include <utility>

namespace quor {

LuminarStateFileWriter::LuminarStateFileWriter() = default;

LuminarStateFileWriter::~LuminarStateFileWriter() {
    {
        std::unique_lock guard(_lock);
        _stopping = true;
        _changed.notify_all();
    }
    // The thread runs what is queued before it stops.
    if (_thread.joinable())
        _thread.join();
}

void LuminarStateFileWriter::async(std::function<void()> work) {
    const std::lock_guard guard(_lock);
    // Started before the work is queued: a thread that cannot start throws with nothing queued, where
    // a queued work no thread runs would keep drain() and the task waiting for its files forever.
    if (!_thread.joinable())
        _thread = std::thread([this] { run(); });
    _queued.push_back(std::move(work));
    _changed.notify_all();
}

void LuminarStateFileWriter::drain() {
    std::unique_lock guard(_lock);
    _changed.wait(guard, [&] { return _queued.empty() && !_working; });
}

void LuminarStateFileWriter::run() {
    pthread_setname_np(pthread_self(), "quor.statefiles");
    std::unique_lock guard(_lock);
    for (;;) {
        _changed.wait(guard, [&] { return _stopping || !_queued.empty(); });
        if (_queued.empty())
            return;
        auto work = std::move(_queued.front());
        _queued.pop_front();
        _working = true;
        guard.unlock();
        try {
            work();
        } catch (...) {
            QUOR_CATALOG_LOG(LogLevel::error, "LuminarStateFileWriter", "A state file work failed: {}",
                             describe(std::current_exception()));
        }
        // What the work holds is let go before the next one starts, outside the lock.
        work = nullptr;
        guard.lock();
        _working = false;
        _changed.notify_all();
    }
}

} // namespace quor
