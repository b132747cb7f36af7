/*
 * Converts vignette types to their text names and back. The names are written only in rawValue(),
 * and fromRawValue() searches by calling it for each listed type, so both directions use the same
 * spelling.
 */
#include "catalog-library/Catalogs/Model/Adjustments/RawDecodeAndVignetting.h"

#include <array>

namespace quor {

namespace {
// A type missing from this list could be written as text but not read back. The size is fixed, so
// a new type needs a new count as well; a count larger than the list would silently fill up with
// Exposure, the zero value.
constexpr std::array<VignettingType, 9> allVignettingTypes = {
    VignettingType::Exposure,       VignettingType::Gamma,          VignettingType::HighlightPriority,
    VignettingType::ColorPriority,  VignettingType::PaintOverlay,   VignettingType::Circular,
    VignettingType::CircularOnCrop, VignettingType::EllipticOnCrop, VignettingType::AppDefault};
} // namespace

std::string_view vignetting_type::rawValue(VignettingType type) {
    switch (type) {
    case VignettingType::Exposure:
        return "Exposure";
    case VignettingType::Gamma:
        return "Gamma";
    case VignettingType::HighlightPriority:
        return "HighlightPriority";
    case VignettingType::ColorPriority:
        return "ColorPriority";
    case VignettingType::PaintOverlay:
        return "PaintOverlay";
    case VignettingType::Circular:
        return "Circular";
    case VignettingType::CircularOnCrop:
        return "CircularOnCrop";
    case VignettingType::EllipticOnCrop:
        return "EllipticOnCrop";
    case VignettingType::AppDefault:
        return "AppDefault";
    }
    return "";
}

std::optional<VignettingType> vignetting_type::fromRawValue(std::string_view text) {
    for (const auto type : allVignettingTypes) {
        if (rawValue(type) == text)
            return type;
    }
    return std::nullopt;
}

} // namespace quor
