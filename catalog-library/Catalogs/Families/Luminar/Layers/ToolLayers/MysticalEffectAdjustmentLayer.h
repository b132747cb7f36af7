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
    struct Neutral {
        static constexpr double amount = 0;
        static constexpr double brightness = 0;
        static constexpr double shadowsRepair = 25;
        static constexpr double smoothness = 0;
        static constexpr double vividness = 0;
        static constexpr double warmth = 0;
    };
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::MysticalEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLDepthEffect"};
};

} // namespace quor
