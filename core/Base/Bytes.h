#pragma once

#include <cstdint>
#include <vector>

namespace quor {

using Bytes = std::vector<std::uint8_t>;

} // namespace quor
