#pragma once

// Small operations on streams: log failures as they pass, look at values in passing, and subscribe
// without handlers.

#include "catalog-library/QuorCatalogKit.h"
#include "core/Reactive/Observable.h"

#include <exception>
#include <string>
#include <utility>

namespace quor {

namespace detail {
inline std::string failureText(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}
} // namespace detail

// The same values and failures; each failure is logged at level error through the catalog
// library's logger first.
template <class T>
Observable<T> logError(const Observable<T>& source) {
    return Observable<T>::create([source](const Observer<T>& observer) {
        return source.subscribe(Observer<T>([observer](const T& value) { observer.onNext(value); },
                                            [observer](std::exception_ptr error) {
                                                QUOR_CATALOG_LOG(LogLevel::error, "logError()", "{}",
                                                                 detail::failureText(error));
                                                observer.onError(error);
                                            },
                                            [observer] { observer.onCompleted(); }));
    });
}

// The same values, each handed to `look` before it is passed on.
template <class T, class F>
Observable<T> peek(const Observable<T>& source, F look) {
    return Observable<T>::create([source, look](const Observer<T>& observer) {
        return source.subscribe(Observer<T>(
            [observer, look](const T& value) {
                look(value);
                observer.onNext(value);
            },
            [observer](std::exception_ptr error) { observer.onError(error); },
            [observer] { observer.onCompleted(); }));
    });
}

// A subscription with empty handlers.
template <class T>
Disposable subscribeIgnoringEvents(const Observable<T>& source) {
    return source.subscribe(Observer<T>([](const T&) {}, [](std::exception_ptr) {}, [] {}));
}

template <class T>
void subscribeIgnoringEvents(const Observable<T>& source, DisposeBag& storingIn) {
    storingIn.insert(subscribeIgnoringEvents(source));
}

} // namespace quor
