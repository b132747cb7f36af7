#pragma once

// The Structure AI tool: the boost and the amount, 0 without a record, and two fixed choices.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class StructureAiEffect : std::uint8_t { MIPLAIStructureEffect };

struct StructureAiAdjustmentLayer : ToolLayerOperations<StructureAiAdjustmentLayer, StructureAiEffect> {
    enum Field : std::uint8_t { boost, amount, fieldCount };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 0);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::StructureAiEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLAIStructureEffect"};
};

} // namespace quor
