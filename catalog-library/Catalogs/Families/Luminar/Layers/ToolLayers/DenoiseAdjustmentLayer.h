#pragma once

// The Denoise tool: four numbers, all neutral at 0.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class DenoiseEffect : std::uint8_t { MIPLDenoiseLaplacianEffect };

struct DenoiseAdjustmentLayer : ToolLayerOperationsWithDefaults<DenoiseAdjustmentLayer, DenoiseEffect> {
    enum Field : std::uint8_t { boost, denoise, luminosityDenoise, colorDenoise, fieldCount };
    struct Neutral {
        static constexpr double boost = 0;
        static constexpr double denoise = 0;
        static constexpr double luminosityDenoise = 0;
        static constexpr double colorDenoise = 0;
    };
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::DenoiseEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLDenoiseLaplacianEffect"};
};

} // namespace quor
