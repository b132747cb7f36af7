/*
 * Turns conversion grades and data origins into text, reads origins back, and collects the source
 * types whose family row asks for grading. For DataOrigin, rawValue is the single source of the
 * texts: parsing and both JSON functions go through it, so changing a text there makes values
 * stored earlier unreadable.
 */
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace quor {

// fromRawValue is defined with the creator options, which read stored grades.

std::string_view adjustment_conversion_quality::description(AdjustmentConversionQuality quality) {
    switch (quality) {
    case AdjustmentConversionQuality::unknown:
        return "Unknown";
    case AdjustmentConversionQuality::withLosses:
        return "With losses";
    case AdjustmentConversionQuality::approximate:
        return "Approximate";
    case AdjustmentConversionQuality::exact:
        return "Exact";
    case AdjustmentConversionQuality::original:
        return "Original";
    }
    // Reached only by a number cast to the enumeration that matches no enumerator; leaving out a
    // default label lets the compiler warn about a missing case.
    return "";
}

const std::set<CatalogType>& adjustment_conversion_quality::gradedSourceTypes() {
    // Filled from the family rows on the first call and kept until the program ends, so the
    // returned reference stays valid and later calls do not walk the rows again. The language
    // makes this first initialization thread-safe.
    static const std::set<CatalogType> types = [] {
        std::set<CatalogType> graded;
        for (const auto& row : catalog_families::builtIn())
            if (row.writersGradeAdjustments)
                graded.insert(row.type);
        return graded;
    }();
    return types;
}

namespace {
// A new origin must be added here as well as in rawValue; otherwise it could be written but not
// read back.
constexpr std::array<DataOrigin, 5> allOrigins = {DataOrigin::unspecified, DataOrigin::originalOK,
                                                  DataOrigin::originalPartial, DataOrigin::conversionOK,
                                                  DataOrigin::conversionPartial};
} // namespace

std::string_view data_origin::rawValue(DataOrigin origin) {
    switch (origin) {
    case DataOrigin::unspecified:
        return "unspecified";
    case DataOrigin::originalOK:
        return "original OK";
    case DataOrigin::originalPartial:
        return "original Partial";
    case DataOrigin::conversionOK:
        return "conversion OK";
    case DataOrigin::conversionPartial:
        return "conversion Partial";
    }
    // The empty text matches no origin, so a value outside the enumeration would be written as a
    // text that from_json refuses.
    return "";
}

std::optional<DataOrigin> data_origin::fromRawValue(std::string_view text) {
    for (const auto origin : allOrigins) {
        if (rawValue(origin) == text)
            return origin;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, DataOrigin origin) {
    json = std::string(data_origin::rawValue(origin));
}

// Both failures are thrown as JSON library exceptions, and the target is assigned only at the very
// end, so it keeps its former value when decoding fails.
void from_json(const nlohmann::json& json, DataOrigin& origin) {
    if (!json.is_string())
        throw nlohmann::json::type_error::create(302, "DataOrigin is stored as a text", &json);
    const auto value = data_origin::fromRawValue(json.get_ref<const std::string&>());
    if (!value)
        throw nlohmann::json::other_error::create(
            501, "Cannot initialize DataOrigin from invalid String value " + json.dump(), &json);
    origin = *value;
}

} // namespace quor
