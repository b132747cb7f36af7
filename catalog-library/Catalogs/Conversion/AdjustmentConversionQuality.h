#pragma once

// How faithfully a destination carries one version's adjustments, from "lost" to "untouched
// original". Raw values are stable.

#include <cstdint>
#include <optional>

namespace quor {

enum class AdjustmentConversionQuality : int { unknown = -1, withLosses = 0, approximate = 1, exact = 2, original = 3 };

namespace adjustment_conversion_quality {
std::optional<AdjustmentConversionQuality> fromRawValue(std::int64_t rawValue);
} // namespace adjustment_conversion_quality

} // namespace quor
