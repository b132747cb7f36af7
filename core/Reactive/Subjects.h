/*
 * A shared core keeps its observers in a map under rising numbers and sends each event to a
 * snapshot of them, in order of subscription. Ending the core takes the whole map and records the
 * outcome, which later subscribers receive straight away. The public types are thin handles that
 * forward to such a core; the behaviour types start it with a value, which it then keeps up to
 * date.
 */
#pragma once

// Sources that code pushes values into: PublishSubject (Combine's PassthroughSubject),
// BehaviorSubject (CurrentValueSubject: a new subscriber first gets the current value) and
// BehaviorRelay (a BehaviorSubject that never ends). All are handles; copies share one subject.
// Events are sent outside the subject's lock, so an observer may subscribe or send from its handler.

#include "core/Reactive/Observable.h"

#include <cstdint>
#include <map>
#include <optional>

namespace quor {

namespace detail {

// A core must be owned by a std::shared_ptr, because subscribe calls shared_from_this, which
// throws std::bad_weak_ptr otherwise.
template <class T>
class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
public:
    explicit SubjectCore(std::optional<T> initial) : _current(std::move(initial)) {}

    void sendNext(const T& value) {
        std::vector<Observer<T>> targets;
        {
            std::lock_guard lock(_mutex);
            if (_stopped)
                return;
            // Holds a value only if the core was created with one, so a PublishSubject stores
            // nothing here.
            if (_current)
                _current = value;
            targets.reserve(_observers.size());
            // An observer that subscribes during the send is not in this snapshot, but reads the
            // new value from _current if the core keeps one. An observer disposed meanwhile is
            // still in it, and its stopped flag drops the value.
            for (auto& [id, o] : _observers)
                targets.push_back(o);
        }
        for (auto& o : targets)
            o.onNext(value);
    }

    void sendError(std::exception_ptr error) { finish(error); }
    void sendCompleted() { finish(nullptr); }

    Disposable subscribe(const Observer<T>& observer) {
        std::optional<T> first;
        std::uint64_t id = 0;
        bool ended = false;
        std::exception_ptr error;
        {
            std::lock_guard lock(_mutex);
            if (_stopped) {
                ended = true;
                error = _error;
            } else {
                // Reading the current value and registering happen under one lock, so no value can
                // fall between them: a send that comes later finds the observer in the map.
                first = _current;
                id = _nextId++;
                _observers.emplace(id, observer);
            }
        }
        if (ended) {
            // Late subscribers learn how the subject ended.
            if (error)
                observer.onError(error);
            else
                observer.onCompleted();
            return Disposable::empty();
        }
        if (first)
            observer.onNext(*first);
        // The weak pointer keeps a subscription from holding the core alive; disposing after the
        // core has gone does nothing.
        std::weak_ptr<SubjectCore> weak = this->shared_from_this();
        return Disposable([weak, id] {
            if (auto core = weak.lock()) {
                std::lock_guard lock(core->_mutex);
                core->_observers.erase(id);
            }
        });
    }

    // Needs a core created with an initial value, since the optional is read unchecked. After the
    // end it still returns the last value, because finish leaves _current alone.
    T currentValue() const {
        std::lock_guard lock(_mutex);
        return *_current;
    }

    bool hasObservers() const {
        std::lock_guard lock(_mutex);
        return !_observers.empty();
    }

private:
    // A null error stands for completion, here and in _error. The first call wins and later ones
    // return.
    void finish(std::exception_ptr error) {
        std::map<std::uint64_t, Observer<T>> targets;
        {
            std::lock_guard lock(_mutex);
            if (_stopped)
                return;
            _stopped = true;
            _error = error;
            // With the map emptied, hasObservers turns false, and a handle disposed later erases
            // an id that is no longer there, which has no effect.
            targets.swap(_observers);
        }
        for (auto& [id, o] : targets) {
            if (error)
                o.onError(error);
            else
                o.onCompleted();
        }
    }

    mutable std::mutex _mutex;
    std::optional<T> _current;
    std::map<std::uint64_t, Observer<T>> _observers;
    // Numbers are not handed out again after an unsubscribe, so an old handle cannot remove a
    // newer observer.
    std::uint64_t _nextId = 0;
    bool _stopped = false;
    std::exception_ptr _error;
};

} // namespace detail

template <class T>
class PublishSubject {
public:
    PublishSubject() : _core(std::make_shared<detail::SubjectCore<T>>(std::nullopt)) {}

    void onNext(const T& value) const { _core->sendNext(value); }
    void onError(std::exception_ptr error) const { _core->sendError(error); }
    void onCompleted() const { _core->sendCompleted(); }
    bool hasObservers() const { return _core->hasObservers(); }

    // The subject seen as an observer, to hand to code that reports into it.
    Observer<T> asObserver() const {
        // The closures own the core, so the subject lives on while this observer does, even
        // without a PublishSubject handle.
        auto core = _core;
        return Observer<T>([core](const T& v) { core->sendNext(v); },
                           [core](std::exception_ptr e) { core->sendError(e); },
                           [core] { core->sendCompleted(); });
    }

    Observable<T> asObservable() const {
        auto core = _core;
        return Observable<T>::create([core](const Observer<T>& o) { return core->subscribe(o); });
    }

private:
    std::shared_ptr<detail::SubjectCore<T>> _core;
};

template <class T>
class BehaviorSubject {
public:
    explicit BehaviorSubject(T initial)
        : _core(std::make_shared<detail::SubjectCore<T>>(std::move(initial))) {}

    T value() const { return _core->currentValue(); }
    void onNext(const T& value) const { _core->sendNext(value); }
    void onError(std::exception_ptr error) const { _core->sendError(error); }
    void onCompleted() const { _core->sendCompleted(); }
    bool hasObservers() const { return _core->hasObservers(); }

    Observable<T> asObservable() const {
        auto core = _core;
        return Observable<T>::create([core](const Observer<T>& o) { return core->subscribe(o); });
    }

private:
    std::shared_ptr<detail::SubjectCore<T>> _core;
};

// A value holder that screens subscribe to: it never ends and never fails.
template <class T>
class BehaviorRelay {
public:
    explicit BehaviorRelay(T initial) : _subject(std::move(initial)) {}

    T value() const { return _subject.value(); }
    void accept(const T& value) const { _subject.onNext(value); }
    Observable<T> asObservable() const { return _subject.asObservable(); }

private:
    // Kept private because its onError and onCompleted would end the relay.
    BehaviorSubject<T> _subject;
};

} // namespace quor
