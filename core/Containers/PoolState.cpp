/*
 * Renders a pool state as its kind's name plus count.
 */
#include "core/Containers/PoolState.h"

#include <fmt/format.h>

namespace quor {

std::string PoolState::description() const {
    switch (kind) {
    case Kind::drained:
        return fmt::format("drained {}", count);
    case Kind::deflated:
        return fmt::format("deflated {}", count);
    case Kind::full:
        return fmt::format("full {}", count);
    case Kind::undefined:
        return "undefined";
    }
    // Reached only if kind holds a value that is no enumerator.
    return "undefined";
}

} // namespace quor
