#pragma once

// The Skin AI tool: the defects remover and the neural softener. Only whether defects are removed,
// the softening amount and the shine removal come from the record; the rest are fixed settings.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class SkinAiEffect : std::uint8_t { MIPLSkinDefectsEffect, MIPLSkinSoftenerNNEffect };

struct SkinAiAdjustmentLayer : ToolLayerOperationsWithDefaults<SkinAiAdjustmentLayer, SkinAiEffect> {
    // removeSkinDefects is a flag: 1 when on.
    enum Field : std::uint8_t { removeSkinDefects, amount, shineRemoval, fieldCount };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 0, 0);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::SkinAiEffect> {
    static constexpr std::array<std::string_view, 2> rawValues{"MIPLSkinDefectsEffect",
                                                               "MIPLSkinSoftenerNNEffect"};
};

} // namespace quor
