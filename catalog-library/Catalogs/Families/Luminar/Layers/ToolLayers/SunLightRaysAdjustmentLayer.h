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
    struct Neutral {
        static constexpr double amount = 0;
        static constexpr double look = 50;
        static constexpr double sunraysLength = 65;
        static constexpr double penetration = 40;
        static constexpr double sunRadius = 40;
        static constexpr double sunGlowRadius = 70;
        static constexpr double sunGlowAmount = 60;
        static constexpr double numberOfRays = 50;
        static constexpr double randomize = 0;
        static constexpr double sunWarmth = 30;
        static constexpr double sunraysWarmth = 40;
        static constexpr double X = 0;
        static constexpr double Y = 0;
    };
    static const ToolLayerTable& table();
};

} // namespace luminar_tool_layers

template <>
struct LuminarVocabularyTexts<luminar_tool_layers::SunLightRaysEffect> {
    static constexpr std::array<std::string_view, 1> rawValues{"MIPLSunLightRaysEffect"};
};

} // namespace quor
