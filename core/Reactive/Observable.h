/*
 * Builds event pipelines from a stored function that is run anew for each subscription and returns
 * the clean-up for it. Operators copy their source into a new function of this kind, so no source
 * is started until subscribe is called. Events then flow from the source through a guarded
 * observer to the subscriber's handlers, while disposal travels the other way through the returned
 * handles. Copies of an observer share one stopped flag, which keeps the terminal event to a
 * single delivery.
 */
#pragma once

// Observable sequences for the whole project (the system's Combine publishers and Rx observables
// in one module). A sequence sends values, then at most one terminal event: completion or an error
// (as std::exception_ptr). An observer ignores everything after the terminal event and after its
// subscription was disposed, so a source racing a cancel cannot deliver late values.

#include "core/Reactive/Disposable.h"
#include "platform/Dispatch/Dispatch.h"

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace quor {

template <class T>
class Observer {
public:
    using NextHandler = std::function<void(const T&)>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    using CompletedHandler = std::function<void()>;

    // Each handler may be left empty: its event is then dropped, though a terminal one still sets
    // the stopped flag.
    Observer(NextHandler onNext = {}, ErrorHandler onError = {}, CompletedHandler onCompleted = {})
        : _state(std::make_shared<State>()) {
        _state->onNext = std::move(onNext);
        _state->onError = std::move(onError);
        _state->onCompleted = std::move(onCompleted);
    }

    void onNext(const T& value) const {
        // A value only reads the flag, so any number may pass until a terminal event or stop sets
        // it.
        if (_state->stopped.load())
            return;
        if (_state->onNext)
            _state->onNext(value);
    }
    void onError(std::exception_ptr error) const {
        // The exchange picks one winner when several threads end the sequence at once; a
        // completion that follows an error reads true and returns.
        if (_state->stopped.exchange(true))
            return;
        if (_state->onError)
            _state->onError(error);
    }
    void onCompleted() const {
        if (_state->stopped.exchange(true))
            return;
        if (_state->onCompleted)
            _state->onCompleted();
    }
    // Stops delivery without a terminal event (the subscriber disposed).
    void stop() const { _state->stopped = true; }
    bool isStopped() const { return _state->stopped.load(); }

private:
    struct State {
        std::atomic<bool> stopped{false};
        NextHandler onNext;
        ErrorHandler onError;
        CompletedHandler onCompleted;
    };
    // Handlers stay until the last handle goes: dropping them at a terminal event could destroy a
    // closure that is still running further up the stack.
    std::shared_ptr<State> _state;
};

template <class T>
class Observable {
public:
    using Element = T;
    using SubscribeFunction = std::function<Disposable(const Observer<T>&)>;

    Observable()
        : _subscribe([](const Observer<T>& o) {
              o.onCompleted();
              return Disposable::empty();
          }) {}
    explicit Observable(SubscribeFunction subscribe) : _subscribe(std::move(subscribe)) {}

    static Observable create(SubscribeFunction subscribe) { return Observable(std::move(subscribe)); }

    static Observable just(T value) {
        return create([value = std::move(value)](const Observer<T>& o) {
            o.onNext(value);
            o.onCompleted();
            return Disposable::empty();
        });
    }
    static Observable empty() { return Observable(); }
    static Observable never() {
        return create([](const Observer<T>&) { return Disposable::empty(); });
    }
    static Observable error(std::exception_ptr error) {
        return create([error](const Observer<T>& o) {
            o.onError(error);
            return Disposable::empty();
        });
    }
    static Observable from(std::vector<T> values) {
        return create([values = std::move(values)](const Observer<T>& o) {
            for (const auto& v : values) {
                if (o.isStopped())
                    break;
                o.onNext(v);
            }
            o.onCompleted();
            return Disposable::empty();
        });
    }

    Disposable subscribe(const Observer<T>& observer) const {
        // The slot exists before the source runs, because a synchronous source may finish inside
        // _subscribe. With just(5), the value 5 and the completion both arrive there; completion
        // disposes the slot, and the set that follows then disposes the returned clean-up straight
        // away.
        SerialDisposable subscription;
        // Delivery ends when the subscriber disposes.
        Observer<T> guarded(
            [observer, subscription](const T& v) {
                if (!subscription.isDisposed())
                    observer.onNext(v);
            },
            [observer, subscription](std::exception_ptr e) {
                // The terminal event is passed on before the slot is disposed; in the other order
                // this test would drop it.
                if (!subscription.isDisposed())
                    observer.onError(e);
                subscription.dispose(); // frees the source's side of the chain
            },
            [observer, subscription] {
                if (!subscription.isDisposed())
                    observer.onCompleted();
                subscription.dispose();
            });
        Disposable outer([subscription, guarded] {
            // Stopping comes first, so that values sent while the source's clean-up runs are
            // already ignored.
            guarded.stop();
            subscription.dispose();
        });
        subscription.set(_subscribe(guarded));
        return outer;
    }

    Disposable subscribe(typename Observer<T>::NextHandler onNext,
                         typename Observer<T>::ErrorHandler onError = {},
                         typename Observer<T>::CompletedHandler onCompleted = {}) const {
        return subscribe(Observer<T>(std::move(onNext), std::move(onError), std::move(onCompleted)));
    }

    // Delivers every event on the queue, in order, also when the queue is concurrent
    // (Combine's receive(on:), Rx's observeOn).
    Observable observeOn(DispatchQueue queue) const {
        auto source = *this;
        return create([source, queue](const Observer<T>& observer) {
            // Events of one subscription wait here, and one job at a time drains them. The first
            // event finds scheduled false and submits a job; events arriving while it is pending
            // or running are only appended. If 1, 2 and 3 are sent quickly, a single job may
            // deliver all three, which keeps their order even on a queue that runs jobs in
            // parallel.
            struct Forwarder {
                std::mutex mutex;
                std::deque<std::function<void()>> events;
                bool scheduled = false;
            };
            auto forwarder = std::make_shared<Forwarder>();
            auto schedule = [forwarder, queue](std::function<void()> event) {
                bool start = false;
                {
                    std::lock_guard lock(forwarder->mutex);
                    forwarder->events.push_back(std::move(event));
                    if (!forwarder->scheduled) {
                        forwarder->scheduled = true;
                        start = true;
                    }
                }
                if (!start)
                    return;
                queue.async([forwarder] {
                    for (;;) {
                        std::function<void()> next;
                        {
                            std::lock_guard lock(forwarder->mutex);
                            // The flag is cleared under the same lock as the empty test. Otherwise
                            // an event pushed between the two would still see scheduled as true,
                            // start no job and be left waiting.
                            if (forwarder->events.empty()) {
                                forwarder->scheduled = false;
                                return;
                            }
                            next = std::move(forwarder->events.front());
                            forwarder->events.pop_front();
                        }
                        // Run without the lock, so a handler that causes further events in this
                        // chain can append them without deadlock.
                        next();
                    }
                });
            };
            // Each value is copied into its closure, since the source's reference need not outlive
            // the call. Terminal events take the same path, so they cannot overtake values still
            // waiting.
            return source.subscribe(Observer<T>(
                [observer, schedule](const T& v) { schedule([observer, v] { observer.onNext(v); }); },
                [observer, schedule](std::exception_ptr e) {
                    schedule([observer, e] { observer.onError(e); });
                },
                [observer, schedule] { schedule([observer] { observer.onCompleted(); }); }));
        });
    }

    // Runs the subscription itself (and so a synchronous source's work) on the queue.
    Observable subscribeOn(DispatchQueue queue) const {
        auto source = *this;
        return create([source, queue](const Observer<T>& observer) {
            // The caller gets a handle before the source is subscribed. Disposing it before the
            // job runs skips the subscription; disposing it while source.subscribe is running
            // makes inner.set dispose the new subscription at once.
            SerialDisposable inner;
            queue.async([source, observer, inner] {
                if (!inner.isDisposed())
                    inner.set(source.subscribe(observer));
            });
            return inner.asDisposable();
        });
    }

    // The element type follows from what F returns, so a function from int to std::string turns an
    // Observable<int> into an Observable<std::string>.
    template <class F, class U = std::invoke_result_t<F, const T&>>
    Observable<U> map(F transform) const {
        auto source = *this;
        return Observable<U>::create([source, transform](const Observer<U>& observer) {
            return source.subscribe(Observer<T>(
                [observer, transform](const T& v) {
                    // The try covers observer.onNext as well as transform, so an exception thrown
                    // in a handler further down on the same stack also becomes an error event.
                    // That error stops observer, which ignores later values.
                    try {
                        observer.onNext(transform(v));
                    } catch (...) {
                        observer.onError(std::current_exception());
                    }
                },
                [observer](std::exception_ptr e) { observer.onError(e); },
                [observer] { observer.onCompleted(); }));
        });
    }

    template <class F>
    Observable filter(F predicate) const {
        auto source = *this;
        return create([source, predicate](const Observer<T>& observer) {
            return source.subscribe(Observer<T>(
                [observer, predicate](const T& v) {
                    // A rejected value is dropped and terminal events pass unchanged: from({1, 2,
                    // 3}) with a predicate of v > 1 sends 2, 3 and the completion, and a sequence
                    // without a match still completes.
                    if (predicate(v))
                        observer.onNext(v);
                },
                [observer](std::exception_ptr e) { observer.onError(e); },
                [observer] { observer.onCompleted(); }));
        });
    }

private:
    // Called again for each subscription, so state that belongs to one subscriber has to be
    // created inside it, as the Forwarder in observeOn is.
    SubscribeFunction _subscribe;
};

} // namespace quor
