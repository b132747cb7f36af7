#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quor {

class DisposeBag;

// A handle that ends a subscription. Disposing runs the clean-up once, whichever copy or thread asks
// first; later calls do nothing. (Rx's Disposable and Combine's AnyCancellable in one type.)
class Disposable {
public:
    Disposable();
    explicit Disposable(std::function<void()> dispose);

    static Disposable empty() { return Disposable(); }

    void dispose() const;
    bool isDisposed() const;

    // Makes the bag dispose this subscription when the bag goes.
    void disposed(DisposeBag& bag) const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

// Disposes everything put in it when it is destroyed (or emptied).
class DisposeBag {
public:
    DisposeBag() = default;
    DisposeBag(const DisposeBag&) = delete;
    DisposeBag& operator=(const DisposeBag&) = delete;
    ~DisposeBag();

    void insert(Disposable disposable);
    void disposeAll();

private:
    std::mutex _mutex;
    std::vector<Disposable> _items;
};

// One subscription's clean-up that may be set after the subscription started (the sequence may run,
// or the subscriber may dispose, before the source has handed its own clean-up back).
class SerialDisposable {
public:
    SerialDisposable();
    void set(Disposable inner) const;
    void dispose() const;
    bool isDisposed() const;
    Disposable asDisposable() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

} // namespace quor
