#pragma once

// The Denoise tool: four numbers, all neutral at 0.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class DenoiseEffect : std::uint8_t { MIPLDenoiseLaplacianEffect };

struct DenoiseAdjustmentLayer : ToolLayerOperationsWithDefaults<DenoiseAdjustmentLayer, DenoiseEffect> {
    enum Field : std::uint8_t { boost, denoise, luminosityDenoise, colorDenoise, fieldCount };
    // What a state lacking a parameter reads as, field by field.
    static constexpr auto neutral = neutralValues<fieldCount>(0, 0, 0, 0);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::DenoiseEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLDenoiseLaplacianEffect"};
};

} // namespace quor
