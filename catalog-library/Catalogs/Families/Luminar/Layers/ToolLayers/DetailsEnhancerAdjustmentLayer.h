#pragma once

// The Details Enhancer tool: the detail effect and the sharpening effect, each with a "Masking" of
// its own. The highlights and shadows detail controls carry no number in either set.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class DetailsEnhancerEffect : std::uint8_t { MIPLDetailsEffect, MIPLSharpenEffect };

// Cases 0 to 10 belong to the detail effect, 11 to 14 to the sharpening effect; "Masking" is the
// name of one case in each, so a name alone does not give a case.
enum class DetailsEnhancerParameter : std::uint8_t {
    HighlightsProtection,
    Highlights_Large_Detail,
    Highlights_Medium_Detail,
    Highlights_Small_Detail,
    Masking,
    Overall_Large_Detail,
    Overall_Medium_Detail,
    Overall_Small_Detail,
    Shadows_Large_Detail,
    Shadows_Medium_Detail,
    Shadows_Small_Detail,
    Amount,
    Dehalo,
    SharpenMasking,
    Radius
};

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
    struct Neutral {
        static constexpr double amount = 0;
        static constexpr double dehalo = 0;
        static constexpr double smallDetails = 0;
        static constexpr double mediumDetails = 0;
        static constexpr double largeDetails = 0;
        static constexpr double detailsProtection = 0;
        static constexpr double detailsMasking = 50;
        static constexpr double sharpeningRadius = 50;
        static constexpr double sharpeningMasking = 50;
    };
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
