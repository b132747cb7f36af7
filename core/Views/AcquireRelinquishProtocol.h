#pragma once

#include <cstdint>

namespace quor {

// A shared value that counts its users: acquire() adds one and hands the value out, relinquish()
// takes one away. Whoever owns the value may drop it once nobody holds it any more.
template <class T>
class AcquireRelinquishProtocol {
public:
    virtual ~AcquireRelinquishProtocol() = default;
    virtual T acquire() = 0;
    virtual void relinquish() = 0;
    virtual std::int32_t acquireCount() const = 0;
};

} // namespace quor
