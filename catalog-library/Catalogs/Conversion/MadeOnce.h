#pragma once

// A value a writer's task context makes on first read and then keeps (the adjustment-mapping models,
// whose compiled models load only when a prediction needs them). Tasks running at the same time may
// read it: it is made once, and every reader gets that one value.

#include <memory>
#include <mutex>

namespace quor {

template <class T>
class MadeOnce {
public:
    // The value, made by `make` (answering a std::shared_ptr to T) on the first call.
    template <class Make>
    std::shared_ptr<const T> get(Make&& make) const {
        std::call_once(_once, [&] { _value = make(); });
        return _value;
    }

private:
    mutable std::once_flag _once;
    mutable std::shared_ptr<const T> _value;
};

} // namespace quor
