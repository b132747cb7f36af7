/*
 * Keeps a list of timed callbacks and runs them whenever a subclass reports a tick. Registering
 * returns a move-only handle that knows the entry by id and the clock through a weak pointer, so
 * either side may go away first. The first entry and the removal of the last one are reported
 * through runningChanged, which lets the Qt clock run its timer only while there is work.
 */
#include "ui-controls/Foundation/AnimationClock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace quor::uikit {

ClockSubscription::~ClockSubscription() {
    reset();
}

ClockSubscription::ClockSubscription(ClockSubscription&& other) noexcept
    : _clock(std::move(other._clock)), _id(other._id) {
    // With its id cleared, the moved-from handle no longer ends the registration when it is
    // destroyed.
    other._id = 0;
}

ClockSubscription& ClockSubscription::operator=(ClockSubscription&& other) noexcept {
    if (this != &other) {
        // The registration held so far ends first; overwriting its id would leave it in the clock
        // with no handle to cancel it.
        reset();
        _clock = std::move(other._clock);
        _id = other._id;
        other._id = 0;
    }
    return *this;
}

void ClockSubscription::reset() {
    if (_id != 0) {
        // The lock fails once the clock has been destroyed, and the handle then just forgets its
        // id.
        if (auto clock = _clock.lock()) {
            (*clock)->remove(_id);
        }
    }
    _id = 0;
    _clock.reset();
}

bool ClockSubscription::isActive() const {
    if (_id == 0) {
        return false;
    }
    auto clock = _clock.lock();
    return clock && (*clock)->contains(_id);
}

AnimationClock::AnimationClock() : _self(std::make_shared<AnimationClock*>(this)) {}

AnimationClock::~AnimationClock() = default;

ClockSubscription AnimationClock::observeUntil(double endTime, std::function<void(double)> observer) {
    const bool wasRunning = isRunning();
    const quint64 id = _nextId++;
    _entries.push_back(Entry{id, endTime, false, std::move(observer)});
    if (!wasRunning) {
        runningChanged(true);
    }
    return ClockSubscription(_self, id);
}

ClockSubscription AnimationClock::schedule(double delay, std::function<void()> action) {
    const bool wasRunning = isRunning();
    const quint64 id = _nextId++;
    // For a timer, endTime is the due time. A negative delay counts as 0, so the action runs at
    // the next tick.
    _entries.push_back(
        Entry{id, now() + std::max(0.0, delay), true, [action = std::move(action)](double) { action(); }});
    if (!wasRunning) {
        runningChanged(true);
    }
    return ClockSubscription(_self, id);
}

bool AnimationClock::isRunning() const {
    return !_entries.empty();
}

bool AnimationClock::contains(quint64 id) const {
    return std::any_of(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; });
}

void AnimationClock::remove(quint64 id) {
    const auto it =
        std::find_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it == _entries.end()) {
        return;
    }
    _entries.erase(it);
    if (_entries.empty()) {
        runningChanged(false);
    }
}

void AnimationClock::tick(double time) {
    // Callbacks may register, cancel or destroy anything: walk a snapshot of the ids and look each
    // one up again before calling it.
    std::vector<quint64> ids;
    ids.reserve(_entries.size());
    for (const Entry& entry : _entries) {
        ids.push_back(entry.id);
    }
    for (quint64 id : ids) {
        auto it = std::find_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == _entries.end()) {
            continue;
        }
        // A timer that is not due yet stays in the list; an observation is called on every tick.
        if (it->once && time < it->endTime) {
            continue;
        }
        const bool last = it->once || time >= it->endTime;
        // The callback runs from a local, since it may cancel its own entry or add others and so
        // move the vector's storage. A last call is removed beforehand, so its handle already
        // reads as inactive inside the callback.
        auto callback = last ? std::move(it->callback) : it->callback;
        if (last) {
            remove(id);
        }
        callback(time);
    }
}

QtAnimationClock::QtAnimationClock() : _timer(new QTimer(this)) {
    QElapsedTimer elapsed;
    elapsed.start();
    _origin = elapsed.msecsSinceReference();
    _timer->setInterval(16);
    _timer->setTimerType(Qt::PreciseTimer);
    connect(_timer, &QTimer::timeout, this, [this] { tick(now()); });
}

double QtAnimationClock::now() const {
    QElapsedTimer elapsed;
    elapsed.start();
    return double(elapsed.msecsSinceReference() - _origin) / 1000.0;
}

void QtAnimationClock::runningChanged(bool running) {
    if (running) {
        _timer->start();
    } else {
        _timer->stop();
    }
}

void ManualAnimationClock::setTime(double time) {
    // Time never moves back: setting 3 when the clock is at 5 keeps 5, but still ticks.
    _now = std::max(_now, time);
    tick(_now);
}

namespace {
AnimationClock* installedClock = nullptr;
} // namespace

AnimationClock& animationClock() {
    if (installedClock) {
        return *installedClock;
    }
    static QtAnimationClock* qtClock = new QtAnimationClock; // lives as long as the process
    return *qtClock;
}

void setAnimationClock(AnimationClock* clock) {
    installedClock = clock;
}

} // namespace quor::uikit
