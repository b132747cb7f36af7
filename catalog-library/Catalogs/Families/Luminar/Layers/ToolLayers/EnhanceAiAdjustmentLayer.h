#pragma once

// The Enhance AI tool: the accent effect takes the record's boost, the sky effect its amount; the
// sky effect's four placement controls are hidden and carry no number.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class EnhanceAiEffect : std::uint8_t { MIPLDynamicContrastEffect, MIPLSkyEnhancerEffect };

struct EnhanceAiAdjustmentLayer : ToolLayerOperations<EnhanceAiAdjustmentLayer, EnhanceAiEffect> {
    enum Field : std::uint8_t { boost, amount, fieldCount };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 0);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::EnhanceAiEffect> {
    static constexpr std::array<std::string_view, 2> rawValues{"MIPLDynamicContrastEffect",
                                                               "MIPLSkyEnhancerEffect"};
};

} // namespace quor
