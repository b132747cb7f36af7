#pragma once

// How faithfully a destination carries one version's adjustments (AdjustmentConversionQuality,
// ordered from unknown to the untouched original), how an adjustment stack came about (DataOrigin),
// and the two ways a white balance can be given (WBAdjustmentType). Raw values are the stored forms.
// The enumerations compare and hash as their raw values, which are in case order.

#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace quor {

enum class AdjustmentConversionQuality : int {
    unknown = -1,
    withLosses = 0,
    approximate = 1,
    exact = 2,
    original = 3
};

namespace adjustment_conversion_quality {
constexpr int rawValue(AdjustmentConversionQuality quality) {
    return static_cast<int>(quality);
}
// Nothing outside −1...3.
std::optional<AdjustmentConversionQuality> fromRawValue(std::int64_t rawValue);
// "Unknown", "With losses", "Approximate", "Exact", "Original".
std::string_view description(AdjustmentConversionQuality quality);
// The source kinds whose stacks a writer grades by its own rules: the built-in rows that say so
// (CatalogFamily::writersGradeAdjustments).
const std::set<CatalogType>& gradedSourceTypes();
} // namespace adjustment_conversion_quality

enum class DataOrigin { unspecified, originalOK, originalPartial, conversionOK, conversionPartial };

namespace data_origin {
// "unspecified", "original OK", "original Partial", "conversion OK", "conversion Partial".
std::string_view rawValue(DataOrigin origin);
// Exactly one of the five texts (letter case and spaces count); nothing else.
std::optional<DataOrigin> fromRawValue(std::string_view text);
} // namespace data_origin

// Stored as its raw text; any other value fails to decode.
void to_json(nlohmann::json& json, DataOrigin origin);
void from_json(const nlohmann::json& json, DataOrigin& origin);

// The white balance is given as offsets (incremental) or as absolute values.
enum class WBAdjustmentType { incremental, absolute };

} // namespace quor
