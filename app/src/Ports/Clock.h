#pragma once

// The time as the application sees it: history dates, log headers, timed events. Tests use a clock
// they set by hand.

#include "core/Base/Date.h"

#include <memory>

namespace quor {

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

class SystemClock final : public Clock {
public:
    Date now() const override { return Date::now(); }
    static const std::shared_ptr<Clock>& shared();
};

} // namespace quor
