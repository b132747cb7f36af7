#pragma once

// The time base of every animation and timer of the controls.
//
// A clock tells the current time in seconds and calls back its observers while something animates:
// an observer registered with `observeUntil(end, …)` is called at every tick until the clock has
// passed `end` (the last call is at or after `end`), then dropped. The real clock (`QtAnimationClock`)
// ticks at the display rate from a QTimer that runs only while at least one observation or timer is
// live, so an idle interface costs nothing. Tests install a `ManualAnimationClock` and move time
// by hand; every control reads `animationClock()` when it starts something, so a test installs
// its clock before it creates the controls.
//
// Everything here runs on the main (GUI) thread.

#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace quor::uikit {

class AnimationClock;

// A registration with a clock; destroying (or resetting) it ends the registration, so an owner that
// goes away before its animation ends is never called back.
class ClockSubscription {
public:
    ClockSubscription() = default;
    ~ClockSubscription();
    ClockSubscription(ClockSubscription&& other) noexcept;
    ClockSubscription& operator=(ClockSubscription&& other) noexcept;
    ClockSubscription(const ClockSubscription&) = delete;
    ClockSubscription& operator=(const ClockSubscription&) = delete;

    void reset();
    bool isActive() const;

private:
    friend class AnimationClock;
    ClockSubscription(std::weak_ptr<AnimationClock*> clock, quint64 id) : _clock(std::move(clock)), _id(id) {}
    std::weak_ptr<AnimationClock*> _clock;
    quint64 _id = 0;
};

class AnimationClock : public QObject {
    Q_OBJECT
public:
    AnimationClock();
    ~AnimationClock() override;

    // Seconds since an arbitrary origin; never goes backwards.
    virtual double now() const = 0;

    // Calls `observer(now)` at every tick until the clock passes `endTime`. An end time at or before
    // now still gets one call, at the next tick.
    [[nodiscard]] ClockSubscription observeUntil(double endTime, std::function<void(double)> observer);

    // Calls `action` once, at the first tick at or after now + `delay` (a one-shot timer).
    [[nodiscard]] ClockSubscription schedule(double delay, std::function<void()> action);

    // Whether any observation or timer is live (the Qt clock ticks only then).
    bool isRunning() const;

protected:
    // Runs the observers and due timers for the time `time`; the subclasses call it on each tick.
    void tick(double time);
    // Called when the first registration arrives or the last one ends.
    virtual void runningChanged(bool running) = 0;

private:
    friend class ClockSubscription;
    struct Entry {
        quint64 id;
        double endTime;
        bool once; // a timer: fires once when due; an observation: called until past its end
        std::function<void(double)> callback;
    };
    void remove(quint64 id);
    bool contains(quint64 id) const;

    std::shared_ptr<AnimationClock*> _self;
    std::vector<Entry> _entries;
    quint64 _nextId = 1;
};

// The clock of a running application: elapsed monotonic time, ticking about 60 times a second while
// anything is live.
class QtAnimationClock final : public AnimationClock {
    Q_OBJECT
public:
    QtAnimationClock();
    double now() const override;

protected:
    void runningChanged(bool running) override;

private:
    QTimer* _timer;
    qint64 _origin;
};

// A clock for tests: time stands still until `advance` or `setTime` moves it; every move ticks once
// at the new time.
class ManualAnimationClock final : public AnimationClock {
    Q_OBJECT
public:
    double now() const override { return _now; }
    void advance(double seconds) { setTime(_now + seconds); }
    void setTime(double time);

protected:
    void runningChanged(bool) override {}

private:
    double _now = 0;
};

// The clock the controls use: a QtAnimationClock unless a test installed another one. `clock` is
// not owned; nullptr goes back to the Qt clock.
AnimationClock& animationClock();
void setAnimationClock(AnimationClock* clock);

} // namespace quor::uikit
