#pragma once

// The Dramatic tool: five numbers. A state without "Saturation" reads as -25, while a layer written
// without a record says 0.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class DramaticEffect : std::uint8_t { MIPLComplexBleachEffect };

struct DramaticEffectAdjustmentLayer
    : ToolLayerOperationsWithDefaults<DramaticEffectAdjustmentLayer, DramaticEffect> {
    enum Field : std::uint8_t { amount, brightness, contrast, localContrast, saturation, fieldCount };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 30, 25, 60, -25);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::DramaticEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLComplexBleachEffect"};
};

} // namespace quor
