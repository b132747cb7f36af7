#pragma once

// The High Key tool: eleven plain numbers.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class HighKeyEffect : std::uint8_t { MIPLHighKeyEffect };

struct HighKeyAdjustmentLayer : ToolLayerOperationsWithDefaults<HighKeyAdjustmentLayer, HighKeyEffect> {
    enum Field : std::uint8_t {
        amount,
        blacks,
        contrast,
        dynamicHighKey,
        eps,
        glow,
        glowBlur,
        glowContrast,
        rad,
        saturation,
        standardHighKey,
        fieldCount
    };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 40, 30, 25, 0, 25, 0, 0, 140, 50, 50);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::HighKeyEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLHighKeyEffect"};
};

} // namespace quor
