#pragma once

// The Sunrays tool: thirteen numbers, all but the amount and the sun's position hidden while the
// rays' opacity is 0.

#include "catalog-library/Catalogs/Families/Luminar/Layers/ToolLayers/ToolLayerEngine.h"

namespace quor {
namespace luminar_tool_layers {

enum class SunLightRaysEffect : std::uint8_t { MIPLSunLightRaysEffect };

struct SunLightRaysAdjustmentLayer
    : ToolLayerOperationsWithDefaults<SunLightRaysAdjustmentLayer, SunLightRaysEffect> {
    enum Field : std::uint8_t {
        amount,
        look,
        sunraysLength,
        penetration,
        sunRadius,
        sunGlowRadius,
        sunGlowAmount,
        numberOfRays,
        randomize,
        sunWarmth,
        sunraysWarmth,
        X,
        Y,
        fieldCount
    };
    // What a state lacking a parameter reads as. Six differ from what a layer without a record
    // writes (0 for the penetration, the sun's radius, glow and warmth and the rays' warmth).
    static constexpr auto neutral = neutralValues<fieldCount>(0, 50, 65, 40, 40, 70, 60, 50, 0, 30, 40, 0, 0);
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::SunLightRaysEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLSunLightRaysEffect"};
};

} // namespace quor
