#pragma once

// The Matte Look tool: seven numbers, all but the amount hidden while the amount is 0.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class MateLookEffect : std::uint8_t { MIPLFadeEffect };

struct MateLookAdjustmentLayer : ToolLayerOperationsWithDefaults<MateLookAdjustmentLayer, MateLookEffect> {
    enum Field : std::uint8_t {
        amount,
        contrast,
        fade,
        saturation,
        toningHue,
        toningRange,
        toningSaturation,
        fieldCount
    };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 0, 0, -20, 0, 0, 30);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::MateLookEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLFadeEffect"};
};

} // namespace quor
