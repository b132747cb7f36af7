#pragma once

// The Details Enhancer tool: the detail effect and the sharpening effect, each with a "Masking" of
// its own. The highlights and shadows detail controls carry no number in either set.

#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class DetailsEnhancerEffect : std::uint8_t { MIPLDetailsEffect, MIPLSharpenEffect };

// The parameters are the native record's: cases 0 to 10 belong to the detail effect, 11 to 14 to the
// sharpening effect, and "Masking" names one case in each.
using DetailsEnhancerParameter = LuminarDetailsEnhancer::Parameter;

struct DetailsEnhancerAdjustmentLayer
    : ToolLayerOperationsWithDefaults<DetailsEnhancerAdjustmentLayer, DetailsEnhancerEffect> {
    using Parameter = DetailsEnhancerParameter;
    enum Field : std::uint8_t {
        amount,
        dehalo,
        smallDetails,
        mediumDetails,
        largeDetails,
        detailsProtection,
        detailsMasking,
        sharpeningRadius,
        sharpeningMasking,
        fieldCount
    };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 0, 0, 0, 0, 0, 50, 50, 50);
    static const ToolLayerTable& table();
    // The key a case is written and looked up under.
    static std::string_view parameterName(Parameter parameter);
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::DetailsEnhancerEffect> {
    static constexpr std::array<std::string_view, 2> rawValues{"MIPLDetailsEffect", "MIPLSharpenEffect"};
};

} // namespace quor
