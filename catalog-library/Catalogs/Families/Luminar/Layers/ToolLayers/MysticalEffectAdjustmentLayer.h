#pragma once

// The Mystical tool: six numbers, all but the amount hidden while the amount is 0; the brightness
// is a hidden control.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class MysticalEffect : std::uint8_t { MIPLDepthEffect };

struct MysticalEffectAdjustmentLayer
    : ToolLayerOperationsWithDefaults<MysticalEffectAdjustmentLayer, MysticalEffect> {
    enum Field : std::uint8_t {
        amount,
        brightness,
        shadowsRepair,
        smoothness,
        vividness,
        warmth,
        fieldCount
    };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 0, 25, 0, 0, 0);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::MysticalEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLDepthEffect"};
};

} // namespace quor
