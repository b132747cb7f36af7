/*
 * Hands out one SystemClock for the whole process, built on first use.
 */
#include "app/src/Ports/Clock.h"

namespace quor {

const std::shared_ptr<Clock>& SystemClock::shared() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace quor
